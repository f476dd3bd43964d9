// The display on the Windows console: the 80 x 25 text screen as cells of the console's screen
// buffer, in the top-left corner of its window.
//
// Every operation goes to the console at once, through the console's cell functions (no escape
// sequences, so it works the same in the classic console window, in Windows Terminal and under
// Wine): a cell's code page 437 byte is written as its Unicode glyph, its attribute byte as the
// console's own attribute, whose low byte has the PC's layout (bits 0-3 foreground, 4-6
// background). The console cannot blink: bit 7 is its bright-background bit, so blinking text
// shows on the bright form of its background, as on a PC whose blinking is switched off.
//
// The first screen operation pushes what the window showed into the buffer's scrollback (one line
// end per row of the window, at its bottom row), so the program starts on an empty screen at row
// 1, column 1 and the earlier text can still be scrolled back to; the area is then the window's
// first 25 rows and 80 columns. Only the area is written; a buffer smaller than 80 x 25 shows the
// part that fits. At the end the last screen stays, and the console session places the cursor for
// the shell below it.
//
// The cursor's shape is the console's cursor size in percent of the cell: the share of the cell's
// 8 scan lines it covers, so the normal shape (line 7) is a thin underline of 13 % and the insert
// shape (lines 4-7) half a cell. The bell is the console's own (the BEL character). The palette is
// the user's: load_palette leaves the console's colour scheme alone.
#pragma once

#include "platform/platform.h"
#include "platform/windows/console.h"

namespace platform {

// The console's cursor size for a cursor shape, and the shape for a size, in 8 scan lines: a
// shape whose start line is greater than its end line counts as the normal shape.
int cursor_percent(CursorLines lines);
CursorLines cursor_lines_of_percent(int percent);

class WindowsDisplay final : public Display {
 public:
  // Draws on the session's screen buffer, which must have one (console.has_screen()).
  explicit WindowsDisplay(WindowsConsole& console);

  int columns() const override { return 80; }
  int rows() const override { return 25; }
  int start_row() const override { return 1; }
  int start_column() const override { return 1; }
  // The console's own cursor size as found (the session gives it back exactly at the end).
  CursorLines start_cursor_lines() const override { return start_lines_; }

  void write_cells(int row, int column, const Cell* cells, int count) override;
  void scroll_up(int top, int bottom, std::uint8_t fill_attribute) override;
  void fill(int top, int left, int bottom, int right, std::uint8_t attribute) override;
  void set_cursor_position(int row, int column) override;
  void set_cursor_lines(CursorLines lines) override;
  void set_cursor_visible(bool visible) override;
  void bell() override;
  void load_palette() override;
  void flush() override {}  // every operation has reached the console already

  // The area's top-left corner in the screen buffer (0-based console coordinates), once the first
  // operation has placed it.
  int origin_column() const { return origin_column_; }
  int origin_row() const { return origin_row_; }

 private:
  // The first operation: the earlier text pushed up, the area placed and cleared. False once the
  // console has been handed back (every operation then does nothing).
  bool take_screen();
  void fill_row(int row, int left, int right, std::uint8_t attribute);
  void apply_cursor();

  WindowsConsole& console_;
  void* output_;
  bool used_ = false;
  int origin_column_ = 0;    // the area's left edge in the buffer
  int origin_row_ = 0;       // its top row
  int buffer_columns_ = 80;  // the buffer's size, for clipping
  int buffer_rows_ = 25;
  CursorLines start_lines_;  // the cursor shape as found
  CursorLines lines_;        // the shape in force
  bool visible_ = true;      // whether the cursor is shown
};

}  // namespace platform
