// The terminal session, display and keyboard on a pseudo-terminal: raw mode, type-ahead, the
// signals, and the terminal handed back at every end.
#include "platform/terminal/session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"
#include "tests/support/keys.h"
#include "tests/support/posix/process.h"
#include "tests/support/posix/pty.h"

namespace {

using platform::Cell;
using platform::Keystroke;
using platform::TerminalDisplay;
using platform::TerminalKeyboard;
using platform::TerminalRenderer;
using platform::TerminalSession;

using test_support::describe;
using test_support::output_until_exit;
using test_support::Pty;
using test_support::same_modes;

// The keystrokes that arrive within `ms`, taken without waiting.
std::vector<Keystroke> keys_within(TerminalKeyboard& keyboard, std::size_t wanted, int ms = 1000) {
  std::vector<Keystroke> keys;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (keys.size() < wanted && std::chrono::steady_clock::now() < until) {
    if (const auto key = keyboard.poll_key()) {
      keys.push_back(*key);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return keys;
}

platform::RendererOptions sixteen_colours() {
  platform::RendererOptions o;
  o.colours = platform::ColourTier::ansi_16;
  return o;
}

// Ends `child` with SIGTERM once it has started writing to the terminal and blocks there; returns
// what it wrote, read on the way, and sets `status` to its wait status.
std::string terminate_once_blocked(Pty& pty, pid_t child, int& status) {
  pollfd p{pty.master, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 5000), 1) << "the child wrote nothing";
  EXPECT_TRUE(test_support::signal_once_blocked(child, SIGTERM));
  return output_until_exit(pty, child, status);
}

// In a child: fills the terminal's output buffer through a descriptor of its own, so that the
// next write to the terminal waits until someone reads. The terminal moves written bytes on to
// the reading side in the background, which can free room after a write was refused; the buffer
// counts as full once no room has come for 50 ms.
void fill_output_buffer(int slave) {
  const int filler = ::open(::ttyname(slave), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  if (filler < 0) ::_exit(98);
  const std::string block(1024, '.');
  for (int round = 0; round < 100; ++round) {
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    pollfd room{filler, POLLOUT, 0};
    if (::poll(&room, 1, 50) <= 0) break;
  }
  ::close(filler);
}

void draw_something(TerminalDisplay& display) {
  const Cell text[] = {{'1', 0x07}, {'2', 0x07}};
  display.load_palette();
  display.set_cursor_visible(false);
  display.write_cells(14, 34, text, 2);
  display.set_cursor_position(14, 36);
  display.flush();
}

TEST(TerminalSession, raw_mode_for_the_run_and_the_saved_modes_at_the_end) {
  Pty pty;
  const termios before = pty.modes();
  {
    TerminalSession session(pty.slave, pty.slave);
    EXPECT_TRUE(session.has_terminal());
    EXPECT_TRUE(session.reads_keys());
    const termios run = pty.modes();
    struct Flag {
      const char* name;
      tcflag_t termios::*field;
      tcflag_t bit;
    };
    const Flag off[] = {
        {"ECHO", &termios::c_lflag, ECHO},     {"ICANON", &termios::c_lflag, ICANON},
        {"ISIG", &termios::c_lflag, ISIG},     {"IEXTEN", &termios::c_lflag, IEXTEN},
        {"IXON", &termios::c_iflag, IXON},     {"ICRNL", &termios::c_iflag, ICRNL},
        {"ISTRIP", &termios::c_iflag, ISTRIP}, {"INLCR", &termios::c_iflag, INLCR},
    };
    for (const Flag& f : off) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(run.*(f.field) & f.bit, 0u);
    }
    EXPECT_EQ(run.c_oflag, before.c_oflag);  // output processing untouched
    struct Special {
      const char* name;
      int index;
    };
    const Special disabled[] = {
        {"VQUIT", VQUIT},   {"VSUSP", VSUSP},       {"VSTART", VSTART},   {"VSTOP", VSTOP},
        {"VLNEXT", VLNEXT}, {"VDISCARD", VDISCARD}, {"VWERASE", VWERASE}, {"VREPRINT", VREPRINT},
        {"VKILL", VKILL},   {"VERASE", VERASE},
    };
    for (const Special& s : disabled) {
      SCOPED_TRACE(s.name);
      EXPECT_EQ(run.c_cc[s.index], _POSIX_VDISABLE);
    }
    // The interrupt character stays, for the Ctrl+C checking (ISIG) to use.
    EXPECT_EQ(run.c_cc[VINTR], before.c_cc[VINTR]);
    EXPECT_EQ(run.c_cc[VMIN], 1);
    EXPECT_EQ(run.c_cc[VTIME], 0);
    session.restore();
    EXPECT_TRUE(same_modes(pty.modes(), before));
  }
  EXPECT_TRUE(same_modes(pty.modes(), before));
  EXPECT_EQ(pty.drain(), "");  // nothing drawn, so nothing to reset
}

// Told that the terminal cannot show the screen, the session uses no terminal: no raw mode, no
// Ctrl+C checking to switch, no signal handler; it only tells whether the keys would have been
// typed there.
TEST(TerminalSession, a_terminal_that_cannot_show_the_screen_is_left_alone) {
  Pty pty;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  struct Case {
    const char* name;
    int input;
    bool cannot_show_screen;
  };
  const Case cases[] = {{"keys from the terminal", pty.slave, true},
                        {"readings piped in", pipe_fds[0], false}};
  const termios before = pty.modes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct sigaction found {};
    ::sigaction(SIGTERM, nullptr, &found);
    TerminalSession session(c.input, pty.slave, false);
    EXPECT_EQ(session.cannot_show_screen(), c.cannot_show_screen);
    EXPECT_FALSE(session.has_terminal());
    EXPECT_FALSE(session.reads_keys());
    session.set_ctrl_c_checking(false);
    EXPECT_TRUE(same_modes(pty.modes(), before));
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, found.sa_handler);
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

TEST(TerminalSession, keys_typed_before_the_start_are_kept) {
  Pty pty;
  pty.type("12");  // still in the line being typed when the program starts
  pty.drain();     // their echo
  TerminalSession session(pty.slave, pty.slave);
  TerminalKeyboard keyboard(session);
  pty.type("\x1b[D\xC3\xA4\x03");
  EXPECT_EQ(describe(keys_within(keyboard, 5)),
            describe({{'1', 0x02}, {'2', 0x03}, {0, 0x4B}, {0x84, 0}, {0x03, 0x2E}}));
  EXPECT_FALSE(keyboard.key_waiting());
}

TEST(TerminalSession, lone_esc_comes_after_the_wait) {
  Pty pty;
  TerminalSession session(pty.slave, pty.slave);
  TerminalKeyboard keyboard(session);
  pty.type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  keyboard.wait_for_key();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(keyboard.poll_key(), (Keystroke{0x1B, 0x01}));
  EXPECT_GE(waited, std::chrono::milliseconds(25));
  EXPECT_LT(waited, std::chrono::milliseconds(500));
}

TEST(TerminalSession, sigint_from_outside_is_ctrl_break) {
  // A shell starts background jobs with SIGINT ignored, and the session keeps ignored signals
  // ignored; this test needs it caught.
  ::signal(SIGINT, SIG_DFL);
  Pty pty;
  TerminalSession session(pty.slave, pty.slave);
  TerminalKeyboard keyboard(session);
  pty.type("7");
  ASSERT_EQ(describe(keys_within(keyboard, 1)), describe({{'7', 0x08}}));
  ::raise(SIGINT);
  keyboard.wait_for_key();
  EXPECT_EQ(keyboard.poll_key(), (Keystroke{0, 0}));
  ::raise(SIGINT);
  keyboard.discard();
  EXPECT_FALSE(keyboard.key_waiting());
}

// The renderer moves to the next row with LF alone only where the terminal's output processing
// adds the CR; elsewhere every LF that reaches the terminal comes after a CR of its own, so that
// no row starts in the column where the row above ended.
TEST(TerminalSession, line_feeds_follow_the_output_processing) {
  struct Case {
    const char* name;
    tcflag_t set, clear;  // output flags changed on the terminal before the session starts
    bool returns;
  };
  const Case cases[] = {
      {"LF becomes CR LF", OPOST | ONLCR, 0, true},
      {"no CR added", OPOST, ONLCR, false},
      {"no output processing", ONLCR, OPOST, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    termios modes = pty.modes();
    modes.c_oflag = (modes.c_oflag | c.set) & ~c.clear;
    ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &modes), 0);
    TerminalSession session(pty.slave, pty.slave);
    EXPECT_EQ(session.line_feed_returns(), c.returns);
    TerminalDisplay display(session, sixteen_colours());
    const Cell rows[] = {{'a', 0x07}, {'b', 0x07}};
    display.write_cells(2, 80, &rows[0], 1);
    display.write_cells(3, 1, &rows[1], 1);
    display.flush();
    const std::string out = pty.drain();
    // After the line feeds that push the earlier content away (column 1 all along).
    const std::size_t push = out.find("\x1b[25H");
    ASSERT_NE(push, std::string::npos);
    const std::size_t start = out.find("\x1b[", push + 1);
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(out.find("a\r\nb", start), std::string::npos) << "row 3 reached from row 2's end";
    for (std::size_t i = out.find('\n', start); i != std::string::npos; i = out.find('\n', i + 1)) {
      EXPECT_EQ(out[i - 1], '\r') << "a bare LF at " << i;
    }
    session.restore();
  }
}

TEST(TerminalSession, resize_repaints_at_the_new_size) {
  Pty pty;
  TerminalSession session(pty.slave, pty.slave);
  TerminalDisplay display(session, sixteen_colours());
  draw_something(display);
  const std::string first = pty.drain();
  EXPECT_NE(first.find("\x1b[25H"), std::string::npos);
  winsize size{};
  size.ws_row = 20;
  size.ws_col = 60;
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &size), 0);
  ::raise(SIGWINCH);  // the pseudo-terminal is not ours, so nobody else sends it
  display.flush();
  const std::string repaint = pty.drain();
  const std::size_t erase = repaint.find("\x1b[H\x1b[2J");
  ASSERT_NE(erase, std::string::npos);
  // Rows 2 to 20 are each reached from the end of the row above, and nothing below the terminal.
  const std::string rows = repaint.substr(erase);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 19);
  EXPECT_EQ(rows.find("\x1b[21"), std::string::npos);
  EXPECT_EQ(session.size(), (platform::TerminalSize{20, 60}));
}

