#include "platform/memory/display.h"

#include <algorithm>
#include <cassert>

namespace platform {

MemoryDisplay::MemoryDisplay(int columns, int rows, int start_row, int start_column,
                             CursorLines start_lines)
    : columns_(columns),
      rows_(rows),
      start_row_(start_row),
      start_column_(start_column),
      start_lines_(start_lines),
      cells_(static_cast<std::size_t>(columns * rows)),
      cursor_row_(start_row),
      cursor_column_(start_column),
      cursor_lines_(start_lines) {}

Cell& MemoryDisplay::at(int row, int column) {
  assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

const Cell& MemoryDisplay::cell(int row, int column) const {
  return const_cast<MemoryDisplay*>(this)->at(row, column);
}

void MemoryDisplay::poke(int row, int column, Cell cell) { at(row, column) = cell; }

void MemoryDisplay::write_cells(int row, int column, const Cell* cells, int count) {
  assert(count >= 0 && column + count - 1 <= columns_);
  std::copy(cells, cells + count, &at(row, column));
  cell_writes_ += count;
  ++write_calls_;
  ++unflushed_;
}

void MemoryDisplay::scroll_up(int top, int bottom, std::uint8_t fill_attribute) {
  assert(top >= 1 && top <= bottom && bottom <= rows_);
  if (top < bottom) std::copy(&at(top + 1, 1), &at(bottom, 1) + columns_, &at(top, 1));
  std::fill(&at(bottom, 1), &at(bottom, 1) + columns_, Cell{0x20, fill_attribute});
  ++unflushed_;
}

void MemoryDisplay::fill(int top, int left, int bottom, int right, std::uint8_t attribute) {
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) at(row, column) = Cell{0x20, attribute};
  ++unflushed_;
}

void MemoryDisplay::set_cursor_position(int row, int column) {
  assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
  cursor_row_ = row;
  cursor_column_ = column;
  ++unflushed_;
}

}  // namespace platform
