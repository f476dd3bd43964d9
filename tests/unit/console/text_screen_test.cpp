// The text screen on the in-memory display: glyphs and control bytes, the line-full state and the
// line end, the fit rule, print_tab, scrolling with the bottom row kept, clear_screen and the
// function-key line, set_color, the cursor, echo mode, redirected output and the console output.
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/number_output.h"
#include "console/print_items.h"
#include "console/runtime_error.h"
#include "tests/support/screen.h"

namespace {

using test_support::error_of;
using test_support::whole_row;

using console::Ending;
using console::ErrorSite;
using console::RuntimeError;
using console::screen;
using platform::Cell;
using platform::CursorLines;
using test_support::row_attributes;
using test_support::row_text;
using test_support::screen_dump;
using test_support::ScreenSetup;
using test_support::TestScreen;
using test_support::visible;

// `count` copies of `c`.
std::string repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// Fills every cell of rows 1..25 with a marker character and attribute, so that a test sees
// which cells were written.
void mark_screen(platform::MemoryDisplay& display, std::uint8_t character = '.',
                 std::uint8_t attribute = 0x1E) {
  // poke sets cells behind the screen code's back: it does not add to cell_writes(), so a test can
  // mark the screen first and still count just the cells that the call under test writes. The
  // default attribute 0x1E differs from the start attribute 0x07, so a written cell shows by its
  // colour even if its character is the marker's own.
  for (int row = 1; row <= display.rows(); ++row)
    for (int column = 1; column <= display.columns(); ++column)
      display.poke(row, column, Cell{character, attribute});
}

// The print position, and the display's cursor standing on it (column W+1 shows in column W).
void expect_position(const TestScreen& t, int row, int column) {
  // Screen state and display cursor are compared separately because they differ on a full line.
  // After 80 glyphs screen().column is 81, which no cell has, and the display's cursor stays in
  // column 80. The limit 80 is fixed here, so this helper suits 80-column screens.
  EXPECT_EQ(screen().row, row);
  EXPECT_EQ(screen().column, column);
  EXPECT_EQ(t.display.cursor_row(), row);
  EXPECT_EQ(t.display.cursor_column(), std::min(column, 80));
}

// --- Glyphs, the line-full state and the line end ---------------------------------------------

TEST(TextScreenWriting, text_ending_in_column_80_leaves_the_line_full_state) {
  TestScreen t;
  // The 80th glyph must not move the print position to the next row by itself. If it did, the line
  // end below would go down a second time and leave row 2 blank.
  console::print_text(repeat('x', 80), Ending::stay);
  expect_position(t, 1, 81);
  EXPECT_EQ(row_text(t.display, 1), repeat('x', 80));

  console::new_line();  // one line end: row 2, no blank row between
  expect_position(t, 2, 1);
  console::print_text("y", Ending::stay);
  EXPECT_EQ(row_text(t.display, 2), whole_row("y")) << screen_dump(t.display);
}

TEST(TextScreenWriting, text_ending_the_line_at_column_80_moves_down_one_row) {
  TestScreen t;
  // The line end is taken from the line-full state, so it uses up the move that was still pending:
  // row 1, column 81 becomes row 2, column 1, not row 3.
  console::print_text(repeat('x', 80), Ending::end_line);
  expect_position(t, 2, 1);
}

TEST(TextScreenWriting, line_full_state_and_the_next_item) {
  // Each item is written at row 1, column 81, where the next glyph belongs on row 2. The column
  // afterwards follows from the item's length: the number 5 is written as " 5 ", three columns,
  // and so ends at column 4. The empty text has no glyph that could force the move and stays at
  // 81.
  struct Case {
    const char* name;
    std::function<void()> item;
    int row, column;   // the print position afterwards
    std::string row2;  // what row 2 shows
  };
  // clang-format off
  const Case cases[] = {
      {"non-empty text starts on the next line", [] { console::print_text("ab", Ending::stay); },
       2, 3, whole_row("ab")},
      {"empty text writes nothing and stays", [] { console::print_text("", Ending::stay); }, 1,
       81, whole_row("")},
      {"a number starts on the next line", [] { console::print_number(5.0f, Ending::stay); }, 2,
       4, whole_row(" 5 ")},
      {"write_text wraps at the first glyph", [] { console::write_text("q"); }, 2, 2,
       whole_row("q")},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t;
    // This brings the screen into the line-full state by writing, not by set_position, so that row
    // 1 also has contents that a wrongly placed item would overwrite.
    console::print_text(repeat('x', 80), Ending::stay);
    c.item();
    EXPECT_EQ(screen().row, c.row);
    EXPECT_EQ(screen().column, c.column);
    // The item may not touch the full row, whether or not it moved to the next one.
    EXPECT_EQ(row_text(t.display, 1), repeat('x', 80));
    EXPECT_EQ(row_text(t.display, 2), c.row2) << screen_dump(t.display);
  }
}

TEST(TextScreenWriting, glyphs_take_the_current_attribute_and_umlauts_are_glyphs) {
  TestScreen t;
  // Foreground 14 and background 1 give the attribute 1 * 16 + 14 = 0x1E. Setting the colour
  // repaints nothing: it applies to glyphs written afterwards, which is why column 14, just behind
  // the 13-byte text, still has 0x07 below.
  console::set_color(14, 1);
  console::print_text("Z\x84hlwerkstand", Ending::stay);
  EXPECT_EQ(t.display.cell(1, 2), (Cell{0x84, 0x1E}));
  EXPECT_EQ(row_text(t.display, 1).substr(0, 13), "Z\x84hlwerkstand");
  for (int column = 1; column <= 13; ++column) EXPECT_EQ(t.display.cell(1, column).attribute, 0x1E);
  EXPECT_EQ(t.display.cell(1, 14).attribute, 0x07);
}

// --- The fit rule ------------------------------------------------------------------------------

TEST(TextScreenFitRule, item_starts_where_the_rule_puts_it) {
  // An item of n bytes fits at column c if c + n - 1 is at most 80. From column 15, 66 bytes end
  // in column 80 and stay; 67 would end in 81 and start on row 2, ending at column 68. Two cases
  // step outside this sum: the empty item stays wherever it is, and an item at column 1 stays
  // however long it is, since a new line would give it no more room.
  struct Case {
    int column;     // print column before the item
    int length;     // bytes of the text item
    int start_row;  // where its first byte lands
    int start_column;
    int end_row, end_column;  // the print position behind it
  };
  // clang-format off
  const Case cases[] = {
      {1, 0, 1, 1, 1, 1},      // the empty item at column 1
      {40, 0, 1, 40, 1, 40},   // the empty item never starts a new line
      {81, 0, 1, 81, 1, 81},   // not even in the line-full state
      {15, 66, 1, 15, 1, 81},  // exactly the room left
      {15, 67, 2, 1, 2, 68},   // one byte more: the next line
      {80, 1, 1, 80, 1, 81},   // the last column
      {80, 2, 2, 1, 2, 3},
      {81, 1, 2, 1, 2, 2},     // no room in the line-full state
      {30, 80, 2, 1, 2, 81},   // a whole line's length starts on a new line
      {1, 80, 1, 1, 1, 81},
      {1, 100, 1, 1, 2, 21},   // at column 1 a longer item stays and wraps: 20 bytes on row 2
      {2, 100, 2, 1, 3, 21},   // not at column 1: a new line first, then it wraps
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", length " << c.length);
    TestScreen t;
    mark_screen(t.display);
    // Column 81 is a valid argument here and sets the line-full state directly, without 80 glyphs
    // having to be written first.
    console::set_position(1, static_cast<std::uint8_t>(c.column));
    std::string text;
    // The text begins with 'A' and then runs through the alphabet, so finding 'A' in the expected
    // start cell shows that the item begins there and not one cell earlier or later.
    for (int i = 0; i < c.length; ++i) text.push_back(static_cast<char>('A' + i % 26));
    console::print_text(text, Ending::stay);
    EXPECT_EQ(screen().row, c.end_row);
    EXPECT_EQ(screen().column, c.end_column);
    if (c.length > 0) {
      EXPECT_EQ(t.display.cell(c.start_row, c.start_column).character, 'A')
          << screen_dump(t.display);
    }
    // The rest of the line the item left behind keeps what it showed.
    if (c.start_row == 2 && c.column <= 80) {
      EXPECT_EQ(t.display.cell(1, c.column).character, '.') << screen_dump(t.display);
    }
  }
}

