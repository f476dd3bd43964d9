#include "platform/terminal/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace platform {

namespace fs = std::filesystem;

namespace {

// While it lives, a write beyond the process's file-size limit (ulimit -f) fails with EFBIG
// instead of killing the process by SIGXFSZ, which would leave the temporary file behind.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &found_);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &found_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction found_ = {};  // the action in force before, set back at the end
};

// While it lives, the signals that end the program by default or by its own handlers are held
// off (blocked): one that comes meanwhile waits, and takes effect when the block is lifted. The
// signals of a fault (SIGSEGV and its kind) are left alone: they cannot wait.
// Blocks the ending signals; `found` gets the mask in force before.
void hold_ending_signals(sigset_t& found) {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
                           SIGXCPU, SIGVTALRM, SIGPROF, SIGTSTP, SIGTTIN, SIGTTOU}) {
    sigaddset(&held, signal);
  }
  sigprocmask(SIG_BLOCK, &held, &found);
}

class EndingSignalsHeld {
 public:
  EndingSignalsHeld() { hold_ending_signals(found_); }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &found_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t found_{};  // the mask in force before, set back at the end
};

// FileError unless what `file` names (not following a symbolic link) is a regular file or
// nothing at all.
void check_replaceable(const fs::path& file) {
  struct stat status {};
  if (lstat(file.c_str(), &status) != 0) {
    if (found_no_file(errno)) return;
    throw FileError{errno};
  }
  if (S_ISDIR(status.st_mode)) throw FileError{EISDIR};
  if (!S_ISREG(status.st_mode)) throw FileError{not_a_regular_file};
}

// The permissions of the file that replaces `file`: the old one's, or those the user's umask
// gives a new file.
mode_t replacement_mode(const fs::path& file) {
  struct stat old_status {};
  if (stat(file.c_str(), &old_status) == 0) return old_status.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes all of `text` to `descriptor`; 0, or the errno of the write that failed.
int write_all(int descriptor, std::string_view text) {
  const FileSizeSignalIgnored file_size_signal_ignored;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
    if (wrote < 0 && errno != EINTR) return errno;
    if (wrote > 0) done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

}  // namespace

SettingsFolder settings_folder_of(const char* xdg_config_home, const char* home) {
  if (xdg_config_home != nullptr && fs::path(xdg_config_home).is_absolute()) {
    return {fs::path(xdg_config_home), {}};
  }
  if (home != nullptr && *home != '\0') return {fs::path(home) / ".config", {}};
  return {std::nullopt, "weder XDG_CONFIG_HOME noch HOME ist gesetzt"};
}

SettingsFolder user_settings_folder() {
  return settings_folder_of(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::optional<std::string> read_file(const fs::path& file, std::size_t largest) {
  // Without waiting: the opening of a FIFO without a writer would wait for one.
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    if (found_no_file(errno)) return std::nullopt;
    throw FileError{errno};
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    const int error = errno;
    close(descriptor);
    throw FileError{error};
  }
  if (!S_ISREG(status.st_mode)) {
    close(descriptor);
    throw FileError{S_ISDIR(status.st_mode) ? EISDIR : not_a_regular_file};
  }
  std::string text;
  std::array<char, 4096> buffer;
  int error = 0;
  for (;;) {
    const ssize_t got = read(descriptor, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
    if (text.size() > largest) {
      error = EFBIG;
      break;
    }
  }
  close(descriptor);
  if (error != 0) throw FileError{error};
  return text;
}

void create_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw FileError{error.value()};
}

void replace_file(const fs::path& file, std::string_view text) {
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  check_replaceable(file);
  const EndingSignalsHeld ending_signals_held;
  std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) throw FileError{errno};
  int error = write_all(descriptor, text);
  if (error == 0 && fchmod(descriptor, replacement_mode(file)) != 0) error = errno;
  if (error == 0 && fsync(descriptor) != 0) error = errno;
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    throw FileError{error};
  }
  // The rename itself reaches the disk with the folder. The file is complete either way, so a
  // failure here is not reported.
  const int folder_descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_descriptor >= 0) {
    fsync(folder_descriptor);
    close(folder_descriptor);
  }
}

FileLock::FileLock(const fs::path& file) {
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  path_ = folder / ("." + file.filename().string() + ".lock");
  // The lock is only ever taken with the ending signals held off, so that no end comes between
  // taking it and the end of the save (which removes the lock file). While another process holds
  // it, this one waits in short naps with the signals let through, holding no lock.
  sigset_t found;
  hold_ending_signals(found);
  const auto give_up = [&](int error) {
    sigprocmask(SIG_SETMASK, &found, nullptr);
    throw FileError{error};
  };
  for (;;) {
    const int descriptor = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0) give_up(errno);
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        const int error = errno;
        close(descriptor);
        give_up(error);
      }
      sigset_t held;
      sigprocmask(SIG_SETMASK, &found, &held);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      sigprocmask(SIG_SETMASK, &held, nullptr);
    }
    // The lock counts only while its file still has the name: the process before may have
    // removed it (its lock ended) after this one opened it, and then another has a new one.
    struct stat held_file {};
    struct stat named {};
    if (fstat(descriptor, &held_file) == 0 && stat(path_.c_str(), &named) == 0 &&
        held_file.st_dev == named.st_dev && held_file.st_ino == named.st_ino) {
      handle_ = descriptor;
      static_assert(sizeof(sigset_t) <= sizeof(signal_mask_));
      std::memcpy(signal_mask_.data(), &found, sizeof found);
      return;
    }
    close(descriptor);
  }
}

// The lock file goes while it is still locked, then the lock with its descriptor; then a signal
// that came meanwhile may end the program.
FileLock::~FileLock() {
  unlink(path_.c_str());
  close(static_cast<int>(handle_));
  sigset_t found;
  std::memcpy(&found, signal_mask_.data(), sizeof found);
  sigprocmask(SIG_SETMASK, &found, nullptr);
}

}  // namespace platform
