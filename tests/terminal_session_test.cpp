// The terminal session, display and keyboard on a pseudo-terminal: raw mode, type-ahead, the
// signals, and the terminal handed back at every end.
#include "platform/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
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

#include "platform/terminal_display.h"
#include "platform/terminal_keyboard.h"
#include "tests/support/keys.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"

namespace {

using platform::Cell;
using platform::Keystroke;
using platform::TerminalDisplay;
using platform::TerminalKeyboard;
using platform::TerminalRenderer;
using platform::TerminalSession;

using test_support::output_until_exit;
using test_support::Pty;
using test_support::same_modes;
using test_support::describe;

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
        {"VQUIT", VQUIT},     {"VSUSP", VSUSP},       {"VSTART", VSTART},
        {"VSTOP", VSTOP},     {"VLNEXT", VLNEXT},     {"VDISCARD", VDISCARD},
        {"VWERASE", VWERASE}, {"VREPRINT", VREPRINT}, {"VKILL", VKILL},
        {"VERASE", VERASE},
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

TEST(TerminalSession, resize_repaints_at_the_new_size) {
  Pty pty;
  TerminalSession session(pty.slave, pty.slave);
  TerminalDisplay display(session, sixteen_colours());
  draw_something(display);
  const std::string first = pty.drain();
  EXPECT_NE(first.find("\x1b[25;1H"), std::string::npos);
  winsize size{};
  size.ws_row = 20;
  size.ws_col = 60;
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &size), 0);
  ::raise(SIGWINCH);  // the pseudo-terminal is not ours, so nobody else sends it
  display.flush();
  const std::string repaint = pty.drain();
  EXPECT_NE(repaint.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(repaint.find("\x1b[20;1H"), std::string::npos);
  EXPECT_EQ(repaint.find("\x1b[21;1H"), std::string::npos);  // nothing below the terminal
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

enum class Ending { sigterm, sighup, sigquit, sigint_checking_on, crash, abort_call, exception, exit_call };

struct EndCase {
  const char* name;
  Ending ending;
  int signal;     // the signal the child must die of, or 0
  int exit_code;  // else its exit code
};

[[noreturn]] void end_child(Ending ending, int slave) {
  switch (ending) {
    case Ending::sigterm: ::raise(SIGTERM); break;
    case Ending::sighup: ::raise(SIGHUP); break;
    case Ending::sigquit: ::raise(SIGQUIT); break;
    case Ending::sigint_checking_on: {
      termios t{};
      tcgetattr(slave, &t);
      t.c_lflag |= ISIG;  // what the operating-system services do for the Ctrl+C checking
      tcsetattr(slave, TCSANOW, &t);
      ::raise(SIGINT);
      break;
    }
    case Ending::crash: ::raise(SIGSEGV); break;
    case Ending::abort_call: std::abort();
    case Ending::exception:
      // An exception that leaves a thread's function reaches std::terminate, as one that leaves
      // main does (the test framework would catch it in the test body).
      std::thread([] { throw std::runtime_error("uncaught"); }).join();
      break;
    case Ending::exit_call: std::exit(3);
  }
  ::_exit(99);  // the signal did not end the child
}

TEST(TerminalSession, every_end_hands_the_terminal_back) {
  const EndCase cases[] = {
      {"SIGTERM", Ending::sigterm, SIGTERM, 0},
      {"SIGHUP", Ending::sighup, SIGHUP, 0},
      {"SIGQUIT", Ending::sigquit, SIGQUIT, 0},
      {"SIGINT with the Ctrl+C checking on", Ending::sigint_checking_on, SIGINT, 0},
      {"crash", Ending::crash, SIGSEGV, 0},
      {"abort", Ending::abort_call, SIGABRT, 0},
      {"uncaught exception", Ending::exception, SIGABRT, 0},
      {"exit without restore", Ending::exit_call, 0, 3},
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
      draw_something(display);
      end_child(c.ending, pty.slave);
    }
    int status = 0;
    const std::string out = output_until_exit(pty, child, status);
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
    ASSERT_NE(at, std::string::npos) << testing::PrintToString(out.substr(out.size() - std::min<std::size_t>(out.size(), 80)));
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

// A terminal that takes no more output (nobody reads it, or its output is stopped) must not hold
// the end forever: the hand-back bytes are given up after a while and the modes come back.
TEST(TerminalSession, stalled_terminal_does_not_hold_the_end) {
  Pty pty;
  const termios before = pty.modes();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) end_on_a_full_terminal(pty.slave);
  // Nothing is read until the child has ended.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {
    ended = ::waitpid(child, &status, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "the end waited for the terminal";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(same_modes(pty.modes(), before));
  pty.drain(20);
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
  const std::string push = "\x1b[r\x1b[?7l\x1b[25;1H";
  const std::size_t first_frame = out.find(push);
  const std::size_t hand_back = out.find(TerminalRenderer::restore_sequence(true));
  ASSERT_NE(first_frame, std::string::npos);
  ASSERT_NE(hand_back, std::string::npos);
  EXPECT_LT(first_frame, hand_back);
  const std::size_t second_frame = out.find(push, hand_back);
  ASSERT_NE(second_frame, std::string::npos);  // started over after continuing
  EXPECT_NE(out.find("12", second_frame), std::string::npos);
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
    termios modes;
    ::tcgetattr(pty.slave, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);  // as the Ctrl+C checking switched off does
    ::tcsetattr(pty.slave, TCSANOW, &modes);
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
