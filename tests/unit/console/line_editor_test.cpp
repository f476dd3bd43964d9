// The line editor and input_number on the console, driven by keystroke scripts on the in-memory
// keyboard and read back from the in-memory display: the cells, the print position, the cursor
// (where, in which shape, and only while waiting), the bells and the bottom row.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/program.h"
#include "console/runtime_error.h"
#include "console/text_screen.h"
#include "platform/memory/display.h"
#include "platform/memory/keyboard.h"
#include "platform/memory/system.h"
#include "tests/support/screen.h"

namespace {

using platform::CursorLines;

// The calculator's prompt: 35 bytes, so the line starts in column 36.
const std::string prompt = "Z\x84hlwerkstand eingeben: (0 = Ende) ";
constexpr int line_column = 36;  // the column of index 0 after the prompt on row 1

const std::string correct_input = "Korrigieren Sie die Eingabe";
const std::string interrupted = "*Unterbrochen*";
const std::string press_any_key =
    "Beliebige Taste zum Fortsetzen dr\x81"
    "cken";

constexpr CursorLines normal_lines{7, 7};
constexpr CursorLines insert_lines{4, 7};

// What the screen shows while the editor waits for a key.
struct Wait {
  int row, column;    // the display's cursor position
  bool visible;       // the cursor is shown
  CursorLines lines;  // its shape
};

// The main routine of a test that runs the whole program: start_program takes a plain function.
std::function<void()> routine;
void run_routine() { routine(); }

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { start(1); }
  void TearDown() override {
    routine = nullptr;
    devices.reset();
  }

  // A fresh console with the cursor found on `start_row`, column 1, and a fresh keyboard.
  void start(int start_row, bool stdout_console = true) {
    devices.reset();
    keyboard = platform::MemoryKeyboard();
    test_support::ScreenSetup setup;
    setup.start_row = start_row;
    setup.stdout_console = stdout_console;
    setup.keyboard = &keyboard;
    devices.emplace(setup);
    waits.clear();
    keyboard.on_wait = [this] {
      waits.push_back({display().cursor_row(), display().cursor_column(),
                       display().cursor_visible(), display().cursor_lines()});
    };
  }

  platform::MemoryDisplay& display() { return devices->display; }
  platform::MemorySystem& system() { return devices->system; }

  float enter(const std::string& script) {
    keyboard.type(script);
    return console::input_number(prompt);
  }

  // The prompt, then one line edited with `script`.
  std::string edit(const std::string& script) {
    console::write_text(prompt);
    keyboard.type(script);
    const console::InputLine line = console::read_line();
    return std::string(line.text());
  }

  // Runs the whole program with a main routine that reads numbers until 0; returns the exit code.
  int run_program() {
    routine = [] {
      while (console::input_number(prompt) != 0.0f) {
      }
      console::end_program();
    };
    return console::start_program(run_routine);
  }

