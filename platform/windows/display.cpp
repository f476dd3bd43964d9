/*
 * Draws an 80 by 25 area of character cells on the console's screen buffer. Methods that touch the
 * buffer take the session's lock and then go through take_screen, which claims the window's rows
 * on first use and refuses once the console is handed back. Claiming fixes the area's origin and
 * the buffer's size; 1-based rows and columns are mapped through that origin and clipped to that
 * size, so a narrow or short buffer shows part of the area.
 */
#include "platform/windows/display.h"

#include "platform/windows/api.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr int scan_lines = 8;  // scan lines of a colour display's cell
constexpr int area_columns = 80;
constexpr int area_rows = 25;

SHORT to_short(int value) { return static_cast<SHORT>(value); }

}  // namespace

int cursor_percent(CursorLines lines) {
  const int covered = lines.start > lines.end ? 1 : lines.end - lines.start + 1;
  return std::clamp((covered * 100 + scan_lines - 1) / scan_lines, 1, 100);
}

CursorLines cursor_lines_of_percent(int percent) {
  const int covered = std::clamp((percent * scan_lines + 50) / 100, 1, scan_lines);
  return {static_cast<std::uint8_t>(scan_lines - covered),
          static_cast<std::uint8_t>(scan_lines - 1)};
}

// Only reads the cursor; the screen stays untouched until the first call that needs it.
WindowsDisplay::WindowsDisplay(WindowsConsole& console)
    : console_(console), output_(console.output()) {
  assert(console.has_screen());
  CONSOLE_CURSOR_INFO info{};
  if (GetConsoleCursorInfo(output_, &info) != 0) {
    start_lines_ = cursor_lines_of_percent(static_cast<int>(info.dwSize));
    visible_ = info.bVisible != 0;
  } else {
    start_lines_ = cursor_lines_of_percent(25);
  }
  lines_ = start_lines_;
}

// Call with the console's lock held, so that a hand-back can't fall between this check and the
// drawing that follows.
bool WindowsDisplay::take_screen() {
  if (console_.handed_back()) return false;
  if (used_) return true;
  used_ = true;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output_, &info) == 0) return true;
  const SMALL_RECT window = info.srWindow;
  const int window_rows = window.Bottom - window.Top + 1;
  // One line end per row of the window, at its bottom row: what it showed moves up into the
  // scrollback, and the window's rows are free. The window follows the cursor down; where the
  // buffer ends, the buffer scrolls.
  SetConsoleCursorPosition(output_, COORD{window.Left, window.Bottom});
  const std::wstring line_ends(static_cast<std::size_t>(window_rows), L'\n');
  DWORD written = 0;
  WriteConsoleW(output_, line_ends.data(), static_cast<DWORD>(line_ends.size()), &written, nullptr);
  if (GetConsoleScreenBufferInfo(output_, &info) == 0) return true;
  buffer_columns_ = info.dwSize.X;
  buffer_rows_ = info.dwSize.Y;
  origin_column_ = window.Left;
  // In a 30-row window at rows 0 to 29, 30 line ends take the cursor to row 59 and the origin to
  // 30. In a buffer ending at row 99 the cursor stops there, and the origin is 70.
  origin_row_ = std::max(0, info.dwCursorPosition.Y - (window_rows - 1));
  // Show the freed rows, should the window not have followed the cursor.
  const SMALL_RECT shown{window.Left, to_short(origin_row_), window.Right,
                         to_short(origin_row_ + window_rows - 1)};
  SetConsoleWindowInfo(output_, TRUE, &shown);
  console_.note_screen_drawn(origin_column_);
  for (int row = 1; row <= area_rows; ++row) fill_row(row, 1, area_columns, 0x07);
  SetConsoleCursorPosition(output_, COORD{to_short(origin_column_), to_short(origin_row_)});
  return true;
}

void WindowsDisplay::write_cells(int row, int column, const Cell* cells, int count) {
  assert(row >= 1 && row <= area_rows && column >= 1 && count >= 0 &&
         column + count - 1 <= area_columns);
  const auto guard = console_.lock();
  if (!take_screen()) return;
  const int x = origin_column_ + column - 1;
  const int y = origin_row_ + row - 1;
  // With the origin at column 0 and a 60-column buffer, 20 cells from column 51 start at x = 50,
  // and 10 are shown.
  const int shown = std::min(count, buffer_columns_ - x);
  if (shown <= 0 || y >= buffer_rows_) return;
  std::array<CHAR_INFO, area_columns> line{};
  for (int i = 0; i < shown; ++i) {
    line[static_cast<std::size_t>(i)].Char.UnicodeChar =
        static_cast<WCHAR>(cp437_to_unicode(cells[i].character));
    line[static_cast<std::size_t>(i)].Attributes = cells[i].attribute;
  }
  SMALL_RECT region{to_short(x), to_short(y), to_short(x + shown - 1), to_short(y)};
  WriteConsoleOutputW(output_, line.data(), COORD{to_short(shown), 1}, COORD{0, 0}, &region);
}

