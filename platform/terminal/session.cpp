#include "platform/terminal/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace platform {

namespace {

// Everything the signal handlers read or change. The handlers may run at any moment, so they
// touch nothing else: no allocation, no locks, only async-signal-safe calls.
struct HandBackState {
  int modes_fd = -1;   // the terminal whose modes were saved, or -1
  int output_fd = -1;  // the terminal drawn on, or -1
  int pipe_read = -1;  // the event pipe: the handlers write one byte per event
  int pipe_write = -1;
  bool reads_keys = false;  // SIGINT may become a keystroke
  termios saved{};          // the modes found at start
  termios raw{};            // the modes of the run
  char hand_back[64] = {};  // bytes that reset the terminal after drawing
  volatile sig_atomic_t hand_back_length = 0;
  volatile sig_atomic_t drawn = 0;    // the screen has been drawn on since the last hand-back
  volatile sig_atomic_t end_row = 1;  // where the cursor goes at the end
  volatile sig_atomic_t end_column = 1;
  volatile sig_atomic_t raw_active = 0;  // the terminal is in the run's modes
  volatile sig_atomic_t restored = 0;    // the final hand-back has run
  volatile sig_atomic_t suspended = 0;   // handed back for a stop, not yet taken again
  volatile sig_atomic_t active = 0;      // a session is in force
};

HandBackState state;
TerminalSession* active_session = nullptr;
std::atomic<void (*)() noexcept> end_signal_hook{nullptr};  // see set_end_signal_hook

// The event bytes in the pipe.
constexpr char event_interrupt = 'I';  // SIGINT from outside: a Ctrl+Break keystroke
constexpr char event_resize = 'W';     // SIGWINCH
constexpr char event_continue = 'C';   // SIGCONT with the process in the foreground

enum class Catch { end, interrupt, stop, resume, resize };

struct CaughtSignal {
  int number;
  Catch how;
};

constexpr CaughtSignal caught_signals[] = {
    {SIGTERM, Catch::end},       // kill
    {SIGHUP, Catch::end},        // the terminal hung up
    {SIGQUIT, Catch::end},       // kill -QUIT (Ctrl+\ is a key in raw mode)
    {SIGINT, Catch::interrupt},  // kill -INT: Ctrl+Break; with Ctrl+C checking on, the end
    {SIGSEGV, Catch::end},       // crashes
    {SIGBUS, Catch::end},        //
    {SIGFPE, Catch::end},        //
    {SIGILL, Catch::end},        //
    {SIGABRT, Catch::end},       // abort(), std::terminate
    {SIGTSTP, Catch::stop},      // kill -TSTP (Ctrl+Z is a key in raw mode)
    {SIGCONT, Catch::resume},    // fg, bg, kill -CONT
    {SIGWINCH, Catch::resize},   // the terminal changed its size
};
constexpr std::size_t caught_count = sizeof caught_signals / sizeof caught_signals[0];

struct sigaction previous_actions[caught_count];  // what was in force before the session
bool replaced[caught_count] = {};                 // which of them the session replaced

void post_event(char event) {
  if (state.pipe_write >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(state.pipe_write, &event, 1);
  }
}

// A write of what the terminal takes at once, never waiting for room. The room that poll reports
// may be less than the bytes (a terminal frees its queue in blocks, and another writer may take
// it), and a blocking write then waits for the rest, for ever when nobody reads; in a hand-back,
// where every signal is blocked, even a kill would not end it. The descriptor is non-blocking
// for this one write only: its flags belong to the open file, which the shell shares.
// Async-signal-safe.
ssize_t write_without_waiting(int fd, const char* bytes, std::size_t count) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return ::write(fd, bytes, count);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const ssize_t n = ::write(fd, bytes, count);
  const int write_errno = errno;
  ::fcntl(fd, F_SETFL, flags);
  errno = write_errno;
  return n;
}

