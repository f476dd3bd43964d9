// Operating-system services held in memory, for tests: the console flags, the standard input and
// the Ctrl+C checking are set by the test; what the program writes to standard output is kept.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace platform {

class MemorySystem final : public System {
 public:
  MemorySystem() = default;

  bool stdin_is_console() override { return stdin_console; }
  bool stdout_is_console() override { return stdout_console; }
  std::optional<std::uint8_t> read_stdin_byte() override;
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override;
  bool stdout_failed() const override { return writes_failed; }
  bool ctrl_c_checking() override { return ctrl_c; }
  void set_ctrl_c_checking(bool on) override;
  void pause() override;

  // Set by the test.
  bool stdin_console = true;   // standard input is the console
  bool stdout_console = true;  // standard output is the console
  std::string stdin_bytes;     // what a redirected standard input holds
  bool ctrl_c = true;          // the Ctrl+C checking as the program finds it
  bool fail_writes = false;    // every write to standard output fails (and is ignored)

  // Read by the test.
  std::string stdout_bytes;    // everything written to standard output
  bool writes_failed = false;  // a write was attempted while fail_writes was set
  int ctrl_c_changes = 0;      // calls of set_ctrl_c_checking
  int pauses = 0;              // calls of pause

  // Called by pause(), so that a test can type keys "during" the pause.
  std::function<void()> on_pause;

 private:
  std::size_t stdin_read_ = 0;  // bytes of stdin_bytes already read
};

}  // namespace platform
