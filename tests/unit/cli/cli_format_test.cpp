// The output formats of the command line: the figures as the page rounds them, the quoting of
// CSV and JSON, and the three writers on small fixtures of rows.
#include "cli/output_format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "calculator/tape_model.h"

namespace {

// Minutes as the page's field "####.#" rounds them, and in hours and whole minutes rounded half up
// the same way.
TEST(FigureTexts, minutes_and_hours_as_the_page_rounds) {
  struct Case {
    float minutes;
    const char* text;
    const char* hours_minutes;
  };
  // clang-format off
  const Case cases[] = {
      {0.0f, "0.0", "0:00"},           {-0.0f, "0.0", "0:00"},
      {0.04f, "0.0", "0:00"},          {0.05f, "0.1", "0:00"},
      // The page's field keeps the sign of a small negative value; hours and minutes are no
      // figure of the page, and a time that rounds to no minute has no sign.
      {-0.04f, "-0.0", "0:00"},        {-0.3f, "-0.3", "0:00"},
      {-0.49f, "-0.5", "0:00"},        {-0.5f, "-0.5", "-0:01"},
      {0.49f, "0.5", "0:00"},          {0.5f, "0.5", "0:01"},
      {0.95f, "0.9", "0:01"},          // stored a little below 0.95
      {8.25f, "8.3", "0:08"},          {12.25f, "12.3", "0:12"},
      {29.96f, "30.0", "0:30"},        {16.6355457f, "16.6", "0:17"},
      {59.5f, "59.5", "1:00"},         {65.0f, "65.0", "1:05"},
      {240.318985f, "240.3", "4:00"},  {-11.1528473f, "-11.2", "-0:11"},
      {-97.8572922f, "-97.9", "-1:38"}, {999.95f, "1000.0", "16:40"},
      {9999.9f, "9999.9", "166:40"},   {-999.95f, "-1000.0", "-16:40"},
      {9999.96f, "10000.0", "166:40"}, {38770.5625f, "38770.6", "646:11"},
      {-38520.5625f, "-38520.6", "-642:01"},
      // A slow deck's minutes have more digits than any integer type holds.
      {1E12f, "999999995904.0", "16666666598:24"},
      {-1E30f, "-1000000015047466000000000000000.0", "-16666666917457766666666666666:40"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    EXPECT_EQ(cli::minutes_text(c.minutes), c.text);
    EXPECT_EQ(cli::hours_minutes_text(c.minutes), c.hours_minutes);
  }
}

TEST(FigureTexts, reading_as_the_page_shows_it) {
  struct Case {
    float reading;
    const char* text;
    const char* json;
  };
  // clang-format off
  const Case cases[] = {
      {100.0f, "100", "100"},         {0.4f, ".4", "0.4"},
      {-5.0f, "-5", "-5"},            {-0.5f, "-.5", "-0.5"},
      {0.0f, "0", "0"},               {29788.634765625f, "29788.63", "29788.63"},
      {12345678.0f, "1.234568E+07", "1.234568E+07"},
      {0.01234567f, "1.234567E-02", "1.234567E-02"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(cli::reading_text(c.reading), c.text);
    EXPECT_EQ(cli::json_number(cli::reading_text(c.reading)), c.json);
  }
}

TEST(FormatQuoting, csv_fields_and_json_strings) {
  struct Case {
    std::string text;
    std::string csv;
    std::string german_csv;
    std::string json;
  };
  // clang-format off
  const Case cases[] = {
      {"100", "100", "100", "\"100\""},
      {"1,5", "\"1,5\"", "1,5", "\"1,5\""},
      {"1;5", "1;5", "\"1;5\"", "\"1;5\""},
      {"a\"b", "\"a\"\"b\"", "\"a\"\"b\"", "\"a\\\"b\""},
      {"a\nb", "\"a\nb\"", "\"a\nb\"", "\"a\\u000ab\""},
      {"a\rb", "\"a\rb\"", "\"a\rb\"", "\"a\\u000db\""},
      {"a\\b", "a\\b", "a\\b", "\"a\\\\b\""},
      {"", "", "", "\"\""},
      {"Zählwerkstand", "Zählwerkstand", "Zählwerkstand", "\"Zählwerkstand\""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cli::csv_field(c.text, cli::csv_international), c.csv);
    EXPECT_EQ(cli::csv_field(c.text, cli::csv_german), c.german_csv);
    EXPECT_EQ(cli::json_string(c.text), c.json);
  }
  EXPECT_EQ(cli::csv_figure("-11.2", cli::csv_german), "-11,2");
  EXPECT_EQ(cli::csv_figure("-11.2", cli::csv_international), "-11.2");
}

// Two readings: one row that runs and one past its end, and a row with the widest figures.
class ReadingsWriterTest : public ::testing::Test {
 protected:
  std::string written(const cli::OutputOptions& options, bool with_readings = true) {
    const std::unique_ptr<cli::ReadingsWriter> writer = cli::make_readings_writer(options);
    std::string out;
    writer->begin(out);
    if (with_readings) {
      writer->add(out, {"235", 235.0f, first});
      writer->add(out, {"29788,634765625", 29788.634765625f, second});
    }
    writer->end(out);
    return out;
  }

  const std::vector<cli::CassetteFigures> first = {{0, 41.1528473f, -11.1528473f},
                                                   {6, 23.9875069f, 226.012497f}};
  const std::vector<cli::CassetteFigures> second = {{6, 38770.5625f, -38520.5625f}};
};

TEST_F(ReadingsWriterTest, text) {
  EXPECT_EQ(written({}),
            "Zählwerkstand: 235\n"
            "          Laufzeit      Restzeit\n"
            "L-125     41.2 min     -11.2 min  Bandende überschritten\n"
            "L-960     24.0 min     226.0 min\n"
            "\n"
            "Zählwerkstand: 29788.63\n"
            "          Laufzeit      Restzeit\n"
            "L-960  38770.6 min  -38520.6 min  Bandende überschritten\n");
  EXPECT_EQ(written({}, false), "");
}

TEST_F(ReadingsWriterTest, text_with_hours_and_minutes) {
  cli::OutputOptions options;
  options.hours_minutes = true;
  EXPECT_EQ(written(options),
            "Zählwerkstand: 235\n"
            "          Laufzeit               Restzeit\n"
            "L-125     41.2 min     0:41     -11.2 min     -0:11  Bandende überschritten\n"
            "L-960     24.0 min     0:24     226.0 min      3:46\n"
            "\n"
            "Zählwerkstand: 29788.63\n"
            "          Laufzeit               Restzeit\n"
            "L-960  38770.6 min   646:11  -38520.6 min   -642:01  Bandende überschritten\n");
}

// Where each blank-separated word of `line` ends: right-aligned columns end in the same place.
std::vector<std::size_t> word_ends(std::string_view line) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ' ' && (i + 1 == line.size() || line[i + 1] == ' ')) ends.push_back(i + 1);
  }
  return ends;
}

