#include "tests/support/screen.h"

#include <algorithm>
#include <cstdio>

#include "console/print_items.h"
#include "console/program.h"
#include "console/standard_output.h"
#include "console/text_screen.h"

namespace test_support {

void StubKeyboard::wait_for_key() { throw NoKeyboardInput(); }

TestScreen::TestScreen(const ScreenSetup& setup)
    : display(setup.columns, setup.rows, setup.start_row, setup.start_column, setup.start_lines),
      keyboard(setup.keyboard != nullptr ? setup.keyboard : &stub_keyboard) {
  system.stdout_console = setup.stdout_console;
  system.stdin_console = setup.stdin_console;
  platform::install({&display, keyboard, &system});
  console::reset_screen_for_test();
  console::reset_print_items_for_test();
  console::start_standard_output(console::GlyphEncoding::code_page_437);
  console::read_console_flags();
  console::screen_start(console::stdout_is_console());
}

TestScreen::~TestScreen() {
  console::reset_screen_for_test();
  console::reset_print_items_for_test();
  console::start_standard_output(console::GlyphEncoding::code_page_437);
}

const std::string& TestScreen::standard_output() {
  console::flush_standard_output();
  return system.stdout_bytes;
}

std::string row_text(const platform::MemoryDisplay& display, int row) {
  std::string text;
  for (int column = 1; column <= display.columns(); ++column)
    text.push_back(static_cast<char>(display.cell(row, column).character));
  return text;
}

std::vector<std::uint8_t> row_attributes(const platform::MemoryDisplay& display, int row) {
  std::vector<std::uint8_t> attributes;
  for (int column = 1; column <= display.columns(); ++column)
    attributes.push_back(display.cell(row, column).attribute);
  return attributes;
}

std::string visible(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out.push_back(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  return out;
}

std::string screen_dump(const platform::MemoryDisplay& display) {
  char buffer[32];
  std::string out = "\n";
  for (int row = 1; row <= display.rows(); ++row) {
    std::string text = row_text(display, row);
    text.erase(text.find_last_not_of(' ') + 1);
    std::snprintf(buffer, sizeof buffer, "%2d|", row);
    out += buffer + visible(text) + "\n";
  }
  for (int row = 1; row <= display.rows(); ++row) {
    const auto attributes = row_attributes(display, row);
    if (std::all_of(attributes.begin(), attributes.end(), [](std::uint8_t a) { return a == 0x07; }))
      continue;
    std::snprintf(buffer, sizeof buffer, "attr %2d:", row);
    out += buffer;
    std::size_t start = 0;
    while (start < attributes.size()) {
      std::size_t end = start;
      while (end < attributes.size() && attributes[end] == attributes[start]) ++end;
      std::snprintf(buffer, sizeof buffer, " %zu-%zu %02X", start + 1, end, attributes[start]);
      out += buffer;
      start = end;
    }
    out += "\n";
  }
  std::snprintf(buffer, sizeof buffer, "cursor %d,%d %s", display.cursor_row(),
                display.cursor_column(), display.cursor_visible() ? "shown" : "hidden");
  out += buffer;
  return out;
}

std::string whole_row(std::string_view text, std::size_t columns) {
  std::string row(text);
  if (row.size() < columns) row.append(columns - row.size(), ' ');
  return row;
}

std::optional<console::RuntimeError> error_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const console::RuntimeError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace test_support
