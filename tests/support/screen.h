// The text screen on in-memory devices, for tests: a display, operating-system services and a
// keyboard installed as the services in force, with the screen started on them; and readers that
// turn the display's cells into strings for expectations and failure messages.
//
//   test_support::TestScreen t;                 // 80 x 25, cursor at row 1, column 1
//   console::print_text("Hallo", console::Ending::end_line);
//   EXPECT_EQ(test_support::row_text(t.display, 1).substr(0, 5), "Hallo");
//   EXPECT_EQ(t.display.cell(1, 1).attribute, 0x07) << test_support::screen_dump(t.display);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/runtime_error.h"
#include "platform/memory/display.h"
#include "platform/memory/system.h"
#include "platform/platform.h"

namespace test_support {

// A keyboard with no keys: nothing is ever waiting, and waiting for a key throws
// NoKeyboardInput, so a test that reaches keyboard input by mistake fails at once.
class StubKeyboard final : public platform::Keyboard {
 public:
  std::optional<platform::Keystroke> poll_key() override { return std::nullopt; }
  bool key_waiting() override { return false; }
  void wait_for_key() override;
  bool enhanced() const override { return true; }
  void discard() override {}
};

struct NoKeyboardInput : std::logic_error {
  NoKeyboardInput() : std::logic_error("the program waited for a key, and the test has none") {}
};

// How the devices look when the program starts.
struct ScreenSetup {
  int columns = 80;
  int rows = 25;
  int start_row = 1;  // the cursor found at start
  int start_column = 1;
  platform::CursorLines start_lines{6, 7};
  bool stdout_console = true;              // false: standard output is redirected
  bool stdin_console = true;               // false: standard input is redirected
  platform::Keyboard* keyboard = nullptr;  // the keyboard to install; nullptr: a StubKeyboard
};

// The devices, installed, with a clean screen, picture and standard output state, the console
// flags read from the devices and screen_start run on them. The destructor puts the screen and
// picture state back as before screen_start and drops what standard output collected. One at a
// time.
class TestScreen {
 public:
  explicit TestScreen(const ScreenSetup& setup = {});
  ~TestScreen();
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

  // Everything written to standard output so far, the bytes still collected included.
  const std::string& standard_output();

  platform::MemoryDisplay display;
  platform::MemorySystem system;
  StubKeyboard stub_keyboard;
  platform::Keyboard* keyboard;  // the keyboard installed
};

// The characters of `row` (1-based) as code page 437 bytes, all columns.
std::string row_text(const platform::MemoryDisplay& display, int row);

// The attributes of `row`, one byte per column.
std::vector<std::uint8_t> row_attributes(const platform::MemoryDisplay& display, int row);

// `bytes` readable: printable ASCII as it is, every other byte as \xNN.
std::string visible(std::string_view bytes);

// The whole display for a failure message: one line per row with its number and text (trailing
// blanks cut, other bytes as \xNN), then the attributes of each row that has any but 0x07 as runs
// ("attr 1-56 70 57-80 07"), then the cursor.
std::string screen_dump(const platform::MemoryDisplay& display);

// `text` (code page 437 bytes) with blanks appended to a whole row of `columns`.
std::string whole_row(std::string_view text, std::size_t columns = 80);

// The runtime error that `body` raises, if any.
std::optional<console::RuntimeError> error_of(const std::function<void()>& body);

}  // namespace test_support
