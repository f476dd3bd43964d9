// The POSIX operating-system services, on pipes and pseudo-terminals made by the test.
#include "platform/posix_system.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

using platform::PosixSystem;

// Both ends of a pipe, closed on destruction.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
};

// A pseudo-terminal: the program's side (the terminal) and the side that types into it.
struct Pty {
  int master = -1;
  int terminal = -1;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      ADD_FAILURE() << "posix_openpt: " << std::strerror(errno);
      return;
    }
    const char* name = ::ptsname(master);
    terminal = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY) : -1;
    if (terminal < 0) ADD_FAILURE() << "open terminal side: " << std::strerror(errno);
  }
  ~Pty() {
    if (terminal >= 0) ::close(terminal);
    if (master >= 0) ::close(master);
  }
  termios modes() const {
    termios t{};
    ::tcgetattr(terminal, &t);
    return t;
  }
  void set_modes(const termios& t) const { ::tcsetattr(terminal, TCSANOW, &t); }
};

// The modes a terminal session's raw mode sets, ISIG included.
termios raw_modes(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// Everything of two mode sets but the ISIG bit is the same.
void expect_same_but_isig(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag & ~static_cast<tcflag_t>(ISIG), b.c_lflag & ~static_cast<tcflag_t>(ISIG));
  EXPECT_EQ(0, std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc));
}

bool isig(const termios& t) { return (t.c_lflag & ISIG) != 0; }

std::atomic<int> signals_caught{0};
void count_signal(int) { signals_caught.fetch_add(1); }

// SIGUSR1 counted by a handler installed without SA_RESTART, so that it cuts blocking calls short
// with EINTR; the old handling comes back at the end of the scope.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action = {};
    action.sa_handler = count_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &old_);
    signals_caught = 0;
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &old_, nullptr); }

 private:
  struct sigaction old_ = {};
};

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::vector<std::uint8_t> pattern(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(PosixSystemConsole, only_terminals_are_the_console) {
  Pipe pipe;
  Pty pty;
  const int null_device = ::open("/dev/null", O_RDWR);  // a character device, not a terminal
  ASSERT_GE(null_device, 0);
  struct Case {
    const char* name;
    int input;
    int output;
    bool input_console;
    bool output_console;
  };
  const Case cases[] = {
      {"pipes", pipe.read_end, pipe.write_end, false, false},
      {"terminal in, pipe out", pty.terminal, pipe.write_end, true, false},
      {"pipe in, terminal out", pipe.read_end, pty.terminal, false, true},
      {"terminal both", pty.terminal, pty.terminal, true, true},
      {"null device", null_device, null_device, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosixSystem system(c.input, c.output);
    EXPECT_EQ(c.input_console, system.stdin_is_console());
    EXPECT_EQ(c.output_console, system.stdout_is_console());
  }
  ::close(null_device);
}

TEST(PosixSystemInput, reads_byte_by_byte_then_end_of_input) {
  Pipe pipe;
  const std::string typed = "100\r\n\x84\xFF";
  ASSERT_EQ(static_cast<ssize_t>(typed.size()), ::write(pipe.write_end, typed.data(), typed.size()));
  pipe.close_write();
  PosixSystem system(pipe.read_end, STDOUT_FILENO);
  for (char expected : typed) {
    const auto byte = system.read_stdin_byte();
    ASSERT_TRUE(byte.has_value());
    EXPECT_EQ(static_cast<std::uint8_t>(expected), *byte);
  }
  EXPECT_FALSE(system.read_stdin_byte().has_value());
  EXPECT_FALSE(system.read_stdin_byte().has_value());  // the end stays the end
}

TEST(PosixSystemInput, a_read_error_counts_as_end_of_input) {
  Pipe pipe;
  PosixSystem system(pipe.write_end, STDOUT_FILENO);  // reading the write end fails with EBADF
  EXPECT_FALSE(system.read_stdin_byte().has_value());
}

TEST(PosixSystemInput, a_signal_during_the_read_is_not_the_end) {
  InterruptingSignal signal;
  Pipe pipe;
  PosixSystem system(pipe.read_end, STDOUT_FILENO);
  const pthread_t reader = ::pthread_self();
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(1, ::write(pipe.write_end, "7", 1));
  });
  const auto byte = system.read_stdin_byte();
  typist.join();
  EXPECT_EQ(1, signals_caught.load());
  ASSERT_TRUE(byte.has_value());
  EXPECT_EQ('7', *byte);
}

