#include "platform/posix_system.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

namespace {

constexpr long pause_nanoseconds = 100'000'000;  // the pause prompt's pause: 100 ms

void ignore_sigpipe() {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

// Whether a failed read or write only means "not now" on a descriptor left non-blocking.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Waits until `fd` is ready for `events`, repeating the wait when a signal cuts it short.
void wait_until_ready(int fd, short events) {
  pollfd entry = {fd, events, 0};
  while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
  }
}

bool get_modes(int fd, termios& modes) {
  while (::tcgetattr(fd, &modes) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void set_modes(int fd, const termios& modes) {
  while (::tcsetattr(fd, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

}  // namespace

PosixSystem::PosixSystem(bool shows_screen)
    : PosixSystem(STDIN_FILENO, STDOUT_FILENO, shows_screen) {}

PosixSystem::PosixSystem(int input_fd, int output_fd, bool shows_screen)
    : input_fd_(input_fd), output_fd_(output_fd), shows_screen_(shows_screen) {
  ignore_sigpipe();
}

bool PosixSystem::stdin_is_console() { return shows_screen_ && ::isatty(input_fd_) == 1; }
bool PosixSystem::stdout_is_console() { return shows_screen_ && ::isatty(output_fd_) == 1; }

std::optional<std::uint8_t> PosixSystem::read_stdin_byte() {
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t n = ::read(input_fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && would_block(errno)) {
      wait_until_ready(input_fd_, POLLIN);
      continue;
    }
    return std::nullopt;
  }
}

void PosixSystem::write_stdout(const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(output_fd_, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && would_block(errno)) {
      wait_until_ready(output_fd_, POLLOUT);
    } else {
      return;
    }
  }
}

int PosixSystem::terminal_fd() const {
  if (!shows_screen_) return -1;
  if (::isatty(input_fd_) == 1) return input_fd_;
  if (::isatty(output_fd_) == 1) return output_fd_;
  return -1;
}

bool PosixSystem::ctrl_c_checking() {
  const int fd = terminal_fd();
  termios modes;
  if (fd < 0 || !get_modes(fd, modes)) return true;
  return (modes.c_lflag & ISIG) != 0;
}

void PosixSystem::set_ctrl_c_checking(bool on) {
  const int fd = terminal_fd();
  termios modes;
  if (fd < 0 || !get_modes(fd, modes)) return;
  const bool is_on = (modes.c_lflag & ISIG) != 0;
  if (is_on == on) return;
  if (on) {
    modes.c_lflag |= ISIG;
  } else {
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  set_modes(fd, modes);
}

void PosixSystem::pause() {
  // The standard library's sleep resumes after a signal with the time still left, so the pause
  // lasts its whole length.
  std::this_thread::sleep_for(std::chrono::nanoseconds(pause_nanoseconds));
}

}  // namespace platform