TEST(TextScreenFitRule, hundred_bytes_at_column_1_fill_the_row_and_twenty_of_the_next) {
  TestScreen t;
  // The two letters change exactly at the row boundary, so a wrap one byte early or late would
  // show as a wrong letter at the end of row 1 or the start of row 2.
  std::string text = repeat('a', 80) + repeat('b', 20);
  console::print_text(text, Ending::stay);
  EXPECT_EQ(row_text(t.display, 1), repeat('a', 80));
  EXPECT_EQ(row_text(t.display, 2), whole_row(repeat('b', 20)));
  expect_position(t, 2, 21);
}

TEST(TextScreenFitRule, number_behind_a_14_byte_text_needs_its_text_and_blank_in_the_line) {
  // A number counts with its trailing blank when the rule looks for room. Behind a text starting
  // at column 61 the number starts at 75, and 75 + 6 - 1 = 80 fits. Starting at 62 it would need
  // column 81. For the 14-column item the limit lies at 53: 67 + 14 - 1 = 80, while 54 leads to
  // 81.
  struct Case {
    int column;  // where the 14-byte text starts
    float value;
    bool next_line;  // the number starts on the next line
  };
  // The text ends at column + 13; the item " 1234 " needs 6 columns, "1.234568E+07" 14.
  // clang-format off
  const Case cases[] = {
      {1, 1234.0f, false},
      {61, 1234.0f, false},        // text 61-74, item 75-80
      {62, 1234.0f, true},         // text 62-75, item needs 76-81
      {53, 12345678.0f, false},    // text 53-66, item 67-80
      {54, 12345678.0f, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", value " << c.value);
    TestScreen t;
    console::set_position(1, static_cast<std::uint8_t>(c.column));
    console::print_text("Z\x84hlwerkstand:", Ending::stay);
    console::print_number(c.value, Ending::end_line);
    // The expected text comes from format_free, so this test depends on where the number lands and
    // not on how its digits are formed. The view brings the leading sign position with it; the
    // blank behind is added here.
    const std::string item = std::string(console::format_free(c.value).view()) + " ";
    const int item_row = c.next_line ? 2 : 1;
    const int item_column = c.next_line ? 1 : c.column + 14;
    EXPECT_EQ(row_text(t.display, item_row)
                  .substr(static_cast<std::size_t>(item_column - 1), item.size()),
              item)
        << screen_dump(t.display);
    // The line end moves down by exactly one row, also when the item filled the row up to column
    // 80.
    EXPECT_EQ(screen().row, item_row + 1);
    EXPECT_EQ(screen().column, 1);
  }
}

// --- The line end and scrolling ----------------------------------------------------------------

TEST(TextScreenScrolling, line_end_on_row_24_scrolls_the_window_and_keeps_row_25) {
  // Rows are filled with '@' + row, so row 1 shows 'A' and row 25 shows 'Y'. After one scroll row
  // r shows the letter of row r + 1, up to row 23 with 'X'. Row 24 must be blank, and 'Y' must
  // stay on row 25 instead of moving up into it.
  struct Case {
    std::optional<std::int16_t> foreground, background;
    std::uint8_t fill;  // the attribute of the new row 24
  };
  const Case cases[] = {{std::nullopt, std::nullopt, 0x07}, {0, 7, 0x70}, {15, 4, 0x4F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fill " << int{c.fill});
    TestScreen t;
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        t.display.poke(row, column, Cell{static_cast<std::uint8_t>('@' + row), 0x1E});
    // The colour is set after the rows are filled, because the new row takes the current attribute
    // and not that of its neighbours: 15 on 4 gives 0x4F. With both values absent the start
    // attribute 0x07 remains.
    console::set_color(c.foreground, c.background);
    console::set_position(24, 5);
    console::new_line();
    expect_position(t, 24, 1);
    for (int row = 1; row <= 23; ++row)
      EXPECT_EQ(row_text(t.display, row), repeat(static_cast<char>('@' + row + 1), 80)) << row;
    EXPECT_EQ(row_text(t.display, 24), repeat(' ', 80));
    EXPECT_EQ(row_attributes(t.display, 24), std::vector<std::uint8_t>(80, c.fill));
    EXPECT_EQ(row_text(t.display, 25), repeat('Y', 80));
    EXPECT_EQ(row_attributes(t.display, 25), std::vector<std::uint8_t>(80, 0x1E));
  }
}

TEST(TextScreenScrolling, text_wrapping_past_row_24_scrolls_and_line_end_writes_nothing) {
  TestScreen t;
  mark_screen(t.display);
  // From column 70 the row has room for 11 glyphs, "0123456789a". The window then scrolls, which
  // carries them up to row 23, and "bc" starts the fresh row 24.
  console::set_position(24, 70);
  console::write_text("0123456789abc");  // 11 on row 24, 3 more after the scroll
  // The substring starts at column 61: nine marker cells in columns 61 to 69, then the eleven
  // glyphs up to column 80.
  EXPECT_EQ(row_text(t.display, 23).substr(60),
            "........."
            "0123456789a");
  EXPECT_EQ(row_text(t.display, 24), whole_row("bc"));
  expect_position(t, 24, 3);
  EXPECT_EQ(row_text(t.display, 25), repeat('.', 80));

  // In the middle of the screen a line end just moves the position. Neither the rest of the row it
  // leaves nor the row it enters is blanked, as the markers on both rows show.
  console::set_position(10, 5);
  console::new_line();  // rows 10 and 11 keep what they show
  EXPECT_EQ(row_text(t.display, 10), repeat('.', 80));
  EXPECT_EQ(row_text(t.display, 11), repeat('.', 80));
  expect_position(t, 11, 1);
}

// --- print_tab ---------------------------------------------------------------------------------

TEST(TextScreenTab, moves_to_the_column_by_writing_spaces) {
  // Values of n below 1 count as 1, larger ones are folded into the line by (n - 1) mod 80 + 1. If
  // the target lies behind the print position a line end comes first. The number of spaces is
  // therefore the target less the starting column: from 3 to 47 it is 44, and from a new line to
  // column 8 it is 7.
  struct Case {
    int column;  // print column before
    std::int16_t n;
    int row, end_column;  // the print position afterwards
    int spaces;           // spaces written
  };
  // clang-format off
  const Case cases[] = {
      {1, 8, 1, 8, 7},      // columns 1-7
      {8, 8, 1, 8, 0},      // there already
      {20, 8, 2, 8, 7},     // behind it: a line end, then 7 spaces on the next row
      {1, 0, 1, 1, 0},      // n below 1 counts as 1
      {1, -5, 1, 1, 0},
      {5, 0, 2, 1, 0},      // column 1 behind the print position: a line end
      {5, -32768, 2, 1, 0},
      {1, 88, 1, 8, 7},     // (88 - 1) mod 80 + 1 = 8
      {1, 80, 1, 80, 79},
      {1, 81, 1, 1, 0},
      {81, 8, 2, 8, 7},     // from the line-full state
      {3, 32767, 1, 47, 44},  // (32767 - 1) mod 80 + 1 = 47
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", n " << c.n);
    TestScreen t;
    mark_screen(t.display);
    // The markers have attribute 0x1E and the tab writes with 0x70, so each space is recognised by
    // both its character and its colour.
    console::set_color(0, 7);
    console::set_position(1, static_cast<std::uint8_t>(c.column));
    // The count is taken just before the call and subtracted afterwards, so that whatever set up
    // the screen does not enter into it.
    const int writes_before = t.display.cell_writes();
    console::print_tab(c.n);
    EXPECT_EQ(screen().row, c.row);
    EXPECT_EQ(screen().column, c.end_column);
    EXPECT_EQ(t.display.cell_writes() - writes_before, c.spaces);
    // After a line end the spaces begin at column 1 of the new row; otherwise they begin where the
    // print position was.
    const int first = c.row == 1 ? c.column : 1;
    for (int column = first; column < first + c.spaces; ++column)
      EXPECT_EQ(t.display.cell(c.row, column), (Cell{' ', 0x70})) << screen_dump(t.display);
  }
}