// Writes all bytes, repeating interrupted and partial writes; whether all were written. With
// `wait_ms` -1 it waits as long as the terminal takes; otherwise it waits up to `wait_ms` for room
// before each write, writes only what fits, and gives the rest up when no room comes (a terminal
// nobody reads, or whose output is stopped, must not hold the end forever). Async-signal-safe.
bool write_all(int fd, const char* bytes, std::size_t count, int wait_ms) {
  while (count > 0) {
    if (wait_ms >= 0) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, wait_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
    }
    const ssize_t n =
        wait_ms >= 0 ? write_without_waiting(fd, bytes, count) : ::write(fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, wait_ms) <= 0) return false;
    } else {
      return false;  // the terminal has gone
    }
  }
  return true;
}

// How long the hand-back waits for a terminal that takes no output before it gives its bytes up.
constexpr int hand_back_wait_ms = 1000;

bool in_foreground() {
  const int fd = state.modes_fd >= 0 ? state.modes_fd : state.output_fd;
  if (fd < 0) return false;
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();  // not our controlling terminal: ours to use
}

// Writes the hand-back bytes and the cursor placement of the end so that the terminal gets them
// whenever it reads again. A terminal that takes output gets them after everything written
// before, so that the last screen stays whole. One that takes none of it for the wait (nobody
// reads it, its output is stopped) would, when it reads again, first read the rest of the queue,
// which may end in the middle of a frame, and the hand-back would be lost: its unsent output is
// then discarded and the hand-back written into the emptied queue. It is then the first thing the
// terminal reads after what it had already taken in before it stopped (a pseudo-terminal moves a
// few KiB to its reading side, beyond the reach of the discard); it starts with an escape, which
// ends any sequence the terminal had begun to read. Async-signal-safe.
void write_hand_back() {
  char bytes[sizeof state.hand_back + 32];
  std::size_t count = static_cast<std::size_t>(state.hand_back_length);
  std::memcpy(bytes, state.hand_back, count);
  count += TerminalRenderer::format_end_placement(bytes + count, sizeof bytes - count,
                                                  static_cast<int>(state.end_row),
                                                  static_cast<int>(state.end_column));
  if (write_all(state.output_fd, bytes, count, hand_back_wait_ms)) return;
  if (::tcflush(state.output_fd, TCOFLUSH) == 0) {
    write_all(state.output_fd, bytes, count, hand_back_wait_ms);
  }
}

