// The whole program in-process: start_program running the calculator on the in-memory display,
// system and keyboard, driven by keystroke scripts. The expectations are whole screens: all 25
// rows of text, and the attributes of the rows that have colour.
#include "calculator/main_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/program.h"
#include "platform/memory/keyboard.h"
#include "tests/support/screen.h"

namespace {

using test_support::row_text;
using test_support::screen_dump;

const std::string prompt = "Z\x84hlwerkstand eingeben: (0 = Ende) ";
const std::string banner = "Spulenlaufanzeiger V1.1";
const std::string footnote = "L-960 ist eine Betakassette mit E-300 Band bef\x81llt.";
const std::string header = "       Laufzeit       Restzeit                          ";
const std::string press_any_key =
    "Beliebige Taste zum Fortsetzen dr\x81"
    "cken";

// A screen as the test expects it: the text of some rows (1-based); every other row blank.
using Rows = std::vector<std::pair<int, std::string>>;

// The screen as the program leaves it at a wait for a key, or at its end.
struct Snapshot {
  std::array<std::string, 25> rows;
  std::array<std::vector<std::uint8_t>, 25> attributes;
  int cursor_row = 0, cursor_column = 0;
  bool cursor_visible = false;
  std::string dump;
};

Snapshot snapshot(const platform::MemoryDisplay& display) {
  Snapshot s;
  for (int row = 1; row <= 25; ++row) {
    s.rows[static_cast<std::size_t>(row - 1)] = row_text(display, row);
    s.attributes[static_cast<std::size_t>(row - 1)] = test_support::row_attributes(display, row);
  }
  s.cursor_row = display.cursor_row();
  s.cursor_column = display.cursor_column();
  s.cursor_visible = display.cursor_visible();
  s.dump = screen_dump(display);
  return s;
}

void expect_rows(const Snapshot& s, const Rows& rows) {
  std::array<std::string, 25> expected;
  expected.fill(std::string(80, ' '));
  for (const auto& [row, text] : rows)
    expected[static_cast<std::size_t>(row - 1)] = test_support::whole_row(text);
  for (std::size_t i = 0; i < 25; ++i) {
    EXPECT_EQ(s.rows[i], expected[i]) << "row " << i + 1 << "\n" << s.dump;
  }
}

// The attributes of one row as runs: every column from `first` to `last` has `attribute`.
void expect_attributes(const Snapshot& s, int row, int first, int last, std::uint8_t attribute) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(s.attributes[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)],
              attribute)
        << "row " << row << " column " << column << "\n"
        << s.dump;
  }
}

// Runs the program on a console with `script` typed key by key. Each wait for a key is
// recorded, and so is the screen at the end.
struct Session {
  int exit_code = -1;
  std::vector<Snapshot> waits;  // the screen at every wait for a key, in order
  Snapshot end;                 // the screen after the program ended
  std::string stdout_bytes;     // what reached standard output
};

Session run(const std::string& script) {
  platform::MemoryKeyboard keyboard;
  keyboard.type(script);
  test_support::ScreenSetup setup;
  setup.keyboard = &keyboard;
  test_support::TestScreen devices(setup);
  Session result;
  keyboard.on_wait = [&] { result.waits.push_back(snapshot(devices.display)); };
  result.exit_code = console::start_program(calculator::run_calculator);
  result.end = snapshot(devices.display);
  result.stdout_bytes = devices.system.stdout_bytes;
  return result;
}

// The page for the reading 100, as it stands while the next reading is asked for.
const Rows page_100 = {
    {1, "Z\x84hlwerkstand: 100 "},
    {2, header},
    {3, "L-125  16.6 min       13.4 min"},
    {5, "L-250  16.6 min       48.4 min"},
    {7, "L-370   9.9 min       85.1 min"},
    {9, "L-500   9.9 min      120.1 min"},
    {11, "L-750   9.8 min      185.2 min"},
    {13, "L-830   9.7 min      205.3 min"},
    {15, "L-960   9.7 min      240.3 min"},
    {18, footnote},
    {22, prompt},
};

TEST(CalculatorScreen, start_screen_and_the_end_on_zero) {
  const Session r = run("0{Enter}");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.waits.size(), 2u);  // before the 0, and before Enter
  expect_rows(r.waits[0], {{1, banner}, {3, prompt}});
  EXPECT_EQ(r.waits[0].cursor_row, 3);
  EXPECT_EQ(r.waits[0].cursor_column, 36);
  EXPECT_TRUE(r.waits[0].cursor_visible);
  // The normal end writes nothing more: the banner and the prompt line stay.
  expect_rows(r.end, {{1, banner}, {3, prompt + "0"}});
  EXPECT_EQ(r.end.cursor_row, 4);
  EXPECT_EQ(r.end.cursor_column, 1);
  EXPECT_TRUE(r.end.cursor_visible);
  EXPECT_EQ(r.stdout_bytes, "");
}

TEST(CalculatorScreen, page_for_100) {
  const Session r = run("100{Enter}0{Enter}");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.waits.size(), 6u);
  const Snapshot& page = r.waits[4];  // the wait for the first key of the next reading
  expect_rows(page, page_100);
  expect_attributes(page, 2, 1, 56, 0x70);
  expect_attributes(page, 2, 57, 80, 0x07);
  for (int row : {1, 3, 18, 22, 25}) expect_attributes(page, row, 1, 80, 0x07);
  EXPECT_EQ(page.cursor_row, 22);
  EXPECT_EQ(page.cursor_column, 36);
}

// The rows of a page, for readings whose pages differ in the rows shown.
struct PageCase {
  const char* reading;
  Rows rows;  // the whole screen at the next prompt
};

