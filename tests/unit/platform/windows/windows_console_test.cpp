// The Windows console platform on a real console (under Wine here, through tests/tools/
// run_under_wine): the display on a screen buffer of the test's own, read back cell by cell; the
// keyboard on the console's input, fed with input records; the control handler; the
// operating-system services on pipes; and the hand-back of everything the session changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/api.h"
#include "platform/windows/console.h"
#include "platform/windows/display.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/system.h"
#include "tests/support/keys.h"

namespace {

using platform::Cell;
using platform::CursorLines;
using platform::Keystroke;
using test_support::describe;

// The test's console input: its standard input, which run_under_wine makes the console.
HANDLE console_input() { return GetStdHandle(STD_INPUT_HANDLE); }

DWORD mode_of(HANDLE handle) {
  DWORD mode = 0;
  GetConsoleMode(handle, &mode);
  return mode;
}

// A screen buffer of the test's own, 100 columns by `rows` with a window of 90 x `window_rows` at
// its top, holding some earlier text in its first rows and the cursor below it. Nothing the tests
// do reaches the console's own screen.
class ScreenBuffer {
 public:
  explicit ScreenBuffer(SHORT rows = 80, SHORT window_rows = 30) {
    handle_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << GetLastError();
    // The buffer first grows to its width, the window shrinks into it, then the buffer to its
    // height: the window may never be larger than the buffer.
    CONSOLE_SCREEN_BUFFER_INFO found{};
    GetConsoleScreenBufferInfo(handle_, &found);
    EXPECT_NE(
        SetConsoleScreenBufferSize(handle_, COORD{100, std::max<SHORT>(found.dwSize.Y, rows)}), 0)
        << GetLastError();
    const SMALL_RECT window{0, 0, 89, static_cast<SHORT>(window_rows - 1)};
    EXPECT_NE(SetConsoleWindowInfo(handle_, TRUE, &window), 0) << GetLastError();
    EXPECT_NE(SetConsoleScreenBufferSize(handle_, COORD{100, rows}), 0) << GetLastError();
    put_text(0, 0, L"earlier line 1");
    put_text(0, 1, L"earlier line 2");
    SetConsoleCursorPosition(handle_, COORD{0, 2});
  }
  ~ScreenBuffer() { CloseHandle(handle_); }
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  HANDLE handle() const { return handle_; }

  void put_text(int x, int y, const std::wstring& text) const {
    DWORD done = 0;
    WriteConsoleOutputCharacterW(handle_, text.data(), static_cast<DWORD>(text.size()),
                                 COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)}, &done);
  }

  CHAR_INFO cell(int x, int y) const {
    CHAR_INFO result{};
    SMALL_RECT region{static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(x),
                      static_cast<SHORT>(y)};
    EXPECT_NE(ReadConsoleOutputW(handle_, &result, COORD{1, 1}, COORD{0, 0}, &region), 0);
    return result;
  }

  std::wstring text(int x, int y, int count) const {
    std::wstring out;
    for (int i = 0; i < count; ++i) out += cell(x + i, y).Char.UnicodeChar;
    return out;
  }

  CONSOLE_SCREEN_BUFFER_INFO info() const {
    CONSOLE_SCREEN_BUFFER_INFO result{};
    GetConsoleScreenBufferInfo(handle_, &result);
    return result;
  }

  CONSOLE_CURSOR_INFO cursor() const {
    CONSOLE_CURSOR_INFO result{};
    GetConsoleCursorInfo(handle_, &result);
    return result;
  }

 private:
  HANDLE handle_;
};

