// The built programs as child processes: their exit codes and what they write, with standard
// input and output as pipes, and an output pipe whose reader has gone.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

using test_support::ProcessResult;

// The closed-pipe tool, built beside this test executable.
std::string tool_path() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) throw std::runtime_error("cannot find the test executable");
  const std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/')) + "/closed_pipe_tool";
}

// Runs `path` with `input` on a pipe as its standard input and a pipe as its standard output,
// with the default SIGPIPE handling; with `close_output` the output pipe's reader is gone before
// the program starts.
ProcessResult run(const std::string& path, const std::string& input, bool close_output) {
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  ::signal(SIGPIPE, SIG_IGN);  // the feeding below must survive a program that stops reading
  if (close_output) ::close(out_pipe[0]);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    if (!close_output) ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    ::signal(SIGPIPE, SIG_DFL);  // the program must protect itself
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  std::thread feeder([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = ::write(in_pipe[1], input.data() + done, input.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(in_pipe[1]);
  });
  ProcessResult result;
  if (!close_output) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out_pipe[0]);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  feeder.join();
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

const std::string input_past_end_report =
    "\r\nEingabe nach Dateiende in Modul LORK     an Adresse 0005:0010\r\n";

TEST(ProcessEnds, redirected_input_that_ends_gives_the_report_on_standard_output) {
  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {
      {"no input", ""},
      {"two lines", "100\r\n0\r\n"},
      {"code page 437 bytes and a zero byte", std::string("\x84\x94\x81\xFF\x00x", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = run(tool_path(), c.input, false);
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ(c.input + input_past_end_report, result.output);
  }
}

// Much more output than a pipe holds, every byte of it and the report written into a pipe
// whose reader has gone: the program still ends with its own exit code, not by a signal.
TEST(ProcessEnds, a_closed_output_pipe_does_not_end_the_program_by_a_signal) {
  const std::string input(200000, 'x');
  const ProcessResult result = run(tool_path(), input, true);
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(0, result.exit_code);
}

TEST(ProcessEnds, the_program_survives_a_closed_output_pipe) {
  const ProcessResult result = test_support::run_program("100\r\n0\r\n", true);
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(0, result.exit_code);
}

}  // namespace
