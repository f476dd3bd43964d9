#include "platform/windows_system.h"

#include "platform/windows_api.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

constexpr DWORD pause_milliseconds = 100;  // the pause prompt's pause

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

WindowsSystem::WindowsSystem(WindowsConsole& console)
    : WindowsSystem(console, GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)) {}

WindowsSystem::WindowsSystem(WindowsConsole& console, void* input, void* output)
    : console_(console), input_(input), output_(output) {}

bool WindowsSystem::stdin_is_console() { return is_console_handle(input_); }
bool WindowsSystem::stdout_is_console() { return is_console_handle(output_); }

std::optional<std::uint8_t> WindowsSystem::read_stdin_byte() {
  if (!usable(input_)) return std::nullopt;
  std::uint8_t byte = 0;
  DWORD read = 0;
  if (ReadFile(input_, &byte, 1, &read, nullptr) == 0 || read != 1) return std::nullopt;
  return byte;
}

void WindowsSystem::write_stdout(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
    DWORD written = 0;
    if (!usable(output_) || WriteFile(output_, bytes, chunk, &written, nullptr) == 0 ||
        written == 0) {
      stdout_failed_ = true;
      return;
    }
    bytes += written;
    count -= written;
  }
}

void WindowsSystem::pause() { Sleep(pause_milliseconds); }

}  // namespace platform
