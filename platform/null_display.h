// The display when there is no terminal to draw on (neither standard input nor standard output is
// one): an 80 x 25 colour text screen that shows nothing. The console's model still works on it;
// every drawing operation is dropped.
#pragma once

#include "platform/platform.h"

namespace platform {

class NullDisplay final : public Display {
 public:
  int columns() const override { return 80; }
  int rows() const override { return 25; }
  int start_row() const override { return 1; }
  int start_column() const override { return 1; }
  CursorLines start_cursor_lines() const override { return {6, 7}; }

  void write_cells(int, int, const Cell*, int) override {}
  void scroll_up(int, int, std::uint8_t) override {}
  void fill(int, int, int, int, std::uint8_t) override {}
  void set_cursor_position(int, int) override {}
  void set_cursor_lines(CursorLines) override {}
  void set_cursor_visible(bool) override {}
  void bell() override {}
  void load_palette() override {}
  void flush() override {}
};

}  // namespace platform
