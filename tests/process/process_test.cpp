// The built programs as child processes: their exit codes and what they write, with standard
// input and output as pipes, and an output pipe whose reader has gone; the command line's outcomes
// without a terminal and on one.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "tests/support/posix/process.h"
#include "tests/support/posix/pty.h"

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
    const ProcessResult result = test_support::run_process(tool_path(), c.input);
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ(c.input + input_past_end_report, result.output);
  }
}

// Much more output than a pipe holds, written into a pipe whose reader has gone: the write fails
// (the signal does not kill the process in the middle of it) and the program's own end follows,
// with the status for a reader that has gone.
TEST(ProcessEnds, a_closed_output_pipe_ends_the_program_through_its_own_end) {
  const std::string input(200000, 'x');
  const ProcessResult result = test_support::run_process(tool_path(), input, true);
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(141, result.exit_code);
  EXPECT_EQ("", result.errors);
}

// The program then ends as a filter does when its reader goes away: quietly, by SIGPIPE.
TEST(ProcessEnds, a_closed_output_pipe_ends_the_program_as_a_filter) {
  const ProcessResult result = test_support::run_program("100\r\n0\r\n", true);
  EXPECT_EQ(SIGPIPE, result.signal);
  EXPECT_EQ("", result.errors);
}

// --- The command line ---------------------------------------------------------------------------

enum class Stream { output, errors };

struct CommandLineCase {
  std::vector<std::string> arguments;
  int exit_code;
  Stream stream;         // where the text goes; the other stream gets nothing
  std::string expected;  // the text
};

const std::vector<CommandLineCase>& command_line_cases() {
  // clang-format off
  static const std::vector<CommandLineCase> cases = {
      {{"--help"}, 0, Stream::output, app::help_text()},
      {{"-h"}, 0, Stream::output, app::help_text()},
      {{"--version"}, 0, Stream::output, app::version_text()},
      {{"-V"}, 0, Stream::output, app::version_text()},
      {{"--bogus"}, 2, Stream::errors,
       app::usage_error_text(app::parse_command_line(std::vector<std::string_view>{"--bogus"}))},
      {{"--table", "100"}, 2, Stream::errors,
       app::usage_error_text(
           app::parse_command_line(std::vector<std::string_view>{"--table", "100"}))},
  };
  // clang-format on
  return cases;
}

std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += argument + " ";
  return text;
}

// Standard input, output and error are pipes. The text commands read no input: what is waiting
// on standard input stays unread, and the calculator does not start on it.
TEST(CommandLineProcess, each_outcome_on_its_stream_with_its_exit_code) {
  for (const CommandLineCase& c : command_line_cases()) {
    SCOPED_TRACE(joined(c.arguments));
    const ProcessResult result =
        test_support::run_process(test_support::program_path(), {c.arguments, "100\r\n0\r\n"});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(c.stream == Stream::output ? result.output : result.errors, c.expected);
    EXPECT_EQ(c.stream == Stream::output ? result.errors : result.output, "");
  }
}

// Started on a terminal (as its controlling terminal, on standard input, output and error), the
// text commands write their text and nothing else (no escape sequence, no screen), and leave
// the terminal's modes as they found them.
TEST(CommandLineProcess, on_a_terminal_only_the_text_and_the_modes_untouched) {
  const std::string program = test_support::program_path();
  for (const CommandLineCase& c : command_line_cases()) {
    SCOPED_TRACE(joined(c.arguments));
    test_support::Pty pty;
    const termios before = pty.modes();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setsid();
      ::ioctl(pty.slave, TIOCSCTTY, 0);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(pty.slave, fd);
      test_support::exec_program(program, c.arguments);
    }
    int status = 0;
    const std::string out = test_support::output_until_exit(pty, child, status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    // The terminal's output processing turns each line feed into CR LF.
    std::string expected;
    for (const char byte : c.expected) {
      expected += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    }
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(test_support::same_modes(pty.modes(), before));
  }
}

}  // namespace
