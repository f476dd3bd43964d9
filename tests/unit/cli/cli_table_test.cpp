// The printable table: the numbers of its range, the readings of its lines counted exactly, and
// its three layouts.
#include "cli/table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Each accepted text becomes its digits as one whole number and a count of decimals: "12,5" and
// "12.5" both give {125, 1}, which stands for 12.5. The rows mark the limits on both sides: nine
// digits pass and ten fail, four decimals pass and five fail, and a sign needs at least one digit
// after it.
TEST(TableNumbers, decimal_numbers_with_point_or_comma) {
  struct Case {
    std::string text;
    // Empty when the text must be refused.
    std::optional<cli::TableNumber> number;
  };
  // clang-format off
  const Case cases[] = {
      {"0", cli::TableNumber{0, 0}},          {"50", cli::TableNumber{50, 0}},
      {"12,5", cli::TableNumber{125, 1}},     {"12.5", cli::TableNumber{125, 1}},
      {"-.5", cli::TableNumber{-5, 1}},       {"1.", cli::TableNumber{1, 0}},
      {"0.0001", cli::TableNumber{1, 4}},     {"999999999", cli::TableNumber{999999999, 0}},
      {"-0", cli::TableNumber{0, 0}},         {"007", cli::TableNumber{7, 0}},
      {"", {}},    {"-", {}},     {".", {}},    {"-.", {}},     {"0.00001", {}},
      {"1234567890", {}},  {"1.2.3", {}},  {"1,2.3", {}},  {"+5", {}},  {"5 ", {}},
      {" 5", {}},  {"1E3", {}},   {"&H10", {}}, {"--5", {}},  {"abc", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cli::parse_table_number(c.text), c.number);
  }
}

std::vector<std::string> readings_of(const cli::TableRange& range, std::size_t most = 100) {
  const cli::TableGrid grid(range);
  std::vector<std::string> readings;
  for (std::size_t i = 0; i < most; ++i) {
    const std::optional<std::string> reading = grid.reading(i);
    if (!reading) break;
    readings.push_back(*reading);
  }
  return readings;
}

TEST(TableGrid, readings_counted_in_decimals_without_drift) {
  using N = cli::TableNumber;
  struct Case {
    const char* name;
    // In the order start, end, step. With {-0.5, 1.25, 0.25} the common unit is a hundredth: -50 +
    // 7 x 25 = 125, so the eighth line falls exactly on the end and is kept.
    cli::TableRange range;
    std::vector<std::string> readings;
  };
  // clang-format off
  const Case cases[] = {
      {"the default step, to 200", {N{0, 0}, N{200, 0}, N{50, 0}},
       {"0", "50", "100", "150", "200"}},
      {"an end between two lines", {N{0, 0}, N{199, 0}, N{50, 0}}, {"0", "50", "100", "150"}},
      {"tenths from 0 to 1: eleven lines, the last exactly 1",
       {N{0, 0}, N{1, 0}, N{1, 1}},
       {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
      {"the most precise number sets the decimals", {N{-5, 1}, N{125, 2}, N{25, 2}},
       {"-0.50", "-0.25", "0.00", "0.25", "0.50", "0.75", "1.00", "1.25"}},
      {"negative readings", {N{-100, 0}, N{0, 0}, N{40, 0}}, {"-100", "-60", "-20"}},
      {"one line", {N{5, 0}, N{5, 0}, N{50, 0}}, {"5"}},
      {"small decimals keep their zeros", {N{0, 0}, N{3, 4}, N{1, 4}},
       {"0.0000", "0.0001", "0.0002", "0.0003"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readings_of(c.range), c.readings);
    EXPECT_FALSE(cli::TableGrid(c.range).open_ended());
  }
  const cli::TableGrid open({N{0, 0}, std::nullopt, N{50, 0}});
  EXPECT_TRUE(open.open_ended());
  EXPECT_EQ(open.reading(1000), "50000");
}

// Drives a writer through its whole life, begin, one add per line, end, with each call appending
// to the same string. With no lines, only what begin and end write remains.
std::string written(cli::Format format, std::vector<std::size_t> columns, std::size_t lines,
                    cli::CsvDialect dialect = cli::csv_international) {
  cli::OutputOptions options;
  options.format = format;
  options.csv = dialect;
  const std::unique_ptr<cli::TableWriter> writer = cli::make_table_writer(options, columns);
  std::string out;
  writer->begin(out);
  // Line i: the reading 10 i; the first column runs, the second is past its end from line 1 on.
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string reading = std::to_string(10 * i) + ".5";
    // A quarter is exact in binary32, so 0.25 and 1.25 are true halves at one decimal. The
    // expected 0.3 and 1.3 show halves going up, where rounding to even would give 0.2 and 1.2.
    std::vector<std::optional<float>> cells = {static_cast<float>(i) + 0.25f};
    // -0.04 rounds to zero but must keep its sign, as -0.0. The empty cell becomes nothing in
    // text, an empty field in CSV and null in JSON.
    if (columns.size() > 1) cells.push_back(i == 0 ? std::optional<float>(-0.04f) : std::nullopt);
    writer->add(out, {reading, cells});
  }
  writer->end(out);
  return out;
}

TEST(TableLayout, text_csv_and_json) {
  EXPECT_EQ(written(cli::Format::text, {0, 6}, 2),
            "Zählwerkstand   L-125   L-960\n"
            "          0.5     0.3    -0.0\n"
            "         10.5     1.3\n");
  EXPECT_EQ(written(cli::Format::text, {4}, 0), "Zählwerkstand   L-750\n");
  EXPECT_EQ(written(cli::Format::csv, {0, 6}, 2),
            "Zählwerkstand,L-125,L-960\r\n"
            "0.5,0.3,-0.0\r\n"
            "10.5,1.3,\r\n");
  // The decimal comma forces the other separator, and the reading, passed in as "10.5", must
  // change its point too.
  EXPECT_EQ(written(cli::Format::csv, {0, 6}, 2, cli::csv_german),
            "Zählwerkstand;L-125;L-960\r\n"
            "0,5;0,3;-0,0\r\n"
            "10,5;1,3;\r\n");
  EXPECT_EQ(written(cli::Format::json, {0, 6}, 2),
            "[\n"
            "  {\"reading\": 0.5, \"minutes_run\": {\"L-125\": 0.3, \"L-960\": -0.0}},\n"
            "  {\"reading\": 10.5, \"minutes_run\": {\"L-125\": 1.3, \"L-960\": null}}\n"
            "]\n");
  EXPECT_EQ(written(cli::Format::json, {0}, 0), "[]\n");
}

// For printing: the header again after every 60 lines, behind a blank line; all seven columns
// within 80 columns.
TEST(TableLayout, header_repeats_for_each_printed_page) {
  // 121 lines are two full pages and one line more, so the third header has a single line below
  // it.
  const std::string text = written(cli::Format::text, {0, 1, 2, 3, 4, 5, 6}, 121);
  const std::string header =
      "Zählwerkstand   L-125   L-250   L-370   L-500   L-750   L-830   L-960";
  std::vector<std::size_t> header_lines;
  std::size_t line = 0;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start), ++line) {
    const std::string row = text.substr(start, end - start);
    if (row == header) header_lines.push_back(line);
    if (line == 61 || line == 123) {
      EXPECT_EQ(row, "") << line;
    }
  }
  EXPECT_EQ(header_lines, (std::vector<std::size_t>{0, 62, 124}));
  // The first header, the 121 lines, and a blank and a header for each of the two page changes:
  // 126 rows.
  EXPECT_EQ(line, 1 + 121 + 2 * 2);
}

}  // namespace
