// Operating-system services held in memory, for tests: the console flags, the standard input and
// the Ctrl+C checking are set by the test; what the program writes to standard output is kept.
//
// Standard input can arrive in pieces, as from a process that writes the next reading only after
// it has read the program's answer: `stdin_bytes` holds what has arrived; when the program has
// used all of it and reads on, `on_input_wait` is called first (the program would wait there) and
// may append more. Without `on_input_wait`, the end of `stdin_bytes` is the end of the input.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

class MemorySystem final : public System {
 public:
  MemorySystem() = default;

  bool stdin_is_console() override { return stdin_console; }
  bool stdout_is_console() override { return stdout_console; }
  std::optional<std::uint8_t> read_stdin_byte() override;
  std::size_t read_stdin(std::uint8_t* buffer, std::size_t size) override;
  bool stdin_byte_ready() override;
  void end_input() override { input_given_back_at = stdin_read_; }
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override;
  void write_stdout_at_signal(const std::uint8_t* bytes, std::size_t count) noexcept override;
  bool ctrl_c_checking() override { return ctrl_c; }
  void set_ctrl_c_checking(bool on) override;
  void pause() override;

  // Set by the test.
  bool stdin_console = true;   // standard input is the console
  bool stdout_console = true;  // standard output is the console
  std::string stdin_bytes;     // what a redirected standard input holds, or has received so far
  bool ctrl_c = true;          // the Ctrl+C checking as the program finds it
  std::optional<OutputFailure> write_failure;  // every write to standard output fails so

  // Read by the test.
  std::string stdout_bytes;  // everything written to standard output
  int stdout_writes = 0;     // calls of write_stdout that wrote
  int ctrl_c_changes = 0;    // calls of set_ctrl_c_checking
  int pauses = 0;            // calls of pause
  int input_waits = 0;       // times the program would have waited for standard input
  std::optional<std::size_t> input_given_back_at;  // bytes used when end_input last ran

  // Called by pause(), so that a test can type keys "during" the pause.
  std::function<void()> on_pause;
  // Called when the program reads past the input received so far; may append to stdin_bytes.
  std::function<void()> on_input_wait;
  // Called by write_stdout before it takes the bytes, as a signal arriving during the write.
  std::function<void()> on_write;

  std::size_t stdin_used() const { return stdin_read_; }  // bytes of stdin_bytes handed out

 private:
  std::size_t stdin_read_ = 0;  // bytes of stdin_bytes already read
};

}  // namespace platform
