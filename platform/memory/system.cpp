#include "platform/memory/system.h"

#include <algorithm>

namespace platform {

std::optional<std::uint8_t> MemorySystem::read_stdin_byte() {
  if (stdin_read_ >= stdin_bytes.size() && on_input_wait) {
    ++input_waits;
    on_input_wait();
  }
  if (stdin_read_ >= stdin_bytes.size()) return std::nullopt;
  return static_cast<std::uint8_t>(stdin_bytes[stdin_read_++]);
}

std::size_t MemorySystem::read_stdin(std::uint8_t* buffer, std::size_t size) {
  if (size == 0) return 0;
  const std::optional<std::uint8_t> first = read_stdin_byte();  // waits for more, as a byte does
  if (!first) return 0;
  buffer[0] = *first;
  const std::size_t more = std::min(size - 1, stdin_bytes.size() - stdin_read_);
  stdin_bytes.copy(reinterpret_cast<char*>(buffer + 1), more, stdin_read_);
  stdin_read_ += more;
  return 1 + more;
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
