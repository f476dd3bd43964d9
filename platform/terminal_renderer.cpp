#include "platform/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace platform {

namespace {

struct Rgb {
  std::uint8_t red, green, blue;
};

// The 16 colours of the PC text display as the VGA shows them, in PC order.
constexpr std::array<Rgb, 16> vga_colour = {{
    {0x00, 0x00, 0x00},  //  0 black
    {0x00, 0x00, 0xAA},  //  1 blue
    {0x00, 0xAA, 0x00},  //  2 green
    {0x00, 0xAA, 0xAA},  //  3 cyan
    {0xAA, 0x00, 0x00},  //  4 red
    {0xAA, 0x00, 0xAA},  //  5 magenta
    {0xAA, 0x55, 0x00},  //  6 brown
    {0xAA, 0xAA, 0xAA},  //  7 light grey
    {0x55, 0x55, 0x55},  //  8 dark grey
    {0x55, 0x55, 0xFF},  //  9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

// The entry of the 256-colour palette nearest to each VGA colour (least squared distance over the
// colour cube and the grey ramp, entries 16-255; the first 16 entries are the user's theme and
// are avoided). The terminal test recomputes this table.
constexpr std::array<std::uint8_t, 16> palette_256_index = {
    16,   //  0 black          #000000
    19,   //  1 blue           #0000af
    34,   //  2 green          #00af00
    37,   //  3 cyan           #00afaf
    124,  //  4 red            #af0000
    127,  //  5 magenta        #af00af
    130,  //  6 brown          #af5f00
    248,  //  7 light grey     #a8a8a8
    240,  //  8 dark grey      #585858
    63,   //  9 light blue     #5f5fff
    83,   // 10 light green    #5fff5f
    87,   // 11 light cyan     #5fffff
    203,  // 12 light red      #ff5f5f
    207,  // 13 light magenta  #ff5fff
    227,  // 14 yellow         #ffff5f
    231,  // 15 white          #ffffff
};

// The ANSI colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white)
// of each of the eight PC colours: the PC counts blue first, ANSI red first.
constexpr std::array<int, 8> ansi_of_pc = {0, 4, 2, 6, 1, 5, 3, 7};

// Rough brightness of a VGA colour, for the no-colour tier.
int brightness(int colour) {
  const Rgb& c = vga_colour[static_cast<std::size_t>(colour)];
  return 3 * c.red + 6 * c.green + c.blue;
}

void append_number(std::string& out, int value) {
  assert(value >= 0);
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) out.push_back(digits[--n]);
}

// The parameters of one colour in SGR form: `base` 30 for the foreground, 40 for the background.
void append_colour(std::string& out, ColourTier tier, int colour, int base) {
  switch (tier) {
    case ColourTier::true_colour: {
      const Rgb& c = vga_colour[static_cast<std::size_t>(colour)];
      append_number(out, base + 8);
      out += ";2;";
      append_number(out, c.red);
      out += ';';
      append_number(out, c.green);
      out += ';';
      append_number(out, c.blue);
      break;
    }
    case ColourTier::palette_256:
      append_number(out, base + 8);
      out += ";5;";
      append_number(out, palette_256_index[static_cast<std::size_t>(colour)]);
      break;
    case ColourTier::ansi_16:
      if (colour < 8) {
        append_number(out, base + ansi_of_pc[static_cast<std::size_t>(colour)]);
      } else {
        append_number(out, base + 60 + ansi_of_pc[static_cast<std::size_t>(colour - 8)]);
      }
      break;
    case ColourTier::none:
      assert(false && "no colours in this tier");
      break;
  }
}

bool starts_with(const char* text, std::string_view prefix) {
  return text != nullptr && std::string_view(text).substr(0, prefix.size()) == prefix;
}

}  // namespace

ColourTier choose_colour_tier(const char* no_color, const char* colorterm, const char* term) {
  if (no_color != nullptr && no_color[0] != '\0') return ColourTier::none;
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourTier::true_colour;
  }
  if (term != nullptr && std::strstr(term, "256color") != nullptr) return ColourTier::palette_256;
  return ColourTier::ansi_16;
}

bool terminal_has_cursor_shapes(const char* term) { return !starts_with(term, "linux"); }

