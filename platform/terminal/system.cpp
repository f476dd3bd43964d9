/*
 * Carries the program's standard input and output over POSIX descriptors. The first read or
 * readiness question settles what the input is: a regular file that can seek is read in blocks,
 * while anything else is read directly from the descriptor, with nothing taken ahead. For a file,
 * an atomic offset follows the bytes handed out, not the bytes read, so that `end_input` can move
 * the descriptor back to the first unused one. Failures leave the ordinary reads and writes as
 * exceptions carrying errno, whereas the write meant for signal handlers gives up silently. Ctrl+C
 * checking is passed on to the session.
 */
#include "platform/terminal/system.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/terminal/session.h"

namespace platform {

namespace {

constexpr long pause_nanoseconds = 100'000'000;  // the pause prompt's pause: 100 ms
constexpr int signal_write_wait_ms = 1000;  // how long a write from a signal handler waits for room

// An atomic built on a lock could deadlock if a handler interrupted the code holding that lock.
static_assert(std::atomic<off_t>::is_always_lock_free, "the offset is read by signal handlers");

// With SIGPIPE ignored, writing to a pipe nobody reads fails with EPIPE instead of killing the
// process, and `write_stdout` can report it. The setting holds for the whole process.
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
  // The wait has no time limit. A poll error other than EINTR also ends it; the callers then retry
  // their read or write, which reports the actual error.
  pollfd entry = {fd, events, 0};
  while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

// Ends the process by SIGPIPE itself, so that its parent sees that signal as the cause. The
// default action must come back first, because raising an ignored signal does nothing.
void end_as_reader_gone() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
  // A blocked SIGPIPE would stay pending and `raise` would return; the mask may have been
  // inherited that way.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
  ::raise(SIGPIPE);
}

PosixSystem::PosixSystem(TerminalSession* session)
    : PosixSystem(STDIN_FILENO, STDOUT_FILENO, session) {}

PosixSystem::PosixSystem(int input_fd, int output_fd, TerminalSession* session)
    : input_fd_(input_fd), output_fd_(output_fd), session_(session) {
  ignore_sigpipe();
}

// A terminal that cannot show the screen counts as redirected here, even though isatty would say
// yes.
bool PosixSystem::stdin_is_console() { return shows_screen() && ::isatty(input_fd_) == 1; }
bool PosixSystem::stdout_is_console() { return shows_screen() && ::isatty(output_fd_) == 1; }

bool PosixSystem::shows_screen() const { return session_ == nullptr || session_->shows_screen(); }

// The kind starts as `byte_stream`, so each early return leaves the input unbuffered. The offset
// starts where the descriptor stands, not at 0, since the file may have been partly read before.
void PosixSystem::find_input_kind() {
  struct stat status {};
  input_kind_ = InputKind::byte_stream;
  if (::fstat(input_fd_, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const off_t offset = ::lseek(input_fd_, 0, SEEK_CUR);
  if (offset < 0) return;
  used_offset_.store(offset, std::memory_order_relaxed);
  input_kind_ = InputKind::file;
}

std::optional<std::uint8_t> PosixSystem::read_stdin_byte() {
  if (input_kind_ == InputKind::unknown) find_input_kind();
  if (input_kind_ == InputKind::byte_stream) return read_byte_from_stream();
  if (block_used_ == block_filled_ && !fill_block()) return std::nullopt;
  // Started at offset 100, three bytes taken give 103, although the descriptor already stands at
  // the end of the block.
  used_offset_.store(used_offset_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return block_[block_used_++];
}

// Called only when the block is used up. An end or an error is remembered: the error is thrown
// once, and later calls report the end without reading again.
bool PosixSystem::fill_block() {
  if (block_ended_) return false;
  block_used_ = 0;
  block_filled_ = 0;
  for (;;) {
    const ssize_t n = ::read(input_fd_, block_.data(), block_.size());
    if (n > 0) {
      block_filled_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    block_ended_ = true;
    if (n < 0) throw InputFailure{errno};
    return false;  // the end of the file
  }
}

std::size_t PosixSystem::read_stdin(std::uint8_t* buffer, std::size_t size) {
  if (size == 0) return 0;
  if (input_kind_ == InputKind::unknown) find_input_kind();
  if (input_kind_ == InputKind::file) {
    if (block_used_ == block_filled_ && !fill_block()) return 0;
    // May give less than asked: with 3 bytes left in the block and 10 wanted, it returns 3, and
    // the next call refills.
    const std::size_t count = std::min(size, block_filled_ - block_used_);
    std::memcpy(buffer, block_.data() + block_used_, count);
    block_used_ += count;
    used_offset_.store(used_offset_.load(std::memory_order_relaxed) + static_cast<off_t>(count),
                       std::memory_order_relaxed);
    return count;
  }
  for (;;) {
    const ssize_t n = ::read(input_fd_, buffer, size);
    if (n > 0) {
      // With 5 bytes known to be ready, reading 3 leaves 2; reading 8 leaves 0, never a negative
      // count.
      ready_bytes_ = n < ready_bytes_ ? ready_bytes_ - static_cast<int>(n) : 0;
      return static_cast<std::size_t>(n);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && would_block(errno)) {
      wait_until_ready(input_fd_, POLLIN);
      continue;
    }
    ready_bytes_ = 0;
    if (n < 0) throw InputFailure{errno};
    return 0;  // the end of the input
  }
}

// Asks for a single byte each time, so that whatever follows stays in the pipe or terminal for
// another reader.
std::optional<std::uint8_t> PosixSystem::read_byte_from_stream() {
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t n = ::read(input_fd_, &byte, 1);
    if (n == 1) {
      if (ready_bytes_ > 0) --ready_bytes_;
      return byte;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && would_block(errno)) {
      wait_until_ready(input_fd_, POLLIN);
      continue;
    }
    ready_bytes_ = 0;
    if (n < 0) throw InputFailure{errno};
    return std::nullopt;
  }
}

bool PosixSystem::stdin_byte_ready() {
  if (input_kind_ == InputKind::unknown) find_input_kind();
  // Ready means that a read would not wait, so a file at its end counts as ready too.
  if (input_kind_ == InputKind::file || ready_bytes_ > 0) return true;  // a file never waits
  int available = 0;
  if (::ioctl(input_fd_, FIONREAD, &available) == 0 && available > 0) {
    ready_bytes_ = available;
    return true;
  }
  // Nothing there, or a descriptor that cannot tell: ready when a read would not wait (the end of
  // a pipe whose writers have gone, a device that always has bytes).
  pollfd entry = {input_fd_, POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&entry, 1, 0)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

// Other input was never read ahead, so there is nothing to give back.
void PosixSystem::end_input() {
  if (input_kind_ != InputKind::file) return;
  ::lseek(input_fd_, used_offset_.load(std::memory_order_relaxed), SEEK_SET);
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
      const int error = n < 0 ? errno : EIO;  // a write that takes nothing and names no error
      // The second value tells a reader that has gone from other failures.
      throw OutputFailure{error, error == EPIPE};
    }
  }
}

// The time limit applies to each wait, not to the whole write. errno is put back because the
// interrupted code may be about to examine it.
void PosixSystem::write_stdout_at_signal(const std::uint8_t* bytes, std::size_t count) noexcept {
  const int saved_errno = errno;
  while (count > 0) {
    pollfd entry = {output_fd_, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, signal_write_wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::write(output_fd_, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (!(n < 0 && (errno == EINTR || would_block(errno)))) {
      break;
    }
  }
  errno = saved_errno;
}

// Without a session the checking reads as on, and switching it has no effect.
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