TEST(TerminalSession, draws_on_the_terminal_of_standard_input_when_output_is_redirected) {
  Pty pty;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  {
    TerminalSession session(pty.slave, pipe_fds[1]);
    ASSERT_TRUE(session.has_terminal());
    TerminalDisplay display(session, sixteen_colours());
    draw_something(display);
    EXPECT_NE(pty.drain().find("12"), std::string::npos);
  }
  ::close(pipe_fds[1]);
  char byte;
  EXPECT_EQ(::read(pipe_fds[0], &byte, 1), 0);  // the redirected output got nothing
  ::close(pipe_fds[0]);
}

TEST(TerminalSession, without_a_terminal_nothing_is_drawn_and_no_key_can_come) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  {
    TerminalSession session(pipe_fds[0], pipe_fds[1]);
    EXPECT_FALSE(session.has_terminal());
    EXPECT_FALSE(session.reads_keys());
    TerminalKeyboard keyboard(session);
    EXPECT_EQ(keyboard.poll_key(), std::nullopt);
    keyboard.wait_for_key();  // returns at once
    EXPECT_EQ(keyboard.poll_key(), (Keystroke{0, 0}));
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

TEST(TerminalSession, normal_end_leaves_the_cursor_where_the_shell_continues) {
  Pty pty;
  const termios before = pty.modes();
  TerminalSession session(pty.slave, pty.slave);
  TerminalDisplay display(session, sixteen_colours());
  draw_something(display);
  display.set_cursor_position(15, 1);
  display.set_cursor_lines(display.start_cursor_lines());
  display.set_cursor_visible(true);
  display.flush();
  session.restore();
  const std::string out = pty.drain();
  const std::string end = TerminalRenderer::restore_sequence(true) + "\x1b[15;1H";
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
  EXPECT_NE(out.find("\x1b[0 q"), std::string::npos);
  EXPECT_TRUE(same_modes(pty.modes(), before));
}

// --- Ends that take the process with them: run in a child --------------------------------------

enum class Ending {
  sigterm,
  sighup,
  sigquit,
  sigint_checking_on,
  crash,
  abort_call,
  exception,
  exit_call
};

struct EndCase {
  const char* name;
  Ending ending;
  int signal;     // the signal the child must die of, or 0
  int exit_code;  // else its exit code
  bool hook;      // the end signal hook runs, after the hand-back
};

// The end signal hook of the child: a mark on the terminal.
int hook_fd = -1;
constexpr char hook_mark[] = "<streams settled>";
void mark_hook() noexcept {
  [[maybe_unused]] const ssize_t n = ::write(hook_fd, hook_mark, sizeof hook_mark - 1);
}

[[noreturn]] void end_child(Ending ending, int slave) {
  switch (ending) {
    case Ending::sigterm:
      ::raise(SIGTERM);
      break;
    case Ending::sighup:
      ::raise(SIGHUP);
      break;
    case Ending::sigquit:
      ::raise(SIGQUIT);
      break;
    case Ending::sigint_checking_on: {
      termios t{};
      tcgetattr(slave, &t);
      t.c_lflag |= ISIG;  // the Ctrl+C checking on, as the terminal sees it
      tcsetattr(slave, TCSANOW, &t);
      ::raise(SIGINT);
      break;
    }
    case Ending::crash:
      ::raise(SIGSEGV);
      break;
    case Ending::abort_call:
      std::abort();
    case Ending::exception:
      // An exception that leaves a thread's function reaches std::terminate, as one that leaves
      // main does (the test framework would catch it in the test body).
      std::thread([] { throw std::runtime_error("uncaught"); }).join();
      break;
    case Ending::exit_call:
      std::exit(3);
  }
  ::_exit(99);  // the signal did not end the child
}

TEST(TerminalSession, every_end_hands_the_terminal_back) {
  const EndCase cases[] = {
      {"SIGTERM", Ending::sigterm, SIGTERM, 0, true},
      {"SIGHUP", Ending::sighup, SIGHUP, 0, true},
      {"SIGQUIT", Ending::sigquit, SIGQUIT, 0, true},
      {"SIGINT with the Ctrl+C checking on", Ending::sigint_checking_on, SIGINT, 0, true},
      {"crash", Ending::crash, SIGSEGV, 0, false},
      {"abort", Ending::abort_call, SIGABRT, 0, false},
      {"uncaught exception", Ending::exception, SIGABRT, 0, false},
      {"exit without restore", Ending::exit_call, 0, 3, false},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const termios before = pty.modes();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGSEGV, SIG_DFL);
      TerminalSession session(pty.slave, pty.slave);
      TerminalDisplay display(session, sixteen_colours());
      hook_fd = pty.slave;
      TerminalSession::set_end_signal_hook(mark_hook);
      draw_something(display);
      end_child(c.ending, pty.slave);
    }
    int status = 0;
    const std::string out = output_until_exit(pty, child, status);
    const std::size_t hook_at = out.find(hook_mark);
    EXPECT_EQ(hook_at != std::string::npos, c.hook);
    if (c.hook) {
      EXPECT_GT(hook_at, out.find(TerminalRenderer::restore_sequence(true)));
    }
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    }
    // The frame, then the hand-back with the cursor below the typed text.
    EXPECT_NE(out.find("12"), std::string::npos);
    // (The terminal's output processing, which the session keeps, turns LF into CR LF.)
    const std::string end = TerminalRenderer::restore_sequence(true) + "\x1b[14;36H\r\r\n";
    const std::size_t at = out.find(end);
    ASSERT_NE(at, std::string::npos)
        << testing::PrintToString(out.substr(out.size() - std::min<std::size_t>(out.size(), 80)));
    EXPECT_GT(at, out.find("12"));
    EXPECT_TRUE(same_modes(pty.modes(), before));
  }
}

