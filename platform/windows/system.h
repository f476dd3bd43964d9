// The operating-system services on Windows.
//
// A standard stream is the console as the console session decides it (is_console_handle).
// Redirected streams are read and written with ReadFile and WriteFile, byte for byte as the program
// gives them (no text-mode translation). Standard input is read one byte at a time, so nothing is
// read past the last byte handed out and end_input has nothing to give back; whether the next byte
// is there already is asked of a pipe (PeekNamedPipe), while a file or a device always answers at
// once. A write that the system refuses throws OutputFailure with the errno value of its error
// code, as the C run-time maps them; a pipe whose reader has gone (ERROR_BROKEN_PIPE,
// ERROR_NO_DATA, and ERROR_PIPE_NOT_CONNECTED, which Wine gives) is EPIPE, the reader gone. Without
// a standard output handle at all (a process started without one) the bytes are dropped, as on the
// NUL device.
//
// The Ctrl+C checking belongs to the console session (console), which these services ask.
#pragma once

#include "platform/platform.h"
#include "platform/system_errors.h"  // german_error_text, end_as_reader_gone
#include "platform/windows/console.h"

namespace platform {

// The error number a refusal of the system is reported with: the errno value of its error code
// (GetLastError), as the C run-time maps them, so that every system's failure is named by the same
// table (platform/system_errors) and a pipe whose reader has gone is EPIPE everywhere; EIO for a
// code without an errno value of its own.
int error_number_of(unsigned long code);

class WindowsSystem final : public System {
 public:
  // The services on the standard handles, with the Ctrl+C checking of `console`.
  explicit WindowsSystem(WindowsConsole& console);

  // The same services on other handles, for tests (pipes, console buffers). The handles stay
  // open and are not closed here.
  WindowsSystem(WindowsConsole& console, void* input, void* output);

  bool stdin_is_console() override;
  bool stdout_is_console() override;

  // Reads one byte; std::nullopt at the end of the input (a pipe whose writer has gone) and on a
  // read error.
  std::optional<std::uint8_t> read_stdin_byte() override;
  std::size_t read_stdin(std::uint8_t* buffer, std::size_t size) override;
  bool stdin_byte_ready() override;
  void end_input() override {}  // nothing is read ahead

  // Writes every byte, repeating partial writes; a refused write throws OutputFailure.
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override;
  // The same without throwing: a refused write drops the rest.
  void write_stdout_at_signal(const std::uint8_t* bytes, std::size_t count) noexcept override;

  bool ctrl_c_checking() override { return console_.ctrl_c_checking(); }
  void set_ctrl_c_checking(bool on) override { console_.set_ctrl_c_checking(on); }

  // Sleeps 100 ms.
  void pause() override;

 private:
  // Writes what it can; the last-error code of a refused write, or 0 when all went out.
  unsigned long write_all(const std::uint8_t* bytes, std::size_t count) noexcept;

  WindowsConsole& console_;
  void* input_;   // standard input
  void* output_;  // standard output
};

}  // namespace platform
