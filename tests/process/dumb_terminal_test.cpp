// The built program on a terminal that cannot show the screen (TERM unset, empty or "dumb": an
// editor's shell buffer, a serial line): it draws nothing there and leaves the terminal's modes
// alone. Where the keys would be typed on that terminal it ends at once with one line on standard
// error saying what to do instead; with the readings piped in it writes the screen text as it does
// into a file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "tests/support/posix/process.h"
#include "tests/support/posix/pty.h"

namespace {

using test_support::Pty;

// How the program is started: the value of TERM (nullptr: unset), which of standard input and
// output are the terminal (the others are pipes), and what the input pipe carries.
struct Start {
  const char* term;
  bool input_terminal;
  bool output_terminal;
  std::string input;
};

struct Outcome {
  int status = -1;       // wait status
  std::string terminal;  // what the terminal got
  std::string output;    // what the output pipe got, when standard output is one
  std::string errors;    // standard error (always a pipe)
};

// Reads what `fd` has now into `sink`; false once it has ended.
bool read_some(int fd, std::string& sink) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  sink.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Runs the program with the terminal as its controlling terminal and the streams as `start`
// says, reading the terminal and both pipes as data comes, until it has ended (killed after ten
// seconds, a guard against a program that waits for keys nobody types).
Outcome run_on(Pty& pty, const Start& start) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::ioctl(pty.slave, TIOCSCTTY, 0);
    ::dup2(start.input_terminal ? pty.slave : in[0], 0);
    ::dup2(start.output_terminal ? pty.slave : out[1], 1);
    ::dup2(err[1], 2);
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (start.term == nullptr) {
      ::unsetenv("TERM");
    } else {
      ::setenv("TERM", start.term, 1);
    }
    test_support::exec_program(test_support::program_path(), {});
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The input is small: it fits the pipe, which the program may leave unread.
  EXPECT_EQ(::write(in[1], start.input.data(), start.input.size()),
            static_cast<ssize_t>(start.input.size()));
  ::close(in[1]);
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  Outcome outcome;
  bool output_open = true;
  bool errors_open = true;
  bool ended = false;
  while (!ended || output_open || errors_open) {
    pollfd fds[3] = {{pty.master, POLLIN, 0},
                     {output_open ? out[0] : -1, POLLIN, 0},
                     {errors_open ? err[0] : -1, POLLIN, 0}};
    ::poll(fds, 3, 20);
    if ((fds[0].revents & POLLIN) != 0) read_some(pty.master, outcome.terminal);
    if (fds[1].revents != 0) output_open = read_some(out[0], outcome.output);
    if (fds[2].revents != 0) errors_open = read_some(err[0], outcome.errors);
    if (!ended) ended = ::waitpid(child, &outcome.status, WNOHANG) == child;
    if (!ended && std::chrono::steady_clock::now() > guard) {
      ADD_FAILURE() << "the program did not end";
      ::kill(child, SIGKILL);
    }
  }
  outcome.terminal += pty.drain(20);
  ::close(out[0]);
  ::close(err[0]);
  return outcome;
}

struct TermCase {
  const char* name;
  const char* term;
};
const TermCase screenless_terms[] = {
    {"TERM=dumb", "dumb"}, {"TERM unset", nullptr}, {"TERM empty", ""}};

// The keys would be typed on the terminal: nothing reaches the terminal or standard output, the
// modes stay as they were, and standard error says what to do instead.
TEST(DumbTerminal, the_calculator_refuses_to_start_and_says_why) {
  struct Streams {
    const char* name;
    bool output_terminal;
  };
  const Streams streams[] = {{"standard output the terminal", true},
                             {"standard output a pipe", false}};
  for (const TermCase& t : screenless_terms) {
    for (const Streams& s : streams) {
      SCOPED_TRACE(std::string(t.name) + ", " + s.name);
      Pty pty;
      const termios before = pty.modes();
      const Outcome outcome = run_on(pty, {t.term, true, s.output_terminal, ""});
      ASSERT_TRUE(WIFEXITED(outcome.status));
      EXPECT_EQ(WEXITSTATUS(outcome.status), 1);
      EXPECT_EQ(outcome.errors, app::no_screen_text());
      EXPECT_EQ(outcome.terminal, "");
      EXPECT_EQ(outcome.output, "");
      EXPECT_TRUE(test_support::same_modes(pty.modes(), before));
    }
  }
}

// Readings piped in, standard output the terminal: on a terminal that cannot show the screen the
// screen text reaches it as plain lines, as into a file (no escape sequence), and its modes (the
// Ctrl+C checking included) stay as they are; a terminal that can show it gets the screen drawn.
TEST(DumbTerminal, piped_readings_write_the_screen_text_to_the_terminal) {
  struct Case {
    TermCase term;
    bool screen;  // the screen is drawn
  };
  const Case cases[] = {{screenless_terms[0], false},
                        {screenless_terms[1], false},
                        {screenless_terms[2], false},
                        {{"TERM=xterm", "xterm"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term.name);
    Pty pty;
    const termios before = pty.modes();
    const Outcome outcome = run_on(pty, {c.term.term, false, true, "100\r0\r"});
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_TRUE(test_support::same_modes(pty.modes(), before));
    if (c.screen) {
      EXPECT_NE(outcome.terminal.find("\x1b[?7l"), std::string::npos) << outcome.terminal;
      continue;
    }
    EXPECT_EQ(outcome.terminal.find('\x1b'), std::string::npos) << outcome.terminal;
    // (The terminal's output processing turns each line feed into CR LF.)
    EXPECT_NE(outcome.terminal.find("L-125  16.6 min       13.4 min\r\r\n"), std::string::npos)
        << outcome.terminal;
  }
}

}  // namespace
