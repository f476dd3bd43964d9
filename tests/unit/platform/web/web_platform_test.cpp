// The browser platform on a page of the test's own: what the display hands the page, how the
// keyboard takes in the page's key events, and a whole run of the calculator on them.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "calculator/main_loop.h"
#include "console/program.h"
#include "platform/memory/display.h"
#include "platform/vga_colours.h"
#include "platform/web/display.h"
#include "platform/web/keyboard.h"
#include "platform/web/page.h"
#include "platform/web/system.h"
#include "tests/support/keys.h"
#include "tests/support/screen.h"

namespace {

using platform::Cell;
using platform::CursorLines;
using platform::KeyEvent;
using platform::Keystroke;
using platform::PageCell;
using test_support::describe;

// The literal breaks after the escape because a hex escape takes in every hex digit that follows:
// with "be" in the same literal it would read \x9Abe, which fits no char. The text ends just
// before the address, so a test can compare only this much of the row.
const std::string report =
    "\x9A"
    "berlauf in Modul LORK     an Adresse ";
// Split for the same reason as above: the "c" of "cken" is a hex digit and would join the escape
// \x81.
const std::string press_any_key =
    "Beliebige Taste zum Fortsetzen dr\x81"
    "cken";

// A page that keeps what it was given: the cells drawn, the cursor, the palette; and key events
// that the test queues at once or lets arrive at the program's waits.
class FakePage final : public platform::Page {
 public:
  void load_palette(const std::uint32_t* colours, int count) override {
    palette.assign(colours, colours + count);
  }
  // The row number is noted on each call, repeats included, so a test can tell which rows were
  // handed over and not just what they hold. Columns count from 1, the packed array from 0.
  void draw_row(int row, const PageCell* packed, int count) override {
    rows_drawn.push_back(row);
    for (int column = 1; column <= count; ++column) at(row, column) = packed[column - 1];
  }
  void show_cursor(int row, int column, CursorLines lines, bool visible) override {
    cursor_row = row;
    cursor_column = column;
    cursor_lines = lines;
    cursor_visible = visible;
  }
  void bell() override { ++bells; }
  std::optional<KeyEvent> take_key_event() override {
    if (queued.empty()) return std::nullopt;
    KeyEvent event = queued.front();
    queued.pop_front();
    return event;
  }
  // Each call counts in `waits`, even one that returns at once because events are already queued.
  // Otherwise one batch of `arrivals` moves into the queue, so a batch stands for what is typed
  // during one wait. With no batch left it throws, which turns a program waiting for ever into a
  // failed test instead of a hang.
  void wait_for_key_event() override {
    ++waits;
    if (!queued.empty()) return;
    if (arrivals.empty()) throw std::logic_error("the program waits for a key nobody types");
    queued.insert(queued.end(), arrivals.front().begin(), arrivals.front().end());
    arrivals.pop_front();
  }
  // No real time passes; the milliseconds are only added up. The hook then runs inside the pause,
  // which lets a test queue keys that arrive while the program sleeps.
  void sleep(int milliseconds) override {
    slept += milliseconds;
    if (during_sleep) during_sleep();
  }
  void end_run(std::string_view text) override { notices.emplace_back(text); }