std::string narrow(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

class WindowsDisplayTest : public ::testing::Test {
 protected:
  WindowsDisplayTest() : console_(console_input(), buffer_.handle()), display_(console_) {}

  // The area's cell (1-based, as on the display).
  CHAR_INFO area_cell(int row, int column) const {
    return buffer_.cell(display_.origin_column() + column - 1, display_.origin_row() + row - 1);
  }

  void write(int row, int column, const std::vector<Cell>& cells) {
    display_.write_cells(row, column, cells.data(), static_cast<int>(cells.size()));
  }

  ScreenBuffer buffer_;
  platform::WindowsConsole console_;
  platform::WindowsDisplay display_;
};

TEST_F(WindowsDisplayTest, the_first_operation_pushes_the_window_up_and_clears_the_area) {
  EXPECT_EQ(buffer_.text(0, 0, 14), L"earlier line 1") << "nothing happens before it";
  display_.set_cursor_visible(false);
  // One line end per window row from the window's bottom row: the window's 30 rows went up.
  EXPECT_EQ(display_.origin_row(), 30);
  EXPECT_EQ(display_.origin_column(), 0);
  EXPECT_EQ(buffer_.info().srWindow.Top, 30) << "the window shows the area";
  EXPECT_EQ(buffer_.text(0, 0, 14), L"earlier line 1") << "the earlier text is kept above";
  EXPECT_EQ(buffer_.text(0, 1, 14), L"earlier line 2");
  for (const int row : {1, 13, 25}) {
    for (const int column : {1, 80}) {
      EXPECT_EQ(area_cell(row, column).Char.UnicodeChar, L' ');
      EXPECT_EQ(area_cell(row, column).Attributes, 0x07);
    }
  }
  EXPECT_EQ(buffer_.info().dwCursorPosition.X, 0);
  EXPECT_EQ(buffer_.info().dwCursorPosition.Y, 30) << "the cursor at row 1, column 1";
}

// A buffer no larger than its window (as Windows Terminal and Wine give one) scrolls instead: the
// earlier text leaves it, and the area is its top.
TEST(WindowsDisplay, a_buffer_as_large_as_its_window_scrolls_the_earlier_text_out) {
  ScreenBuffer buffer(30, 30);
  platform::WindowsConsole console(console_input(), buffer.handle());
  platform::WindowsDisplay display(console);
  display.set_cursor_visible(false);
  EXPECT_EQ(display.origin_row(), 0);
  EXPECT_EQ(buffer.info().srWindow.Top, 0);
  EXPECT_EQ(buffer.text(0, 0, 14), std::wstring(14, L' '));
}

TEST_F(WindowsDisplayTest, cells_show_their_glyph_and_attribute) {
  struct Case {
    Cell cell;
    wchar_t glyph;
    WORD attribute;
  };
  const Case cases[] = {
      {{'A', 0x07}, L'A', 0x07},       {{0x84, 0x1F}, L'\u00E4', 0x1F},
      {{0xC9, 0x70}, L'\u2554', 0x70}, {{0x01, 0x4E}, L'\u263A', 0x4E},
      {{0x00, 0x07}, L' ', 0x07},      {{0x7F, 0x0A}, L'\u2302', 0x0A},
      {{0xE1, 0x87}, L'\u00DF', 0x87},  // blinking: the bright background
  };
  std::vector<Cell> cells;
  for (const Case& c : cases) cells.push_back(c.cell);
  write(5, 10, cells);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const CHAR_INFO shown = area_cell(5, 10 + static_cast<int>(i));
    EXPECT_EQ(shown.Char.UnicodeChar, cases[i].glyph);
    EXPECT_EQ(shown.Attributes, cases[i].attribute);
  }
  EXPECT_EQ(area_cell(5, 9).Char.UnicodeChar, L' ') << "nothing before the run";
}

TEST_F(WindowsDisplayTest, only_the_area_is_written) {
  display_.load_palette();
  // Beside the area, in columns 81 to 100 of its rows, and below it.
  const int origin = display_.origin_row();
  buffer_.put_text(80, origin, L"beside");
  buffer_.put_text(80, origin + 24, L"beside");
  display_.fill(1, 1, 25, 80, 0x1E);
  display_.scroll_up(1, 24, 0x70);
  write(1, 75, std::vector<Cell>(6, Cell{'x', 0x07}));
  EXPECT_EQ(buffer_.text(80, origin, 6), L"beside");
  EXPECT_EQ(buffer_.text(80, origin + 24, 6), L"beside");
  EXPECT_EQ(area_cell(1, 80).Char.UnicodeChar, L'x');
  EXPECT_EQ(area_cell(25, 80).Attributes, 0x1E);
}