// Moves the rows below `top` up by one, then blanks `bottom`; a single-row range needs only the
// blanking.
void WindowsDisplay::scroll_up(int top, int bottom, std::uint8_t fill_attribute) {
  assert(top >= 1 && top <= bottom && bottom <= area_rows);
  const auto guard = console_.lock();
  if (!take_screen()) return;
  if (top < bottom) {
    const int right = std::min(origin_column_ + area_columns, buffer_columns_) - 1;
    const int last = std::min(origin_row_ + bottom, buffer_rows_) - 1;
    // The 0-based origin plus the 1-based `top` is already the row after `top`. With origin 0,
    // rows 2 to 5 move buffer rows 2 to 4 onto 1 to 3, and the clip, rows 1 to 4, protects
    // everything outside.
    const SMALL_RECT moved{to_short(origin_column_), to_short(origin_row_ + top), to_short(right),
                           to_short(last)};
    const SMALL_RECT clip{to_short(origin_column_), to_short(origin_row_ + top - 1),
                          to_short(right), to_short(last)};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = fill_attribute;
    if (moved.Top <= moved.Bottom) {
      ScrollConsoleScreenBufferW(output_, &moved, &clip, COORD{clip.Left, clip.Top}, &blank);
    }
  }
  fill_row(bottom, 1, area_columns, fill_attribute);
}

void WindowsDisplay::fill(int top, int left, int bottom, int right, std::uint8_t attribute) {
  assert(top >= 1 && top <= bottom && bottom <= area_rows);
  assert(left >= 1 && left <= right && right <= area_columns);
  const auto guard = console_.lock();
  if (!take_screen()) return;
  for (int row = top; row <= bottom; ++row) fill_row(row, left, right, attribute);
}

// Spaces in `attribute` over columns left..right of one row of the area, as far as the buffer
// reaches.
void WindowsDisplay::fill_row(int row, int left, int right, std::uint8_t attribute) {
  const int y = origin_row_ + row - 1;
  const int x = origin_column_ + left - 1;
  // The fill calls run on into the next buffer row when the count passes the row's end, so it is
  // cut here.
  const int count = std::min(right - left + 1, buffer_columns_ - x);
  if (count <= 0 || y >= buffer_rows_) return;
  const COORD at{to_short(x), to_short(y)};
  DWORD done = 0;
  FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(count), at, &done);
  FillConsoleOutputAttribute(output_, attribute, static_cast<DWORD>(count), at, &done);
}

void WindowsDisplay::set_cursor_position(int row, int column) {
  // Column 81 is allowed, the position after a full row; in an 80-column buffer at origin 0 it is
  // held at the last cell, x = 79.
  assert(row >= 1 && row <= area_rows && column >= 1 && column <= area_columns + 1);
  const auto guard = console_.lock();
  if (!take_screen()) return;
  const int x = std::min(origin_column_ + column - 1, buffer_columns_ - 1);
  const int y = std::min(origin_row_ + row - 1, buffer_rows_ - 1);
  SetConsoleCursorPosition(output_, COORD{to_short(x), to_short(y)});
}

void WindowsDisplay::set_cursor_lines(CursorLines lines) {
  const auto guard = console_.lock();
  if (!take_screen()) return;
  lines_ = lines;
  apply_cursor();
}

void WindowsDisplay::set_cursor_visible(bool visible) {
  const auto guard = console_.lock();
  if (!take_screen()) return;
  visible_ = visible;
  apply_cursor();
}

// The console sets size and visibility in one call, so both are kept and sent together: changing
// one must not reset the other. The callers hold the lock.
void WindowsDisplay::apply_cursor() {
  const CONSOLE_CURSOR_INFO info{static_cast<DWORD>(cursor_percent(lines_)),
                                 visible_ ? TRUE : FALSE};
  SetConsoleCursorInfo(output_, &info);
}

void WindowsDisplay::bell() {
  const auto guard = console_.lock();
  if (!take_screen()) return;
  DWORD written = 0;
  WriteConsoleW(output_, L"\a", 1, &written, nullptr);
}

// Sends no colours; its one effect is to claim the screen if nothing has yet.
void WindowsDisplay::load_palette() {
  const auto guard = console_.lock();
  take_screen();
}

}  // namespace platform