  // Row and column count from 1 and must stay within 25 and 80, as the index is not checked. Row
  // 5, column 79 gives (5 - 1) * 80 + 78 = 398.
  PageCell& at(int row, int column) {
    return shown[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
  }

  // The characters of a row as code page 437 bytes.
  std::string row_text(int row) {
    std::string text;
    for (int column = 1; column <= 80; ++column)
      text += static_cast<char>((at(row, column) >> 8) & 0xFF);
    return text;
  }

  std::vector<PageCell> shown = std::vector<PageCell>(80 * 25, 0);  // 0: never drawn
  // Grows over all flushes, so a test clears it before the flush it wants to look at.
  std::vector<int> rows_drawn;
  std::vector<std::uint32_t> palette;
  int cursor_row = 0, cursor_column = 0;
  CursorLines cursor_lines;
  bool cursor_visible = false;
  int bells = 0;
  int waits = 0;
  int slept = 0;
  std::vector<std::string> notices;
  std::deque<KeyEvent> queued;                 // waiting in the page's queue
  std::deque<std::vector<KeyEvent>> arrivals;  // typed at the program's next waits
  std::function<void()> during_sleep;
};

// Sets no modifier but Ctrl; the others keep the defaults of KeyEvent.
KeyEvent key(std::string code, std::string name, bool ctrl = false) {
  KeyEvent e;
  e.code = std::move(code);
  e.key = std::move(name);
  e.ctrl = ctrl;
  return e;
}

// The key events that type `text` (digits, '.', '-') and then Enter.
std::vector<KeyEvent> typed_line(const std::string& text) {
  std::vector<KeyEvent> events;
  for (const char c : text) {
    // Whatever is neither '.' nor '-' becomes "Digit" plus the character, which names a real key
    // only for 0 to 9. "100" gives Digit1, Digit0, Digit0 and then Enter.
    const std::string code = c == '.' ? "Period" : c == '-' ? "Minus" : std::string("Digit") + c;
    events.push_back(key(code, std::string(1, c)));
  }
  events.push_back(key("Enter", "Enter"));
  return events;
}

// --- The display --------------------------------------------------------------------------------

TEST(WebDisplay, a_cell_goes_to_the_page_with_its_glyph_code_and_attribute) {
  // The attribute sits in the low byte, the code page 437 byte in the next, and the Unicode code
  // point above them: 0xE4 << 16 | 0x84 << 8 | 0x70.
  EXPECT_EQ(platform::page_cell({0x84, 0x70}), 0x00E48470u);  // ä, black on light grey
  EXPECT_EQ(platform::page_cell({0xC9, 0x8F}), 0x2554C98Fu);  // ╔, blinking white on black
  EXPECT_EQ(platform::page_cell({0x20, 0x07}), 0x00202007u);
}

TEST(WebDisplay, the_palette_is_the_vga_colours) {
  FakePage page;
  platform::WebDisplay display(page);
  display.load_palette();
  // An ASSERT, since the lines below index the palette and must not run on one that is too short.
  ASSERT_EQ(page.palette.size(), 16u);
  EXPECT_EQ(page.palette[0], 0x000000u);
  EXPECT_EQ(page.palette[6], 0xAA5500u);  // brown
  EXPECT_EQ(page.palette[7], 0xAAAAAAu);
  EXPECT_EQ(page.palette[15], 0xFFFFFFu);
}

TEST(WebDisplay, flush_hands_over_only_the_rows_that_changed) {
  FakePage page;
  platform::WebDisplay display(page);
  display.flush();
  EXPECT_EQ(page.rows_drawn.size(), 25u) << "the first flush draws the whole screen";
  EXPECT_EQ(page.row_text(25), test_support::whole_row(""));

  page.rows_drawn.clear();
  display.flush();
  EXPECT_TRUE(page.rows_drawn.empty());

  const Cell cells[] = {{'4', 0x07}, {'2', 0x07}};
  // Two cells from column 79 end exactly at the right edge. The fill takes top, left, bottom,
  // right, so it covers rows 7 and 8; one flush then hands over all three rows in ascending order.
  display.write_cells(5, 79, cells, 2);
  display.fill(7, 3, 8, 4, 0x70);
  display.flush();
  EXPECT_EQ(page.rows_drawn, (std::vector<int>{5, 7, 8}));
  EXPECT_EQ(page.row_text(5).substr(78), "42");

  page.rows_drawn.clear();
  display.scroll_up(2, 24, 0x07);
  display.flush();
  // Rows 2 to 24 are 24 - 2 + 1 = 23 rows. Those holding only blanks before and after the scroll
  // are handed over too, so a row counts as changed when an operation covers it. The text of row 5
  // is now in row 4.
  EXPECT_EQ(page.rows_drawn.size(), 23u);
  EXPECT_EQ(page.row_text(4).substr(78), "42");
}

// Random operations on the web display and on the in-memory one: after every flush the page
// shows the same cells as the in-memory display holds.
TEST(WebDisplay, the_page_shows_what_the_operations_made) {
  FakePage page;
  platform::WebDisplay display(page);
  platform::MemoryDisplay reference;
  // The fixed seed makes a failing step come back on the next run. Another standard library may
  // give another sequence, because the distribution's algorithm is left to the implementation.
  std::mt19937 random(18);
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int step = 0; step < 3000; ++step) {
    const auto attribute = static_cast<std::uint8_t>(pick(0, 255));
    switch (pick(0, 3)) {
      case 0: {
        // The count reaches at most 81 - column, so a run never passes the right edge: column 80
        // allows 0 or 1 cells, column 1 up to 80. Empty runs are part of the test.
        const int row = pick(1, 25), column = pick(1, 80), count = pick(0, 81 - column);
        std::vector<Cell> cells(static_cast<std::size_t>(count));
        for (Cell& cell : cells) cell = {static_cast<std::uint8_t>(pick(0, 255)), attribute};
        display.write_cells(row, column, cells.data(), count);
        reference.write_cells(row, column, cells.data(), count);
        break;
      }
      case 1: {
        // Picking the bottom from `top` upwards keeps the range in order and includes a scroll of
        // a single row.
        const int top = pick(1, 25), bottom = pick(top, 25);
        display.scroll_up(top, bottom, attribute);
        reference.scroll_up(top, bottom, attribute);
        break;
      }
      case 2: {
        const int top = pick(1, 25), bottom = pick(top, 25);
        const int left = pick(1, 80), right = pick(left, 80);
        display.fill(top, left, bottom, right, attribute);
        reference.fill(top, left, bottom, right, attribute);
        break;
      }
      // About one step in four flushes, so several operations usually pile up before a comparison.
      // The whole screen is compared, not just the rows drawn, so a changed row that was not
      // handed over shows up as stale.
      default: {
        display.flush();
        for (int row = 1; row <= 25; ++row) {
          for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(page.at(row, column), platform::page_cell(reference.cell(row, column)))
                << "step " << step << ", row " << row << ", column " << column;
          }
        }
      }
    }
  }
}

