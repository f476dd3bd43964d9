// The files of the command line, through the operating system: where a user's settings live,
// reading a small file whole, creating folders, and replacing a file in one step. Each system has
// its own implementation (platform/terminal/files.cpp, platform/windows/files.cpp; the browser's
// module takes the POSIX one, on its memory file system); the build links the one of the platform
// built for.
//
//   const platform::SettingsFolder place = platform::user_settings_folder();
//   // POSIX: $XDG_CONFIG_HOME, or ~/.config; Windows: %APPDATA%
//   platform::replace_file(*place.folder / "spulenlauf" / "spulenlauf.conf", "ratio = 1.2\n");
//
// Failures throw FileError with the reason as an errno value (Windows' error codes are mapped to
// those), which platform::german_error_text names.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A file operation that the system refused.
struct FileError {
  int error = 0;  // the errno value of the reason, or not_a_regular_file
};

// The reason of a FileError for a name that stands for something other than a regular file or a
// folder (a FIFO, a device, a socket), which no errno value says: a settings file that is one is
// neither read (a FIFO would block the read) nor replaced (the device node would be gone).
inline constexpr int not_a_regular_file = -1;

// Whether a failed opening of a file for reading, with the errno value `error`, found no file:
// none of that name, or a part of its path is a file rather than a folder.
inline bool found_no_file(int error) { return error == ENOENT || error == ENOTDIR; }

// Where the user's own settings live: a folder, or, when the environment gives none, why not
// (a German phrase, such as "weder XDG_CONFIG_HOME noch HOME ist gesetzt").
struct SettingsFolder {
  std::optional<std::filesystem::path> folder;
  std::string unplaced;  // without a folder: the reason
};

// POSIX: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config when HOME is set and
// not empty. Windows: %APPDATA% (the roaming application data) when it is an absolute path.
SettingsFolder user_settings_folder();

// The contents of `file`; std::nullopt when there is no such file (also when a part of its path
// is a file rather than a folder). Throws FileError when it cannot be read, EFBIG when it holds
// more than `largest` bytes, EISDIR for a folder and not_a_regular_file for anything else that
// is no regular file; it is opened without waiting, so that a FIFO does not hold the program.
std::optional<std::string> read_file(const std::filesystem::path& file, std::size_t largest);

// Creates `folder` and the folders above it that are missing; throws FileError when that fails.
void create_folders(const std::filesystem::path& folder);

// Replaces `file` (or creates it) by one that holds `text`, in one step: the text goes to a new
// temporary file in the same folder, is flushed to the disk and then renamed over `file`, so a
// failure at any step leaves the old file as it was, and the temporary file is removed. On POSIX
// the new file gets the old one's permissions, or those the umask gives a new file. A symbolic
// link named `file` is replaced itself, not the file it names. What stands at `file` must be a
// regular file, or nothing: anything else is refused (EISDIR, not_a_regular_file) and left as it
// is. While the temporary file exists the signals that end the program (SIGTERM, SIGINT, SIGHUP
// and their kind) are held off, so that none leaves it behind; one that came meanwhile takes
// effect once the file is replaced. Throws FileError.
void replace_file(const std::filesystem::path& file, std::string_view text);

// While it lives, no other process that locks `file` so goes on: the read-modify-write of a
// settings file by two processes at once runs one after the other, and neither's change is lost.
// The lock is a lock file beside `file` (".NAME.lock" in the same folder, which must exist),
// locked for this process alone (POSIX: flock; Windows: LockFileEx); the system releases it when
// the process ends however it ends. POSIX removes the lock file when the lock ends (a process
// that then holds the lock of the removed file tries again), Windows keeps it, empty. Waits for
// the lock (in short naps, during which a signal may end the program); it takes it with the
// signals that end the program held off (as replace_file does) and holds them off until the
// lock ends, so that neither the lock file nor a temporary file stays behind.
// Throws FileError when the lock file cannot be opened or locked.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::filesystem::path path_;  // the lock file
  std::intptr_t handle_ = -1;   // its descriptor (POSIX) or handle (Windows)
  // POSIX: the signal mask in force before the lock, set back at its end (a sigset_t).
  alignas(8) std::array<unsigned char, 128> signal_mask_{};
};

}  // namespace platform
