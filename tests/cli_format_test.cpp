// The output formats of the command line: the figures as the page rounds them, the quoting of
// CSV and JSON, and the three writers on small fixtures of rows.
#include "cli/output_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      {-0.04f, "-0.0", "-0:00"},       {-0.3f, "-0.3", "-0:00"},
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
            "          Laufzeit              Restzeit\n"
            "L-125     41.2 min    0:41     -11.2 min    -0:11  Bandende überschritten\n"
            "L-960     24.0 min    0:24     226.0 min     3:46\n"
            "\n"
            "Zählwerkstand: 29788.63\n"
            "          Laufzeit              Restzeit\n"
            "L-960  38770.6 min  646:11  -38520.6 min  -642:01  Bandende überschritten\n");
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
            "  {\"input\": \"29788,634765625\", \"reading\": 29788.63, \"cassettes\": [\n"
            "    {\"cassette\": \"L-960\", \"minutes_run\": 38770.6, \"minutes_remaining\": "
            "-38520.6, \"past_end\": true}\n"
            "  ]}\n"
            "]\n");
  EXPECT_EQ(written(options, false), "[\n]\n");
}

}  // namespace
