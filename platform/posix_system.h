// The operating-system services on a POSIX system.
//
// The console is a terminal: standard input and standard output count as the console when they
// are terminals (isatty) that can show the screen. On a terminal that cannot (the session was
// told so: TERM unset, empty or "dumb") neither stream is the console, and standard output takes
// the screen text as a file would.
//
// The Ctrl+C checking belongs to the terminal session (the terminal's interrupt character,
// platform/terminal_session.h): these services ask the session they were given. Without one (a
// tool that makes no session) there is no checking to switch: it reads as on and switching it
// does nothing.
//
// Writing never ends the process: the constructor ignores SIGPIPE for the whole process, so that
// a write into a pipe whose reader has gone fails with EPIPE, and such a failure is ignored.
#pragma once

#include "platform/platform.h"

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

  // Writes every byte, repeating interrupted and partial writes; on a descriptor left non-blocking
  // it waits until it can write. A failed write (EPIPE, ENOSPC, EIO) drops the rest silently, and
  // stdout_failed says so from then on.
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override;
  bool stdout_failed() const override { return stdout_failed_; }

  bool ctrl_c_checking() override;             // the session's; on without a session
  void set_ctrl_c_checking(bool on) override;  // the session's; nothing without one

  // Sleeps 100 ms, the whole of it even when a signal arrives meanwhile.
  void pause() override;

 private:
  bool shows_screen() const;  // the terminal, if there is one, can show the screen

  int input_fd_;                // standard input
  int output_fd_;               // standard output
  TerminalSession* session_;    // owns the Ctrl+C checking, or nullptr
  bool stdout_failed_ = false;  // a write to standard output has failed
};

}  // namespace platform
