// The display in a web page: the 80 x 25 cells drawn by the page's script as a grid of text in
// the 16 colours of the PC text display.
//
// The display keeps the cells and the cursor; every operation changes only this model and marks
// what changed, and `flush` (before every wait for a key, and at every end) hands the page the
// rows that changed and the cursor. Nothing is shown before: the browser draws the page only
// while the program waits anyway. The bell goes to the page at once (a short tone and a flash),
// and so do the VGA colours when the palette is loaded.
#pragma once

#include <array>

#include "platform/platform.h"
#include "platform/web/page.h"

namespace platform {

class WebDisplay final : public Display {
 public:
  static constexpr int width = 80;   // W
  static constexpr int height = 25;  // H

  // The program starts on an empty screen with the cursor at the top left, in the PC's usual
  // shape (scan lines 6-7).
  static constexpr CursorLines start_lines{6, 7};

  explicit WebDisplay(Page& page);

  int columns() const override { return width; }
  int rows() const override { return height; }
  int start_row() const override { return 1; }
  int start_column() const override { return 1; }
  CursorLines start_cursor_lines() const override { return start_lines; }

  void write_cells(int row, int column, const Cell* cells, int count) override;
  void scroll_up(int top, int bottom, std::uint8_t fill_attribute) override;
  void fill(int top, int left, int bottom, int right, std::uint8_t attribute) override;
  void set_cursor_position(int row, int column) override;
  void set_cursor_lines(CursorLines lines) override;
  void set_cursor_visible(bool visible) override;
  void bell() override;
  void load_palette() override;
  void flush() override;

  // The screen as at the start: for the next run after an end.
  void reset();

 private:
  Cell& at(int row, int column);
  void touch_rows(int top, int bottom);

  Page& page_;
  std::array<Cell, width * height> cells_;  // row by row
  std::array<bool, height> row_changed_{};  // drawn differently since the last flush
  int cursor_row_ = 1;                      // 1..H
  int cursor_column_ = 1;                   // 1..W
  CursorLines cursor_lines_ = start_lines;  // shape while shown
  bool cursor_visible_ = true;              // the cursor is shown
  bool cursor_changed_ = true;              // moved, reshaped, shown or hidden since the flush
};

}  // namespace platform