TEST_F(WindowsDisplayTest, scrolling_moves_the_text_window_and_fills_its_last_row) {
  write(1, 1, {{'1', 0x07}});
  write(2, 1, {{'2', 0x1F}});
  write(24, 1, {{'4', 0x07}});
  write(25, 1, {{'5', 0x07}});
  display_.scroll_up(1, 24, 0x70);
  EXPECT_EQ(area_cell(1, 1).Char.UnicodeChar, L'2');
  EXPECT_EQ(area_cell(1, 1).Attributes, 0x1F);
  EXPECT_EQ(area_cell(23, 1).Char.UnicodeChar, L'4');
  EXPECT_EQ(area_cell(24, 1).Char.UnicodeChar, L' ');
  EXPECT_EQ(area_cell(24, 80).Attributes, 0x70);
  EXPECT_EQ(area_cell(25, 1).Char.UnicodeChar, L'5') << "the bottom row stays";
  // A scroll of one row only blanks it.
  display_.scroll_up(25, 25, 0x17);
  EXPECT_EQ(area_cell(25, 1).Char.UnicodeChar, L' ');
  EXPECT_EQ(area_cell(25, 1).Attributes, 0x17);
}

TEST_F(WindowsDisplayTest, fill_blanks_a_rectangle) {
  write(3, 1, std::vector<Cell>(80, Cell{'#', 0x07}));
  write(4, 1, std::vector<Cell>(80, Cell{'#', 0x07}));
  display_.fill(3, 5, 4, 8, 0x47);
  EXPECT_EQ(narrow(buffer_.text(0, display_.origin_row() + 2, 10)), "####    ##");
  EXPECT_EQ(narrow(buffer_.text(0, display_.origin_row() + 3, 10)), "####    ##");
  EXPECT_EQ(area_cell(3, 5).Attributes, 0x47);
  EXPECT_EQ(area_cell(3, 9).Attributes, 0x07);
}

TEST_F(WindowsDisplayTest, the_cursor_follows_position_shape_and_visibility) {
  display_.set_cursor_position(3, 36);
  COORD at = buffer_.info().dwCursorPosition;
  EXPECT_EQ(at.X, display_.origin_column() + 35);
  EXPECT_EQ(at.Y, display_.origin_row() + 2);
  display_.set_cursor_position(3, 81);  // the line-full state
  EXPECT_EQ(buffer_.info().dwCursorPosition.X, 80);

  struct Case {
    CursorLines lines;
    bool visible;
    DWORD percent;
  };
  const Case cases[] = {
      {{7, 7}, true, 13},  // normal: the bottom scan line
      {{4, 7}, true, 50},  // insert: the lower half
      {{0, 7}, false, 100},
      {{6, 7}, true, 25},
  };
  for (const Case& c : cases) {
    display_.set_cursor_lines(c.lines);
    display_.set_cursor_visible(c.visible);
    EXPECT_EQ(buffer_.cursor().dwSize, c.percent);
    EXPECT_EQ(buffer_.cursor().bVisible != 0, c.visible);
  }
}

// The bell is the console's own: the BEL character, taken as a control (processed output), so it
// neither shows a glyph nor moves the cursor.
TEST_F(WindowsDisplayTest, the_bell_writes_nothing) {
  write(2, 1, {{'a', 0x07}, {'b', 0x07}});
  display_.set_cursor_position(2, 2);
  display_.bell();
  EXPECT_EQ(narrow(buffer_.text(0, display_.origin_row() + 1, 3)), "ab ");
  EXPECT_EQ(buffer_.info().dwCursorPosition.X, 1);
  EXPECT_EQ(buffer_.info().dwCursorPosition.Y, display_.origin_row() + 1);
}

TEST(WindowsCursorShape, percent_and_scan_lines) {
  EXPECT_EQ(platform::cursor_percent({7, 7}), 13);
  EXPECT_EQ(platform::cursor_percent({4, 7}), 50);
  EXPECT_EQ(platform::cursor_percent({7, 6}), 13) << "start after end: the normal shape";
  // The console's own sizes come back as the shape that gives them again.
  for (const int percent : {13, 25, 50, 100}) {
    EXPECT_EQ(platform::cursor_percent(platform::cursor_lines_of_percent(percent)), percent);
  }
  EXPECT_EQ(platform::cursor_lines_of_percent(1), (CursorLines{7, 7}));
}

