// The POSIX operating-system services, on pipes and pseudo-terminals made by the test.
#include "platform/terminal/system.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/session.h"
#include "tests/support/posix/process.h"
#include "tests/support/posix/pty.h"

namespace {

using platform::PosixSystem;
using platform::TerminalSession;
using test_support::Pipe;
using test_support::Pty;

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

// Waits until `condition` holds, for 10 seconds at most (a guard, not a measurement).
void within_guard(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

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
  ASSERT_EQ(static_cast<ssize_t>(typed.size()),
            ::write(pipe.write_end, typed.data(), typed.size()));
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

// A read error is no end of the input: both reads throw it, naming the error.
TEST(PosixSystemInput, a_read_error_is_an_input_failure) {
  Pipe pipe;
  PosixSystem bytes(pipe.write_end, STDOUT_FILENO);  // reading the write end fails with EBADF
  EXPECT_THROW(
      {
        try {
          bytes.read_stdin_byte();
        } catch (const platform::InputFailure& failure) {
          EXPECT_EQ(failure.error, EBADF);
          throw;
        }
      },
      platform::InputFailure);
  PosixSystem blocks(pipe.write_end, STDOUT_FILENO);
  std::uint8_t buffer[16];
  EXPECT_THROW(blocks.read_stdin(buffer, sizeof buffer), platform::InputFailure);
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY);  // its reads fail with EISDIR
  ASSERT_GE(folder, 0);
  PosixSystem directory(folder, STDOUT_FILENO);
  EXPECT_THROW(directory.read_stdin(buffer, sizeof buffer), platform::InputFailure);
  ::close(folder);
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
    // The reader starts once the pipe is full, so that the write has met it full (blocked, or
    // refused on the non-blocking descriptor), and with signals once one has come after that,
    // while the write can make no progress.
    std::thread reader([&] {
      const int capacity = ::fcntl(pipe.read_end, F_GETPIPE_SZ);
      within_guard([&] {
        int queued = 0;
        return ::ioctl(pipe.read_end, FIONREAD, &queued) == 0 && queued >= capacity;
      });
      const int caught_when_full = signals_caught.load();
      if (c.signals) within_guard([&] { return signals_caught.load() > caught_when_full; });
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
// would end it by the signal unless the services protect the process. Each refused write comes
// back as an OutputFailure naming the error, after all the bytes that were taken.
TEST(PosixSystemOutput, a_refused_write_is_an_output_failure_not_a_signal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    int error;
    bool reader_gone;
  };
  const Case cases[] = {{"closed pipe", EPIPE, true}, {"full device", ENOSPC, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          ::signal(SIGPIPE, SIG_DFL);
          Pipe pipe;
          pipe.close_read();
          const int full = ::open("/dev/full", O_WRONLY);
          PosixSystem system(STDIN_FILENO, c.reader_gone ? pipe.write_end : full);
          const std::vector<std::uint8_t> bytes = pattern(100000);
          for (int attempt = 0; attempt < 2; ++attempt) {
            try {
              system.write_stdout(bytes.data(), bytes.size());
              std::_Exit(1);
            } catch (const platform::OutputFailure& failure) {
              if (failure.error != c.error || failure.reader_gone != c.reader_gone) std::_Exit(2);
            }
          }
          system.write_stdout_at_signal(bytes.data(), 1);  // never throws
          std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
  }
}

TEST(PosixSystemErrors, german_names_and_the_number_of_the_others) {
  EXPECT_EQ(platform::german_error_text(ENOSPC),
            "Auf dem Ger\u00e4t ist kein Speicherplatz mehr verf\u00fcgbar");
  EXPECT_EQ(platform::german_error_text(EIO), "Ein- oder Ausgabefehler des Ger\u00e4ts");
  EXPECT_EQ(platform::german_error_text(EFBIG), "Die Datei ist zu gro\u00df");
  EXPECT_EQ(platform::german_error_text(EDQUOT), "Das Speicherkontingent ist ersch\u00f6pft");
  EXPECT_EQ(platform::german_error_text(EBADF),
            "Die Standardausgabe ist nicht zum Schreiben ge\u00f6ffnet");
  EXPECT_EQ(platform::german_error_text(ECHILD), "Systemfehler Nr. " + std::to_string(ECHILD));
}

// --- Standard input from a regular file --------------------------------------------------------

// A file of its own, removed at the end; standard input opened on it at `start`.
struct InputFile {
  std::string path;
  int fd = -1;
  InputFile(const std::string& bytes, off_t start) {
    char name[] = "/tmp/spulenlauf-input-XXXXXX";
    fd = ::mkstemp(name);
    path = name;
    if (fd < 0) {
      ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
      return;
    }
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::lseek(fd, start, SEEK_SET);
  }
  ~InputFile() {
    ::close(fd);
    ::unlink(path.c_str());
  }
  off_t offset() const { return ::lseek(fd, 0, SEEK_CUR); }
};

// Read in blocks, a file gives its bytes one by one as before; at the end its offset stands just
// after the last byte handed out, wherever the program started reading and however many blocks it
// read ahead.
TEST(PosixSystemInput, a_file_read_ahead_is_set_back_to_the_last_byte_used) {
  std::string bytes;
  for (std::size_t i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  struct Case {
    const char* name;
    off_t start;
    std::size_t used;  // bytes the program takes
  };
  // clang-format off
  const Case cases[] = {
      {"nothing used", 0, 0},
      {"a few bytes", 0, 5},
      {"from an offset", 1000, 70000},  // into the second block
      {"to the end", 3, 200000 - 3},
      {"past the end", 0, 200001},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputFile file(bytes, c.start);
    PosixSystem system(file.fd, STDOUT_FILENO);
    std::size_t got = 0;
    for (; got < c.used; ++got) {
      ASSERT_TRUE(system.stdin_byte_ready());
      const auto byte = system.read_stdin_byte();
      if (!byte) break;
      ASSERT_EQ(*byte, static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(c.start) + got]));
    }
    system.end_input();
    EXPECT_EQ(file.offset(), c.start + static_cast<off_t>(got));
    system.end_input();  // a second end changes nothing
    EXPECT_EQ(file.offset(), c.start + static_cast<off_t>(got));
  }
}

// From a pipe every byte is read on its own, so nothing is taken from the pipe that the program
// does not use; whether the next one is there is known without waiting.
TEST(PosixSystemInput, a_pipe_is_read_byte_by_byte_and_tells_whether_a_byte_waits) {
  {
    Pipe pipe;
    PosixSystem system(pipe.read_end, STDOUT_FILENO);
    ASSERT_EQ(3, ::write(pipe.write_end, "12\r", 3));
    EXPECT_EQ(system.read_stdin_byte(), std::optional<std::uint8_t>('1'));
    system.end_input();
    char rest[4] = {};
    EXPECT_EQ(::read(pipe.read_end, rest, sizeof rest), 2);  // the rest is still in the pipe
    EXPECT_EQ(std::string(rest, 2), "2\r");
  }
  Pipe pipe;
  PosixSystem system(pipe.read_end, STDOUT_FILENO);
  EXPECT_FALSE(system.stdin_byte_ready());
  ASSERT_EQ(2, ::write(pipe.write_end, "78", 2));
  EXPECT_TRUE(system.stdin_byte_ready());
  EXPECT_EQ(system.read_stdin_byte(), std::optional<std::uint8_t>('7'));
  EXPECT_TRUE(system.stdin_byte_ready());
  EXPECT_EQ(system.read_stdin_byte(), std::optional<std::uint8_t>('8'));
  EXPECT_FALSE(system.stdin_byte_ready());
  pipe.close_write();
  EXPECT_TRUE(system.stdin_byte_ready());  // the end is there at once
  EXPECT_FALSE(system.read_stdin_byte().has_value());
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
