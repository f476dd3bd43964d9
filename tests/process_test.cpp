// The built programs as child processes: their exit codes and what they write, with standard
// input and output as pipes, and an output pipe whose reader has gone.
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>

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

// Much more output than a pipe holds, every byte of it and the report written into a pipe
// whose reader has gone: the program still ends with its own exit code, not by a signal.
TEST(ProcessEnds, a_closed_output_pipe_does_not_end_the_program_by_a_signal) {
  const std::string input(200000, 'x');
  const ProcessResult result = test_support::run_process(tool_path(), input, true);
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(0, result.exit_code);
}

TEST(ProcessEnds, the_program_survives_a_closed_output_pipe) {
  const ProcessResult result = test_support::run_program("100\r\n0\r\n", true);
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(0, result.exit_code);
}

}  // namespace