TEST(TextScreenTab, header_line_of_the_calculator) {
  TestScreen t;
  mark_screen(t.display);
  console::set_position(3, 1);
  console::set_color(0, 7);
  console::print_tab(8);
  // An empty item between the tab and the header must leave the position at column 8. Otherwise
  // the header would shift, or start on a new line.
  console::print_text("", Ending::stay);
  const std::string header = "Kassette" + repeat(' ', 33) + "Restzeit";  // 49 bytes
  // The column sums below rest on this length: 8 + 33 + 8 = 49 bytes. If the header text is
  // changed, the 56 and the 24 must change with it.
  ASSERT_EQ(header.size(), 49u);
  console::print_text(header, Ending::end_line);
  std::vector<std::uint8_t> expected(80, 0x1E);
  // Seven spaces from the tab and 49 header bytes colour columns 1 to 56. The line end writes
  // nothing, so columns 57 to 80 keep the marker attribute 0x1E, 24 cells in all.
  std::fill(expected.begin(), expected.begin() + 56, std::uint8_t{0x70});
  EXPECT_EQ(row_attributes(t.display, 3), expected) << screen_dump(t.display);
  EXPECT_EQ(row_text(t.display, 3), repeat(' ', 7) + header + repeat('.', 24));
  expect_position(t, 4, 1);
  EXPECT_EQ(row_text(t.display, 4), repeat('.', 80));
}

// --- clear_screen and the bottom row -----------------------------------------------------------

// The function-key line at 80 columns: keys 1 to 10, each in its own 8-column slot.
std::string key_line() {
  // Nine keys with one digit and seven blanks take 72 columns. The tenth has two digits and
  // therefore six blanks, which brings the line to exactly 80.
  std::string line;
  for (int key = 1; key <= 9; ++key) line += std::to_string(key) + repeat(' ', 7);
  return line + "10" + repeat(' ', 6);
}

TEST(TextScreenClear, clears_all_rows_and_draws_the_bottom_row) {
  // Each colour is tried with the key line off and on, since row 25 gets its contents in a
  // different way but must take the same current attribute in both cases.
  struct Case {
    bool key_line_shown;
    std::int16_t foreground, background;
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {false, 7, 0, 0x07}, {true, 7, 0, 0x07}, {false, 0, 7, 0x70}, {true, 0, 7, 0x70}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "key line " << c.key_line_shown << ", attribute " << int{c.attribute});
    TestScreen t;
    mark_screen(t.display);
    // A position in the middle of the screen makes it visible that clearing moves it back to row
    // 1, column 1.
    console::set_position(12, 40);
    console::set_color(c.foreground, c.background);
    // Switching the key line on already draws it. The clear that follows must draw it again, as it
    // also has to take away the markers and any old contents of row 25.
    if (c.key_line_shown) console::toggle_key_line();
    console::clear_screen();
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(row_text(t.display, row), repeat(' ', 80)) << row;
      EXPECT_EQ(row_attributes(t.display, row), std::vector<std::uint8_t>(80, c.attribute));
    }
    EXPECT_EQ(row_text(t.display, 25), c.key_line_shown ? key_line() : repeat(' ', 80))
        << screen_dump(t.display);
    EXPECT_EQ(row_attributes(t.display, 25), std::vector<std::uint8_t>(80, c.attribute));
    expect_position(t, 1, 1);
    // Clearing changes cells and position, but neither the choice of key line nor the colours.
    EXPECT_EQ(screen().key_line_shown, c.key_line_shown);
    EXPECT_EQ(screen().attribute, c.attribute);
  }
}

TEST(TextScreenClear, draw_bottom_row_keeps_the_print_position) {
  TestScreen t;
  // Column 81 is the hardest position to keep: drawing row 25 moves through other cells, and
  // restoring the position from the display's cursor would give 80 instead of 81.
  console::set_position(7, 81);
  console::toggle_key_line();
  EXPECT_EQ(row_text(t.display, 25), key_line());
  expect_position(t, 7, 81);
  console::draw_bottom_row();
  EXPECT_EQ(row_text(t.display, 25), key_line());
  expect_position(t, 7, 81);
  // The second toggle switches the key line off and blanks row 25 at once, without a clear_screen
  // in between.
  console::toggle_key_line();
  EXPECT_EQ(row_text(t.display, 25), repeat(' ', 80));
  expect_position(t, 7, 81);
}

TEST(TextScreenClear, key_line_at_40_columns_has_five_keys) {
  TestScreen t(ScreenSetup{.columns = 40});
  console::toggle_key_line();
  console::clear_screen();
  std::string expected;
  // The slots keep their width of 8 columns, so 40 columns hold 40 / 8 = 5 keys, and the row is
  // full without a cut-off sixth one.
  for (int key = 1; key <= 5; ++key) expected += std::to_string(key) + repeat(' ', 7);
  EXPECT_EQ(row_text(t.display, 25), expected);
}

// --- set_color ---------------------------------------------------------------------------------

TEST(TextScreenColor, attribute_from_the_colour_numbers) {
  // The attribute is the foreground's low four bits, plus the background's low three bits times
  // 16, plus 0x80 for a foreground of 16 or more. For 16 on 1 this is 0 + 0x10 + 0x80 = 0x90; for
  // 31 on 15 it is 0x0F + 0x70 + 0x80 = 0xFF. The stored numbers are the ones given, not the
  // reduced ones: background 9 acts as 1 but is kept as 9.
  struct Case {
    std::optional<std::int16_t> foreground, background;
    std::uint8_t attribute, stored_foreground, stored_background;
  };
  const Case cases[] = {
      {0, 7, 0x70, 0, 7},
      {7, 0, 0x07, 7, 0},
      {16, 1, 0x90, 16, 1},  // 16 and above blink
      {7, 9, 0x17, 7, 9},    // backgrounds 8-15 act as 0-7
      {31, 15, 0xFF, 31, 15},
      {15, 8, 0x0F, 15, 8},
      {std::nullopt, 4, 0x47, 7, 4},  // an absent value keeps its colour
      {2, std::nullopt, 0x02, 2, 0},
      {std::nullopt, std::nullopt, 0x07, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "attribute " << int{c.attribute});
    TestScreen t;
    console::set_color(c.foreground, c.background);
    EXPECT_EQ(screen().attribute, c.attribute);
    EXPECT_EQ(screen().foreground, c.stored_foreground);
    EXPECT_EQ(screen().background, c.stored_background);
  }
}

