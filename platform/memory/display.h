// A display held in memory, for tests: its cells, cursor and bells can be read back.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace platform {

class MemoryDisplay final : public Display {
 public:
  // A display of `columns` x `rows` cells, all spaces in attribute 0x07, with the cursor found at
  // (start_row, start_column) in the shape `start_lines`.
  explicit MemoryDisplay(int columns = 80, int rows = 25, int start_row = 1, int start_column = 1,
                         CursorLines start_lines = {6, 7});

  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  int start_row() const override { return start_row_; }
  int start_column() const override { return start_column_; }
  CursorLines start_cursor_lines() const override { return start_lines_; }

  void write_cells(int row, int column, const Cell* cells, int count) override;
  void scroll_up(int top, int bottom, std::uint8_t fill_attribute) override;
  void fill(int top, int left, int bottom, int right, std::uint8_t attribute) override;
  void set_cursor_position(int row, int column) override;
  void set_cursor_lines(CursorLines lines) override {
    cursor_lines_ = lines;
    ++unflushed_;
  }
  void set_cursor_visible(bool visible) override {
    cursor_visible_ = visible;
    ++unflushed_;
  }
  void bell() override {
    ++bells_;
    ++unflushed_;
  }
  void load_palette() override { palette_loaded_ = true; }
  void flush() override {
    ++flushes_;
    unflushed_ = 0;
  }

  // What a test reads.
  const Cell& cell(int row, int column) const;
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  CursorLines cursor_lines() const { return cursor_lines_; }
  bool cursor_visible() const { return cursor_visible_; }
  int bells() const { return bells_; }
  bool palette_loaded() const { return palette_loaded_; }
  int flushes() const { return flushes_; }
  int cell_writes() const { return cell_writes_; }  // cells written by write_cells, in all
  int write_calls() const { return write_calls_; }  // calls of write_cells
  // Operations since the last flush: 0 when the device is up to date.
  int unflushed_changes() const { return unflushed_; }

  // Sets a cell directly, to prepare a screen (not counted as a write).
  void poke(int row, int column, Cell cell);

 private:
  Cell& at(int row, int column);

  int columns_, rows_;
  int start_row_, start_column_;
  CursorLines start_lines_;
  std::vector<Cell> cells_;  // rows_ x columns_, row by row
  int cursor_row_, cursor_column_;
  CursorLines cursor_lines_;
  bool cursor_visible_ = true;
  bool palette_loaded_ = false;
  int bells_ = 0;
  int flushes_ = 0;
  int unflushed_ = 0;
  int cell_writes_ = 0;
  int write_calls_ = 0;
};

}  // namespace platform