// A signal that arrives while the first frame is still being written (a slow terminal, a frame
// larger than the terminal's buffer) finds the terminal already changed: line wrap off, the
// cursor hidden. The hand-back must follow all the same.
TEST(TerminalSession, signal_during_the_first_frame_hands_the_terminal_back) {
  Pty pty;
  const termios before = pty.modes();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalSession session(pty.slave, pty.slave);
    platform::RendererOptions options;
    options.colours = platform::ColourTier::true_colour;
    TerminalDisplay display(session, options);
    // Every cell another colour: far more bytes than the terminal buffers.
    for (int row = 1; row <= 25; ++row) {
      Cell cells[80];
      for (int column = 0; column < 80; ++column) {
        cells[column] = Cell{0xDB, static_cast<std::uint8_t>((row + column) % 2 ? 0x1E : 0x4F)};
      }
      display.write_cells(row, 1, cells, 80);
    }
    display.set_cursor_visible(false);
    display.flush();  // blocks until the terminal reads
    ::_exit(99);
  }
  // The child fills the terminal's buffer and blocks; then it is ended.
  int status = 0;
  const std::string out = terminate_once_blocked(pty, child, status);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::size_t frame = out.find("\x1b[?7l");
  ASSERT_NE(frame, std::string::npos);
  EXPECT_NE(out.find(TerminalRenderer::restore_sequence(true), frame), std::string::npos)
      << out.size() << " bytes, ending "
      << testing::PrintToString(out.substr(out.size() - std::min<std::size_t>(out.size(), 60)));
  EXPECT_TRUE(same_modes(pty.modes(), before));
}

