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
  std::FILE* stream = _wfopen(file.c_str(), L"rb");
  if (stream == nullptr) {
    if (found_no_file(errno)) return std::nullopt;
    throw FileError{errno};
  }
  std::string text;
  std::array<char, 4096> buffer;
  int error = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stream);
    text.append(buffer.data(), got);
    if (text.size() > largest) {
      error = EFBIG;
      break;
    }
    if (got < buffer.size()) {
      if (std::ferror(stream)) error = errno == 0 ? EIO : errno;
      break;
    }
  }
  std::fclose(stream);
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
  if (error == 0 && !MoveFileExW(temporary.c_str(), file.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = error_number_of(GetLastError());
  }
  if (error != 0) {
    _wunlink(temporary.c_str());
    throw FileError{error};
  }
}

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
