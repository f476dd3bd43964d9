#include "platform/terminal/keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform {

namespace {

Milliseconds now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(TerminalSession& session, Milliseconds escape_wait)
    : session_(session), decoder_(escape_wait) {
  session_.set_interrupt_handler([this] { buffer_.put(ctrl_break_entry); });
}

TerminalKeyboard::~TerminalKeyboard() { session_.set_interrupt_handler(nullptr); }

std::optional<Keystroke> TerminalKeyboard::poll_key() {
  pump(0);
  return buffer_.take();
}

bool TerminalKeyboard::key_waiting() {
  pump(0);
  return !buffer_.empty();
}

void TerminalKeyboard::wait_for_key() {
  for (;;) {
    pump(0);
    if (!buffer_.empty()) return;
    if (!can_read() && !decoder_.deadline()) {
      buffer_.put(ctrl_break_entry);  // no key can come
      return;
    }
    pump(-1);
  }
}

void TerminalKeyboard::discard() {
  pump(0);
  buffer_.clear();
  decoder_.reset();
}

void TerminalKeyboard::take_decoded() {
  for (const Keystroke& key : decoded_) buffer_.put(key);
  decoded_.clear();
}

void TerminalKeyboard::pump(int timeout_ms) {
  session_.service_events();
  pollfd fds[2];
  nfds_t count = 0;
  int terminal_slot = -1;
  int event_slot = -1;
  if (can_read()) {
    terminal_slot = static_cast<int>(count);
    fds[count++] = pollfd{session_.input_fd(), POLLIN, 0};
  }
  if (session_.event_fd() >= 0) {
    event_slot = static_cast<int>(count);
    fds[count++] = pollfd{session_.event_fd(), POLLIN, 0};
  }
  int wait = timeout_ms;
  if (const std::optional<Milliseconds> deadline = decoder_.deadline()) {
    const Milliseconds left = std::max<Milliseconds>(0, *deadline - now());
    const int left_ms = static_cast<int>(std::min<Milliseconds>(left, 60'000));
    wait = wait < 0 ? left_ms : std::min(wait, left_ms);
  }
  if (count > 0) {
    const int ready = ::poll(fds, count, wait);
    if (ready > 0) {
      if (terminal_slot >= 0 && fds[terminal_slot].revents != 0) {
        read_terminal(fds[terminal_slot].revents);
      }
      if (event_slot >= 0 && fds[event_slot].revents != 0) session_.service_events();
    }
  }
  decoder_.tick(now(), decoded_);
  take_decoded();
}

void TerminalKeyboard::read_terminal(short revents) {
  const int fd = session_.input_fd();
  std::uint8_t bytes[1024];
  for (;;) {
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) != 0) available = 0;
    if (available <= 0) {
      if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hung_up_ = true;
      return;
    }
    const std::size_t wanted = std::min(sizeof bytes, static_cast<std::size_t>(available));
    const ssize_t n = ::read(fd, bytes, wanted);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      hung_up_ = true;
      return;
    }
    const std::size_t got = static_cast<std::size_t>(n);
    if (observer_) observer_(bytes, got);
    decoder_.feed(bytes, got, now(), decoded_);
    take_decoded();
    if (got < wanted) return;
  }
}

}  // namespace platform