// In a child: draws, fills the terminal's output buffer so that the hand-back has to wait, and
// then carries out the normal end.
[[noreturn]] void end_on_a_full_terminal(int slave) {
  TerminalSession session(slave, slave);
  TerminalDisplay display(session, sixteen_colours());
  draw_something(display);
  fill_output_buffer(slave);
  session.restore();  // waits in its write until the terminal reads, or gives up
  ::_exit(0);
}

// A signal that arrives while the normal end is still handing the terminal back (its bytes wait
// for a slow terminal) must not cut the hand-back short: the modes come back all the same.
TEST(TerminalSession, signal_during_the_hand_back_lets_it_finish) {
  Pty pty;
  const termios before = pty.modes();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) end_on_a_full_terminal(pty.slave);
  int status = 0;
  const std::string out = terminate_once_blocked(pty, child, status);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);  // the signal still takes its course afterwards
  EXPECT_NE(out.find(TerminalRenderer::restore_sequence(true)), std::string::npos);
  EXPECT_TRUE(same_modes(pty.modes(), before));
}

// Waits up to `guard_ms` for `child` to end, and kills it when it does not; whether it ended.
bool ended_within(pid_t child, int& status, int guard_ms) {
  for (int waited = 0; waited < guard_ms; waited += 10) {
    if (::waitpid(child, &status, WNOHANG) == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return false;
}

// A terminal that takes no more output (nobody reads it, or its output is stopped) must not hold
// the end forever: after a while its unsent output is given up, the modes come back, and the
// hand-back is what it reads last when it reads again.
TEST(TerminalSession, stalled_terminal_does_not_hold_the_end) {
  Pty pty;
  const termios before = pty.modes();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) end_on_a_full_terminal(pty.slave);
  // Nothing is read until the child has ended.
  int status = 0;
  ASSERT_TRUE(ended_within(child, status, 5000)) << "the end waited for the terminal";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(same_modes(pty.modes(), before));
  const std::string out = pty.drain(20);
  const std::string end = TerminalRenderer::restore_sequence(true) + "\x1b[14;36H\r\r\n";
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

// A signal that ends the process while the terminal has stopped reading (its output queue full
// after a frame that turned line wrap off and hid the cursor): the process still ends, and when
// the terminal reads again it gets the hand-back right after what it had already taken in, not the
// rest of the queue with no hand-back after it.
TEST(TerminalSession, fatal_signal_on_a_terminal_that_stopped_reading_still_hands_back) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signal));
    Pty pty;
    const termios before = pty.modes();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rlimit no_core {};
      ::setrlimit(RLIMIT_CORE, &no_core);
      TerminalSession session(pty.slave, pty.slave);
      TerminalDisplay display(session, sixteen_colours());
      draw_something(display);
      fill_output_buffer(pty.slave);  // no room left for the hand-back
      for (;;) ::pause();
    }
    pollfd p{pty.master, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the child drew nothing";
    ASSERT_TRUE(test_support::signal_once_blocked(child, signal));
    int status = 0;
    ASSERT_TRUE(ended_within(child, status, 10000)) << "the end waited for the terminal";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(same_modes(pty.modes(), before));
    // Only now does the terminal read again. What it had taken in before it stopped comes first
    // (a pseudo-terminal holds a few KiB on its side), then the hand-back, and nothing after it.
    const std::string out = pty.drain();
    const std::string end = TerminalRenderer::restore_sequence(true) + "\x1b[14;36H\r\r\n";
    ASSERT_GE(out.size(), end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end)
        << out.size() << " bytes, ending "
        << testing::PrintToString(out.substr(out.size() - std::min<std::size_t>(out.size(), 80)));
  }
}