TEST(PosixSystemInput, waits_on_a_descriptor_left_non_blocking) {
  Pipe pipe;
  set_nonblocking(pipe.read_end);
  PosixSystem system(pipe.read_end, STDOUT_FILENO);
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(1, ::write(pipe.write_end, "0", 1));
  });
  const auto byte = system.read_stdin_byte();
  typist.join();
  ASSERT_TRUE(byte.has_value());
  EXPECT_EQ('0', *byte);
}

// More than a pipe holds, so that the writes block and come back partial when a signal arrives.
TEST(PosixSystemOutput, writes_everything_through_partial_and_interrupted_writes) {
  InterruptingSignal signal;
  const std::vector<std::uint8_t> bytes = pattern(1 << 20);
  struct Case {
    const char* name;
    bool nonblocking;  // the descriptor was left non-blocking by someone else
    bool signals;      // signals keep arriving while the write blocks
  };
  const Case cases[] = {
      {"blocking", false, false},
      {"interrupted by signals", false, true},
      {"non-blocking descriptor", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    if (c.nonblocking) set_nonblocking(pipe.write_end);
    signals_caught = 0;
    PosixSystem system(STDIN_FILENO, pipe.write_end);
    std::string received;
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      received = test_support::read_to_end(pipe.read_end);
    });
    std::atomic<bool> done{false};
    const pthread_t writer = ::pthread_self();
    std::thread signaller([&] {
      while (c.signals && !done) {
        ::pthread_kill(writer, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    system.write_stdout(bytes.data(), bytes.size());
    done = true;
    signaller.join();
    pipe.close_write();
    reader.join();
    if (c.signals) {
      EXPECT_GT(signals_caught.load(), 0);
    }
    ASSERT_EQ(bytes.size(), received.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), received.data(), bytes.size()));
  }
}

// Runs in a child process with the default SIGPIPE handling: a write into a pipe without a reader
// would end it by the signal unless the services protect the process.
TEST(PosixSystemOutput, a_closed_pipe_never_ends_the_process) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::signal(SIGPIPE, SIG_DFL);
        Pipe pipe;
        pipe.close_read();
        PosixSystem system(STDIN_FILENO, pipe.write_end);
        const std::vector<std::uint8_t> bytes = pattern(100000);
        system.write_stdout(bytes.data(), bytes.size());
        system.write_stdout(bytes.data(), 1);
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(PosixSystemCtrlC, changes_only_the_interrupt_bit_of_the_modes_in_force) {
  Pty pty;
  const termios cooked = pty.modes();
  termios raw_with_isig = raw_modes(cooked);
  raw_with_isig.c_lflag |= ISIG;
  termios cooked_without_isig = cooked;
  cooked_without_isig.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  struct Case {
    const char* name;
    termios found;  // the modes the terminal has before the call
  };
  const Case cases[] = {
      {"cooked, checking on", cooked},
      {"cooked, checking off", cooked_without_isig},
      {"raw mode (checking off)", raw_modes(cooked)},
      {"raw mode with checking on", raw_with_isig},
  };
  PosixSystem system(pty.terminal, pty.terminal);
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? ", switched on" : ", switched off"));
      pty.set_modes(c.found);
      EXPECT_EQ(isig(c.found), system.ctrl_c_checking());
      system.set_ctrl_c_checking(on);
      const termios after = pty.modes();
      EXPECT_EQ(on, isig(after));
      EXPECT_EQ(on, system.ctrl_c_checking());
      expect_same_but_isig(c.found, after);
    }
  }
  pty.set_modes(cooked);
}