// The widest figures of a deck are those of the thickest winding at the largest reading; the
// columns of every reading of a run line up with theirs, hours and minutes included, and with the
// model's deck within 80 columns.
TEST(ReadingsText, columns_aligned_up_to_the_widest_figures_of_the_deck) {
  struct Case {
    const char* name;
    calculator::Deck deck;
    float largest;  // the largest reading of the deck: 32767 turns
    cli::TimeColumns widths;
  };
  const float pal = calculator::length_per_minute;
  const Case cases[] = {
      {"the model's deck", {}, 29788.634765625f, {7, 8, 7, 8}},
      {"Beta III", {1.1f, calculator::length_per_minute_at(13.33f)}, 29788.6f, {7, 8, 7, 8}},
      {"5 mm/s", {1.1f, calculator::length_per_minute_at(5.0f)}, 29788.6f, {8, 9, 7, 8}},
      {"a ratio of 2: no more turns", {2.0f, pal}, 16383.7f, {7, 8, 7, 8}},
      {"1E-30 mm/s", {1.1f, calculator::length_per_minute_at(1E-30f)}, 29788.6f, {39, 40, 38, 39}},
  };
  const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5, 6};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cli::time_columns_for(c.deck), c.widths);
    cli::OutputOptions options;
    options.hours_minutes = true;
    const std::unique_ptr<cli::ReadingsWriter> writer = cli::make_readings_writer(options, c.deck);
    std::string out;
    writer->begin(out);
    for (const float reading : {c.largest, 100.0f, 235.0f, -5.0f}) {
      const std::vector<cli::CassetteFigures> rows = cli::figures_for(reading, all, c.deck);
      writer->add(out, {"", reading, rows});
    }
    writer->end(out);
    std::vector<std::size_t> first;
    std::size_t cassette_lines = 0;
    for (std::size_t start = 0, end = out.find('\n'); end != std::string::npos;
         start = end + 1, end = out.find('\n', start)) {
      const std::string line = out.substr(start, end - start);
      std::size_t columns = 0;
      for (const char byte : line) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
      if (c.widths == cli::TimeColumns{7, 8, 7, 8}) {
        EXPECT_LE(columns, 80u) << line;
      }
      if (!line.starts_with("L-")) continue;
      ++cassette_lines;
      // Label, minutes, "min", hours and minutes, and the same for the time remaining.
      std::vector<std::size_t> ends = word_ends(line);
      ASSERT_GE(ends.size(), 7u) << line;
      ends.resize(7);
      if (first.empty()) first = ends;
      EXPECT_EQ(ends, first) << line;
    }
    EXPECT_EQ(cassette_lines, 4u * 7u);
  }
  // The widest line of the model's deck.
  cli::OutputOptions options;
  options.hours_minutes = true;
  const std::unique_ptr<cli::ReadingsWriter> writer = cli::make_readings_writer(options);
  std::string out;
  const std::vector<std::size_t> l125 = {0};
  writer->add(out, {"", 29788.634765625f, cli::figures_for(29788.634765625f, l125)});
  EXPECT_EQ(out,
            "Zählwerkstand: 29788.63\n"
            "          Laufzeit               Restzeit\n"
            "L-125  64775.9 min  1079:36  -64745.9 min  -1079:06  Bandende überschritten\n");
}