TEST(TerminalSession, stop_hands_back_and_continuing_takes_the_terminal_again) {
  Pty pty;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();  // an orphaned process group: the system discards the stop itself
    TerminalSession session(pty.slave, pty.slave);
    TerminalDisplay display(session, sixteen_colours());
    draw_something(display);
    ::raise(SIGTSTP);
    termios t{};
    tcgetattr(pty.slave, &t);
    const bool raw_again = (t.c_lflag & ICANON) == 0;
    display.flush();  // the repaint after continuing
    session.restore();
    ::_exit(raw_again ? 0 : 1);
  }
  int status = 0;
  const std::string out = output_until_exit(pty, child, status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string push = "\x1b[r\x1b[?7l\x1b[25H";
  const std::size_t first_frame = out.find(push);
  const std::size_t hand_back = out.find(TerminalRenderer::restore_sequence(true));
  ASSERT_NE(first_frame, std::string::npos);
  ASSERT_NE(hand_back, std::string::npos);
  EXPECT_LT(first_frame, hand_back);
  const std::size_t second_frame = out.find(push, hand_back);
  ASSERT_NE(second_frame, std::string::npos);  // started over after continuing
  EXPECT_NE(out.find("12", second_frame), std::string::npos);
}

// --- The Ctrl+C checking -----------------------------------------------------------------------