bool terminal_shows_screen(const char* term) {
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

ScreenModel::ScreenModel(int columns_, int rows_)
    : columns(columns_), rows(rows_), cells(static_cast<std::size_t>(columns_ * rows_)) {
  assert(columns_ > 0 && rows_ > 0);
}

std::size_t ScreenModel::index(int row, int column) const {
  assert(row >= 1 && row <= rows && column >= 1 && column <= columns);
  return static_cast<std::size_t>((row - 1) * columns + (column - 1));
}

TerminalRenderer::TerminalRenderer(RendererOptions options, TerminalSize size)
    : options_(options), size_(size) {
  assert(size.rows > 0 && size.columns > 0);
}

void TerminalRenderer::resize(TerminalSize size) {
  assert(size.rows > 0 && size.columns > 0);
  size_ = size;
  if (started_) erase_pending_ = true;
  forget_terminal();
}

void TerminalRenderer::restart(TerminalSize size) {
  assert(size.rows > 0 && size.columns > 0);
  size_ = size;
  started_ = false;
  erase_pending_ = false;
  forget_terminal();
  shape_ = 0;  // the hand-back set the default shape
}

void TerminalRenderer::forget_terminal() {
  std::fill(known_.begin(), known_.end(), false);
  pen_known_ = false;
  cursor_row_ = -1;
  cursor_column_ = -1;
}

TerminalRenderer::Pen TerminalRenderer::pen_of(std::uint8_t attribute) const {
  Pen pen;
  pen.blink = (attribute & 0x80) != 0;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  if (options_.colours == ColourTier::none) {
    pen.reverse = brightness(background) > brightness(foreground);
  } else {
    pen.foreground = static_cast<std::int8_t>(foreground);
    pen.background = static_cast<std::int8_t>(background);
  }
  return pen;
}

// The SGR sequence from the terminal's current pen to `to`: with the pen unknown a full one that
// starts from the reset (0), otherwise only the parts that change.
void TerminalRenderer::append_pen_change(std::string& out, const Pen& to) const {
  if (pen_known_ && pen_ == to) return;
  const std::size_t start = out.size();
  out += "\x1b[";
  bool first = true;
  auto separate = [&] {
    if (!first) out += ';';
    first = false;
  };
  if (!pen_known_) {
    out += '0';
    first = false;
  }
  const bool all = !pen_known_;
  if (to.foreground >= 0 && (all || to.foreground != pen_.foreground)) {
    separate();
    append_colour(out, options_.colours, to.foreground, 30);
  }
  if (to.background >= 0 && (all || to.background != pen_.background)) {
    separate();
    append_colour(out, options_.colours, to.background, 40);
  }
  if (all ? to.blink : to.blink != pen_.blink) {
    separate();
    out += to.blink ? "5" : "25";
  }
  if (all ? to.reverse : to.reverse != pen_.reverse) {
    separate();
    out += to.reverse ? "7" : "27";
  }
  out += 'm';
  assert(out.size() > start + 3);
  (void)start;
}

std::size_t TerminalRenderer::pen_change_length(const Pen& to) const {
  std::string scratch;
  append_pen_change(scratch, to);
  return scratch.size();
}

void TerminalRenderer::write_cell(std::string& out, const Cell& cell, int row, int column) {
  const Pen pen = pen_of(cell.attribute);
  append_pen_change(out, pen);
  pen_ = pen;
  pen_known_ = true;
  out += cp437_utf8(cell.character);
  const std::size_t i = static_cast<std::size_t>((row - 1) * shown_columns_ + (column - 1));
  shown_[i] = cell;
  known_[i] = true;
  // With line wrap off the cursor stops on the terminal's last column instead of passing it.
  if (column < size_.columns) {
    cursor_row_ = row;
    cursor_column_ = column + 1;
  } else {
    cursor_row_ = -1;
    cursor_column_ = -1;
  }
}

// Moves the terminal's cursor to (row, column). On the same row a short gap of cells that are
// already right is written again when that costs no more than the move; another column of the
// same row is reached with CSI G; another row always with an absolute CSI H, so that a glyph the
// terminal draws wider than one cell spoils at most the rest of its own row.
void TerminalRenderer::move_to(std::string& out, const ScreenModel& model, int row, int column) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  std::string move = "\x1b[";
  if (cursor_row_ == row) {
    append_number(move, column);
    move += 'G';
    const int gap = column - cursor_column_;
    if (gap > 0 && gap <= 8) {
      // What writing the gap again costs, pen changes included.
      const Pen saved_pen = pen_;
      const bool saved_known = pen_known_;
      std::size_t cost = 0;
      bool all_known = true;
      for (int c = cursor_column_; c < column; ++c) {
        const std::size_t i = static_cast<std::size_t>((row - 1) * shown_columns_ + (c - 1));
        all_known = all_known && known_[i];
        const Pen pen = pen_of(model.at(row, c).attribute);
        cost += pen_change_length(pen) + cp437_utf8(model.at(row, c).character).size();
        pen_ = pen;
        pen_known_ = true;
      }
      pen_ = saved_pen;
      pen_known_ = saved_known;
      if (all_known && cost <= move.size()) {
        for (int c = cursor_column_; c < column; ++c) write_cell(out, model.at(row, c), row, c);
        return;
      }
    }
  } else {
    append_number(move, row);
    move += ';';
    append_number(move, column);
    move += 'H';
  }
  out += move;
  cursor_row_ = row;
  cursor_column_ = column;
}

