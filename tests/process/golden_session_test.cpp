// Whole sessions of the built program with redirected standard input and output, as scripts use
// it: the byte stream it writes is compared with the expected files under tests/golden/, each
// <name>.in (the readings, lines ending in CR LF) beside its <name>.out.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/posix/process.h"

namespace {

struct SessionCase {
  const char* name;  // tests/golden/<name>.in and .out
  const char* what;  // what the session shows
};

const SessionCase cases[] = {
    {"readings", "several readings ending with 0"},
    {"retries", "1,5 / abc / 1E39 / 40000% each asked again, then a page"},
    {"overflow", "a page, then 30000: the error report below the page header"},
    {"input_ends", "the input ends without 0: the error 62 report"},
    {"interrupted", "a Ctrl+C byte in the input: the interrupted end"},
};

TEST(GoldenSession, byte_streams_match_the_expected_files) {
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.what);
    const std::string input = test_support::read_file(
        test_support::source_path(std::string("tests/golden/") + c.name + ".in"));
    const std::string expected = test_support::read_file(
        test_support::source_path(std::string("tests/golden/") + c.name + ".out"));
    const test_support::ProcessResult result = test_support::run_program(input);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, expected);
  }
}

// The pages are written whole and the prompt follows each: one page per reading.
TEST(GoldenSession, every_reading_gives_one_page) {
  const test_support::ProcessResult result =
      test_support::run_program("100\r\n200\r\n300\r\n1500\r\n0\r\n");
  EXPECT_EQ(result.exit_code, 0);
  std::size_t pages = 0;
  for (std::size_t at = result.output.find("Z\x84hlwerkstand:"); at != std::string::npos;
       at = result.output.find("Z\x84hlwerkstand:", at + 1)) {
    ++pages;
  }
  EXPECT_EQ(pages, 4u);
}

// Started with standard input closed, the program reads it as an empty input.
TEST(GoldenSession, closed_standard_input_is_an_ended_input) {
  const test_support::ProcessResult result = test_support::run_program("", false, true);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("Eingabe nach Dateiende"), std::string::npos) << result.output;
}

}  // namespace