bool isig(const termios& t) { return (t.c_lflag & ISIG) != 0; }

void set_modes(const Pty& pty, const termios& t) { ::tcsetattr(pty.slave, TCSANOW, &t); }

// Everything of two mode sets but the ISIG bit is the same.
void expect_same_but_isig(const termios& a, const termios& b) {
  termios a_without = a;
  termios b_without = b;
  a_without.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  b_without.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  EXPECT_TRUE(same_modes(a_without, b_without));
}

TEST(TerminalSessionCtrlC, changes_only_the_interrupt_bit_of_the_modes_in_force) {
  Pty pty;
  const termios cooked = pty.modes();
  termios cooked_without_isig = cooked;
  cooked_without_isig.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  TerminalSession session(pty.slave, pty.slave);
  const termios raw = pty.modes();
  termios raw_with_isig = raw;
  raw_with_isig.c_lflag |= ISIG;
  struct Case {
    const char* name;
    termios found;  // the modes the terminal has before the call
  };
  const Case cases[] = {
      {"cooked, checking on", cooked},
      {"cooked, checking off", cooked_without_isig},
      {"raw mode (checking off)", raw},
      {"raw mode with checking on", raw_with_isig},
  };
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? ", switched on" : ", switched off"));
      set_modes(pty, c.found);
      EXPECT_EQ(isig(c.found), session.ctrl_c_checking());
      session.set_ctrl_c_checking(on);
      const termios after = pty.modes();
      EXPECT_EQ(on, isig(after));
      EXPECT_EQ(on, session.ctrl_c_checking());
      expect_same_but_isig(c.found, after);
    }
  }
}

