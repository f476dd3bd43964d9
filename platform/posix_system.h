// The operating-system services on a POSIX system.
//
// The console is a terminal: standard input and standard output count as the console when they
// are terminals (isatty) that can show the screen. On a terminal that cannot (TERM unset, empty or
// "dumb": see terminal_shows_screen) neither stream is the console: standard output takes the
// screen text as a file would, and the terminal's Ctrl+C checking is left alone.
//
// The Ctrl+C checking is the terminal's interrupt-character handling, the ISIG bit of its local
// modes: on, a typed Ctrl+C makes the terminal send SIGINT; off, the key reaches the program as
// the byte 3. The terminal is the first of standard input and standard output that is one; with
// neither a terminal there is nothing to check and both calls do nothing (the checking reads as
// on). Only the ISIG bit is read and changed, each time on the modes the terminal has at that
// moment (tcgetattr, then tcsetattr with TCSANOW, so type-ahead survives). The terminal session's
// raw mode, which clears ISIG among other bits, and this flag therefore never undo each other's
// other settings. Saved at start-up and restored at every end inside the terminal session's own
// save and restore, the flag leaves the terminal as the session found it; the session saves the
// modes of the terminal of standard output too when it reads no keys, so that an end by a signal
// puts the checking back there as well.
//
// Writing never ends the process: the constructor ignores SIGPIPE for the whole process, so that
// a write into a pipe whose reader has gone fails with EPIPE, and such a failure is ignored.
#pragma once

#include "platform/platform.h"

namespace platform {

class PosixSystem final : public System {
 public:
  // The services on standard input (descriptor 0) and standard output (descriptor 1);
  // `shows_screen` says whether a terminal among them can show the screen.
  explicit PosixSystem(bool shows_screen = true);

  // The same services on other descriptors, for tests (pipes, a pseudo-terminal). The
  // descriptors stay open and are not closed here.
  PosixSystem(int input_fd, int output_fd, bool shows_screen = true);

  bool stdin_is_console() override;
  bool stdout_is_console() override;

  // Reads one byte; std::nullopt at the end of the input, and on a read error. A read interrupted
  // by a signal is repeated; on a descriptor left non-blocking it waits for the byte.
  std::optional<std::uint8_t> read_stdin_byte() override;

  // Writes every byte, repeating interrupted and partial writes; on a descriptor left non-blocking
  // it waits until it can write. A failed write (EPIPE, ENOSPC, EIO) drops the rest silently.
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override;

  bool ctrl_c_checking() override;
  void set_ctrl_c_checking(bool on) override;

  // Sleeps 100 ms, the whole of it even when a signal arrives meanwhile.
  void pause() override;

 private:
  int terminal_fd() const;  // the terminal whose ISIG bit is the checking, or -1

  int input_fd_;       // standard input
  int output_fd_;      // standard output
  bool shows_screen_;  // a terminal among them can show the screen, and so is the console
};

}  // namespace platform