int TerminalRenderer::shape_parameter(CursorLines lines) const {
  if (lines == terminal_default_cursor) return 0;                  // the terminal's own shape
  if (lines.start > lines.end || lines.end - lines.start < 2) return 3;  // underline
  return 1;                                                         // block
}

std::string TerminalRenderer::frame(const ScreenModel& model) {
  const std::size_t cell_count = model.cells.size();
  if (shown_.size() != cell_count || shown_columns_ != model.columns) {
    shown_.assign(cell_count, Cell{});
    known_.assign(cell_count, false);
    shown_columns_ = model.columns;
  }

  std::string body;
  if (!started_) {
    // Hide the cursor, reset the pen and the scrolling region, wrap off, then one line feed per
    // row at the bottom: the earlier content moves into the scrollback.
    body += "\x1b[?25l\x1b[0m\x1b[r\x1b[?7l\x1b[";
    append_number(body, size_.rows);
    body += ";1H";
    body.append(static_cast<std::size_t>(size_.rows), '\n');
    cursor_shown_ = false;
    cursor_row_ = size_.rows;
    cursor_column_ = 1;
    pen_ = Pen{};
    pen_known_ = true;
    started_ = true;
    erase_pending_ = false;
  } else if (erase_pending_) {
    body += "\x1b[0m\x1b[H\x1b[2J";
    cursor_row_ = 1;
    cursor_column_ = 1;
    pen_ = Pen{};
    pen_known_ = true;
    erase_pending_ = false;
  }

  const int visible_rows = std::min(model.rows, size_.rows);
  const int visible_columns = std::min(model.columns, size_.columns);
  const int cursor_column = std::min(model.cursor_column, model.columns);
  const bool cursor_wanted = model.cursor_visible && model.cursor_row >= 1 &&
                             model.cursor_row <= visible_rows && cursor_column >= 1 &&
                             cursor_column <= visible_columns;
  if (cursor_shown_ && !cursor_wanted) {
    body += "\x1b[?25l";
    cursor_shown_ = false;
  }

  for (int row = 1; row <= visible_rows; ++row) {
    for (int column = 1; column <= visible_columns; ++column) {
      const std::size_t i = static_cast<std::size_t>((row - 1) * model.columns + (column - 1));
      const Cell& cell = model.cells[i];
      if (known_[i] && shown_[i] == cell) continue;
      move_to(body, model, row, column);
      write_cell(body, cell, row, column);
    }
  }

  if (cursor_wanted) {
    const int shape = shape_parameter(model.cursor_lines);
    if (options_.cursor_shapes && shape != shape_) {
      body += "\x1b[";
      append_number(body, shape);
      body += " q";
      shape_ = shape;
    }
    move_to(body, model, model.cursor_row, cursor_column);
    if (!cursor_shown_) {
      body += "\x1b[?25h";
      cursor_shown_ = true;
    }
  }

  body.append(static_cast<std::size_t>(std::clamp(model.bells, 0, 4)), '\a');

  if (body.empty()) return body;
  return "\x1b[?2026h" + body + "\x1b[?2026l";
}

int TerminalRenderer::end_row(const ScreenModel& model) const {
  return std::clamp(model.cursor_row, 1, std::min(model.rows, size_.rows));
}

int TerminalRenderer::end_column(const ScreenModel& model) const {
  return std::clamp(model.cursor_column, 1, std::min(model.columns, size_.columns));
}

std::string TerminalRenderer::restore_sequence(bool cursor_shapes) {
  std::string out = "\x1b[?2026l\x1b[0m";
  if (cursor_shapes) out += "\x1b[0 q";
  out += "\x1b[?7h\x1b[?25h";
  return out;
}

std::size_t TerminalRenderer::format_end_placement(char* out, std::size_t capacity, int row,
                                                   int column) {
  char buffer[32];
  std::size_t n = 0;
  auto put_number = [&](int value) {
    char digits[12];
    int k = 0;
    if (value < 1) value = 1;
    do {
      digits[k++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && k < 11);
    while (k > 0) buffer[n++] = digits[--k];
  };
  buffer[n++] = '\x1b';
  buffer[n++] = '[';
  put_number(row);
  buffer[n++] = ';';
  put_number(column);
  buffer[n++] = 'H';
  if (column > 1) {
    buffer[n++] = '\r';
    buffer[n++] = '\n';
  }
  if (n > capacity) return 0;
  for (std::size_t i = 0; i < n; ++i) out[i] = buffer[i];
  return n;
}

}  // namespace platform