// Raw mode starts with the checking off; whatever the run switches, the end gives the terminal
// back as it was found.
TEST(TerminalSessionCtrlC, the_end_puts_back_the_checking_found) {
  for (bool during_run : {false, true}) {
    SCOPED_TRACE(during_run ? "switched on for the run" : "switched off for the run");
    Pty pty;
    const termios found = pty.modes();
    ASSERT_TRUE(isig(found));
    TerminalSession session(pty.slave, pty.slave);
    EXPECT_FALSE(session.ctrl_c_checking());
    const bool saved = session.ctrl_c_checking();  // as start-up saves it
    session.set_ctrl_c_checking(during_run);
    EXPECT_EQ(during_run, isig(pty.modes()));
    session.set_ctrl_c_checking(saved);  // as the common end restores it
    session.restore();
    EXPECT_TRUE(same_modes(pty.modes(), found));
  }
}

TEST(TerminalSessionCtrlC, checking_off_lets_ctrl_c_through_as_a_key) {
  Pty pty;
  TerminalSession session(pty.slave, pty.slave);
  TerminalKeyboard keyboard(session);
  session.set_ctrl_c_checking(true);
  session.set_ctrl_c_checking(false);
  pty.type("\x03x");
  EXPECT_EQ(describe(keys_within(keyboard, 2)), describe({{0x03, 0x2E}, {'x', 0x2D}}));
}

