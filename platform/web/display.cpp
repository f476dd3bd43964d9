#include "platform/web/display.h"

#include <algorithm>
#include <cassert>

#include "platform/cp437.h"
#include "platform/vga_colours.h"

namespace platform {

PageCell page_cell(Cell cell) {
  return static_cast<PageCell>(cp437_to_unicode(cell.character)) << 16 |
         static_cast<PageCell>(cell.character) << 8 | cell.attribute;
}

WebDisplay::WebDisplay(Page& page) : page_(page) { reset(); }

void WebDisplay::reset() {
  cells_.fill(Cell{});
  row_changed_.fill(true);
  cursor_row_ = 1;
  cursor_column_ = 1;
  cursor_lines_ = start_lines;
  cursor_visible_ = true;
  cursor_changed_ = true;
}

Cell& WebDisplay::at(int row, int column) {
  assert(row >= 1 && row <= height && column >= 1 && column <= width);
  return cells_[static_cast<std::size_t>((row - 1) * width + (column - 1))];
}

void WebDisplay::touch_rows(int top, int bottom) {
  std::fill(row_changed_.begin() + (top - 1), row_changed_.begin() + bottom, true);
}

void WebDisplay::write_cells(int row, int column, const Cell* cells, int count) {
  assert(count >= 0 && column + count - 1 <= width);
  std::copy(cells, cells + count, &at(row, column));
  touch_rows(row, row);
}

void WebDisplay::scroll_up(int top, int bottom, std::uint8_t fill_attribute) {
  assert(top >= 1 && top <= bottom && bottom <= height);
  std::copy(&at(top, 1) + width, &at(bottom, 1) + width, &at(top, 1));
  std::fill(&at(bottom, 1), &at(bottom, 1) + width, Cell{0x20, fill_attribute});
  touch_rows(top, bottom);
}

void WebDisplay::fill(int top, int left, int bottom, int right, std::uint8_t attribute) {
  assert(top >= 1 && top <= bottom && bottom <= height && left >= 1 && left <= right &&
         right <= width);
  for (int row = top; row <= bottom; ++row)
    std::fill(&at(row, left), &at(row, right) + 1, Cell{0x20, attribute});
  touch_rows(top, bottom);
}

void WebDisplay::set_cursor_position(int row, int column) {
  assert(row >= 1 && row <= height && column >= 1 && column <= width + 1);
  cursor_changed_ = cursor_changed_ || row != cursor_row_ || column != cursor_column_;
  cursor_row_ = row;
  cursor_column_ = column;
}

void WebDisplay::set_cursor_lines(CursorLines lines) {
  cursor_changed_ = cursor_changed_ || lines != cursor_lines_;
  cursor_lines_ = lines;
}

void WebDisplay::set_cursor_visible(bool visible) {
  cursor_changed_ = cursor_changed_ || visible != cursor_visible_;
  cursor_visible_ = visible;
}

void WebDisplay::bell() { page_.bell(); }

void WebDisplay::load_palette() {
  std::array<std::uint32_t, vga_colour.size()> colours;
  std::transform(vga_colour.begin(), vga_colour.end(), colours.begin(), [](Rgb c) {
    return std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
  });
  page_.load_palette(colours.data(), static_cast<int>(colours.size()));
}

void WebDisplay::flush() {
  std::array<PageCell, width> packed;
  for (int row = 1; row <= height; ++row) {
    if (!row_changed_[static_cast<std::size_t>(row - 1)]) continue;
    row_changed_[static_cast<std::size_t>(row - 1)] = false;
    std::transform(&at(row, 1), &at(row, 1) + width, packed.begin(), page_cell);
    page_.draw_row(row, packed.data(), width);
  }
  if (cursor_changed_) {
    cursor_changed_ = false;
    // The line-full state has no cell of its own: the cursor stays on the last column.
    page_.show_cursor(cursor_row_, std::min(cursor_column_, width), cursor_lines_, cursor_visible_);
  }
}

}  // namespace platform