// Resets the terminal drawn on and restores the saved modes. Async-signal-safe. Every signal
// waits meanwhile: SIGTTOU, so that restoring the modes from the background does not stop us, and
// the ending ones, so that a kill during a slow write cannot cut the hand-back short (its handler
// runs afterwards and finds the terminal handed back).
void hand_back_now() {
  sigset_t block, old;
  sigfillset(&block);
  sigprocmask(SIG_BLOCK, &block, &old);
  if (state.drawn != 0 && state.output_fd >= 0 && in_foreground()) {
    write_hand_back();
    state.drawn = 0;
  }
  if (state.raw_active != 0) {
    ::tcsetattr(state.modes_fd, TCSANOW, &state.saved);
    state.raw_active = 0;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void final_hand_back() {
  sigset_t block, old;
  sigfillset(&block);
  sigprocmask(SIG_BLOCK, &block, &old);  // no handler between the check and the hand-back
  if (state.active != 0 && state.restored == 0) {
    state.restored = 1;
    hand_back_now();
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void set_default(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, nullptr);
}

// SIGTERM, SIGHUP, SIGQUIT, the crashes: hand back, then the signal's own action. The signal is
// blocked while the handler runs, so the raise takes effect on return; a crash signal recurs
// when the faulting instruction runs again.
void on_end_signal(int number) {
  const int saved_errno = errno;
  final_hand_back();
  const bool requested = number == SIGTERM || number == SIGHUP || number == SIGQUIT ||
                         number == SIGINT;  // not a crash, where nothing can be trusted
  if (auto* hook = end_signal_hook.load(); hook != nullptr && requested) hook();
  set_default(number);
  ::raise(number);
  errno = saved_errno;
}

void on_interrupt_signal(int number) {
  if (state.reads_keys && state.restored == 0) {
    // With ISIG on (the Ctrl+C checking), a SIGINT ends the process as a typed Ctrl+C would.
    termios now;
    const bool checking = ::tcgetattr(state.modes_fd, &now) == 0 && (now.c_lflag & ISIG) != 0;
    if (!checking) {
      const int saved_errno = errno;
      post_event(event_interrupt);
      errno = saved_errno;
      return;
    }
  }
  on_end_signal(number);
}

void install_handler(std::size_t i);

// Takes the terminal again after a stop, once the process is in the foreground: the run's modes,
// and an event that makes the display start over.
void resume_after_stop() {
  if (state.suspended == 0 || state.restored != 0 || !in_foreground()) return;
  state.suspended = 0;
  if (state.modes_fd >= 0) {
    ::tcsetattr(state.modes_fd, TCSANOW, &state.raw);
    state.raw_active = 1;
  }
  post_event(event_continue);
}

// SIGTSTP from outside: hand the terminal back and stop. On continuing in the foreground the
// terminal is taken again, here or in the SIGCONT handler, whichever runs first; a stop that the
// system discards (an orphaned process group) continues at once.
void on_stop_signal(int number) {
  const int saved_errno = errno;
  if (state.restored == 0) {
    hand_back_now();
    state.suspended = 1;
  }
  set_default(number);
  ::raise(number);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);  // the process stops here
  for (std::size_t i = 0; i < caught_count; ++i) {
    if (caught_signals[i].number == number && replaced[i]) install_handler(i);
  }
  resume_after_stop();
  errno = saved_errno;
}

// SIGCONT: after our own stop, take the terminal again; after a stop we did not see (SIGSTOP),
// set the run's modes again in case the shell changed them, and repaint.
void on_continue_signal(int) {
  const int saved_errno = errno;
  if (state.suspended != 0) {
    resume_after_stop();
  } else if (state.restored == 0 && state.active != 0 && in_foreground()) {
    if (state.raw_active != 0) ::tcsetattr(state.modes_fd, TCSANOW, &state.raw);
    post_event(event_continue);
  }
  errno = saved_errno;
}

void on_resize_signal(int) {
  const int saved_errno = errno;
  post_event(event_resize);
  errno = saved_errno;
}

void install_handler(std::size_t i) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  switch (caught_signals[i].how) {
    case Catch::end:
      action.sa_handler = on_end_signal;
      sigfillset(&action.sa_mask);
      break;
    case Catch::interrupt:
      action.sa_handler = on_interrupt_signal;
      action.sa_flags = SA_RESTART;
      break;
    case Catch::stop:
      action.sa_handler = on_stop_signal;
      break;
    case Catch::resume:
      // Not restarted: a read of the terminal that was stopped in the background (SIGTTIN) and
      // whose byte another reader took would otherwise go on waiting for the next key, and the
      // repaint with it. Every read and poll of the run repeats or returns on EINTR.
      action.sa_handler = on_continue_signal;
      break;
    case Catch::resize:
      action.sa_handler = on_resize_signal;
      action.sa_flags = SA_RESTART;
      break;
  }
  ::sigaction(caught_signals[i].number, &action, nullptr);
}

// The run's modes, from the modes found at start.
termios raw_modes(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON |
                                      IXOFF | PARMRK);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  // Every special character off; the interrupt character stays, acting only while ISIG is on.
  // clang-format off
  const int specials[] = {
      VQUIT, VERASE, VKILL, VEOF, VSTART, VSTOP, VSUSP,
#ifdef VEOL
      VEOL,
#endif
#ifdef VEOL2
      VEOL2,
#endif
#ifdef VDSUSP
      VDSUSP,
#endif
#ifdef VLNEXT
      VLNEXT,
#endif
#ifdef VWERASE
      VWERASE,
#endif
#ifdef VREPRINT
      VREPRINT,
#endif
#ifdef VDISCARD
      VDISCARD,
#endif
#ifdef VSTATUS
      VSTATUS,
#endif
#ifdef VSWTC
      VSWTC,
#endif
  };
  // clang-format on
  for (const int c : specials) t.c_cc[c] = _POSIX_VDISABLE;
  // Last: on some systems VMIN and VTIME share their slots with VEOF and VEOL.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

void hand_back_at_exit() { final_hand_back(); }

std::terminate_handler previous_terminate = nullptr;

void hand_back_at_terminate() {
  final_hand_back();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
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

// Local modes with the ISIG bit on or off.
tcflag_t with_isig(tcflag_t local_modes, bool on) {
  const auto isig = static_cast<tcflag_t>(ISIG);
  return on ? local_modes | isig : local_modes & ~isig;
}

bool writable(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

}  // namespace

TerminalSession::TerminalSession(bool shows_screen) {
  start(STDIN_FILENO, STDOUT_FILENO, shows_screen);
}

TerminalSession::TerminalSession(int input_fd, int output_fd, bool shows_screen) {
  start(input_fd, output_fd, shows_screen);
}

TerminalSession::~TerminalSession() { restore(); }

TerminalSession* TerminalSession::active() { return active_session; }

void TerminalSession::set_end_signal_hook(void (*hook)() noexcept) { end_signal_hook.store(hook); }

void TerminalSession::start(int input_fd, int output_fd, bool shows_screen) {
  assert(active_session == nullptr && "one terminal session at a time");
  active_session = this;
  state = HandBackState{};  // nothing left from an earlier session, also for one that uses none

  const bool input_is_terminal = ::isatty(input_fd) == 1;
  const bool output_is_terminal = ::isatty(output_fd) == 1;
  shows_screen_ = shows_screen;
  if (!shows_screen) {
    cannot_show_screen_ = input_is_terminal;
    return;
  }
  if (input_is_terminal) input_fd_ = input_fd;
  if (output_is_terminal) {
    output_fd_ = output_fd;
  } else if (input_is_terminal) {
    // Standard output is redirected: draw on the terminal of standard input all the same, so that
    // the typed line stays visible.
    if (writable(input_fd)) {
      output_fd_ = input_fd;
    } else if (const char* name = ::ttyname(input_fd); name != nullptr) {
      opened_fd_ = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
      output_fd_ = opened_fd_;
    }
  }
  if (!has_terminal() && !reads_keys()) return;

  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    state.pipe_read = fds[0];
    state.pipe_write = fds[1];
  }
  state.output_fd = output_fd_;
  state.reads_keys = reads_keys();
  if (reads_keys() && ::tcgetattr(input_fd_, &state.saved) == 0) {
    state.modes_fd = input_fd_;
    state.raw = raw_modes(state.saved);
  } else if (!reads_keys() && ::tcgetattr(output_fd_, &state.saved) == 0) {
    // Only standard output is the terminal: its modes stay as found for the run (a process that
    // feeds our standard input may share the terminal), but the Ctrl+C checking switches its
    // ISIG bit all the same, so they are saved and every hand-back puts them back.
    state.modes_fd = output_fd_;
    state.raw = state.saved;
  }
  state.active = 1;

  // The handlers first, then raw mode: no moment in raw mode without them.
  for (std::size_t i = 0; i < caught_count; ++i) {
    const int number = caught_signals[i].number;
    ::sigaction(number, nullptr, &previous_actions[i]);
    const bool ignored = previous_actions[i].sa_handler == SIG_IGN;
    if (ignored && number != SIGCONT && number != SIGWINCH) continue;  // nohup, background jobs
    install_handler(i);
    replaced[i] = true;
  }
  static bool process_hooks = false;  // atexit and the terminate handler, once per process
  if (!process_hooks) {
    process_hooks = true;
    std::atexit(hand_back_at_exit);
    previous_terminate = std::set_terminate(hand_back_at_terminate);
  }

  if (state.modes_fd >= 0) {
    set_modes(state.modes_fd, state.raw);
    state.raw_active = 1;
  }
}

int TerminalSession::event_fd() const { return active_session == this ? state.pipe_read : -1; }

bool TerminalSession::line_feed_returns() const {
  termios modes;
  if (output_fd_ < 0 || ::tcgetattr(output_fd_, &modes) != 0) return false;
  return (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
}

TerminalSize TerminalSession::size() const {
  TerminalSize size;
  winsize w{};
  if (output_fd_ >= 0 && ::ioctl(output_fd_, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 && w.ws_col > 0) {
    size.rows = w.ws_row;
    size.columns = w.ws_col;
  }
  return size;
}

void TerminalSession::write(std::string_view bytes) const {
  if (output_fd_ < 0) return;
  write_all(output_fd_, bytes.data(), bytes.size(), -1);
}

bool TerminalSession::ctrl_c_checking() const {
  termios now;
  if (active_session != this || state.modes_fd < 0 || !get_modes(state.modes_fd, now)) return true;
  return (now.c_lflag & ISIG) != 0;
}

void TerminalSession::set_ctrl_c_checking(bool on) {
  if (active_session != this || state.modes_fd < 0) return;
  termios now;
  if (get_modes(state.modes_fd, now) && with_isig(now.c_lflag, on) != now.c_lflag) {
    now.c_lflag = with_isig(now.c_lflag, on);
    set_modes(state.modes_fd, now);
  }
  // The run's modes follow, for the terminal taken again when the process continues after a
  // stop; a signal handler may read them at any moment.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  state.raw.c_lflag = with_isig(state.raw.c_lflag, on);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void TerminalSession::service_events() {
  if (active_session != this || state.pipe_read < 0) return;
  int interrupts = 0;
  bool resized = false;
  bool continued = false;
  char events[64];
  for (;;) {
    const ssize_t n = ::read(state.pipe_read, events, sizeof events);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (events[i] == event_interrupt) ++interrupts;
      if (events[i] == event_resize) resized = true;
      if (events[i] == event_continue) continued = true;
    }
  }
  if ((continued || resized) && on_repaint_) on_repaint_(continued);
  for (int i = 0; i < interrupts; ++i) {
    if (on_interrupt_) on_interrupt_();
  }
}

void TerminalSession::set_hand_back(std::string_view bytes) {
  if (active_session != this) return;
  const std::size_t n = std::min(bytes.size(), sizeof state.hand_back);
  state.hand_back_length = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(state.hand_back, bytes.data(), n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  state.hand_back_length = static_cast<sig_atomic_t>(n);
}

void TerminalSession::note_screen_drawn(int end_row, int end_column) {
  if (active_session != this) return;
  state.end_row = end_row;
  state.end_column = end_column;
  state.drawn = 1;
}

void TerminalSession::note_screen_forgotten() {
  if (active_session == this) state.drawn = 0;
}

void TerminalSession::restore() {
  if (active_session != this) return;
  final_hand_back();
  for (std::size_t i = 0; i < caught_count; ++i) {
    if (replaced[i]) ::sigaction(caught_signals[i].number, &previous_actions[i], nullptr);
    replaced[i] = false;
  }
  state.active = 0;
  if (state.pipe_read >= 0) ::close(state.pipe_read);
  if (state.pipe_write >= 0) ::close(state.pipe_write);
  state.pipe_read = -1;
  state.pipe_write = -1;
  if (opened_fd_ >= 0) ::close(opened_fd_);
  opened_fd_ = -1;
  active_session = nullptr;
}

}  // namespace platform
