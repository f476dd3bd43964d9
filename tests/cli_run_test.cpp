// A run of the command line on streams in memory: when the output is handed on, the order of
// figures and error lines, and a closed output.
#include "cli/run.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/streams.h"

namespace {

cli::Request readings(std::vector<std::string> texts) {
  cli::Request request;
  request.cassettes = {4};  // L-750: one row per reading
  request.readings = std::move(texts);
  return request;
}

// Figures and error lines on one stream show the order in which they were written: an error
// line comes after the figures of everything before its input, and each reading is handed on
// by itself.
TEST(CommandLineRun, figures_handed_on_per_reading_before_each_error_line) {
  test_support::StringInput in("235\nx\n");
  test_support::StringOutput both;
  cli::Streams streams{in, both, both};
  EXPECT_EQ(cli::run_request(readings({"100", "abc", "-", "30000"}), streams), cli::exit_failure);
  EXPECT_EQ(both.bytes,
            "Zählwerkstand: 100\n"
            "          Laufzeit      Restzeit\n"
            "L-750      9.8 min     185.2 min\n"
            "spulenlauf: Zählwerkstand „abc“: keine Zahl\n"
            "\n"
            "Zählwerkstand: 235\n"
            "          Laufzeit      Restzeit\n"
            "L-750     24.4 min     170.6 min\n"
            "spulenlauf: Zeile 2: Zählwerkstand „x“: keine Zahl\n"
            "spulenlauf: Zählwerkstand „30000“: Überlauf\n");
  EXPECT_EQ(both.writes, 5u);  // two readings, three error lines
}

// Standard input in pieces of any size gives the same run.
TEST(CommandLineRun, input_in_pieces) {
  const std::string input = "100\r\n\r\n235\r\n1,5";
  const test_support::CliRun whole = test_support::run_cli(readings({"-"}), input);
  EXPECT_EQ(whole.status, cli::exit_success);
  for (const std::size_t piece : {1u, 2u, 5u}) {
    SCOPED_TRACE(piece);
    test_support::StringInput in(input, piece);
    test_support::StringOutput out;
    test_support::StringOutput err;
    cli::Streams streams{in, out, err};
    EXPECT_EQ(cli::run_request(readings({"-"}), streams), cli::exit_success);
    EXPECT_EQ(out.bytes, whole.output);
    EXPECT_EQ(err.bytes, "");
  }
}

// Once the output is closed the run stops: no more input is read, nothing more is written, and
// the status is that of the readings so far.
TEST(CommandLineRun, a_closed_output_stops_the_run) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "100\n";
  struct Case {
    const char* name;
    cli::Request request;
    int status;
  };
  // clang-format off
  const Case cases[] = {
      {"all readings fine so far", readings({"100", "-"}), cli::exit_success},
      {"a reading failed before", readings({"abc", "-"}), cli::exit_failure},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::StringInput in(lines, 40);
    test_support::StringOutput out(150);
    test_support::StringOutput err;
    cli::Streams streams{in, out, err};
    EXPECT_EQ(cli::run_request(c.request, streams), c.status);
    EXPECT_TRUE(out.closed());
    EXPECT_LE(out.writes, 3u);
    EXPECT_LE(in.reads(), 2u);
  }
}

TEST(CommandLineRun, inputs_named_in_error_lines) {
  EXPECT_EQ(cli::quoted_input("12 x"), "„12 x“");
  EXPECT_EQ(cli::quoted_input(""), "„“");
  EXPECT_EQ(cli::quoted_input(std::string("1\0002", 3)), "„1\\x002“");
  EXPECT_EQ(cli::quoted_input("Zähler\r"), "„Zähler\\x0D“");
  EXPECT_EQ(cli::quoted_input("\x84"), "„\\x84“");
}

}  // namespace