// What the session changed comes back at the end: the cursor as found, the colours, the modes,
// and the cursor where the shell goes on.
TEST(WindowsConsoleSession, restore_hands_everything_back) {
  ScreenBuffer buffer;
  const CONSOLE_CURSOR_INFO found_cursor{37, TRUE};
  SetConsoleCursorInfo(buffer.handle(), &found_cursor);
  SetConsoleTextAttribute(buffer.handle(), 0x1E);
  SetConsoleMode(buffer.handle(), ENABLE_PROCESSED_OUTPUT);
  const DWORD found_input_mode =
      mode_of(console_input()) | ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  SetConsoleMode(console_input(), found_input_mode);
  {
    platform::WindowsConsole console(console_input(), buffer.handle());
    EXPECT_EQ(mode_of(console_input()) & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u)
        << "keys are read one by one";
    EXPECT_NE(mode_of(console_input()) & ENABLE_PROCESSED_INPUT, 0u)
        << "the Ctrl+C checking is left as found";
    platform::WindowsSystem system(console, console_input(), buffer.handle());
    system.set_ctrl_c_checking(false);
    EXPECT_FALSE(system.ctrl_c_checking());
    EXPECT_EQ(mode_of(console_input()) & ENABLE_PROCESSED_INPUT, 0u);
    platform::WindowsDisplay display(console);
    EXPECT_EQ(display.start_cursor_lines(), platform::cursor_lines_of_percent(37));
    display.set_cursor_lines({4, 7});
    display.set_cursor_visible(false);
    display.set_cursor_position(3, 36);
    console.restore();
    EXPECT_TRUE(console.handed_back());
    display.write_cells(1, 1, std::vector<Cell>(3, Cell{'x', 0x07}).data(), 3);
    EXPECT_EQ(buffer.cell(0, display.origin_row()).Char.UnicodeChar, L' ')
        << "nothing is drawn once handed back";
    const CONSOLE_SCREEN_BUFFER_INFO info = buffer.info();
    EXPECT_EQ(info.dwCursorPosition.X, 0) << "the shell goes on in column 1";
    EXPECT_EQ(info.dwCursorPosition.Y, display.origin_row() + 3) << "of the next row";
    EXPECT_EQ(info.wAttributes, 0x1E);
    EXPECT_EQ(buffer.cursor().dwSize, 37u);
    EXPECT_NE(buffer.cursor().bVisible, 0);
  }
  EXPECT_EQ(mode_of(buffer.handle()), DWORD{ENABLE_PROCESSED_OUTPUT});
  EXPECT_EQ(mode_of(console_input()), found_input_mode);
}

// With nothing drawn (an end before the first screen operation), the screen buffer is not touched.
TEST(WindowsConsoleSession, an_end_before_drawing_leaves_the_screen_alone) {
  ScreenBuffer buffer;
  {
    platform::WindowsConsole console(console_input(), buffer.handle());
    platform::WindowsDisplay display(console);
  }
  EXPECT_EQ(buffer.text(0, 0, 14), L"earlier line 1");
  EXPECT_EQ(buffer.info().dwCursorPosition.Y, 2) << "the cursor stays where it was";
  EXPECT_EQ(buffer.info().srWindow.Top, 0);
}

