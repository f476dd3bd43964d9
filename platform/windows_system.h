// The operating-system services on Windows.
//
// A standard stream is the console as the console session decides it (is_console_handle).
// Redirected streams are read and written with ReadFile and WriteFile, byte for byte as the program
// gives them (no text-mode translation). A write that fails (a pipe whose reader has gone, a full
// disk) is dropped silently; Windows raises no signal for it.
//
// The Ctrl+C checking belongs to the console session (windows_console), which these services ask.
#pragma once

#include "platform/platform.h"
#include "platform/windows_console.h"

namespace platform {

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

  // Writes every byte, repeating partial writes; a failed write drops the rest silently, and
  // stdout_failed says so from then on.
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override;
  bool stdout_failed() const override { return stdout_failed_; }

  bool ctrl_c_checking() override { return console_.ctrl_c_checking(); }
  void set_ctrl_c_checking(bool on) override { console_.set_ctrl_c_checking(on); }

  // Sleeps 100 ms.
  void pause() override;

 private:
  WindowsConsole& console_;
  void* input_;                 // standard input
  void* output_;                // standard output
  bool stdout_failed_ = false;  // a write to standard output has failed
};

}  // namespace platform
