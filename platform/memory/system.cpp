#include "platform/memory/system.h"

namespace platform {

std::optional<std::uint8_t> MemorySystem::read_stdin_byte() {
  if (stdin_read_ >= stdin_bytes.size() && on_input_wait) {
    ++input_waits;
    on_input_wait();
  }
  if (stdin_read_ >= stdin_bytes.size()) return std::nullopt;
  return static_cast<std::uint8_t>(stdin_bytes[stdin_read_++]);
}

bool MemorySystem::stdin_byte_ready() { return stdin_read_ < stdin_bytes.size() || !on_input_wait; }

void MemorySystem::write_stdout(const std::uint8_t* bytes, std::size_t count) {
  if (write_failure) throw *write_failure;
  if (on_write) on_write();
  ++stdout_writes;
  stdout_bytes.append(reinterpret_cast<const char*>(bytes), count);
}

void MemorySystem::write_stdout_at_signal(const std::uint8_t* bytes, std::size_t count) noexcept {
  if (!write_failure) stdout_bytes.append(reinterpret_cast<const char*>(bytes), count);
}

void MemorySystem::set_ctrl_c_checking(bool on) {
  ctrl_c = on;
  ++ctrl_c_changes;
}

void MemorySystem::pause() {
  ++pauses;
  if (on_pause) on_pause();
}

}  // namespace platform