TEST(WebDisplay, the_cursor_reaches_the_page_at_the_flush) {
  FakePage page;
  platform::WebDisplay display(page);
  display.flush();
  EXPECT_EQ(page.cursor_row, 1);
  EXPECT_EQ(page.cursor_column, 1);
  EXPECT_EQ(page.cursor_lines, (CursorLines{6, 7}));
  EXPECT_TRUE(page.cursor_visible);

  display.set_cursor_visible(false);
  display.set_cursor_position(3, 36);
  display.set_cursor_lines({4, 7});
  EXPECT_EQ(page.cursor_column, 1) << "nothing before the flush";
  display.flush();
  EXPECT_EQ(page.cursor_row, 3);
  EXPECT_EQ(page.cursor_column, 36);
  EXPECT_EQ(page.cursor_lines, (CursorLines{4, 7}));
  EXPECT_FALSE(page.cursor_visible);

  // Column 81 is a valid position for the display but not for the page, which gets the cursor at
  // column 80.
  display.set_cursor_position(10, 81);  // the line-full state
  display.flush();
  EXPECT_EQ(page.cursor_column, 80);

  display.reset();
  display.flush();
  EXPECT_EQ(page.cursor_row, 1);
  EXPECT_TRUE(page.cursor_visible);
}

// --- The keyboard -------------------------------------------------------------------------------

TEST(WebKeyboard, keeps_the_order_of_the_page_and_drops_events_without_a_keystroke) {
  FakePage page;
  platform::WebKeyboard keyboard(page);
  page.queued = {key("ShiftLeft", "Shift"), key("Digit1", "1"), key("KeyE", "Dead"),
                 key("ArrowLeft", "ArrowLeft"), key("KeyT", "t", true)};
  // Shift comes first and gives no keystroke, so the keyboard has to look past it to find the 1.
  EXPECT_TRUE(keyboard.key_waiting());
  std::vector<Keystroke> keys;
  while (const auto k = keyboard.poll_key()) keys.push_back(*k);
  EXPECT_EQ(describe(keys), "(31,02) (E0,4B) (14,14) ");
  EXPECT_FALSE(keyboard.key_waiting());
}

TEST(WebKeyboard, an_event_without_a_keystroke_is_no_key_to_wait_for) {
  FakePage page;
  platform::WebKeyboard keyboard(page);
  page.queued = {key("ShiftLeft", "Shift")};
  EXPECT_FALSE(keyboard.key_waiting());
  // The first wait brings only Control, which gives no keystroke, so wait_for_key has to wait
  // again; the second brings the a. Hence two waits.
  page.arrivals = {{key("ControlLeft", "Control")}, {key("KeyA", "a")}};
  keyboard.wait_for_key();
  EXPECT_EQ(page.waits, 2);
  EXPECT_EQ(describe({*keyboard.poll_key()}), "(61,1E) ");
}

TEST(WebKeyboard, discard_drops_the_keys_the_page_still_holds) {
  FakePage page;
  platform::WebKeyboard keyboard(page);
  page.queued = {key("Digit1", "1")};
  // The page has no way to peek, so this call moves the 1 into the keyboard's own buffer. With 2
  // and 3 then queued in the page, discard has to empty both places.
  EXPECT_TRUE(keyboard.key_waiting());
  page.queued = {key("Digit2", "2"), key("Digit3", "3")};
  keyboard.discard();
  EXPECT_FALSE(keyboard.poll_key().has_value());
}