TEST(TerminalSessionCtrlC, is_the_bit_of_the_terminal_whose_modes_were_saved) {
  Pty input_terminal;
  Pty output_terminal;
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  struct Case {
    const char* name;
    int input;
    int output;
    const Pty* changed;    // the terminal whose checking is switched
    const Pty* untouched;  // a terminal that keeps its checking
  };
  const Case cases[] = {
      {"input is a terminal", input_terminal.slave, output_terminal.slave, &input_terminal,
       &output_terminal},
      {"only output is a terminal", in[0], output_terminal.slave, &output_terminal,
       &input_terminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session(c.input, c.output);
    session.set_ctrl_c_checking(true);
    EXPECT_TRUE(isig(c.changed->modes()));
    session.set_ctrl_c_checking(false);
    EXPECT_FALSE(isig(c.changed->modes()));
    EXPECT_TRUE(isig(c.untouched->modes()));
  }
  ::close(in[0]);
  ::close(in[1]);
}

TEST(TerminalSessionCtrlC, without_a_terminal_there_is_nothing_to_switch) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    TerminalSession session(fds[0], fds[1]);
    EXPECT_TRUE(session.ctrl_c_checking());
    session.set_ctrl_c_checking(false);
    EXPECT_TRUE(session.ctrl_c_checking());
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

// The run's modes, which the session sets again when the process continues after a stop (its own
// hand-back for SIGTSTP, or a SIGSTOP it never saw), keep the checking as it was switched.
TEST(TerminalSessionCtrlC, continuing_after_a_stop_keeps_the_checking) {
  struct Case {
    const char* name;
    bool reads_keys;  // standard input is the terminal (raw mode); else only standard output
    bool checking;    // switched to this, against what the run's modes started with
    int signal;       // how the stop shows: SIGTSTP, or only the SIGCONT after a SIGSTOP
  };
  const Case cases[] = {
      {"keys read, stop", true, true, SIGTSTP},
      {"keys read, continued", true, true, SIGCONT},
      {"output only, stop", false, false, SIGTSTP},
      {"output only, continued", false, false, SIGCONT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setsid();  // an orphaned process group: the system discards the stop itself
      TerminalSession session(c.reads_keys ? pty.slave : in[0], pty.slave);
      session.set_ctrl_c_checking(c.checking);
      ::raise(c.signal);
      ::_exit(isig(pty.modes()) == c.checking ? 0 : 1);
    }
    int status = 0;
    output_until_exit(pty, child, status);
    ::close(in[0]);
    ::close(in[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// Reads one byte that `fd` gets within `guard_ms`; whether one came.
bool byte_within(int fd, int guard_ms) {
  pollfd p{fd, POLLIN, 0};
  char byte;
  return ::poll(&p, 1, guard_ms) == 1 && ::read(fd, &byte, 1) == 1;
}

// After a stop and a continue every mode of the terminal is what it was before the stop, in every
// combination of streams that are the terminal, whether the stop is one the session sees
// (SIGTSTP: it hands the terminal back and takes it again), one it cannot see (SIGSTOP, after
// which the shell has put back its own modes), or a SIGCONT alone (kill -CONT). Above all, with
// standard input redirected and standard output the terminal, the Ctrl+C checking stays off.
TEST(TerminalSession, stop_and_continue_keep_every_mode_in_every_stream_combination) {
  struct Streams {
    const char* name;
    bool input_terminal;   // else a pipe
    bool output_terminal;  // else a pipe
  };
  const Streams streams[] = {
      {"both the terminal", true, true},
      {"standard input the terminal", true, false},
      {"standard output the terminal", false, true},
  };
  struct Stop {
    const char* name;
    int signal;  // SIGTSTP, SIGSTOP, or 0 for a SIGCONT alone
  };
  const Stop stops[] = {{"SIGTSTP", SIGTSTP}, {"SIGSTOP", SIGSTOP}, {"SIGCONT alone", 0}};
  for (const Streams& s : streams) {
    for (const Stop& stop : stops) {
      SCOPED_TRACE(std::string(s.name) + ", " + stop.name);
      Pty pty;
      const termios before = pty.modes();
      int in[2], out[2], acks[2];
      ASSERT_EQ(::pipe(in), 0);
      ASSERT_EQ(::pipe(out), 0);
      ASSERT_EQ(::pipe(acks), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::setpgid(0, 0);  // a group of its own whose parent is outside it: a stop takes effect
        TerminalSession session(s.input_terminal ? pty.slave : in[0],
                                s.output_terminal ? pty.slave : out[1]);
        session.set_ctrl_c_checking(false);  // as the program's start does
        // The stop and continue signals wait until the child waits for them, so that none comes
        // between an acknowledgement and the wait.
        sigset_t held, waiting;
        sigemptyset(&held);
        sigaddset(&held, SIGTSTP);
        sigaddset(&held, SIGCONT);
        sigprocmask(SIG_BLOCK, &held, &waiting);
        for (;;) {
          [[maybe_unused]] const ssize_t n = ::write(acks[1], "a", 1);  // ready, or continued
          ::sigsuspend(&waiting);  // returns once a signal's handler has run
        }
      }
      ASSERT_TRUE(byte_within(acks[0], 5000)) << "the child did not start";
      const termios run = pty.modes();
      EXPECT_FALSE(isig(run));
      int status = 0;
      if (stop.signal != 0) {
        ASSERT_EQ(::kill(child, stop.signal), 0);
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));
        if (stop.signal == SIGTSTP) {
          EXPECT_TRUE(same_modes(pty.modes(), before));  // handed back for the stop
        }
        set_modes(pty, before);  // what the shell does when its job stops
      }
      ASSERT_EQ(::kill(child, SIGCONT), 0);
      EXPECT_TRUE(byte_within(acks[0], 5000)) << "the child did not go on";
      EXPECT_TRUE(same_modes(pty.modes(), run));
      EXPECT_FALSE(isig(pty.modes()));
      ::kill(child, SIGTERM);
      status = test_support::wait_for_exit(child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
      EXPECT_TRUE(same_modes(pty.modes(), before));
      for (const int fd : {in[0], in[1], out[0], out[1], acks[0], acks[1]}) ::close(fd);
    }
  }
}

}  // namespace

// Standard input redirected, standard output the terminal: the keys are not read there and the
// terminal keeps its modes for the run, but the Ctrl+C checking is switched off on it. A signal
// that ends the process must put the checking back, as every other end does.
TEST(TerminalSession, output_terminal_modes_come_back_after_a_signal) {
  Pty pty;
  const termios before = pty.modes();
  ASSERT_NE(before.c_lflag & ISIG, 0u);
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalSession session(in[0], pty.slave);
    session.set_ctrl_c_checking(false);
    ::raise(SIGTERM);
    ::_exit(1);
  }
  int status = 0;
  output_until_exit(pty, child, status);
  ::close(in[0]);
  ::close(in[1]);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(same_modes(pty.modes(), before));
}
