// The operating-system services on a POSIX system.
//
// The console is a terminal: standard input and standard output count as the console when they
// are terminals (isatty) that can show the screen. On a terminal that cannot (the session was
// told so: TERM unset, empty or "dumb") neither stream is the console, and standard output takes
// the screen text as a file would.
//
// The Ctrl+C checking belongs to the terminal session (the terminal's interrupt character,
// platform/terminal/session.h): these services ask the session they were given. Without one (a
// tool that makes no session) there is no checking to switch: it reads as on and switching it
// does nothing.
//
// Standard input from a regular file is read in blocks: nothing is lost by reading ahead there,
// because end_input sets the file's offset back to just after the last byte handed out, so that
// a command that reads the same file after the program (`{ spulenlauf > out; cat; } < file`)
// sees exactly the bytes it would have seen had the program read byte by byte. From a pipe, a
// terminal or anything else that cannot be set back the program reads one byte at a time, since
// a byte read past its end would be lost to the next reader; whether the next byte is there
// already is asked of the system (FIONREAD, else poll) once per run of bytes that arrived.
//
// A failed write throws OutputFailure. The constructor ignores SIGPIPE for the whole process, so
// that a write into a pipe whose reader has gone fails with EPIPE rather than killing the process
// at once: the program then ends in order (the terminal handed back) and only afterwards as a
// filter does, by the signal itself (end_as_reader_gone).
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <string>

#include "platform/platform.h"
#include "platform/system_errors.h"  // german_error_text, end_as_reader_gone

namespace platform {

class TerminalSession;

class PosixSystem final : public System {
 public:
  // The services on standard input (descriptor 0) and standard output (descriptor 1), with the
  // Ctrl+C checking of `session` (nullptr: none). The session outlives the services.
  explicit PosixSystem(TerminalSession* session = nullptr);

  // The same services on other descriptors, for tests (pipes, a pseudo-terminal). The
  // descriptors stay open and are not closed here.
  PosixSystem(int input_fd, int output_fd, TerminalSession* session = nullptr);

  bool stdin_is_console() override;
  bool stdout_is_console() override;

  // Reads one byte; std::nullopt at the end of the input, and on a read error. A read interrupted
  // by a signal is repeated; on a descriptor left non-blocking it waits for the byte.
  std::optional<std::uint8_t> read_stdin_byte() override;
  // Reads what is there, up to `size` bytes, in the same way; a regular file through the block
  // that read_stdin_byte reads too.
  std::size_t read_stdin(std::uint8_t* buffer, std::size_t size) override;
  bool stdin_byte_ready() override;
  void end_input() override;  // a regular file: its offset just after the last byte handed out

  // Writes every byte, repeating interrupted and partial writes; on a descriptor left non-blocking
  // it waits until it can write. A failed write (EPIPE, ENOSPC, EIO) throws OutputFailure.
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override;
  // Waits at most a second for room before each write.
  void write_stdout_at_signal(const std::uint8_t* bytes, std::size_t count) noexcept override;

  bool ctrl_c_checking() override;             // the session's; on without a session
  void set_ctrl_c_checking(bool on) override;  // the session's; nothing without one

  // Sleeps 100 ms, the whole of it even when a signal arrives meanwhile.
  void pause() override;

 private:
  // The bytes read from a regular file at a time.
  static constexpr std::size_t input_block_size = 64 * 1024;

  enum class InputKind : std::uint8_t {
    unknown,      // not looked at yet
    file,         // a regular file: read in blocks, the offset set back at the end
    byte_stream,  // anything else: one byte per read
  };

  bool shows_screen() const;  // the terminal, if there is one, can show the screen
  void find_input_kind();
  std::optional<std::uint8_t> read_byte_from_stream();
  bool fill_block();  // false at the end of the file (or on a read error)

  int input_fd_;              // standard input
  int output_fd_;             // standard output
  TerminalSession* session_;  // owns the Ctrl+C checking, or nullptr

  InputKind input_kind_ = InputKind::unknown;
  int ready_bytes_ = 0;  // a byte stream: bytes known to be there, to be read without waiting
  // A regular file: the block read ahead, and the file offset just after the last byte handed
  // out (read by end_input from a signal handler too).
  std::array<std::uint8_t, input_block_size> block_;  // not cleared: only filled bytes are read
  std::size_t block_used_ = 0;                        // bytes of the block handed out
  std::size_t block_filled_ = 0;                      // bytes in the block
  std::atomic<off_t> used_offset_{0};
  bool block_ended_ = false;  // the file gave its end
};

}  // namespace platform