TEST(WebKeyboard, a_full_buffer_drops_further_keys) {
  FakePage page;
  platform::WebKeyboard keyboard(page);
  // The first poll takes in the whole queue of 301 events, of which 256 fit. The last key read is
  // a 7 and not Enter, which shows that the newest keys are dropped and the oldest kept.
  for (int i = 0; i < 300; ++i) page.queued.push_back(key("Digit7", "7"));
  page.queued.push_back(key("Enter", "Enter"));
  int taken = 0;
  Keystroke last;
  while (const auto k = keyboard.poll_key()) {
    ++taken;
    last = *k;
  }
  EXPECT_EQ(taken, 256);
  EXPECT_EQ(describe({last}), "(37,08) ");
}

// --- A whole run --------------------------------------------------------------------------------

class WebRun : public ::testing::Test {
 protected:
  // The platform is given pointers to this fixture's members, so each test installs its own before
  // it runs the program.
  WebRun() { platform::install({&display, &keyboard, &system}); }

  int run() { return console::start_program(calculator::run_calculator); }

  // Declared before the display, keyboard and system: they are built with a reference to it, and
  // members are constructed in order of declaration.
  FakePage page;
  platform::WebDisplay display{page};
  platform::WebKeyboard keyboard{page};
  platform::WebSystem system{page};
};

TEST_F(WebRun, the_page_for_100_and_the_normal_end) {
  // One batch for each prompt: 100 is calculated, 0 ends the run. A further wait for a key would
  // throw in the page.
  page.arrivals = {typed_line("100"), typed_line("0")};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(page.row_text(1), test_support::whole_row("Z\x84hlwerkstand: 100 "));
  EXPECT_EQ(page.row_text(3), test_support::whole_row("L-125  16.6 min       13.4 min"));
  EXPECT_EQ(page.at(2, 1) & 0xFF, 0x70u) << "the header in black on light grey";
  EXPECT_EQ(page.at(2, 57) & 0xFF, 0x07u);
  EXPECT_EQ(page.row_text(22), test_support::whole_row("Z\x84hlwerkstand eingeben: (0 = Ende) 0"));
  EXPECT_EQ(page.slept, 0) << "no pause prompt at the normal end";
  EXPECT_TRUE(page.cursor_visible) << "the cursor is shown again at the end";
}

// The pause prompt lets the page's pause pass: keys typed until then are thrown away, and the
// run ends with the next key.
TEST_F(WebRun, overflow_ends_after_the_pause_prompt_and_a_later_key) {
  page.arrivals = {typed_line("30000"), {key("KeyX", "x")}};
  // The y arrives during the pause and has to be thrown away. If it ended the run, the batch with
  // x would still be in `arrivals` and the last check would fail.
  page.during_sleep = [this] { page.queued.push_back(key("KeyY", "y")); };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(console::current_error(), 0x1006);
  EXPECT_EQ(page.slept, 100);
  EXPECT_EQ(page.row_text(1), test_support::whole_row("Z\x84hlwerkstand: 30000 "));
  EXPECT_EQ(page.row_text(3), test_support::whole_row(""));
  EXPECT_EQ(page.row_text(4).substr(0, report.size()), report);
  EXPECT_EQ(page.row_text(6), test_support::whole_row(press_any_key));
  EXPECT_TRUE(page.arrivals.empty()) << "the run waited for the key after the pause";
}

TEST_F(WebRun, ctrl_c_and_pause_break_the_input) {
  for (const KeyEvent& breaking : {key("KeyC", "c", true), key("Pause", "Pause")}) {
    SCOPED_TRACE(breaking.code);
    // Both passes share one fixture, so the screen of the first run is cleared before the second.
    display.reset();
    // The break ends the first batch; the Enter is there for the wait that follows it.
    page.arrivals = {{key("Digit1", "1"), key("Digit2", "2"), breaking}, {key("Enter", "Enter")}};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(console::current_error(), 0x800D);
    // 51 characters: 35 of prompt, the 2 digits echoed before the break, and 14 for the break
    // mark.
    EXPECT_EQ(page.row_text(3).substr(0, 51),
              "Z\x84hlwerkstand eingeben: (0 = Ende) 12*Unterbrochen*");
  }
}

}  // namespace