// The control events: with the Ctrl+C checking off, Ctrl+Break and Ctrl+C become the keystrokes
// the PC stores for them; with it on, the console is handed back and the default handler ends
// the process.
TEST(WindowsConsoleSession, control_events) {
  ScreenBuffer buffer;
  platform::WindowsConsole console(console_input(), buffer.handle());
  platform::WindowsKeyboard keyboard(console);
  FlushConsoleInputBuffer(console_input());
  console.set_ctrl_c_checking(false);
  EXPECT_TRUE(console.control_event(CTRL_BREAK_EVENT));
  EXPECT_TRUE(console.control_event(CTRL_C_EVENT));
  EXPECT_EQ(WaitForSingleObject(console.signal_event(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(describe({*keyboard.poll_key(), *keyboard.poll_key()}), "(00,00) (03,2E) ");
  EXPECT_EQ(WaitForSingleObject(console.signal_event(), 0), DWORD{WAIT_TIMEOUT});
  EXPECT_FALSE(console.handed_back());
  console.set_ctrl_c_checking(true);
  EXPECT_FALSE(console.control_event(CTRL_C_EVENT));
  EXPECT_TRUE(console.handed_back());
  EXPECT_FALSE(keyboard.key_waiting());
}

TEST(WindowsConsoleSession, closing_the_window_hands_the_console_back) {
  ScreenBuffer buffer;
  platform::WindowsConsole console(console_input(), buffer.handle());
  console.set_ctrl_c_checking(false);
  EXPECT_FALSE(console.control_event(CTRL_CLOSE_EVENT));
  EXPECT_TRUE(console.handed_back());
}

// --- The keyboard ----------------------------------------------------------------------------

INPUT_RECORD key_record(bool down, WORD vk, WORD scan, wchar_t character, DWORD state = 0,
                        WORD repeat = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = vk;
  record.Event.KeyEvent.wVirtualScanCode = scan;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

void feed(const std::vector<INPUT_RECORD>& records) {
  DWORD written = 0;
  ASSERT_NE(WriteConsoleInputW(console_input(), records.data(), static_cast<DWORD>(records.size()),
                               &written),
            0);
  ASSERT_EQ(written, records.size());
}

class WindowsKeyboardTest : public ::testing::Test {
 protected:
  WindowsKeyboardTest() : console_(console_input(), nullptr), keyboard_(console_) {
    FlushConsoleInputBuffer(console_input());
  }

  std::string taken() {
    std::vector<Keystroke> keys;
    while (const auto key = keyboard_.poll_key()) keys.push_back(*key);
    return describe(keys);
  }

  platform::WindowsConsole console_;
  platform::WindowsKeyboard keyboard_;
};

TEST_F(WindowsKeyboardTest, key_events_become_keystrokes_in_order) {
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  feed({
      key_record(true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED),
      key_record(true, '1', 0x02, L'!', SHIFT_PRESSED),
      key_record(false, '1', 0x02, L'!', SHIFT_PRESSED),
      key_record(false, VK_SHIFT, 0x2A, 0),
      focus,
      mouse,
      key_record(true, VK_LEFT, 0x4B, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED),
      key_record(true, 'X', 0x2D, L'x', 0, 3),  // held down: repeated
      key_record(true, VK_RETURN, 0x1C, L'\r'),
  });
  EXPECT_TRUE(keyboard_.key_waiting());
  EXPECT_EQ(taken(), "(21,02) (E0,73) (78,2D) (78,2D) (78,2D) (0D,1C) ");
  EXPECT_FALSE(keyboard_.key_waiting());
}

TEST_F(WindowsKeyboardTest, discard_throws_away_every_waiting_key) {
  feed({key_record(true, 'A', 0x1E, L'a'), key_record(true, 'B', 0x30, L'b')});
  console_.set_ctrl_c_checking(false);
  console_.control_event(CTRL_BREAK_EVENT);
  keyboard_.discard();
  EXPECT_EQ(taken(), "nothing");
  feed({key_record(true, 'C', 0x2E, L'c')});
  EXPECT_EQ(taken(), "(63,2E) ");
}

// wait_for_key sleeps until the console has a key, or the control handler leaves one; input that
// gives no keystroke (a release, a mouse event) does not end the wait.
TEST_F(WindowsKeyboardTest, wait_for_key_sleeps_until_a_key_comes) {
  console_.set_ctrl_c_checking(false);
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* keys;
  };
  const Case cases[] = {
      {"a key typed",
       [] {
         feed({key_record(false, 'A', 0x1E, L'a')});
         feed({key_record(true, 'Q', 0x10, L'q')});
       },
       "(71,10) "},
      {"Ctrl+Break", [this] { console_.control_event(CTRL_BREAK_EVENT); }, "(00,00) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread typist([&] {
      Sleep(50);  // only so that the wait has begun; nothing depends on how long it is
      c.act();
    });
    keyboard_.wait_for_key();
    typist.join();
    EXPECT_EQ(taken(), c.keys);
  }
}

TEST(WindowsKeyboard, without_a_console_input_no_key_can_come) {
  platform::WindowsConsole console(nullptr, nullptr);
  platform::WindowsKeyboard keyboard(console);
  EXPECT_FALSE(keyboard.key_waiting());
  keyboard.wait_for_key();
  EXPECT_EQ(describe({*keyboard.poll_key()}), "(00,00) ") << "a Ctrl+Break rather than a hang";
}

// --- The operating-system services ---------------------------------------------------------------

struct Pipe {
  Pipe() { EXPECT_NE(CreatePipe(&read, &write, nullptr, 0), 0); }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read != nullptr) CloseHandle(read);
    read = nullptr;
  }
  void close_write() {
    if (write != nullptr) CloseHandle(write);
    write = nullptr;
  }
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

TEST(WindowsSystem, which_streams_are_the_console) {
  Pipe pipe;
  const HANDLE nul =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  platform::WindowsConsole console(nullptr, nullptr);
  struct Case {
    const char* name;
    HANDLE handle;
    bool console;
  };
  const Case cases[] = {
      {"the console input", console_input(), true},
      {"a pipe", pipe.read, false},
      {"the NUL device", nul, false},
      {"no handle", nullptr, false},
      {"an invalid handle", INVALID_HANDLE_VALUE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::WindowsSystem system(console, c.handle, c.handle);
    EXPECT_EQ(system.stdin_is_console(), c.console);
    EXPECT_EQ(system.stdout_is_console(), c.console);
  }
  CloseHandle(nul);
}

TEST(WindowsSystem, redirected_streams_carry_bytes_unchanged) {
  Pipe in, out;
  platform::WindowsConsole console(nullptr, nullptr);
  platform::WindowsSystem system(console, in.read, out.write);
  const std::string sent("1\r\n\x84\n\x00\xFF", 7);
  EXPECT_FALSE(system.stdin_byte_ready()) << "an empty pipe would make the read wait";
  DWORD done = 0;
  ASSERT_NE(WriteFile(in.write, sent.data(), static_cast<DWORD>(sent.size()), &done, nullptr), 0);
  EXPECT_TRUE(system.stdin_byte_ready());
  in.close_write();
  std::string received;
  while (const auto byte = system.read_stdin_byte()) received += static_cast<char>(*byte);
  EXPECT_EQ(received, sent) << "every byte, then the end";
  EXPECT_FALSE(system.read_stdin_byte().has_value()) << "the end stays";
  EXPECT_TRUE(system.stdin_byte_ready()) << "the end comes at once";

  system.write_stdout(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size());
  std::string written(sent.size(), '\0');
  ASSERT_NE(ReadFile(out.read, written.data(), static_cast<DWORD>(written.size()), &done, nullptr),
            0);
  EXPECT_EQ(written, sent);
}

// A write into a pipe whose reader has gone is refused as the reader gone; at a signal's end it
// is dropped; without any standard output the bytes go nowhere, as on the NUL device.
TEST(WindowsSystem, refused_writes) {
  Pipe out;
  out.close_read();
  platform::WindowsConsole console(nullptr, nullptr);
  platform::WindowsSystem system(console, nullptr, out.write);
  const std::uint8_t bytes[] = {'1', 0x0D, 0x0A};
  system.write_stdout(bytes, 0);  // nothing written, nothing refused
  try {
    system.write_stdout(bytes, sizeof bytes);
    ADD_FAILURE() << "the write was taken";
  } catch (const platform::OutputFailure& failure) {
    EXPECT_TRUE(failure.reader_gone);
    EXPECT_EQ(failure.error, EPIPE);
  }
  system.write_stdout_at_signal(bytes, sizeof bytes);  // returns, and the process goes on
  EXPECT_FALSE(system.read_stdin_byte().has_value()) << "no standard input: at its end";
  EXPECT_TRUE(system.stdin_byte_ready());

  platform::WindowsSystem nowhere(console, nullptr, nullptr);
  nowhere.write_stdout(bytes, sizeof bytes);
}

TEST(WindowsSystem, without_a_console_the_ctrl_c_checking_reads_on) {
  platform::WindowsConsole console(nullptr, nullptr);
  platform::WindowsSystem system(console, nullptr, nullptr);
  EXPECT_TRUE(system.ctrl_c_checking());
  system.set_ctrl_c_checking(false);
  EXPECT_TRUE(system.ctrl_c_checking()) << "nothing to switch";
}

}  // namespace
