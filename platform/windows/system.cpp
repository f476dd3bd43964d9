#include "platform/windows/system.h"

#include "platform/windows/api.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace platform {

namespace {

constexpr DWORD pause_milliseconds = 100;  // the pause prompt's pause

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The system's error codes that have an errno value of their own (error_number_of).
struct ErrorNumber {
  DWORD code;  // the last-error code
  int error;   // its errno value
};

// The three codes of a pipe without a reader: its reader has closed it (ERROR_BROKEN_PIPE), the
// pipe is being closed (ERROR_NO_DATA), or, as Wine reports a Unix pipe whose reader has gone, it
// is no longer connected (ERROR_PIPE_NOT_CONNECTED).
constexpr ErrorNumber error_numbers[] = {
    {ERROR_DISK_FULL, ENOSPC},            // the disk is full
    {ERROR_HANDLE_DISK_FULL, ENOSPC},     // the same, for a file handle
    {ERROR_BROKEN_PIPE, EPIPE},           // the pipe's reader has gone
    {ERROR_NO_DATA, EPIPE},               // the pipe is being closed
    {ERROR_PIPE_NOT_CONNECTED, EPIPE},    // the pipe is no longer connected
    {ERROR_ACCESS_DENIED, EACCES},        // the handle may not be written
    {ERROR_INVALID_HANDLE, EBADF},        // no such handle
    {ERROR_WRITE_PROTECT, EROFS},         // a write-protected medium
    {ERROR_NETNAME_DELETED, ECONNRESET},  // a network share gone
    {ERROR_FILE_TOO_LARGE, EFBIG},        // beyond the file's size limit
    {ERROR_INVALID_PARAMETER, EINVAL},    // a handle that takes no such write
    {ERROR_FILE_NOT_FOUND, ENOENT},       // no such file
    {ERROR_PATH_NOT_FOUND, ENOENT},       // no such folder on the way
    {ERROR_SHARING_VIOLATION, EACCES},    // another process holds the file open
    {ERROR_LOCK_VIOLATION, EACCES},       // another process has locked a part of it
};

}  // namespace

int error_number_of(unsigned long code) {
  for (const ErrorNumber& number : error_numbers) {
    if (number.code == code) return number.error;
  }
  return EIO;  // any other failure of the device
}

void end_as_reader_gone() {}  // no signal for it: the caller's exit status ends the process

WindowsSystem::WindowsSystem(WindowsConsole& console)
    : WindowsSystem(console, GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)) {}

WindowsSystem::WindowsSystem(WindowsConsole& console, void* input, void* output)
    : console_(console), input_(input), output_(output) {}

bool WindowsSystem::stdin_is_console() { return is_console_handle(input_); }
bool WindowsSystem::stdout_is_console() { return is_console_handle(output_); }

namespace {

// After a ReadFile of standard input that failed: the end of the input when the writer of a pipe
// has gone (or the file has ended), else InputFailure with the error.
void end_or_fail_reading() {
  const DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_NO_DATA) return;
  throw InputFailure{error_number_of(error)};
}

}  // namespace

std::optional<std::uint8_t> WindowsSystem::read_stdin_byte() {
  if (!usable(input_)) return std::nullopt;
  std::uint8_t byte = 0;
  DWORD read = 0;
  if (ReadFile(input_, &byte, 1, &read, nullptr) == 0) {
    end_or_fail_reading();
    return std::nullopt;
  }
  if (read != 1) return std::nullopt;
  return byte;
}

std::size_t WindowsSystem::read_stdin(std::uint8_t* buffer, std::size_t size) {
  if (!usable(input_)) return 0;
  const auto chunk =
      static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
  DWORD read = 0;
  if (ReadFile(input_, buffer, chunk, &read, nullptr) == 0) {
    end_or_fail_reading();
    return 0;
  }
  return read;
}

bool WindowsSystem::stdin_byte_ready() {
  if (!usable(input_) || GetFileType(input_) != FILE_TYPE_PIPE) return true;
  DWORD available = 0;
  if (PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) == 0) {
    return true;  // a pipe whose writer has gone: the read gives the end at once
  }
  return available > 0;
}

unsigned long WindowsSystem::write_all(const std::uint8_t* bytes, std::size_t count) noexcept {
  if (!usable(output_)) return 0;  // no standard output: nothing to write to
  while (count > 0) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
    DWORD written = 0;
    if (WriteFile(output_, bytes, chunk, &written, nullptr) == 0 || written == 0) {
      const DWORD error = GetLastError();
      return error != 0 ? error : ERROR_WRITE_FAULT;
    }
    bytes += written;
    count -= written;
  }
  return 0;
}

void WindowsSystem::write_stdout(const std::uint8_t* bytes, std::size_t count) {
  if (const DWORD code = write_all(bytes, count); code != 0) {
    const int error = error_number_of(code);
    throw OutputFailure{error, error == EPIPE};
  }
}

void WindowsSystem::write_stdout_at_signal(const std::uint8_t* bytes, std::size_t count) noexcept {
  write_all(bytes, count);
}

void WindowsSystem::pause() { Sleep(pause_milliseconds); }

}  // namespace platform
