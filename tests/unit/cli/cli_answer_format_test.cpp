// The answers of the searches in the three formats, on a small fixture with a field of every
// kind: the text's columns as wide as their widest cell, CSV's head fields and quoting in both
// dialects, JSON's object, and an answer without lines.
#include "cli/answer_format.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

using cli::Field;
using cli::Value;
using cli::ValueKind;

// Pins the exact output of one answer as text, CSV and JSON, so a change of a single blank or
// digit fails a test. The constructor fills one layout and two rows; `written` runs a fresh writer
// over the first rows of them and returns the whole output. The tests differ in the options and
// the number of rows they pass, and compare against literal strings.
class AnswerWriterTest : public testing::Test {
 protected:
  AnswerWriterTest() {
    layout.headline = {"Frage:"};
    // Head fields and their values are paired by position, as are the columns and the cells of
    // each row, so a new column needs a cell at the same place in both rows.
    layout.head = {Field{"Ort", "place", ValueKind::word},
                   Field{"Zeit", "time", ValueKind::exact_minutes}};
    // The comma and the quotes put this value to the test: CSV has to wrap it and double the
    // quotes, JSON has to escape them.
    layout.head_values = {Value::of_word("Keller, \"links\""), Value::of_number(90.5f)};
    layout.lines_name = "lines";
    // The two flags differ on purpose: one has a word for both states, the other only for true, so
    // its false cell stays empty in the text.
    layout.columns = {Field{"Kassette", "cassette", ValueKind::word},
                      Field{"Zählwerkstand", "reading", ValueKind::reading},
                      Field{"Laufzeit", "minutes_run", ValueKind::minutes},
                      Field{"genau", "exact", ValueKind::exact_minutes},
                      Field{"Abweichung", "residual", ValueKind::difference},
                      Field{"K", "ratio", ValueKind::number},
                      Field{"passt", "fits", ValueKind::flag, "ja", "nein"},
                      Field{"Ende", "past_end", ValueKind::flag, "Bandende überschritten"}};
    layout.notes = {"Eine Notiz."};
    // The figures reach the edges of each kind: 0.4 loses its zero as a reading, 16.6355457 is
    // rounded to 16.6 while 44.95 keeps its digits, and 1e-7 needs an exponent.
    lines = {{Value::of_word("L-125"), Value::of_number(0.4f), Value::of_number(16.6355457f),
              Value::of_number(44.95f), Value::of_number(-0.0625f), Value::of_number(1.1f),
              Value::of_flag(true), Value::of_flag(false)},
             {Value::of_word("L-960"), Value::of_number(29788.0f), Value::of_number(-97.8572922f),
              Value::of_number(150.0f), Value::of_number(1e-7f), Value::of_number(0.0001f),
              Value::of_flag(false), Value::of_flag(true)}};
  }

  // `line_count` must not exceed the two rows of the fixture, since the span is built without a
  // check.
  std::string written(const cli::OutputOptions& options, std::size_t line_count) const {
    const std::span<const std::vector<Value>> added(lines.data(), line_count);
    // The writer gets the rows before `begin`, because the text's heading already depends on the
    // widest cell below it.
    const std::unique_ptr<cli::AnswerWriter> writer =
        cli::make_answer_writer(options, layout, added);
    std::string out;
    writer->begin(out);
    for (std::size_t i = 0; i < line_count; ++i) writer->add(out, {lines[i]});
    writer->end(out);
    return out;
  }

  cli::AnswerLayout layout;
  std::vector<std::vector<Value>> lines;
};

// A heading can be the widest cell: "Zählwerkstand" takes 13 columns, its ä counting as one, so
// ".4" gets 11 blanks plus the gap of two. Below "Laufzeit", "-97.9 min" sets the width at 9.
TEST_F(AnswerWriterTest, text_columns_fit_their_widest_cell) {
  EXPECT_EQ(written({}, 2),
            "Frage:\n"
            "       Zählwerkstand   Laufzeit      genau   Abweichung       K\n"
            "L-125             .4   16.6 min  44.95 min  -0.0625 min     1.1  ja\n"
            "L-960          29788  -97.9 min    150 min     1E-7 min  0.0001  nein  Bandende "
            "überschritten\n"
            "\n"
            "Eine Notiz.\n");
}