  // Row `row` without its trailing blanks.
  std::string row_text(int row) {
    std::string text = test_support::row_text(display(), row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  std::vector<std::string> rows(int first, int last) {
    std::vector<std::string> result;
    for (int row = first; row <= last; ++row) result.push_back(row_text(row));
    return result;
  }

  std::string dump() { return test_support::screen_dump(display()); }

  int print_row() const { return console::screen().row; }
  int print_column() const { return console::screen().column; }

  platform::MemoryKeyboard keyboard;
  std::optional<test_support::TestScreen> devices;  // display and system, installed
  std::vector<Wait> waits;                          // the screen at every wait for a key
};

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// --- input_number: accepted lines and the retry ----------------------------------------------

TEST_F(LineEditorTest, typed_number_and_enter) {
  EXPECT_EQ(bits(enter("100{Enter}")), bits(100.0f));
  EXPECT_EQ(row_text(1), prompt + "100");
  EXPECT_EQ(row_text(2), "");
  EXPECT_EQ(print_row(), 2);
  EXPECT_EQ(print_column(), 1);
  EXPECT_FALSE(console::screen().echo_mode);
  EXPECT_FALSE(console::screen().line_input_active);
  EXPECT_FALSE(display().cursor_visible());
  EXPECT_EQ(keyboard.waits(), 4);  // each key typed at a wait of its own
  EXPECT_EQ(display().bells(), 0);
}

TEST_F(LineEditorTest, empty_line_is_zero) {
  EXPECT_EQ(bits(enter("{Enter}")), bits(0.0f));
  EXPECT_EQ(row_text(1), prompt.substr(0, prompt.size() - 1));
  EXPECT_EQ(print_row(), 2);
  EXPECT_EQ(print_column(), 1);
}

// A line that is not exactly one number, or whose conversion raises an error, is answered on the
// rows below it; the prompt comes again and a new line is edited.
TEST_F(LineEditorTest, retry_rows) {
  struct Case {
    std::string first_line;
    std::vector<std::string> rows;  // rows 1..6 afterwards
    int last_prompt_row;            // the row of the prompt that got the 7
  };
  // clang-format off
  const Case cases[] = {
      {"1,5", {prompt + "1,5", "", correct_input, prompt + "7", "", ""}, 4},
      {"12 x", {prompt + "12 x", "", correct_input, prompt + "7", "", ""}, 4},
      {"abc", {prompt + "abc", "", correct_input, prompt + "7", "", ""}, 4},
      {"1{Ctrl+Z}", {prompt + "1\x1A", "", correct_input, prompt + "7", "", ""}, 4},
      {"1E39", {prompt + "1E39", "", "\x9A" "berlauf", correct_input, prompt + "7", ""}, 5},
      {"40000%",
       {prompt + "40000%", "", "Unvertr\x84gliche Datentypen", correct_input, prompt + "7", ""},
       5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    start(1);
    EXPECT_EQ(bits(enter(c.first_line + "{Enter}7{Enter}")), bits(7.0f));
    EXPECT_EQ(rows(1, 6), c.rows) << dump();
    EXPECT_EQ(print_row(), c.last_prompt_row + 1);
    EXPECT_EQ(print_column(), 1);
    EXPECT_FALSE(console::error_handler_in_force());
  }
}

// Retries have no limit; the rows they pass over keep what they held, and each text is written
// from column 1 over what its row held.
TEST_F(LineEditorTest, retries_without_limit) {
  std::string script;
  for (int i = 0; i < 10; ++i) script += "x{Enter}";
  EXPECT_EQ(bits(enter(script + "5{Enter}")), bits(5.0f));
  EXPECT_EQ(rows(20, 24),
            (std::vector<std::string>{prompt + "x", "", correct_input, prompt + "5", ""}));
  EXPECT_EQ(print_row(), 24);
}

TEST_F(LineEditorTest, retry_rows_are_written_over_what_they_held) {
  display().poke(2, 60, {'#', 0x07});
  display().poke(3, 60, {'#', 0x07});
  EXPECT_EQ(bits(enter("x{Enter}5{Enter}")), bits(5.0f));
  EXPECT_EQ(row_text(2), std::string(59, ' ') + "#");
  EXPECT_EQ(row_text(3), correct_input + std::string(59 - correct_input.size(), ' ') + "#");
}

// --- The editing functions --------------------------------------------------------------------

// Each script is typed one key per wait after the prompt and ends with Enter; the accepted line,
// the row it shows on, the bells and where the print position stayed at Enter.
TEST_F(LineEditorTest, editing_functions) {
  struct Case {
    const char* script;
    std::string line;  // the accepted line
    int bells;         // bells rung
    int column;        // print column at Enter, on row 1
  };
  // clang-format off
  const Case cases[] = {
      // Overwrite mode: typing replaces, and the line grows only past its end.
      {"12345{Home}{Right}ab{Enter}", "1ab45", 0, line_column + 3},
      {"123{Left}abc{Enter}", "12abc", 0, line_column + 5},
      // Insert mode: the rest of the line moves right.
      {"12345{Home}{Ins}ab{Enter}", "ab12345", 0, line_column + 2},
      {"12345{Home}{Ctrl+R}ab{Enter}", "ab12345", 0, line_column + 2},
      {"12345{Home}{Ins}{Ins}ab{Enter}", "ab345", 0, line_column + 2},
      {"12345{Left}{Left}{Ins}ab{Enter}", "123ab45", 0, line_column + 5},
      // Left and Home switch insert mode off ...
      {"12345{Home}{Ins}a{Left}b{Enter}", "b12345", 0, line_column + 1},
      {"12345{End}{Ins}{Home}x{Enter}", "x2345", 0, line_column + 1},
      {"12345{Home}{Ins}{Right}x{Enter}", "1x345", 0, line_column + 2},
      // ... Backspace, Del and Tab keep it.
      {"12345{Home}{Right}{Right}{Ins}{Backspace}x{Enter}", "1x345", 0, line_column + 2},
      {"12345{Home}{Ins}{Del}x{Enter}", "x2345", 0, line_column + 1},
      {"12345{Home}{Del}x{Enter}", "x345", 0, line_column + 1},
      {"12{Home}{Ins}{Tab}x{Enter}", "        x12", 0, line_column + 9},
      {"12{Home}{Tab}x{Enter}", "        x", 0, line_column + 9},
      // Backspace and Del.
      {"123{Backspace}{Enter}", "12", 0, line_column + 2},
      {"123{Home}{Backspace}{Enter}", "23", 0, line_column},
      {"{Backspace}{Enter}", "", 0, line_column},
      {"123{Del}{Enter}", "123", 0, line_column + 3},
      {"123{Left}{Del}{Enter}", "12", 0, line_column + 2},
      {"123{Left}{Backspace}{Enter}", "13", 0, line_column + 1},
      // Tab to the line's own tab stops, not the screen's.
      {"{Tab}x{Enter}", "        x", 0, line_column + 9},
      {"abc{Tab}x{Enter}", "abc     x", 0, line_column + 9},
      {"12345678{Tab}x{Enter}", "12345678        x", 0, line_column + 17},
      // Right over the line, and at its end a blank.
      {"12{Right}3{Enter}", "12 3", 0, line_column + 4},
      {"12{Home}{Right}{Right}{Right}3{Enter}", "12 3", 0, line_column + 4},
      {"{Right}{Right}{Enter}", "  ", 0, line_column + 2},
      {"x{Ctrl+]}{Ctrl+\\}y{Enter}", "xy", 0, line_column + 2},
      // Erasing.
      {"123{Esc}{Enter}", "", 0, line_column},
      {"123{Esc}4{Enter}", "4", 0, line_column + 1},
      {"123{Ctrl+U}{Enter}", "", 0, line_column},
      {"12345{Home}{Right}{Ctrl+End}{Enter}", "1", 0, line_column + 1},
      {"12345{Left}{Left}{Ctrl+E}9{Enter}", "1239", 0, line_column + 4},
      {"12345{Home}{Ctrl+N}6{Enter}", "123456", 0, line_column + 6},
      {"12345{Ctrl+K}{End}6{Enter}", "123456", 0, line_column + 6},
      // Word left and word right; word characters are 0-9 A-Z a-z.
      {"ab  cd{Ctrl+Left}x{Enter}", "ab  xd", 0, line_column + 5},
      {"ab  cd{Ctrl+Left}{Ctrl+Left}x{Enter}", "xb  cd", 0, line_column + 1},
      {"abcd{Left}{Ctrl+Left}x{Enter}", "xbcd", 0, line_column + 1},
      {"ab  cd  {Ctrl+Left}x{Enter}", "ab  xd  ", 0, line_column + 5},
      {"a.\x84z{Ctrl+Left}x{Enter}", "a.\x84x", 0, line_column + 4},
      {"Zz9.{Ctrl+Left}x{Enter}", "xz9.", 0, line_column + 1},
      {"ab.cd{Ctrl+Left}x{Enter}", "ab.xd", 0, line_column + 4},
      {"1-2_3{Home}{Ctrl+Right}{Ctrl+Right}x{Enter}", "1-2_x", 0, line_column + 5},
      {"ab, cd{Home}{Ctrl+Right}x{Enter}", "ab, xd", 0, line_column + 5},
      {"ab cd{Home}{Ctrl+Right}{Ctrl+Right}x{Enter}", "ab cdx", 0, line_column + 6},
      {"ab cd{Home}{Ctrl+F}{Ctrl+B}x{Enter}", "xb cd", 0, line_column + 1},
      // Keys without a function: nothing, or a beep.
      {"1{F1}{F2}{F3}{F4}{F5}{F6}{F7}{F8}{F9}{F10}{F11}{F12}2{Enter}", "12", 0, line_column + 2},
      {"1{Up}{Down}{PgUp}{PgDn}{Alt+A}{Alt+Z}2{Enter}", "12", 6, line_column + 2},
      {"1{Ctrl+G}{Ctrl+L}{Ctrl+6}{Ctrl+-}{Ctrl+Home}{Ctrl+PgDn}2{Enter}", "12", 6,
       line_column + 2},
      {"1{Shift+F1}{Alt+F12}{Shift+Tab}{Ctrl+2}{Alt+1}{Ctrl+PgUp}{Ctrl+PrtSc}2{Enter}", "12", 7,
       line_column + 2},
      {"1{Ctrl+Enter}2{Enter}", "12", 0, line_column + 2},
      {"1\xFD" "2\xE0" "3{Enter}", "123", 0, line_column + 3},  // lost codes
      {"12{E0:4B}3{Enter}", "13", 0, line_column + 2},           // Left of the cursor block
      // Characters below 0x20, 0x7F and the pad's 0x80 and 0xFE are glyphs in the line.
      {"{Ctrl+A}{Ctrl+Z}{Ctrl+Backspace}\x80\xFE{Enter}", "\x01\x1A\x7F\x80\xFE", 0,
       line_column + 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    start(1);
    EXPECT_EQ(edit(c.script), c.line);
    std::string shown = prompt + c.line;
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(row_text(1), shown) << dump();
    EXPECT_EQ(row_text(2), "");
    EXPECT_EQ(display().bells(), c.bells);
    EXPECT_EQ(print_row(), 1);
    EXPECT_EQ(print_column(), c.column);
    EXPECT_FALSE(display().cursor_visible());
    EXPECT_FALSE(console::screen().echo_mode);
  }
}

// The character 0xFF is written as the pair 0xFF 0xFF in echo mode, so it shows as its glyph.
TEST_F(LineEditorTest, character_ff_shows_as_its_glyph) {
  // clang-format off
  EXPECT_EQ(edit("1\xFF" "2{Left}{Left}{Ins}3{Enter}"), "13\xFF" "2");
  EXPECT_EQ(row_text(1), prompt + "13\xFF" "2");
  // clang-format on
  EXPECT_EQ(print_column(), line_column + 2);
  EXPECT_FALSE(console::screen().pending_prefix);
}

// Erasing blanks the cells the line left; the text after the line stays untouched.
TEST_F(LineEditorTest, erasing_blanks_the_old_cells) {
  display().poke(1, line_column + 10, {'#', 0x07});
  EXPECT_EQ(edit("123456{Home}{Right}{Right}{Ctrl+End}{Enter}"), "12");
  EXPECT_EQ(row_text(1), prompt + "12" + std::string(8, ' ') + "#");
  start(1);
  display().poke(1, line_column + 10, {'#', 0x07});
  EXPECT_EQ(edit("123456{Left}{Left}{Esc}{Enter}"), "");
  EXPECT_EQ(row_text(1), prompt + std::string(10, ' ') + "#");
  EXPECT_EQ(print_column(), line_column);
}

// The cursor is shown only while the editor waits, at the cell of the cursor index, in the
// insert shape while insert mode is on.
TEST_F(LineEditorTest, cursor_while_waiting) {
  EXPECT_EQ(edit("12{Ins}3{Left}{Ins}{Enter}"), "123");
  ASSERT_EQ(waits.size(), 7u);
  const Wait expected[] = {
      {1, line_column, true, normal_lines},      // before '1'
      {1, line_column + 1, true, normal_lines},  // before '2'
      {1, line_column + 2, true, normal_lines},  // before Ins
      {1, line_column + 2, true, insert_lines},  // before '3'
      {1, line_column + 3, true, insert_lines},  // before Left
      {1, line_column + 2, true, normal_lines},  // before Ins: Left switched insert mode off
      {1, line_column + 2, true, insert_lines},  // before Enter
  };
  for (std::size_t i = 0; i < waits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(waits[i].row, expected[i].row);
    EXPECT_EQ(waits[i].column, expected[i].column);
    EXPECT_EQ(waits[i].visible, expected[i].visible);
    EXPECT_EQ(waits[i].lines, expected[i].lines);
  }
  EXPECT_FALSE(display().cursor_visible());
  EXPECT_GE(display().flushes(), 7);  // the display is brought up to date before every wait
}

// --- The 255-byte limit -----------------------------------------------------------------------

TEST_F(LineEditorTest, full_line_refuses_whole_blocks) {
  const std::string full(255, '1');
  struct Case {
    std::string after_full;  // keys typed into the full line, before Enter
    std::string line;        // the accepted line
    int bells;
  };
  const Case cases[] = {
      {"2", full, 1},                                            // a typed character
      {"{Right}", full, 1},                                      // Right at the end: a blank
      {"{Home}{Ins}2", full, 1},                                 // inserted into the middle
      {"{Home}{Tab}", std::string(8, ' ') + full.substr(8), 0},  // overwrite: Tab replaces
      {"{Home}{Ins}{Tab}", full, 1},                             // insert: Tab refused whole
      {"{Home}22", "22" + full.substr(2), 0},                    // overwrite replaces
      {"{Backspace}23", full.substr(0, 254) + "2", 1},           // one place left for one of them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_full);
    start(1);
    keyboard.type_ahead(full);  // typed ahead: 16 blocks of 16 and 15, each within the limit
    EXPECT_EQ(edit(c.after_full + "{Enter}"), c.line);
    EXPECT_EQ(display().bells(), c.bells);
    // The line starts after the 35-byte prompt and ends on row 4: 35 + 255 = 3 x 80 + 50.
    std::string shown = prompt + c.line;
    EXPECT_EQ(rows(1, 4), (std::vector<std::string>{shown.substr(0, 80), shown.substr(80, 80),
                                                    shown.substr(160, 80), shown.substr(240)}))
        << dump();
  }
}

// A block that would pass the limit is dropped whole: with 250 characters in the line, six
// typed ahead are all refused; with 239, sixteen of twenty go in and the last four are refused.
TEST_F(LineEditorTest, limit_refuses_the_whole_pending_run) {
  keyboard.type_ahead(std::string(250, '1'));
  keyboard.type_burst("234567");
  EXPECT_EQ(edit("{Enter}"), std::string(250, '1'));
  EXPECT_EQ(display().bells(), 1);

  start(1);
  keyboard.type_ahead(std::string(239, '1'));
  keyboard.type_burst("abcdefghijklmnopqrst");
  EXPECT_EQ(edit("{Enter}"), std::string(239, '1') + "abcdefghijklmnop");
  EXPECT_EQ(display().bells(), 1);
}

// A refused key and a function key put the pending run into the line before they act, so the
// characters typed ahead of them form a block of their own.
TEST_F(LineEditorTest, refusal_and_function_key_end_the_pending_run) {
  struct Case {
    const char* key;  // typed between "12" and "3456" into a line of 250 characters
    int bells;        // its own refusal, if any, and the refusal of the block "3456"
  };
  const Case cases[] = {
      {"{Alt+A}", 2}, {"{PgUp}", 2}, {"{F1}", 1}, {"{F12}", 1}, {"{Home}{End}", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    start(1);
    keyboard.type_ahead(std::string(250, '1'));
    keyboard.type_burst(std::string("12") + c.key + "3456");
    EXPECT_EQ(edit("{Enter}"), std::string(250, '1') + "12");
    EXPECT_EQ(display().bells(), c.bells);
  }
}

// On the console the block-wise refusal is heard and seen as it happens, and the line is
// converted as the user leaves it.
TEST_F(LineEditorTest, limit_on_the_console_converts_the_line_as_it_stands) {
  keyboard.type_ahead(std::string(255, '0') + "5");  // the last block: 15 zeros and the 5
  EXPECT_EQ(bits(enter("{Enter}")), bits(0.0f));
  EXPECT_EQ(display().bells(), 1);
}

// --- The line on the screen -------------------------------------------------------------------

// The 45th character after the prompt fills column 80, and the cursor moves at once to column 1
// of the next row; Left from there goes back to column 80 of the row above.
TEST_F(LineEditorTest, line_wraps_at_the_right_edge) {
  const std::string text(45, '7');
  EXPECT_EQ(edit(text + "{Left}{Left}{Right}{Right}{Enter}"), text);
  ASSERT_EQ(waits.size(), 50u);
  EXPECT_EQ(waits[44].column, 80);  // before the 45th character
  EXPECT_EQ(waits[45].row, 2);      // after it
  EXPECT_EQ(waits[45].column, 1);
  EXPECT_EQ(waits[46].row, 1);  // after Left
  EXPECT_EQ(waits[46].column, 80);
  EXPECT_EQ(waits[47].column, 79);  // after the second Left
  EXPECT_EQ(waits[48].column, 80);  // Right
  EXPECT_EQ(waits[49].row, 2);      // Right to the end: the line-full rule
  EXPECT_EQ(waits[49].column, 1);
  EXPECT_EQ(rows(1, 2), (std::vector<std::string>{prompt + text, ""}));
  EXPECT_EQ(print_row(), 2);
  EXPECT_EQ(print_column(), 1);
}

// On row 24 the text window scrolls up as the 45th character fills the row: the prompt row moves
// up, the cursor stands in column 1 of row 24, and row 25 keeps what it showed.
TEST_F(LineEditorTest, line_scrolls_the_text_window_on_row_24) {
  start(24);
  display().poke(25, 1, {'K', 0x07});
  display().poke(1, 1, {'T', 0x07});
  const std::string text(45, '3');
  EXPECT_EQ(edit(text + "{Home}{End}{Enter}"), text);
  EXPECT_EQ(waits[44].row, 24);
  EXPECT_EQ(waits[44].column, 80);
  EXPECT_EQ(waits[45].row, 24);  // after the 45th character
  EXPECT_EQ(waits[45].column, 1);
  EXPECT_EQ(waits[46].row, 23);  // Home: the cell of index 0 moved up with the window
  EXPECT_EQ(waits[46].column, line_column);
  EXPECT_EQ(waits[47].row, 24);  // End
  EXPECT_EQ(waits[47].column, 1);
  EXPECT_EQ(rows(23, 25), (std::vector<std::string>{prompt + text, "", "K"}));
  EXPECT_EQ(row_text(1), "");  // the old row 1 scrolled away
}

// A line over several rows: Enter with the cursor on the first row leaves input_number's line end
// on the second row, the one holding the rest of the text.
TEST_F(LineEditorTest, enter_on_the_first_row_of_a_two_row_input) {
  const std::string text = std::string(49, '0') + "1";
  EXPECT_EQ(bits(enter(text + "{Home}{Enter}")), bits(1.0f));
  EXPECT_EQ(rows(1, 3),
            (std::vector<std::string>{prompt + text.substr(0, 45), text.substr(45), ""}));
  EXPECT_EQ(print_row(), 2);
  EXPECT_EQ(print_column(), 1);
}

// Editing in the middle of a wrapped line redisplays the rest and brings the cursor back.
TEST_F(LineEditorTest, editing_a_wrapped_line) {
  const std::string text = std::string(44, 'a') + "bcd";  // b fills column 80
  EXPECT_EQ(edit(text + "{Home}{Ins}x{Backspace}{Del}{End}{Enter}"), text.substr(1));
  EXPECT_EQ(rows(1, 2), (std::vector<std::string>{prompt + text.substr(1, 45), "d"}));
  EXPECT_EQ(waits.back().row, 2);  // before Enter: after the d
  EXPECT_EQ(waits.back().column, 2);
  // Typed at the start of read_line in the line-full state, the line begins on the next row.
  start(1);
  console::write_text(std::string(80, '-'));
  keyboard.type("12{Enter}");
  EXPECT_EQ(std::string(console::read_line().text()), "12");
  EXPECT_EQ(rows(1, 3), (std::vector<std::string>{std::string(80, '-'), "12", ""}));
}

// Changes to a line that runs over the right edge: the cells the line leaves become blanks, the
// cursor comes back onto its character across the row boundary, and a line that grows past row
// 24 scrolls the window while the cursor keeps to its character.
TEST_F(LineEditorTest, wrapped_lines_redisplay_across_the_row_boundary) {
  const std::string a44(44, 'a');  // fills columns 36 to 79 after the prompt
  struct Case {
    int start_row;
    std::string script;             // typed after the prompt, ending in Enter
    std::string line;               // the accepted line
    int row, column;                // the print position at Enter
    std::vector<std::string> rows;  // rows 22..25 (start row 24) or 1..4 (start row 2)
  };
  // clang-format off
  const Case cases[] = {
      // Del at index 0 shortens a two-row line to one row: its last cell on row 3 is blanked.
      {2, a44 + "bc{Home}{Del}{Enter}", a44.substr(1) + "bc", 2, line_column,
       {"", prompt + a44.substr(1) + "bc", "", ""}},
      // Right at the end in column 80: the blank fills column 80, the cursor goes on to row 3.
      {2, a44 + "{Right}{Enter}", a44 + " ", 3, 1, {"", prompt + a44, "", ""}},
      // Backspace from column 1 of row 3: the cursor goes back to column 80 of row 2.
      {2, a44 + "b{Backspace}{Enter}", a44, 2, 80, {"", prompt + a44, "", ""}},
      // Tab at index 40 (column 76): its 8 blanks run on into row 3.
      {2, std::string(40, 'c') + "{Tab}x{Enter}", std::string(40, 'c') + std::string(8, ' ') + "x",
       3, 5, {"", prompt + std::string(40, 'c'), "   x", ""}},
      // Word left from row 3 to a word that starts on row 2.
      {2, std::string(42, 'a') + " bbbbbbb{Ctrl+Left}x{Enter}",
       std::string(42, 'a') + " xbbbbbb", 2, 80,
       {"", prompt + std::string(42, 'a') + " xb", "bbbbb", ""}},
      // Esc on a line over three rows blanks all of it and returns to the cell after the prompt.
      {2, std::string(130, '1') + "{Esc}{Enter}", "", 2, line_column,
       {"", prompt.substr(0, prompt.size() - 1), "", ""}},
      // 0xFF typed into column 80, then Home and End: the pair shows one glyph, End goes to row 3.
      {2, a44 + "\xFF{Home}{End}{Enter}", a44 + "\xFF", 3, 1, {"", prompt + a44 + "\xFF", "", ""}},
      // Inserting at index 0 on row 24 pushes the line past column 80: the window scrolls, the
      // prompt row moves up to 23 and the cursor stays after the inserted "bc".
      {24, a44 + "{Home}{Ins}bc{Enter}", "bc" + a44, 23, line_column + 2,
       {"", prompt + "bc" + a44.substr(0, 43), a44.substr(43), ""}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    start(c.start_row);
    display().poke(25, 1, {'K', 0x07});
    EXPECT_EQ(edit(c.script), c.line);
    EXPECT_EQ(print_row(), c.row);
    EXPECT_EQ(print_column(), c.column);
    std::vector<std::string> expected = c.rows;
    if (c.start_row == 24) expected.back() = "K";  // row 25 never scrolls
    const int first = c.start_row == 24 ? 22 : 1;
    EXPECT_EQ(rows(first, first + 3), expected) << dump();
    EXPECT_EQ(display().bells(), 0);
  }
}

// Keys typed ahead go into the line as one block per 16 characters, shown with one redisplay,
// and the editor does not wait while keys are waiting.
TEST_F(LineEditorTest, type_ahead_is_shown_as_one_block) {
  console::write_text(prompt);
  keyboard.type("abcdefgh{Home}{Ins}");
  keyboard.type_burst("123");
  keyboard.type("{Enter}");
  std::vector<int> cell_writes;
  keyboard.on_wait = [&] { cell_writes.push_back(display().cell_writes()); };
  EXPECT_EQ(std::string(console::read_line().text()), "123abcdefgh");
  ASSERT_EQ(cell_writes.size(), 12u);
  // The burst of three arrives at one wait: one insertion rewrites the 11 cells from index 0.
  EXPECT_EQ(cell_writes[11] - cell_writes[10], 11);
  EXPECT_EQ(row_text(1), prompt + "123abcdefgh");

  start(1);
  keyboard.type_ahead("12345");
  EXPECT_EQ(bits(enter("{Enter}")), bits(12345.0f));
  EXPECT_EQ(keyboard.waits(), 1);  // only for Enter
}

// --- The key line toggle ----------------------------------------------------------------------

TEST_F(LineEditorTest, ctrl_t_draws_and_blanks_the_key_line_at_once) {
  std::vector<std::string> bottom;
  keyboard.on_wait = [&] { bottom.push_back(row_text(25)); };
  EXPECT_EQ(edit("1{Ctrl+T}2{Ctrl+T}3{Ctrl+T}{Enter}"), "123");
  const std::string key_line =
      "1       2       3       4       5       6       7       8       "
      "9       10";
  ASSERT_EQ(bottom.size(), 7u);
  EXPECT_EQ(bottom[1], "");
  EXPECT_EQ(bottom[2], key_line);  // right after Ctrl+T
  EXPECT_EQ(bottom[4], "");
  EXPECT_EQ(bottom[6], key_line);
  EXPECT_EQ(display().cell(25, 73).character, '1');
  EXPECT_EQ(display().cell(25, 74).character, '0');
  EXPECT_TRUE(console::screen().key_line_shown);  // the flag outlives the input
  EXPECT_EQ(row_text(1), prompt + "123");
  EXPECT_EQ(print_row(), 1);
  EXPECT_EQ(print_column(), line_column + 3);
  EXPECT_EQ(display().bells(), 0);
}

// --- Break: Ctrl+C and Ctrl+Break end the program ---------------------------------------------

TEST_F(LineEditorTest, break_keys_end_the_program_behind_the_typed_text) {
  struct Case {
    const char* ahead;              // waiting in the keyboard buffer before the prompt
    const char* script;             // typed at the waits, the last key at the pause prompt
    std::vector<std::string> rows;  // rows 1..3 afterwards
  };
  const Case cases[] = {
      {"", "12{Ctrl+C}x", {prompt + "12" + interrupted, press_any_key, ""}},
      {"", "12{Ctrl+Break}x", {prompt + "12" + interrupted, press_any_key, ""}},
      {"", "12345{Home}{Right}{Ctrl+C}x", {prompt + "12345" + interrupted, press_any_key, ""}},
      {"", "{Ctrl+C}x", {prompt + interrupted, press_any_key, ""}},
      {"{Ctrl+Break}", "x", {prompt + interrupted, press_any_key, ""}},
      {"12{Ctrl+Break}34", "x", {prompt + "12" + interrupted, press_any_key, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    start(1);
    keyboard.type_ahead(c.ahead);
    keyboard.type(c.script);
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(console::current_error(), 0x800D);
    EXPECT_EQ(rows(1, 3), c.rows) << dump();
    EXPECT_EQ(keyboard.bursts_left(), 0u);  // the last key ended the pause prompt
    EXPECT_FALSE(console::screen().echo_mode);
    EXPECT_FALSE(console::screen().line_input_active);
  }
}

// With the line ending in column 80 the break follows the line-full rule: "*Unterbrochen*" starts
// in column 1 of the next row.
TEST_F(LineEditorTest, break_at_the_end_of_a_full_row) {
  const std::string text(45, '9');
  keyboard.type(text + "{Home}{Ctrl+C}x");
  EXPECT_EQ(run_program(), 0);
  EXPECT_EQ(rows(1, 3), (std::vector<std::string>{prompt + text, interrupted, press_any_key}));
}

// --- Standard output redirected, standard input the console ------------------------------------

// The echo is shown on the screen; the accepted line goes to standard output once, with the line
// end, and the screen gets a line end of its own.
TEST_F(LineEditorTest, redirected_output_gets_the_accepted_line_once) {
  start(1, false);
  EXPECT_EQ(bits(enter("1{Left}{Ins}2{Enter}")), bits(21.0f));
  EXPECT_EQ(bits(enter("x{Enter}0{Enter}")), bits(0.0f));
  EXPECT_EQ(devices->standard_output(),
            prompt + "21\r\n" + prompt + "x\r\n\r\n" + correct_input + "\r\n" + prompt + "0\r\n");
  EXPECT_EQ(rows(1, 4), (std::vector<std::string>{"21", "x", "0", ""}));
  EXPECT_EQ(print_row(), 4);
  EXPECT_EQ(print_column(), 1);
}

}  // namespace