TEST(TextScreenColor, later_calls_keep_the_colour_left_absent) {
  TestScreen t;
  console::set_color(16, 1);
  // The absent foreground is taken from the stored number 16, so blinking survives the change of
  // background: 0 + 0x20 + 0x80 = 0xA0. If just the four colour bits were stored, the result would
  // be 0x20.
  console::set_color(std::nullopt, 2);
  EXPECT_EQ(screen().attribute, 0xA0);
  // The new foreground 3 is below 16, so blinking ends, while background 2 stays: 0x23.
  console::set_color(3, std::nullopt);
  EXPECT_EQ(screen().attribute, 0x23);
}

TEST(TextScreenColor, out_of_range_raises_error_5_and_changes_nothing) {
  // The foreground may run from 0 to 31 and the background from 0 to 15. When both are outside,
  // the site names the foreground.
  struct Case {
    std::optional<std::int16_t> foreground, background;
    ErrorSite site;
  };
  const Case cases[] = {
      {32, 0, ErrorSite::set_color_foreground},
      {0, 16, ErrorSite::set_color_background},
      {-1, 0, ErrorSite::set_color_foreground},
      {0, -1, ErrorSite::set_color_background},
      {256, 0, ErrorSite::set_color_foreground},
      {32, 16, ErrorSite::set_color_foreground},  // the foreground is tested first
      {std::nullopt, 300, ErrorSite::set_color_background},
      {-32768, std::nullopt, ErrorSite::set_color_foreground},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "site " << static_cast<std::uint32_t>(c.site));
    TestScreen t;
    // The colours start from values that no case passes in, so a half-done change is noticed. In
    // {0, 16} the foreground is valid on its own, yet it must not be stored, because the
    // background is refused.
    console::set_color(14, 1);
    // This is a copy and not a reference, since the values are needed after the call that might
    // change them.
    const console::TextScreen before = screen();
    const auto error = error_of([&] { console::set_color(c.foreground, c.background); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 5);
    EXPECT_EQ(error->site, c.site);
    EXPECT_EQ(screen().attribute, 0x1E);
    EXPECT_EQ(screen().foreground, before.foreground);
    EXPECT_EQ(screen().background, before.background);
  }
}

TEST(TextScreenColor, a_rejected_first_call_is_no_screen_operation) {
  // A start on row 25 leaves a scroll pending until the first screen operation. The 'T' in row 1
  // would be pushed out by that scroll, so it shows whether the refused call has set it off. The
  // arguments must therefore be tested before the screen is taken into use.
  TestScreen t(ScreenSetup{.start_row = 25});
  t.display.poke(1, 1, Cell{'T', 0x07});
  EXPECT_TRUE(error_of([] { console::set_color(40, 0); }).has_value());
  EXPECT_FALSE(console::screen_used());
  EXPECT_EQ(t.display.cell(1, 1).character, 'T');  // the pending scroll has not happened
}

// --- Control bytes in normal mode --------------------------------------------------------------

TEST(TextScreenControl, control_bytes_act_and_the_rest_are_glyphs) {
  // Tab stops lie at columns 1, 9, 17 and so on up to 81. A tab writes blanks up to the next stop,
  // at least one: from 8 it is one blank, from 9 it is eight. From the line-full state it moves to
  // the next row first and fills columns 1 to 8 there. The cursor movements write no cell, and on
  // row 24 none of them scrolls the window.
  struct Case {
    int row, column;  // print position before
    std::uint8_t byte;
    int end_row, end_column;
    int cells_written;  // cells written for it
    int bells;
  };
  // clang-format off
  const Case cases[] = {
      {5, 10, 0x07, 5, 10, 0, 1},   // the bell; the print position stays
      {5, 1, 0x09, 5, 9, 8, 0},     // tab to the next stop
      {5, 8, 0x09, 5, 9, 1, 0},
      {5, 9, 0x09, 5, 17, 8, 0},    // at least one space
      {5, 80, 0x09, 5, 81, 1, 0},   // column 80: one space reaches the stop at 81
      {5, 81, 0x09, 6, 9, 8, 0},
      {5, 10, 0x0A, 6, 1, 0, 0},    // the line end
      {5, 10, 0x0D, 6, 1, 0, 0},
      {5, 10, 0x0B, 1, 1, 0, 0},    // home
      {5, 10, 0x1C, 5, 11, 0, 0},   // right
      {5, 80, 0x1C, 6, 1, 0, 0},
      {5, 81, 0x1C, 6, 1, 0, 0},
      {24, 80, 0x1C, 24, 80, 0, 0}, // stays in column 80 on the window's bottom row
      {24, 81, 0x1C, 24, 80, 0, 0},
      {5, 10, 0x1D, 5, 9, 0, 0},    // left
      {5, 1, 0x1D, 4, 80, 0, 0},
      {1, 1, 0x1D, 1, 1, 0, 0},
      {5, 81, 0x1D, 5, 80, 0, 0},
      {5, 10, 0x1E, 4, 10, 0, 0},   // up
      {1, 10, 0x1E, 1, 10, 0, 0},
      {5, 10, 0x1F, 6, 10, 0, 0},   // down, never scrolling
      {24, 10, 0x1F, 24, 10, 0, 0},
      {5, 10, 0x00, 5, 11, 1, 0},   // glyphs
      {5, 10, 0x08, 5, 11, 1, 0},
      {5, 10, 0x1B, 5, 11, 1, 0},
      {5, 10, 0x15, 5, 11, 1, 0},
      {5, 10, 0xFF, 5, 11, 1, 0},
      {5, 81, 0x01, 6, 2, 1, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "byte " << int{c.byte} << " at " << c.row << "," << c.column);
    TestScreen t;
    mark_screen(t.display);
    console::set_position(static_cast<std::uint8_t>(c.row), static_cast<std::uint8_t>(c.column));
    const int writes = t.display.cell_writes();
    console::put_char(c.byte);
    expect_position(t, c.end_row, c.end_column);
    EXPECT_EQ(t.display.cell_writes() - writes, c.cells_written);
    EXPECT_EQ(t.display.bells(), c.bells);
    // A single written cell is a glyph, except for the tab, which can also write exactly one
    // blank, as from columns 8 and 80.
    if (c.cells_written == 1 && c.byte != 0x09) {
      // From the line-full state the glyph belongs in column 1 of the next row. The sum row + 1 is
      // enough because no glyph case starts on row 24, where the window would scroll instead.
      const int glyph_row = c.column == 81 ? c.row + 1 : c.row;
      const int glyph_column = c.column == 81 ? 1 : c.column;
      EXPECT_EQ(t.display.cell(glyph_row, glyph_column), (Cell{c.byte, 0x07}));
    }
    // The bottom row lies outside the window, so none of these bytes may reach it, including those
    // that act on row 24.
    EXPECT_EQ(row_text(t.display, 25), repeat('.', 80));
  }
}

