// Standard output: the one writer of every byte the program sends there.
//
// Three callers have bytes for standard output: the text screen, while output is redirected (its
// text with CR LF line ends, the stream rules applied), and the console character output of the
// program's ends (the error report and the interrupted text, written unchanged), which hand their
// bytes to write_standard_output; and the command line's figures, already UTF-8, which go to
// write_standard_output_bytes. Nothing else writes to platform::System::write_stdout.
//
// The bytes come in as code page 437, the screen's own code page, and leave in the glyph encoding
// that the process entry chooses once, through start_program; code page 437, the only one so far,
// sends them unchanged.
//
// The bytes are collected and reach the system in blocks of standard_output_block_size, each
// written when it is full, and the rest by flush_standard_output. The program flushes before
// every wait for input that could block and at every end (console/program; the command line's
// figures in app/standard_streams), so that a process that reads a page before it writes the next
// reading never waits for a page that is only collected, and the bytes go out in the order they
// were written, each once.
//
// A write that the system refuses (platform::OutputFailure: the reader of a pipe has gone, a full
// disk) is passed on to the caller, and from then on the stream takes nothing more: the program
// ends at once, and whatever it writes on its way out is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// How glyphs are written to standard output.
enum class GlyphEncoding : std::uint8_t {
  code_page_437,  // one byte per glyph, the PC's own code page: the bytes go out as they are
};

// The bytes collected before they go to the system in one write.
inline constexpr std::size_t standard_output_block_size = 64 * 1024;

// Once at program start, before anything is written: the encoding of every later write. Forgets
// whatever an earlier run left (collected bytes, a failure).
void start_standard_output(GlyphEncoding encoding);

// Collects `bytes` (code page 437) for standard output in the chosen encoding; every block that
// fills is written. Throws platform::OutputFailure when the system refuses a block.
void write_standard_output(std::string_view bytes);

// Collects `bytes` that are already encoded text, the command line's UTF-8, as they are, in the
// same blocks as the glyphs.
void write_standard_output_bytes(std::string_view bytes);

// Writes out what is collected. Throws platform::OutputFailure when the system refuses it.
void flush_standard_output();

// The bytes collected and not yet written.
std::size_t collected_standard_output();

// Drops what is collected; nothing is written to standard output from now on. For the end after a
// failed write.
void give_up_standard_output();

// Whether a write to standard output has failed (its reader has gone, the disk is full), so that
// nothing more goes out.
bool standard_output_failed();

// For a signal that ends the process: writes out what is collected, async-signal-safe. When the
// signal came while a block was being written, that block is left as it is (the part the system
// took is out, the rest is dropped), so that no byte goes out twice or out of order.
void write_collected_output_at_signal() noexcept;

}  // namespace console
