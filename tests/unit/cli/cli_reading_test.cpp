// A reading on the command line: which texts are one number, the cassette names, and the rows
// and figures computed for a reading.
#include "cli/reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calculator/tape_model.h"
#include "console/runtime_error.h"
#include "tests/support/screen.h"

namespace {

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(ReadingParse, texts_that_are_one_number) {
  struct Case {
    std::string text;
    std::uint32_t expected;  // the binary32 bits
  };
  // clang-format off
  const Case cases[] = {
      {"100", 0x42C80000u},
      {"235.5", 0x436B8000u},
      {"1,5", 0x3FC00000u},          // the decimal comma
      {"-0,4", 0xBECCCCCDu},
      {",5", 0x3F000000u},
      {"  12 ", 0x41400000u},        // blanks around, as the typed line has them
      {"1 000", 0x447A0000u},        // and inside, as the conversion skips them
      {"1 2", 0x41400000u},          // so this is 12, not two numbers
      {"0", 0x00000000u},            // a reading of 0 is a reading here, not the end
      {"-0", 0x00000000u},           // the conversion gives +0
      {"1E3", 0x447A0000u},
      {"1E", 0x3F800000u},           // an exponent without digits is 0
      {"&H10", 0x41800000u},
      {"&HA", 0x41200000u},          // hexadecimal digits are digits
      {"&17", 0x41700000u},
      {"12%", 0x41400000u},          // a type suffix that fits
      {"29788.634765625", 0x46E8B945u},
      {"3.3E+38", 0x7F7843B0u},      // a number still; the model overflows on it, not the input
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<float> value = cli::parse_reading(c.text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(bits(*value), c.expected);
  }
}

// Text that the conversion reads as the number 0 with nothing left over but holds no digit,
// text with something left over, and text that is no number at all.
TEST(ReadingParse, texts_that_are_no_number) {
  // clang-format off
  const std::string cases[] = {
      "",       " ",       "-",      "+",     ".",     ",",     "E5",     "-E5",  "&H",
      "&",      "&O",      "abc",    "1.2.3", "12 x",  "1,5,3", "1+2",    "12 !", "1\t",
      "\t1",    "100\r",   std::string("1\0", 2),    "0x10",   "1e3e", "L-750",
  };
  // clang-format on
  for (const std::string& text : cases) {
    SCOPED_TRACE(test_support::visible(text));
    EXPECT_FALSE(cli::parse_reading(text).has_value());
  }
}

// The conversion's own errors stay what they are in the interactive input.
TEST(ReadingParse, conversion_errors) {
  struct Case {
    std::string text;
    std::uint8_t number;
  };
  // clang-format off
  const Case cases[] = {
      {"1E39", console::overflow},
      {"3.4028236E38", console::overflow},
      {"-1E400", console::overflow},
      {"40000%", console::type_mismatch},
      {"1,5%", console::type_mismatch},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto error = test_support::error_of([&] { cli::parse_reading(c.text); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, c.number);
  }
}

// A time is minutes as a reading is written, or hours and minutes; nothing else, nothing
// negative.
TEST(TimeParse, minutes_or_hours_and_minutes) {
  struct Case {
    std::string text;
    std::optional<float> minutes;
  };
  // clang-format off
  const Case cases[] = {
      {"90", 90.0f},        {"90.5", 90.5f},      {"90,5", 90.5f},     {"0", 0.0f},
      {"-0", 0.0f},         {"1E2", 100.0f},      {"1:30", 90.0f},     {"0:05", 5.0f},
      {"0:00", 0.0f},       {"2:59", 179.0f},     {"12:00", 720.0f},   {"99999:59", 5999999.0f},
      {"1:75", {}},         {"1:60", {}},         {"1:5", {}},         {"1:050", {}},
      {":30", {}},          {"1:", {}},           {"1:30:00", {}},     {"123456:00", {}},
      {"-1:30", {}},        {"1:-5", {}},         {"1,5:30", {}},      {"a:30", {}},
      {"-5", {}},           {"-0.1", {}},         {"abc", {}},         {"", {}},
      {"1.2.3", {}},        {"90 min", {}},       {"1E39", {}},        {"40000%", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<float> minutes = cli::parse_time(c.text);
    ASSERT_EQ(minutes.has_value(), c.minutes.has_value());
    if (minutes) {
      EXPECT_EQ(bits(*minutes), bits(*c.minutes));
    }
  }
}

TEST(CassetteNames, label_length_and_case) {
  struct Case {
    std::string name;
    std::optional<std::size_t> row;
  };
  // clang-format off
  const Case cases[] = {
      {"L-125", 0}, {"L-750", 4}, {"l750", 4},  {"L750", 4},  {"750", 4},   {"l-960", 6},
      {"960", 6},   {"L-800", {}}, {"800", {}}, {"L-", {}},   {"L", {}},    {"", {}},
      {"-750", {}}, {"L--750", {}}, {"L-7500", {}}, {"0750", {}}, {" 750", {}}, {"E-300", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cli::cassette_named(c.name), c.row);
  }
}

std::vector<std::size_t> rows_of(const std::vector<cli::CassetteFigures>& figures) {
  std::vector<std::size_t> rows;
  for (const cli::CassetteFigures& f : figures) rows.push_back(f.row);
  return rows;
}

// Without a choice the rows are the page's, by the show limits of its groups and rows.
TEST(ReadingFigures, the_pages_rows) {
  struct Case {
    float reading;
    std::vector<std::size_t> rows;
  };
  // clang-format off
  const Case cases[] = {
      {-5.0f, {0, 1, 2, 3, 4, 5, 6}},  {0.4f, {0, 1, 2, 3, 4, 5, 6}},
      {235.9f, {0, 1, 2, 3, 4, 5, 6}}, {236.0f, {1, 2, 3, 4, 5, 6}},
      {395.9f, {1, 2, 3, 4, 5, 6}},    {396.0f, {2, 3, 4, 5, 6}},
      {725.9f, {2, 3, 4, 5, 6}},       {726.0f, {3, 4, 5, 6}},
      {885.9f, {3, 4, 5, 6}},          {886.0f, {4, 5, 6}},
      {1285.9f, {4, 5, 6}},            {1286.0f, {5, 6}},
      {1440.9f, {5, 6}},               {1441.0f, {6}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(rows_of(cli::figures_for(c.reading, {})), c.rows);
  }
}

// The figures are the model's, bit for bit; a chosen cassette is computed in the order named,
// also where the page leaves it out (L-125 at 2000 is far past its end).
TEST(ReadingFigures, figures_of_the_model_for_page_and_chosen_rows) {
  const std::vector<cli::CassetteFigures> page = cli::figures_for(100.0f, {});
  ASSERT_EQ(page.size(), 7u);
  EXPECT_EQ(bits(page[0].minutes_run), bits(16.6355457f));
  EXPECT_EQ(bits(page[0].minutes_remaining), bits(13.3644543f));
  EXPECT_EQ(bits(page[6].minutes_run), bits(9.68102169f));
  EXPECT_EQ(bits(page[6].minutes_remaining), bits(240.318985f));
  for (const cli::CassetteFigures& f : page) EXPECT_FALSE(f.past_end());

  const std::vector<std::size_t> chosen = {6, 0, 5};
  const std::vector<cli::CassetteFigures> figures = cli::figures_for(2000.0f, chosen);
  EXPECT_EQ(rows_of(figures), chosen);
  EXPECT_EQ(bits(figures[0].minutes_run), bits(347.857300f));
  EXPECT_EQ(bits(figures[0].minutes_remaining), bits(-97.8572922f));
  EXPECT_TRUE(figures[0].past_end());
  EXPECT_TRUE(figures[1].past_end());
  const float wound =
      calculator::wind_group(calculator::winding_groups[0], calculator::scale_reading(2000.0f));
  EXPECT_EQ(bits(figures[1].minutes_run), bits(calculator::minutes_run(wound)));
  EXPECT_EQ(bits(figures[1].minutes_remaining), bits(calculator::minutes_remaining(30.0f, wound)));
}

// The past-end flag is the sign of the minutes remaining, not of their rounded figure.
TEST(ReadingFigures, past_end_is_below_zero) {
  EXPECT_FALSE((cli::CassetteFigures{0, 30.0f, 0.0f}.past_end()));
  EXPECT_FALSE((cli::CassetteFigures{0, 30.0f, -0.0f}.past_end()));
  EXPECT_TRUE((cli::CassetteFigures{0, 30.0f, -0.001f}.past_end()));
  EXPECT_FALSE((cli::CassetteFigures{0, 30.0f, 0.001f}.past_end()));
}

TEST(ReadingFigures, overflow_of_the_model) {
  const float cases[] = {29788.63671875f, 30000.0f, -29789.546875f, 3.1E+38f};
  for (const float reading : cases) {
    SCOPED_TRACE(reading);
    const auto page = test_support::error_of([&] { cli::figures_for(reading, {}); });
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->number, console::overflow);
    const std::vector<std::size_t> l125 = {0};
    const auto chosen = test_support::error_of([&] { cli::figures_for(reading, l125); });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->number, console::overflow);
  }
  EXPECT_EQ(cli::figures_for(29788.634765625f, {}).size(), 1u);
}

}  // namespace