TEST_F(ReadingsWriterTest, csv_in_both_dialects) {
  cli::OutputOptions options;
  options.format = cli::Format::csv;
  EXPECT_EQ(written(options),
            "Zählwerkstand,Kassette,Laufzeit (min),Restzeit (min),Bandende überschritten\r\n"
            "235,L-125,41.2,-11.2,1\r\n"
            "235,L-960,24.0,226.0,0\r\n"
            "\"29788,634765625\",L-960,38770.6,-38520.6,1\r\n");
  options.csv = cli::csv_german;
  EXPECT_EQ(written(options),
            "Zählwerkstand;Kassette;Laufzeit (min);Restzeit (min);Bandende überschritten\r\n"
            "235;L-125;41,2;-11,2;1\r\n"
            "235;L-960;24,0;226,0;0\r\n"
            "29788,634765625;L-960;38770,6;-38520,6;1\r\n");
  EXPECT_EQ(written(options, false),
            "Zählwerkstand;Kassette;Laufzeit (min);Restzeit (min);Bandende überschritten\r\n");
}

TEST_F(ReadingsWriterTest, json) {
  cli::OutputOptions options;
  options.format = cli::Format::json;
  EXPECT_EQ(written(options),
            "[\n"
            "  {\"input\": \"235\", \"reading\": 235, \"cassettes\": [\n"
            "    {\"cassette\": \"L-125\", \"minutes_run\": 41.2, \"minutes_remaining\": -11.2, "
            "\"past_end\": true},\n"
            "    {\"cassette\": \"L-960\", \"minutes_run\": 24.0, \"minutes_remaining\": 226.0, "
            "\"past_end\": false}\n"
            "  ]},\n"
            "  {\"input\": \"29788,634765625\", \"reading\": 29788.635, \"cassettes\": [\n"
            "    {\"cassette\": \"L-960\", \"minutes_run\": 38770.6, \"minutes_remaining\": "
            "-38520.6, \"past_end\": true}\n"
            "  ]}\n"
            "]\n");
  EXPECT_EQ(written(options, false), "[\n]\n");
}

}  // namespace