TEST(TextScreenControl, form_feed_clears_the_window_only) {
  TestScreen t;
  mark_screen(t.display);
  console::set_color(0, 3);
  console::set_position(9, 9);
  // Unlike clear_screen, the form feed leaves row 25 as it is. The cleared rows take the current
  // attribute, here 3 * 16 + 0 = 0x30.
  console::put_char(0x0C);
  expect_position(t, 1, 1);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(row_text(t.display, row), repeat(' ', 80));
    EXPECT_EQ(row_attributes(t.display, row), std::vector<std::uint8_t>(80, 0x30));
  }
  EXPECT_EQ(row_text(t.display, 25), repeat('.', 80));
}

TEST(TextScreenControl, write_text_acts_on_control_bytes_inside_a_text) {
  TestScreen t;
  // clang-format off
  console::write_text("ab\rcd\x0B" "e\x09" "f");
  // clang-format on
  EXPECT_EQ(row_text(t.display, 1), whole_row("e       f"));
  EXPECT_EQ(row_text(t.display, 2), whole_row("cd"));
  expect_position(t, 1, 10);
}

// --- The one-pass run --------------------------------------------------------------------------

TEST(TextScreenRun, write_text_equals_put_char_byte_by_byte) {
  // A call covers a stretch of glyphs within one row. The 120 bytes from column 60 on row 24 split
  // into 21, 80 and 19, so three calls. "one\rtwo\x09three" needs one call for each word, and the
  // tab from column 4 to 9 adds five for its blanks, which makes 8.
  struct Case {
    int row, column;
    std::string text;
    int write_calls;  // of write_text's one-pass writing
  };
  // clang-format off
  const Case cases[] = {
      {1, 1, "Laufzeit", 1},
      {3, 73, "12345678", 1},                // exactly to column 80
      {3, 74, "12345678", 2},                // wraps
      {3, 81, "abc", 1},                     // from the line-full state
      {24, 60, repeat('z', 120), 3},         // wraps twice, scrolling
      {5, 5, "ab\x01\x02" "cd", 4},          // glyphs below 0x20 are single writes
      {5, 5, "one\rtwo\x09three", 8},       // control bytes between runs; a tab blank by blank
      {5, 5, "", 0},
      {5, 5, "Z\x84hler \x9A" "berlauf \xFF\x80", 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(visible(c.text));
    TestScreen bytewise;
    mark_screen(bytewise.display);
    console::set_color(10, 1);
    console::set_position(static_cast<std::uint8_t>(c.row), static_cast<std::uint8_t>(c.column));
    for (const char byte : c.text) console::put_char(static_cast<std::uint8_t>(byte));
    // The screen state is copied before the second TestScreen is set up, because screen() then
    // describes that one. The rows are collected here as well, as plain values to compare with.
    const console::TextScreen after_bytes = screen();
    std::vector<std::string> rows;
    std::vector<std::vector<std::uint8_t>> attributes;
    for (int row = 1; row <= 25; ++row) {
      rows.push_back(row_text(bytewise.display, row));
      attributes.push_back(row_attributes(bytewise.display, row));
    }

    TestScreen run;
    mark_screen(run.display);
    console::set_color(10, 1);
    console::set_position(static_cast<std::uint8_t>(c.row), static_cast<std::uint8_t>(c.column));
    const int calls = run.display.write_calls();
    const int cells = run.display.cell_writes();
    console::write_text(c.text);
    EXPECT_EQ(run.display.write_calls() - calls, c.write_calls);
    // Fewer calls must not mean fewer cells: both ways write the same number of cells, even where
    // the text scrolls.
    EXPECT_EQ(run.display.cell_writes() - cells, bytewise.display.cell_writes());
    EXPECT_EQ(screen().row, after_bytes.row);
    EXPECT_EQ(screen().column, after_bytes.column);
    EXPECT_EQ(run.display.cursor_row(), bytewise.display.cursor_row());
    EXPECT_EQ(run.display.cursor_column(), bytewise.display.cursor_column());
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(row_text(run.display, row), rows[static_cast<std::size_t>(row - 1)]) << row;
      EXPECT_EQ(row_attributes(run.display, row), attributes[static_cast<std::size_t>(row - 1)]);
    }
  }
}

// --- The cursor and the lifecycle --------------------------------------------------------------

TEST(TextScreenCursor, screen_start_reads_the_display_and_writes_nothing) {
  // All start values differ from the defaults a fresh screen would have, so the position checks
  // prove that it is read from the display.
  TestScreen t(ScreenSetup{.start_row = 7, .start_column = 33, .start_lines = {6, 7}});
  EXPECT_EQ(screen().row, 7);
  EXPECT_EQ(screen().column, 33);
  EXPECT_EQ(screen().width, 80);
  EXPECT_EQ(screen().height, 25);
  EXPECT_EQ(screen().attribute, 0x07);
  EXPECT_FALSE(screen().output_redirected);
  EXPECT_FALSE(console::screen_used());
  EXPECT_TRUE(t.display.cursor_visible());
  EXPECT_FALSE(t.display.palette_loaded());
  // Merely starting leaves the display as it was found. The cursor, the palette and a possible
  // scroll wait for the first operation.
  EXPECT_EQ(t.display.write_calls(), 0);
}

TEST(TextScreenCursor, first_operation_hides_the_cursor_and_loads_the_palette) {
  TestScreen t(ScreenSetup{.start_row = 7, .start_column = 33});
  // The first operation takes the screen into use before it writes: the glyph still goes to the
  // start position, row 7, column 33.
  console::print_text("x", Ending::stay);
  EXPECT_TRUE(console::screen_used());
  EXPECT_FALSE(t.display.cursor_visible());
  EXPECT_FALSE(screen().cursor_visible);
  EXPECT_TRUE(t.display.palette_loaded());
  EXPECT_EQ(t.display.cell(7, 33).character, 'x');
  expect_position(t, 7, 34);
}

TEST(TextScreenCursor, start_on_the_bottom_row_scrolls_at_the_first_operation) {
  TestScreen t(ScreenSetup{.start_row = 25, .start_column = 9});
  for (int row = 1; row <= 25; ++row)
    t.display.poke(row, 1, Cell{static_cast<std::uint8_t>('@' + row), 0x07});
  // The print position is reported as row 24 from the start, although the contents have not moved
  // yet. The two agree again once the first operation has scrolled the window.
  EXPECT_EQ(screen().row, 24);
  EXPECT_EQ(t.display.cell(1, 1).character, 'A');  // nothing yet
  console::put_char('z');
  // Just rows 1 to 24 move up: 'A' is lost, 'X' goes from row 24 to 23, and row 24 becomes blank.
  // 'Y' remains on row 25, and 'z' goes onto the blank row.
  EXPECT_EQ(t.display.cell(1, 1).character, 'B');
  EXPECT_EQ(t.display.cell(23, 1).character, 'X');
  EXPECT_EQ(t.display.cell(24, 1).character, ' ');
  EXPECT_EQ(t.display.cell(25, 1).character, 'Y');
  EXPECT_EQ(t.display.cell(24, 9).character, 'z');
  expect_position(t, 24, 10);
}

