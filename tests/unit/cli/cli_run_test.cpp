// A run of the command line on streams in memory: when the output is handed on, the order of
// figures and error lines, and a closed output.
#include "cli/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/streams.h"

namespace {

std::string repeated(std::string_view text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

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
  // Of a long input its first 40 characters, each a character however it is written.
  const std::string forty = "1234567890123456789012345678901234567890";
  EXPECT_EQ(cli::quoted_input(forty), "„" + forty + "“");
  EXPECT_EQ(cli::quoted_input(forty + "1"), "„" + forty + "…“");
  EXPECT_EQ(cli::quoted_input(std::string(10'000'000, 'a')), "„" + std::string(40, 'a') + "…“");
  EXPECT_EQ(cli::quoted_input(std::string(41, '\0')), "„" + repeated("\\x00", 40) + "…“");
  EXPECT_EQ(cli::quoted_input(repeated("ä", 50)), "„" + repeated("ä", 40) + "…“");
}

// A reading longer than any number is no reading, as an argument and as a line of standard
// input however long that line is; its error line names the start of it, and the readings after
// it are computed.
TEST(CommandLineRun, a_reading_too_long_is_named_by_its_start) {
  const std::string too_long = ": zu lang (mehr als 255 Zeichen)\n";
  const std::string sevens = "„" + std::string(40, '7') + "…“";
  const std::string at_100 =
      "Zählwerkstand: 100\n"
      "          Laufzeit      Restzeit\n"
      "L-750      9.8 min     185.2 min\n";
  struct Case {
    const char* name;
    std::vector<std::string> readings;
    std::string input;
    std::string output;
    std::string errors;
  };
  // clang-format off
  const Case cases[] = {
      {"255 bytes are a reading", {std::string(252, '0') + "100"}, "", at_100, ""},
      {"256 are none", {std::string(253, '0') + "100"}, "", "",
       "spulenlauf: Zählwerkstand „" + std::string(40, '0') + "…“" + too_long},
      {"a line of megabytes", {"-"}, std::string(5'000'000, '7') + "\r\n100\n", at_100,
       "spulenlauf: Zeile 1: Zählwerkstand " + sevens + too_long},
      {"megabytes of NUL without a line end", {"-"}, "100\n" + std::string(5'000'000, '\0'),
       at_100, "spulenlauf: Zeile 2: Zählwerkstand „" + repeated("\\x00", 40) + "…“" + too_long},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::CliRun run = test_support::run_cli(readings(c.readings), c.input);
    EXPECT_EQ(run.status, c.errors.empty() ? cli::exit_success : cli::exit_failure);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
  }
}

// The CSV header and the opening of a JSON document are handed on before standard input is
// read: a program at the other end of a pipe may wait for the header before its first reading.
TEST(CommandLineRun, the_start_of_the_document_before_the_first_reading) {
  // Standard input that notes what the output held when it was first read.
  class WatchedInput final : public cli::InputStream {
   public:
    explicit WatchedInput(const test_support::StringOutput& out) : out_(out) {}
    std::size_t read(char* buffer, std::size_t size) override {
      if (!first_) return 0;
      first_ = false;
      at_first_read = out_.bytes;
      const std::string line = "100\n";
      line.copy(buffer, std::min(size, line.size()));
      return line.size();
    }
    std::string at_first_read;

   private:
    const test_support::StringOutput& out_;
    bool first_ = true;
  };
  struct Case {
    cli::Format format;
    std::string start;
  };
  const Case cases[] = {
      {cli::Format::csv,
       "Zählwerkstand,Kassette,Laufzeit (min),Restzeit (min),Bandende überschritten,"
       "K des Geräts,Quelle von K,Tempo des Geräts,Quelle des Tempos\r\n"},
      {cli::Format::json, "[\n"},
      {cli::Format::text, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    cli::Request request = readings({"-"});
    request.output.format = c.format;
    test_support::StringOutput out;
    test_support::StringOutput err;
    WatchedInput in(out);
    cli::Streams streams{in, out, err};
    EXPECT_EQ(cli::run_request(request, streams), cli::exit_success);
    EXPECT_EQ(in.at_first_read, c.start);
    EXPECT_TRUE(out.bytes.starts_with(c.start));
    EXPECT_GT(out.bytes.size(), c.start.size());
  }
}

}  // namespace
