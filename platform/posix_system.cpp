#include "platform/posix_system.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/terminal_session.h"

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

}  // namespace

PosixSystem::PosixSystem(TerminalSession* session)
    : PosixSystem(STDIN_FILENO, STDOUT_FILENO, session) {}

PosixSystem::PosixSystem(int input_fd, int output_fd, TerminalSession* session)
    : input_fd_(input_fd), output_fd_(output_fd), session_(session) {
  ignore_sigpipe();
}

bool PosixSystem::stdin_is_console() { return shows_screen() && ::isatty(input_fd_) == 1; }
bool PosixSystem::stdout_is_console() { return shows_screen() && ::isatty(output_fd_) == 1; }

bool PosixSystem::shows_screen() const { return session_ == nullptr || session_->shows_screen(); }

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
      stdout_failed_ = true;
      return;
    }
  }
}

bool PosixSystem::ctrl_c_checking() { return session_ == nullptr || session_->ctrl_c_checking(); }

void PosixSystem::set_ctrl_c_checking(bool on) {
  if (session_ != nullptr) session_->set_ctrl_c_checking(on);
}

void PosixSystem::pause() {
  // The standard library's sleep resumes after a signal with the time still left, so the pause
  // lasts its whole length.
  std::this_thread::sleep_for(std::chrono::nanoseconds(pause_nanoseconds));
}

}  // namespace platform