// A first operation that does not move the print position still leaves the display's cursor on
// it, after the pending scroll has taken the print row from the bottom row to row 24.
TEST(TextScreenCursor, first_operation_from_the_bottom_row_leaves_the_cursor_on_row_24) {
  // None of these operations changes the print column, and the column 9 was chosen so that
  // print_tab(9) has nothing to write. The display's cursor still stands on row 25 at the start,
  // so it must be set again even though the operation itself has no reason to move it.
  struct Case {
    const char* name;
    std::function<void()> operation;
  };
  const Case cases[] = {
      {"set_color", [] { console::set_color(0, 7); }},
      {"hide_cursor", [] { console::hide_cursor(); }},
      {"fit_item with room", [] { console::fit_item(3); }},
      {"draw_bottom_row, blanks", [] { console::draw_bottom_row(); }},
      {"console_put of a bell", [] { console::console_put(0x07); }},
      {"print_tab to the print column", [] { console::print_tab(9); }},  // writes no space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t(ScreenSetup{.start_row = 25, .start_column = 9});
    c.operation();
    EXPECT_TRUE(console::screen_used());
    expect_position(t, 24, 9);
  }
}

TEST(TextScreenCursor, shapes_and_position) {
  TestScreen t;
  // Showing the cursor in the line-full state must not lose that state: the display gets column
  // 80, while the print position stays at 81.
  console::set_position(4, 81);
  console::show_cursor(console::CursorShape::normal);
  EXPECT_TRUE(t.display.cursor_visible());
  EXPECT_EQ(t.display.cursor_lines(), (CursorLines{7, 7}));
  EXPECT_EQ(t.display.cursor_row(), 4);
  EXPECT_EQ(t.display.cursor_column(), 80);  // the line-full state shows in column 80
  console::hide_cursor();
  EXPECT_FALSE(t.display.cursor_visible());
  console::set_position(5, 6);
  EXPECT_FALSE(t.display.cursor_visible());  // set_position keeps it hidden
  // The shape changes the scan lines, 7-7 for normal and 4-7 for insert, and the cursor appears at
  // the position set while it was hidden.
  console::show_cursor(console::CursorShape::insert);
  EXPECT_EQ(t.display.cursor_lines(), (CursorLines{4, 7}));
  EXPECT_EQ(screen().cursor_shape, console::CursorShape::insert);
  expect_position(t, 5, 6);
}

TEST(TextScreenCursor, display_cursor_follows_every_operation) {
  TestScreen t;
  // The steps build on each other on one screen. For example, fit_item(90) meets the position
  // behind the 'Q' in column 2, so it makes a line end; at column 1 it would do nothing and test
  // nothing.
  const std::function<void()> steps[] = {
      [] { console::print_text("abc", Ending::stay); },
      [] { console::print_tab(30); },
      [] { console::print_number(-2.5f, Ending::stay); },
      [] { console::write_text(repeat('w', 60)); },
      [] { console::new_line(); },
      [] { console::put_char(0x1E); },
      [] { console::clear_screen(); },
      [] { console::console_put('Q'); },
      [] { console::fit_item(90); },
  };
  int step = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(step++);
    s();
    EXPECT_EQ(t.display.cursor_row(), screen().row);
    EXPECT_EQ(t.display.cursor_column(), std::min<int>(screen().column, 80));
  }
}

TEST(TextScreenCursor, screen_finish_shows_the_cursor_in_the_start_shape) {
  struct Case {
    CursorLines start, shown;
  };
  // The third start shape has its first line below its last one, 7 above 6, and is replaced by the
  // normal shape 7-7. The other two come back unchanged.
  const Case cases[] = {
      {{6, 7}, {6, 7}}, {{0, 7}, {0, 7}}, {{7, 6}, {7, 7}}};  // start > end: normal
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.start.start} << "-" << int{c.start.end});
    TestScreen t(ScreenSetup{.start_lines = c.start});
    console::print_text("Ende", Ending::stay);
    // Shape, visibility and key line are all changed first, so that screen_finish has each of them
    // to put back.
    console::show_cursor(console::CursorShape::insert);
    console::hide_cursor();
    console::toggle_key_line();
    console::screen_finish();
    EXPECT_TRUE(t.display.cursor_visible());
    EXPECT_EQ(t.display.cursor_lines(), c.shown);
    // The cursor is left behind the last text, row 1, column 5, and the text itself stays on the
    // screen.
    EXPECT_EQ(t.display.cursor_row(), 1);
    EXPECT_EQ(t.display.cursor_column(), 5);
    EXPECT_FALSE(screen().key_line_shown);
    EXPECT_EQ(row_text(t.display, 1), whole_row("Ende"));
  }
}

TEST(TextScreenCursor, screen_finish_without_use_does_nothing) {
  TestScreen t(ScreenSetup{.start_row = 3, .start_column = 4, .start_lines = {0, 7}});
  // The display's shape is changed to one that differs from the start shape {0, 7}. If
  // screen_finish restored anything on an unused screen, {1, 2} would be gone.
  t.display.set_cursor_lines({1, 2});
  console::screen_finish();
  EXPECT_EQ(t.display.cursor_lines(), (CursorLines{1, 2}));
  EXPECT_EQ(t.display.cursor_row(), 3);
  EXPECT_FALSE(console::screen_used());
}

TEST(TextScreenCursor, beep_changes_nothing_else) {
  TestScreen t;
  console::beep();
  EXPECT_EQ(t.display.bells(), 1);
  // The bell does not count as a screen operation, so a program that only beeps does not lose its
  // cursor or scroll its screen.
  EXPECT_FALSE(console::screen_used());
  EXPECT_EQ(t.display.write_calls(), 0);
}

// --- Echo mode ---------------------------------------------------------------------------------