TEST(CalculatorScreen, pages_by_reading) {
  const PageCase cases[] = {
      {"0.4",
       {{1, "Z\x84hlwerkstand: .4 "},
        {2, header},
        {3, "L-125   0.0 min       30.0 min"},
        {5, "L-250   0.0 min       65.0 min"},
        {7, "L-370   0.0 min       95.0 min"},
        {9, "L-500   0.0 min      130.0 min"},
        {11, "L-750   0.0 min      195.0 min"},
        {13, "L-830   0.0 min      215.0 min"},
        {15, "L-960   0.0 min      250.0 min"},
        {18, footnote},
        {22, prompt}}},
      {"235",
       {{1, "Z\x84hlwerkstand: 235 "},
        {2, header},
        {3, "L-125  41.2 min      -11.2 min"},
        {5, "L-250  41.2 min       23.8 min"},
        {7, "L-370  25.5 min       69.5 min"},
        {9, "L-500  25.5 min      104.5 min"},
        {11, "L-750  24.4 min      170.6 min"},
        {13, "L-830  24.1 min      190.9 min"},
        {15, "L-960  24.0 min      226.0 min"},
        {18, footnote},
        {22, prompt}}},
      {"236",
       {{1, "Z\x84hlwerkstand: 236 "},
        {2, header},
        {3, "L-250  41.5 min       23.5 min"},
        {5, "L-370  25.7 min       69.3 min"},
        {7, "L-500  25.7 min      104.3 min"},
        {9, "L-750  24.7 min      170.3 min"},
        {11, "L-830  24.3 min      190.7 min"},
        {13, "L-960  24.2 min      225.8 min"},
        {16, footnote},
        {20, prompt}}},
      {"2000",
       {{1, "Z\x84hlwerkstand: 2000 "},
        {2, header},
        {3, "L-960 347.9 min      -97.9 min"},
        {6, footnote},
        {10, prompt}}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.reading);
    const Session r = run(std::string(c.reading) + "{Enter}0{Enter}");
    EXPECT_EQ(r.exit_code, 0);
    const std::size_t typed = std::string(c.reading).size() + 1;
    ASSERT_GT(r.waits.size(), typed);
    const Snapshot& page = r.waits[typed];
    expect_rows(page, c.rows);
    expect_attributes(page, 2, 1, 56, 0x70);
    expect_attributes(page, 2, 57, 80, 0x07);
    EXPECT_EQ(page.cursor_row, c.rows.back().first);
    EXPECT_EQ(page.cursor_column, 36);
  }
}

TEST(CalculatorScreen, revolution_count_overflow_reports_below_the_header) {
  const Session r = run("30000{Enter}x");
  EXPECT_EQ(r.exit_code, 0);
  // clang-format off
  expect_rows(r.end, {{1, "Z\x84hlwerkstand: 30000 "},
                      {2, header},
                      {4, "\x9A" "berlauf in Modul LORK     an Adresse 0001:0020"},
                      {6, press_any_key}});
  // clang-format on
  expect_attributes(r.end, 2, 1, 56, 0x70);
  // After the key the cursor stands on the next row.
  EXPECT_EQ(r.end.cursor_row, 7);
  EXPECT_EQ(r.end.cursor_column, 1);
}

TEST(CalculatorScreen, scaling_overflow_reports_below_the_unchanged_prompt_line) {
  const Session r = run("3.2E+38{Enter}x");
  EXPECT_EQ(r.exit_code, 0);
  // clang-format off
  expect_rows(r.end, {{1, banner},
                      {3, prompt + "3.2E+38"},
                      {5, "\x9A" "berlauf in Modul LORK     an Adresse 0001:0010"},
                      {7, press_any_key}});
  // clang-format on
}

TEST(CalculatorScreen, lines_that_read_as_zero_end_the_program) {
  for (const char* line : {"-0", "", "-", "+", ".", "0.0E5"}) {
    SCOPED_TRACE(line);
    const Session r = run(std::string(line) + "{Enter}");
    EXPECT_EQ(r.exit_code, 0);
    expect_rows(r.end, {{1, banner}, {3, prompt + line}});
    EXPECT_EQ(r.stdout_bytes, "");
  }
}

TEST(CalculatorScreen, key_line_is_drawn_again_with_every_page) {
  const std::string key_line =
      "1       2       3       4       5       6       7       8       9       10      ";
  const Session r = run("{Ctrl+T}100{Enter}2000{Enter}0{Enter}");
  EXPECT_EQ(r.exit_code, 0);
  // Waits: Ctrl+T, 1, 0, 0, Enter | 2, 0, 0, 0, Enter | 0, Enter.
  ASSERT_EQ(r.waits.size(), 12u);
  EXPECT_EQ(r.waits[1].rows[24], key_line) << r.waits[1].dump;  // drawn at once
  EXPECT_EQ(r.waits[5].rows[24], key_line) << r.waits[5].dump;  // the page for 100
  expect_rows(r.waits[10], {{1, "Z\x84hlwerkstand: 2000 "},
                            {2, header},
                            {3, "L-960 347.9 min      -97.9 min"},
                            {6, footnote},
                            {10, prompt},
                            {25, key_line}});
}

TEST(CalculatorScreen, a_retry_keeps_the_old_line_and_asks_again) {
  const Session r = run("1,5{Enter}0{Enter}");
  EXPECT_EQ(r.exit_code, 0);
  expect_rows(
      r.end,
      {{1, banner}, {3, prompt + "1,5"}, {5, "Korrigieren Sie die Eingabe"}, {6, prompt + "0"}});
}

}  // namespace
