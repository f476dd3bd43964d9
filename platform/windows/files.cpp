// The Windows side of platform/files.h, on the C run-time's wide-character file functions (the
// paths as Windows names them, whatever the code page) and the Win32 rename.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/windows/api.h"
#include "platform/windows/system.h"  // error_number_of

namespace platform {

namespace fs = std::filesystem;

namespace {

// Writes all of `text` to `descriptor`; 0, or the errno of the write that failed.
int write_all(int descriptor, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const int wrote =
        _write(descriptor, text.data() + done, static_cast<unsigned>(text.size() - done));
    if (wrote < 0) return errno;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

// FileError unless what `file` names (not following a link) is a regular file or nothing.
void check_regular(const fs::path& file) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  if (status.type() == fs::file_type::not_found) return;
  if (error) throw FileError{EACCES};
  if (status.type() == fs::file_type::directory) throw FileError{EISDIR};
  if (status.type() != fs::file_type::regular) throw FileError{not_a_regular_file};
}

// Moves `from` over `to` in one step; 0, or the errno of the failure. A file that is open cannot
// be replaced, whatever it shares: Wine refuses it, and so does Windows without its newer rename,
// and there a scanner or indexer may also hold the file for a moment. Such an open (a run reading
// the settings file at its start takes microseconds) is waited out in short naps, at most a quarter
// of a second; what still stands then is reported.
int move_over(const fs::path& from, const fs::path& to) {
  const ULONGLONG give_up = GetTickCount64() + 250;
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
        GetTickCount64() >= give_up) {
      return error_number_of(error);
    }
    Sleep(1);
  }
}

}  // namespace

SettingsFolder user_settings_folder() {
  const wchar_t* application_data = _wgetenv(L"APPDATA");
  if (application_data != nullptr && fs::path(application_data).is_absolute()) {
    return {fs::path(application_data), {}};
  }
  return {std::nullopt, "APPDATA ist nicht gesetzt"};
}

std::optional<std::string> read_file(const fs::path& file, std::size_t largest) {
  check_regular(file);
  // Opened sharing everything, deletion too: every run reads the settings file at its start,
  // outside the save's lock, and a save that replaces the file meanwhile must not fail for it.
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = error_number_of(GetLastError());
    if (found_no_file(error)) return std::nullopt;
    throw FileError{error};
  }
  std::string text;
  std::array<char, 4096> buffer;
  int error = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      error = error_number_of(GetLastError());
      break;
    }
    if (got == 0) break;  // the end of the file
    text.append(buffer.data(), got);
    if (text.size() > largest) {
      error = EFBIG;
      break;
    }
  }
  CloseHandle(handle);
  if (error != 0) throw FileError{error};
  return text;
}

void create_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error) return;
  // The run-time reports some failures by errno, others by the system's error code.
  throw FileError{error.category() == std::generic_category()
                      ? error.value()
                      : error_number_of(static_cast<unsigned long>(error.value()))};
}

void replace_file(const fs::path& file, std::string_view text) {
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  check_regular(file);
  const fs::path temporary =
      folder / (L"." + file.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()));
  const int descriptor =
      _wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) throw FileError{errno};
  int error = write_all(descriptor, text);
  if (error == 0 && _commit(descriptor) != 0) error = errno;
  if (_close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0) error = move_over(temporary, file);
  if (error != 0) {
    _wunlink(temporary.c_str());
    throw FileError{error};
  }
}

// The lock file stays beside the settings file after the save. Removing it safely, as on POSIX,
// takes a check after locking that the file still has its name; here the removal is a deletion
// that the name outlives while any process still has the file open (Windows without its newer
// deletion, and Wine), and a new open of it fails meanwhile as if access were denied, which cannot
// be told from a folder that really refuses it. With FILE_FLAG_DELETE_ON_CLOSE the deletion would
// also come from any waiting process that ends, while another holds the lock, and a third could
// then lock a new file of the same name beside it. An empty file is the safer price.
FileLock::FileLock(const fs::path& file) {
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  path_ = folder / (L"." + file.filename().wstring() + L".lock");
  const HANDLE handle = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw FileError{error_number_of(GetLastError())};
  OVERLAPPED whole{};  // from offset 0, one byte: the lock stands for the whole file
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    throw FileError{error_number_of(error)};
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
}

FileLock::~FileLock() {
  const auto handle = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED whole{};
  UnlockFileEx(handle, 0, 1, 0, &whole);
  CloseHandle(handle);
}

}  // namespace platform