// The terminal session's raw mode and the checking, each saved and restored in turn (the session
// outside, the checking inside), leave the terminal as it was found.
TEST(PosixSystemCtrlC, nested_inside_raw_mode_leaves_the_terminal_as_found) {
  Pty pty;
  const termios found = pty.modes();
  ASSERT_TRUE(isig(found));
  PosixSystem system(pty.terminal, pty.terminal);
  pty.set_modes(raw_modes(found));                  // the session enters raw mode
  const bool saved = system.ctrl_c_checking();      // start-up saves the checking
  system.set_ctrl_c_checking(false);                // and switches it off
  EXPECT_FALSE(isig(pty.modes()));
  system.set_ctrl_c_checking(saved);                // the end restores it
  expect_same_but_isig(raw_modes(found), pty.modes());
  EXPECT_FALSE(isig(pty.modes()));
  pty.set_modes(found);                             // the session leaves raw mode
  EXPECT_TRUE(isig(pty.modes()));
}

TEST(PosixSystemCtrlC, checking_off_lets_ctrl_c_through_as_byte_3) {
  Pty pty;
  termios modes = raw_modes(pty.modes());
  modes.c_lflag |= ISIG;
  pty.set_modes(modes);
  PosixSystem system(pty.terminal, pty.terminal);
  system.set_ctrl_c_checking(false);
  ASSERT_EQ(2, ::write(pty.master, "\x03x", 2));
  const auto first = system.read_stdin_byte();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(0x03, *first);
  EXPECT_EQ(std::optional<std::uint8_t>('x'), system.read_stdin_byte());
}

TEST(PosixSystemCtrlC, the_terminal_is_the_first_stream_that_is_one) {
  Pty input_terminal;
  Pty output_terminal;
  Pipe pipe;
  struct Case {
    const char* name;
    int input;
    int output;
    const Pty* changed;    // the terminal whose checking is switched
    const Pty* untouched;  // a terminal that keeps its checking
  };
  const Case cases[] = {
      {"input is a terminal", input_terminal.terminal, output_terminal.terminal, &input_terminal,
       &output_terminal},
      {"only output is a terminal", pipe.read_end, output_terminal.terminal, &output_terminal,
       &input_terminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosixSystem system(c.input, c.output);
    system.set_ctrl_c_checking(false);
    EXPECT_FALSE(isig(c.changed->modes()));
    EXPECT_TRUE(isig(c.untouched->modes()));
    system.set_ctrl_c_checking(true);
    EXPECT_TRUE(isig(c.changed->modes()));
  }
}

TEST(PosixSystemCtrlC, without_a_terminal_there_is_nothing_to_switch) {
  Pipe pipe;
  PosixSystem system(pipe.read_end, pipe.write_end);
  EXPECT_TRUE(system.ctrl_c_checking());
  system.set_ctrl_c_checking(false);
  EXPECT_TRUE(system.ctrl_c_checking());
  system.set_ctrl_c_checking(true);
  EXPECT_TRUE(system.ctrl_c_checking());
}

// The pause prompt's pause must not be cut short by a signal (the keys typed during it would
// otherwise end the wait).
TEST(PosixSystemPause, lasts_its_full_length_through_a_signal) {
  InterruptingSignal signal;
  PosixSystem system(STDIN_FILENO, STDOUT_FILENO);
  const pthread_t sleeper = ::pthread_self();
  std::thread interrupter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::pthread_kill(sleeper, SIGUSR1);
  });
  const auto start = std::chrono::steady_clock::now();
  system.pause();
  const auto slept = std::chrono::steady_clock::now() - start;
  interrupter.join();
  EXPECT_EQ(1, signals_caught.load());
  EXPECT_GE(slept, std::chrono::milliseconds(100));
}

}  // namespace
