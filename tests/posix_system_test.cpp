// The POSIX operating-system services, on pipes and pseudo-terminals made by the test.
#include "platform/posix_system.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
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

#include "platform/terminal_session.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"

namespace {

using platform::PosixSystem;
using platform::TerminalSession;
using test_support::Pty;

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
    bool shows_screen;  // the services' session was told that the terminal can show the screen
    bool input_console;
    bool output_console;
  };
  const Case cases[] = {
      {"pipes", pipe.read_end, pipe.write_end, true, false, false},
      {"terminal in, pipe out", pty.slave, pipe.write_end, true, true, false},
      {"pipe in, terminal out", pipe.read_end, pty.slave, true, false, true},
      {"terminal both", pty.slave, pty.slave, true, true, true},
      {"null device", null_device, null_device, true, false, false},
      {"pipe in, a terminal out that cannot show the screen", pipe.read_end, pty.slave, false,
       false, false},
      {"terminal both, cannot show the screen", pty.slave, pty.slave, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession session(c.input, c.output, c.shows_screen);
    PosixSystem system(c.input, c.output, &session);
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
    EXPECT_FALSE(system.stdout_failed());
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
        std::_Exit(system.stdout_failed() ? 7 : 8);  // the failure is remembered
      },
      ::testing::ExitedWithCode(7), "");
}

// The checking is the terminal session's: the services only ask it.
TEST(PosixSystemCtrlC, is_the_terminal_sessions) {
  Pty pty;
  TerminalSession session(pty.slave, pty.slave);
  PosixSystem system(pty.slave, pty.slave, &session);
  for (bool on : {true, false, true, false}) {
    SCOPED_TRACE(on ? "switched on" : "switched off");
    system.set_ctrl_c_checking(on);
    EXPECT_EQ(on, session.ctrl_c_checking());
    EXPECT_EQ(on, system.ctrl_c_checking());
  }
}

TEST(PosixSystemCtrlC, without_a_session_there_is_nothing_to_switch) {
  Pty pty;
  Pipe pipe;
  const auto found = pty.modes();
  struct Case {
    const char* name;
    int input;
    int output;
  };
  const Case cases[] = {
      {"pipes", pipe.read_end, pipe.write_end},
      {"a terminal", pty.slave, pty.slave},  // its modes are the session's to change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosixSystem system(c.input, c.output);
    for (bool on : {false, true}) {
      system.set_ctrl_c_checking(on);
      EXPECT_TRUE(system.ctrl_c_checking());
    }
  }
  EXPECT_TRUE(test_support::same_modes(pty.modes(), found));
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
