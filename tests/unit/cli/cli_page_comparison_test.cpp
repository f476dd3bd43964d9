// Every figure the command line prints is the figure of the result page: for 10,000 random
// readings over the whole range and the boundary readings, the calculator runs in-process with
// the readings piped in (CR LF lines), the command line reads the same readings from standard
// input ("-", LF lines), and the two are compared reading by reading, row by row, as printed;
// also with "--speed pal" and "--ratio 1.1", the model's own recorder chosen by its options.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calculator/main_loop.h"
#include "cli/recorder_values.h"
#include "cli/run.h"
#include "console/program.h"
#include "tests/support/screen.h"
#include "tests/support/streams.h"

namespace {

// One reading as printed: the figure of its heading, and per row the label and two figures.
struct Row {
  std::string label;
  std::string run;
  std::string remaining;
  bool past_end = false;  // the command line marks it; the page has no mark
};
struct Printed {
  std::string reading;
  std::vector<Row> rows;
};

// One line per row, for the comparison and its failure message.
std::string described(const Printed& printed) {
  std::string text = "reading " + printed.reading + "\n";
  for (const Row& row : printed.rows) {
    text += row.label + " " + row.run + " " + row.remaining + (row.past_end ? " past end" : "");
    text += "\n";
  }
  return text;
}

std::vector<std::string> lines_of(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  return lines;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A field of the page without its blanks and its overflow marker, which only say how wide it
// is: "  16.6" and "%38770.6" are the figures 16.6 and 38770.6.
std::string page_figure(const std::string& field) {
  std::string figure = trimmed(field);
  if (!figure.empty() && figure.front() == '%') figure.erase(0, 1);
  return figure;
}

// The pages of the calculator's standard output (code page 437, CR LF): "Zählwerkstand: 100 "
// starts a page, "L-125  16.6 min       13.4 min" is a row.
std::vector<Printed> from_pages(const std::string& output) {
  const std::string heading = "Z\x84hlwerkstand:";
  std::vector<Printed> pages;
  for (const std::string& line : lines_of(output, "\r\n")) {
    if (line.rfind(heading, 0) == 0) {
      pages.push_back({trimmed(line.substr(heading.size())), {}});
      continue;
    }
    const std::size_t first_min = line.find(" min");
    if (line.rfind("L-", 0) != 0 || first_min == std::string::npos) continue;  // the footnote
    const std::size_t second_min = line.find(" min", first_min + 4);
    if (pages.empty() || second_min == std::string::npos || second_min + 4 != line.size()) {
      ADD_FAILURE() << "a row line of another shape: " << test_support::visible(line);
      continue;
    }
    Row row{line.substr(0, 5), page_figure(line.substr(5, first_min - 5)),
            page_figure(line.substr(first_min + 4, second_min - first_min - 4)), false};
    row.past_end = row.remaining.front() == '-';  // the sign the page shows, -0.0 included
    pages.back().rows.push_back(row);
  }
  return pages;
}

// The command line's text output: "Zählwerkstand: 100", the column headings, then rows
// "L-125     16.6 min      13.4 min" with the remark "Bandende überschritten" past the end.
std::vector<Printed> from_command_line(const std::string& output) {
  const std::string heading = "Zählwerkstand: ";
  const std::string remark = "  Bandende überschritten";
  std::vector<Printed> readings;
  for (std::string line : lines_of(output, "\n")) {
    if (line.rfind(heading, 0) == 0) {
      readings.push_back({line.substr(heading.size()), {}});
      continue;
    }
    if (line.rfind("L-", 0) != 0) continue;  // the column headings, the blank lines
    Row row;
    if (line.size() > remark.size() && line.substr(line.size() - remark.size()) == remark) {
      row.past_end = true;
      line.erase(line.size() - remark.size());
    }
    const std::size_t first_min = line.find(" min");
    const std::size_t second_min = line.find(" min", first_min + 4);
    row.label = line.substr(0, 5);
    row.run = trimmed(line.substr(5, first_min - 5));
    row.remaining = trimmed(line.substr(first_min + 4, second_min - first_min - 4));
    EXPECT_EQ(second_min + 4, line.size()) << line;
    if (readings.empty()) {
      ADD_FAILURE() << "a row before the first heading: " << line;
      continue;
    }
    readings.back().rows.push_back(row);
  }
  return readings;
}

// The readings: the boundaries of the show limits, the largest reading the model takes, the
// smallest and a negative one, then random readings over the whole range as a person types
// them, with zero to three decimals (a tenth of them negative).
std::vector<std::string> readings() {
  // clang-format off
  std::vector<std::string> texts = {
      "235.9",  "236",  "395.9",  "396",  "725.9", "726", "885.9", "886", "1285.9",
      "1286",   "1440.9", "1441", "29788.634765625", "0.4", "-5", "-29789.544921875", "235",
  };
  // clang-format on
  std::mt19937 random(20240613);
  std::uniform_int_distribution<int> whole(0, 29787);
  std::uniform_int_distribution<int> negative_whole(-29788, -1);
  std::uniform_int_distribution<int> decimals(0, 3);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> tenth(0, 9);
  while (texts.size() < 17 + 10000) {
    std::string text = std::to_string(tenth(random) == 0 ? negative_whole(random) : whole(random));
    const int places = decimals(random);
    if (places > 0) text += '.';
    for (int i = 0; i < places; ++i) text += static_cast<char>('0' + digit(random));
    texts.push_back(text);
  }
  return texts;
}

TEST(PageComparison, every_figure_is_the_pages) {
  const std::vector<std::string> texts = readings();

  // The calculator, its readings piped in, ended by 0.
  std::string piped;
  for (const std::string& text : texts) piped += text + "\r\n";
  piped += "0\r\n";
  test_support::ScreenSetup setup;
  setup.stdin_console = false;
  setup.stdout_console = false;
  std::vector<Printed> pages;
  {
    test_support::TestScreen devices(setup);
    devices.system.stdin_bytes = piped;
    ASSERT_EQ(console::start_program(calculator::run_calculator), 0);
    ASSERT_EQ(console::current_error(), 0);
    pages = from_pages(devices.system.stdout_bytes);
  }

  // The command line, the same readings on standard input as LF lines: with the model's own
  // recorder, and with the PAL speed and the ratio 1.1 chosen as options.
  std::string lines;
  for (const std::string& text : texts) lines += text + "\n";
  ASSERT_EQ(pages.size(), texts.size());
  const cli::Settings variants[] = {
      {},
      {std::nullopt, cli::parse_speed("pal")},
      {cli::parse_ratio("1.1"), cli::parse_speed("pal")},
  };
  for (const cli::Settings& settings : variants) {
    SCOPED_TRACE(settings.ratio ? "--speed pal --ratio 1.1" : settings.speed ? "--speed pal" : "");
    cli::Request request;
    request.readings = {std::string(cli::standard_input_argument)};
    request.settings = settings;
    const test_support::CliRun run = test_support::run_cli(request, lines);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    const std::vector<Printed> printed = from_command_line(run.output);

    ASSERT_EQ(printed.size(), texts.size());
    std::size_t rows = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(texts[i]);
      ASSERT_EQ(described(printed[i]), described(pages[i]));
      rows += pages[i].rows.size();
    }
    // The random readings reach every row count from seven rows down to L-960 alone.
    EXPECT_GT(rows, texts.size() * 3 / 2);
  }
}

// The same for the readings as arguments with a decimal comma: the same figures as with the
// point.
TEST(PageComparison, a_decimal_comma_reads_as_the_point) {
  cli::Request with_point;
  cli::Request with_comma;
  for (const char* text : {"235.9", "1440.9", "0.4", "1285.95", "-0.5"}) {
    std::string comma = text;
    comma[comma.find('.')] = ',';
    with_point.readings.push_back(text);
    with_comma.readings.push_back(comma);
  }
  const test_support::CliRun point = test_support::run_cli(with_point);
  const test_support::CliRun comma = test_support::run_cli(with_comma);
  EXPECT_EQ(point.status, 0);
  EXPECT_EQ(comma.errors, "");
  EXPECT_EQ(comma.output, point.output);
}

}  // namespace