TEST_F(AnswerWriterTest, text_with_hours_and_minutes_and_a_flag_never_set) {
  cli::OutputOptions options;
  options.hours_minutes = true;
  // With the first row alone, K shrinks to the width of "1.1". Hours and minutes follow both kinds
  // of minutes, 16.6355457 giving 0:17, but not the difference.
  EXPECT_EQ(written(options, 1),
            "Frage:\n"
            "       Zählwerkstand  Laufzeit            genau         Abweichung    K\n"
            "L-125             .4  16.6 min  0:17  44.95 min  0:45  -0.0625 min  1.1  ja\n"
            "\n"
            "Eine Notiz.\n");
}

TEST_F(AnswerWriterTest, csv_repeats_the_question_in_both_dialects) {
  cli::OutputOptions options;
  options.format = cli::Format::csv;
  // Headline and notes are left out, and the head values are repeated in each row so that it
  // stands by itself.
  EXPECT_EQ(written(options, 2),
            "Ort,Zeit (min),Kassette,Zählwerkstand,Laufzeit (min),genau (min),Abweichung (min),"
            "K,passt,Ende\r\n"
            "\"Keller, \"\"links\"\"\",90.5,L-125,.4,16.6,44.95,-0.0625,1.1,1,0\r\n"
            "\"Keller, \"\"links\"\"\",90.5,L-960,29788,-97.9,150,1E-7,0.0001,0,1\r\n");
  // The head value stays quoted although its comma no longer separates fields, because it contains
  // quotes. The reading ".4" turns into ",4".
  options.csv = cli::csv_german;
  EXPECT_EQ(written(options, 1),
            "Ort;Zeit (min);Kassette;Zählwerkstand;Laufzeit (min);genau (min);Abweichung (min);"
            "K;passt;Ende\r\n"
            "\"Keller, \"\"links\"\"\";90,5;L-125;,4;16,6;44,95;-0,0625;1,1;1;0\r\n");
}

TEST_F(AnswerWriterTest, json_object_with_the_lines_as_an_array) {
  cli::OutputOptions options;
  options.format = cli::Format::json;
  // Keys come from each field's second name and the array's from `lines_name`. The reading is 0.4
  // here, as JSON allows no number that starts with a point.
  EXPECT_EQ(
      written(options, 2),
      "{\"place\": \"Keller, \\\"links\\\"\", \"time\": 90.5, \"lines\": [\n"
      "  {\"cassette\": \"L-125\", \"reading\": 0.4, \"minutes_run\": 16.6, \"exact\": 44.95, "
      "\"residual\": -0.0625, \"ratio\": 1.1, \"fits\": true, \"past_end\": false},\n"
      "  {\"cassette\": \"L-960\", \"reading\": 29788, \"minutes_run\": -97.9, "
      "\"exact\": 150, \"residual\": 1E-7, \"ratio\": 0.0001, \"fits\": false, "
      "\"past_end\": true}\n"
      "]}\n");
}

// Every cassette failed: the text says nothing, CSV keeps its header, JSON the question.
TEST_F(AnswerWriterTest, an_answer_without_lines) {
  cli::OutputOptions options;
  // Default options mean text, where even the headline and the note are dropped.
  EXPECT_EQ(written(options, 0), "");
  options.format = cli::Format::csv;
  EXPECT_EQ(written(options, 0),
            "Ort,Zeit (min),Kassette,Zählwerkstand,Laufzeit (min),genau (min),Abweichung (min),"
            "K,passt,Ende\r\n");
  options.format = cli::Format::json;
  // An empty array closes on the same line, without the line break that precedes the bracket after
  // rows.
  EXPECT_EQ(written(options, 0),
            "{\"place\": \"Keller, \\\"links\\\"\", \"time\": 90.5, \"lines\": []}\n");
}

}  // namespace