TEST(TextScreenEcho, control_bytes_are_glyphs_and_the_prefix_acts) {
  // In echo mode 0xFF is a prefix: it shows nothing and makes the next byte act. Without it bytes
  // such as 0x09 or 0x0A are glyphs, though 0x0D still ends the line. "Prefixed right and left"
  // goes from column 10 to 11, 12 and back to 11, so "q" stands in column 11. The prefixed tab
  // goes from 10 to the stop at 17 with seven blanks.
  struct Case {
    const char* name;
    std::string bytes;  // written with put_char from row 5, column 10
    std::string row5;   // columns 10.. of row 5 afterwards (as many as given)
    int end_row, end_column;
    int bells;
    bool key_line_shown;
  };
  const Case cases[] = {
      {"low bytes as glyphs", "\x07\x09\x0A\x0B\x1C\x08", "\x07\x09\x0A\x0B\x1C\x08", 5, 16, 0,
       false},
      {"0x0D ends the line", "a\rb", "a.", 6, 2, 0, false},
      {"0xFF 0xFF is the glyph 0xFF", "\xFF\xFF", "\xFF.", 5, 11, 0, false},
      {"a lone 0xFF waits", "\xFF", "..", 5, 10, 0, false},
      {"prefixed bell", "\xFF\x07", "..", 5, 10, 1, false},
      {"prefixed backspace steps left and blanks", "ab\xFF\x08", "a ", 5, 11, 0, false},
      {"prefixed tab",
       "\xFF\x09"
       "x",
       "       x", 5, 18, 0, false},
      {"prefixed home", "\xFF\x0B", "..", 1, 1, 0, false},
      {"prefixed right and left",
       "\xFF\x1C\xFF\x1C\xFF\x1D"
       "q",
       ".q", 5, 12, 0, false},
      {"prefixed up", "\xFF\x1E", "..", 4, 10, 0, false},
      {"prefixed line end", "\xFF\x0D", "..", 6, 1, 0, false},
      {"prefixed 0x15 switches the key line over", "\xFF\x15", "..", 5, 10, 0, true},
      {"twice back", "\xFF\x15\xFF\x15", "..", 5, 10, 0, false},
      {"a prefixed byte without effect shows nothing",
       "\xFF"
       "A"
       "b",
       "b.", 5, 11, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t;
    mark_screen(t.display);
    console::set_position(5, 10);
    console::begin_line_input(true);
    // The bytes are sent one at a time, so the prefix has to be remembered from one call to the
    // next.
    for (const char byte : c.bytes) console::put_char(static_cast<std::uint8_t>(byte));
    // Index 9 of the row is column 10, the start position. A marker '.' in the expected text means
    // that the cell was not written.
    EXPECT_EQ(row_text(t.display, 5).substr(9, c.row5.size()), c.row5) << screen_dump(t.display);
    expect_position(t, c.end_row, c.end_column);
    EXPECT_EQ(t.display.bells(), c.bells);
    EXPECT_EQ(screen().key_line_shown, c.key_line_shown);
  }
}

TEST(TextScreenEcho, prefixed_backspace_stops_at_column_1_and_leaves_the_line_full_state) {
  TestScreen t;
  mark_screen(t.display);
  console::begin_line_input(true);
  console::set_position(5, 1);
  // At column 1 there is no cell to the left, so the backspace blanks the cell it stands on and
  // the position stays. It does not go back to the row above.
  console::write_text("\xFF\x08");
  EXPECT_EQ(t.display.cell(5, 1).character, ' ');
  expect_position(t, 5, 1);
  // From the line-full state the step left goes from 81 to 80, so it blanks the last glyph of the
  // row and not the one before it.
  console::set_position(6, 81);
  console::write_text("\xFF\x08");
  EXPECT_EQ(t.display.cell(6, 80).character, ' ');
  expect_position(t, 6, 80);
}

TEST(TextScreenEcho, write_text_in_echo_mode_equals_put_char) {
  // The text joins the cases that a run of glyphs might get wrong: a doubled prefix, an unprefixed
  // tab, a prefixed backspace, a line end, and a control byte as a glyph on the next row.
  const std::string text = "a\x01\xFF\xFF\x09z\xFF\x08q\r\x1F";
  TestScreen bytewise;
  console::begin_line_input(true);
  for (const char byte : text) console::put_char(static_cast<std::uint8_t>(byte));
  const std::string row1 = row_text(bytewise.display, 1);
  const std::string row2 = row_text(bytewise.display, 2);
  const int column = screen().column;

  TestScreen run;
  console::begin_line_input(true);
  console::write_text(text);
  EXPECT_EQ(row_text(run.display, 1), row1);
  EXPECT_EQ(row_text(run.display, 2), row2);
  EXPECT_EQ(screen().column, column);
  // Equal results alone could both be wrong, so the row is also checked against known bytes. The
  // backspace blanks "z", "q" takes its place in column 5, and column 6 is still blank.
  EXPECT_EQ(row1.substr(0, 6), "a\x01\xFF\x09q ");
}

// --- Redirected output -------------------------------------------------------------------------

TEST(TextScreenRedirected, bytes_go_to_standard_output_with_crlf_line_ends) {
  // The stream column is the column the next byte would have in the output line. Bytes that take
  // no place do not move it: after 0x84, 0x07, 0x1C and "x" it is 3, not 5, and a dropped 0x00
  // does not count either.
  struct Case {
    const char* name;
    std::function<void()> output;
    std::string expected;
    int stream_column;
  };
  const Case cases[] = {
      {"text and line end", [] { console::print_text("abc", Ending::end_line); }, "abc\r\n", 1},
      {"0x0A too", [] { console::write_text("a\nb"); }, "a\r\nb", 2},
      {"0x00 is never sent", [] { console::write_text(std::string("a\0b", 3)); }, "ab", 3},
      {"other bytes unchanged",
       [] {
         console::write_text(
             "\x84\x07\x1C"
             "x");
       },
       "\x84\x07\x1C"
       "x",
       3},
      {"a number with its blank", [] { console::print_number(12.0f, Ending::stay); }, " 12 ", 5},
      {"tab with spaces",
       [] {
         console::write_text("ab");
         console::print_tab(8);
       },
       "ab     ", 8},
      {"tab behind the stream column",
       [] {
         // Ten bytes bring the stream column to 11, so column 4 lies behind it: a line end goes
         // out first, then the three spaces for columns 1 to 3.
         console::write_text("abcdefghij");
         console::print_tab(4);
       },
       "abcdefghij\r\n   ", 4},
      {"picture row",
       [] {
         // The picture's field ####.# is six columns wide, so 12.25 appears as "  12.3" between
         // the literal texts "L-125" and " min".
         console::set_picture("L-125####.# min");
         console::print_number(12.25f, Ending::end_line);
       },
       "L-125  12.3 min\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t(ScreenSetup{.stdout_console = false});
    mark_screen(t.display);
    EXPECT_TRUE(screen().output_redirected);
    c.output();
    EXPECT_EQ(visible(t.standard_output()), visible(c.expected));
    EXPECT_EQ(screen().stream_column, c.stream_column);
    // Redirected output must leave the screen alone completely: no cell is written, and the print
    // position stays where the program started.
    EXPECT_EQ(t.display.cell_writes(), 0);
    EXPECT_EQ(row_text(t.display, 1), repeat('.', 80));
    expect_position(t, 1, 1);  // the print position does not move
  }
}

TEST(TextScreenRedirected, write_text_equals_put_char_byte_by_byte) {
  // clang-format off
  const std::string texts[] = {
      "plain",
      std::string("a\0b\rc\nd\x07\x09\x1F" "e\x84", 13),
      repeat('x', 300) + "\r" + repeat('y', 20),  // longer than one buffer
      repeat('\r', 200),
  };
  // clang-format on
  for (const auto& text : texts) {
    SCOPED_TRACE(visible(text.substr(0, 20)));
    TestScreen bytewise(ScreenSetup{.stdout_console = false});
    for (const char byte : text) console::put_char(static_cast<std::uint8_t>(byte));
    // The output and the stream column of the first run are taken before the second TestScreen
    // begins anew.
    const std::string expected = bytewise.standard_output();
    const int column = screen().stream_column;

    TestScreen run(ScreenSetup{.stdout_console = false});
    console::write_text(text);
    EXPECT_EQ(visible(run.standard_output()), visible(expected));
    EXPECT_EQ(screen().stream_column, column);
  }
}

TEST(TextScreenRedirected, fit_rule_works_on_the_stream_column) {
  TestScreen t(ScreenSetup{.stdout_console = false});
  // After 66 bytes the stream column is 67. Fourteen more end in column 80 and fit exactly, which
  // leaves 81, the same line-full state as on the screen.
  console::print_text(repeat('a', 66), Ending::stay);
  console::print_text(repeat('b', 14), Ending::stay);  // fits: columns 67-80
  EXPECT_EQ(t.standard_output(), repeat('a', 66) + repeat('b', 14));
  EXPECT_EQ(screen().stream_column, 81);
  console::print_text("", Ending::stay);
  console::print_text("c", Ending::stay);  // no room: a line end first
  EXPECT_EQ(t.standard_output(), repeat('a', 66) + repeat('b', 14) + "\r\nc");
  console::print_text(repeat('d', 100), Ending::stay);  // never wraps
  // The offset 83 is what went out before: 66 + 14 bytes, the line end's 2 bytes and "c". The 100
  // bytes do not fit behind "c" and get a line end in front, but they are not broken at column 80,
  // so the stream column reaches 101.
  EXPECT_EQ(t.standard_output().substr(83), "\r\n" + repeat('d', 100));
  EXPECT_EQ(screen().stream_column, 101);
}

TEST(TextScreenRedirected, stream_column_of_a_long_line_stays_full) {
  TestScreen t(ScreenSetup{.stdout_console = false});
  console::write_text(repeat('a', 300));
  // The column stops at 255 instead of starting over. Counted modulo 256, column 301 would become
  // 45, and the "x" below would seem to fit into a line that is long full.
  EXPECT_EQ(screen().stream_column, 255);
  console::print_text("x", Ending::stay);
  EXPECT_EQ(t.standard_output().substr(300), "\r\nx");
  EXPECT_EQ(screen().stream_column, 2);
}

TEST(TextScreenRedirected, line_input_goes_to_the_screen) {
  TestScreen t(ScreenSetup{.stdout_console = false});
  // While a line is being read, output goes to the screen even though standard output is
  // redirected. After end_line_input it goes back to the stream, and the screen position stays
  // behind the echoed text.
  console::begin_line_input(true);
  console::print_text("echo", Ending::stay);
  EXPECT_EQ(row_text(t.display, 1), whole_row("echo"));
  EXPECT_EQ(t.standard_output(), "");
  expect_position(t, 1, 5);
  console::end_line_input();
  console::print_text("out", Ending::end_line);
  EXPECT_EQ(t.standard_output(), "out\r\n");
  expect_position(t, 1, 5);
}

TEST(TextScreenRedirected, screen_operations_still_act_on_the_screen) {
  TestScreen t(ScreenSetup{.stdout_console = false});
  mark_screen(t.display);
  console::set_color(0, 7);
  // The clear works on the display and not on the stream, and it blanks row 25 too, as the key
  // line is off.
  console::clear_screen();
  EXPECT_EQ(row_text(t.display, 1), repeat(' ', 80));
  EXPECT_EQ(row_text(t.display, 25), repeat(' ', 80));
  EXPECT_EQ(t.display.cell(25, 1).attribute, 0x70);
  EXPECT_EQ(t.standard_output(), "");
}

TEST(TextScreenRedirected, the_key_line_is_written_nowhere) {
  TestScreen t(ScreenSetup{.stdout_console = false});
  mark_screen(t.display);
  console::toggle_key_line();
  // With the key line on and output redirected, the clear leaves row 25 alone: the markers remain,
  // where a clear without the key line would have blanked them.
  console::clear_screen();
  EXPECT_EQ(t.standard_output(), "");
  EXPECT_EQ(row_text(t.display, 25), repeat('.', 80));
  EXPECT_EQ(screen().stream_column, 1);
  console::begin_line_input(true);  // the key line toggled during input reaches the screen
  // The key line is still switched on from above, so drawing it is enough once line input has
  // turned output to the screen.
  console::draw_bottom_row();
  EXPECT_EQ(row_text(t.display, 25), key_line());
  EXPECT_EQ(t.standard_output(), "");
}

// --- Text under a picture ----------------------------------------------------------------------

TEST(TextScreenPicture, text_item_under_a_picture_raises_error_13) {
  TestScreen t;
  console::set_picture("####.#");
  // The picture is tested before anything is written, so the refused item leaves no glyph behind.
  // The picture stays in force after the error until finish_statement drops it, which is why the
  // same text is accepted further down.
  const auto error = error_of([] { console::print_text("x", Ending::stay); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, 13);
  EXPECT_EQ(error->site, ErrorSite::text_under_picture);
  EXPECT_EQ(t.display.cell_writes(), 0);
  console::finish_statement();  // forgets the picture
  console::print_text("x", Ending::stay);
  EXPECT_EQ(t.display.cell(1, 1).character, 'x');
}

// --- The console output ------------------------------------------------------------------------

TEST(TextScreenConsolePut, writes_as_a_teletype_at_the_print_position) {
  // Here CR and LF are two separate moves, while put_char takes either one as a whole line end. CR
  // goes to column 1 and LF goes down in the same column: "a\nb" from column 5 puts "b" in column
  // 6 of the next row and ends at 7. A backspace just moves, without blanking, so "c" overwrites
  // "b" in the third backspace-like row of the table's column order.
  struct Case {
    const char* name;
    int row, column;
    std::string bytes;
    int end_row, end_column;
    std::string row_text;  // the start row from the start column on, as many as given
    int bells;
  };
  // clang-format off
  const Case cases[] = {
      {"glyphs", 3, 5, "Modul", 3, 10, "Modul.", 0},
      {"CR LF", 3, 5, "ab\r\ncd", 4, 3, "ab..", 0},
      {"LF keeps the column", 3, 5, "a\nb", 4, 7, "a.", 0},
      {"backspace steps left", 3, 5, "ab\x08" "c", 3, 7, "ac.", 0},
      {"backspace stops at column 1", 3, 1, "\x08\x08" "c", 3, 2, "c.", 0},
      {"bell", 3, 5, "\x07", 3, 5, ".", 1},
      {"wraps at the right edge", 3, 79, "xyz", 4, 2, "xy", 0},
      {"other control bytes are glyphs", 3, 5, "\x1B\x09", 3, 7, "\x1B\x09.", 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t(ScreenSetup{.stdout_console = false});  // never redirected
    mark_screen(t.display);
    // Positions are set on the marked screen, so the '.' at the end of an expected text shows that
    // the cell behind the last glyph was not touched.
    console::set_position(static_cast<std::uint8_t>(c.row), static_cast<std::uint8_t>(c.column));
    for (const char byte : c.bytes) console::console_put(static_cast<std::uint8_t>(byte));
    expect_position(t, c.end_row, c.end_column);
    EXPECT_EQ(row_text(t.display, c.row)
                  .substr(static_cast<std::size_t>(c.column - 1), c.row_text.size()),
              c.row_text);
    EXPECT_EQ(t.display.bells(), c.bells);
    // This output reaches the display although standard output is redirected, and the stream gets
    // nothing.
    EXPECT_EQ(t.standard_output(), "");
  }
}

TEST(TextScreenConsolePut, line_feed_at_the_window_bottom_scrolls_it) {
  TestScreen t;
  mark_screen(t.display);
  console::set_color(0, 7);  // the attribute the console output finds
  console::set_position(24, 3);
  // CR first goes to column 1 of row 24, then LF scrolls the window. "ab" therefore moves up to
  // row 23, columns 3 and 4, and the new row 24 is blank in the current attribute 0x70, while row
  // 25 keeps its markers.
  for (const char byte : std::string("ab\r\n"))
    console::console_put(static_cast<std::uint8_t>(byte));
  expect_position(t, 24, 1);
  EXPECT_EQ(row_text(t.display, 23).substr(0, 5), "..ab.");
  EXPECT_EQ(row_text(t.display, 24), repeat(' ', 80));
  EXPECT_EQ(row_attributes(t.display, 24), std::vector<std::uint8_t>(80, 0x70));
  EXPECT_EQ(row_text(t.display, 25), repeat('.', 80));
}

}  // namespace
