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
// Writes are batched here for every caller: the bytes of one call go to the system in blocks of
// up to block_size bytes, all of them before the call returns, so that a reader of a pipe sees
// each item as soon as it is written. A write that fails (a closed pipe, a full disk) is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// How glyphs are written to standard output.
enum class GlyphEncoding : std::uint8_t {
  code_page_437,  // one byte per glyph, the PC's own code page: the bytes go out as they are
};

// The most bytes handed to the system in one write.
inline constexpr std::size_t standard_output_block_size = 256;

// Once at program start, before anything is written: the encoding of every later write.
void start_standard_output(GlyphEncoding encoding);

// Writes `bytes` (code page 437) to standard output in the chosen encoding.
void write_standard_output(std::string_view bytes);

// Writes `bytes` that are already encoded text, the command line's UTF-8, to standard output as
// they are, batched like the glyphs.
void write_standard_output_bytes(std::string_view bytes);

// Whether a write to standard output has failed (its reader has gone, the disk is full): what is
// written from then on may be lost, and a writer with nothing else to do can stop.
bool standard_output_failed();

}  // namespace console
