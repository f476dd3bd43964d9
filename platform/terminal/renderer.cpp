#include "platform/terminal/renderer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/vga_colours.h"

namespace platform {

namespace {

// --- What the renderer sends, in the order of the list in renderer.h -------------------------

// clang-format off
constexpr std::string_view csi            = "\x1b[";         // begins every control sequence
constexpr std::string_view sync_begin     = "\x1b[?2026h";   // synchronized output: the frame
constexpr std::string_view sync_end       = "\x1b[?2026l";   //   waits, then appears at once
constexpr std::string_view wrap_off       = "\x1b[?7l";      // line wrap off while running
constexpr std::string_view wrap_on        = "\x1b[?7h";      //   and on again at the end
constexpr std::string_view cursor_off     = "\x1b[?25l";     // the cursor hidden
constexpr std::string_view cursor_on      = "\x1b[?25h";     //   and shown
constexpr std::string_view full_region    = "\x1b[r";       // scrolling region: all rows
constexpr char             position_final = 'H';             // CSI row ; column H, CSI row H
constexpr char             column_final   = 'G';             // CSI column G
constexpr std::string_view home_and_erase = "\x1b[H\x1b[2J"; // cursor home, screen erased
constexpr char             sgr_final      = 'm';             // CSI parameters m: the pen
constexpr std::string_view pen_reset      = "\x1b[0m";       //   the terminal's own pen
constexpr std::string_view shape_final    = " q";            // CSI Ps SP q: the cursor shape
constexpr char             line_feed      = '\n';            // pushes a row into the scrollback
constexpr char             carriage_return = '\r';           // column 1 of the cursor's row
constexpr char             bell_byte      = '\a';            // the bell
constexpr std::string_view new_line       = "\r\n";          // after the end placement
// clang-format on

// The SGR parameters.
constexpr int sgr_reset = 0;                       // the terminal's own pen (pen_reset)
constexpr int sgr_foreground = 30;                 // + ANSI colour 0-7
constexpr int sgr_background = 40;                 // + ANSI colour 0-7
constexpr int sgr_bright = 60;                     // + foreground: 90-97, the bright colours
constexpr int sgr_extended = 8;                    // + fore- or background: 38, 48
constexpr std::string_view sgr_rgb = ";2;";        // 38;2;r;g;b
constexpr std::string_view sgr_indexed = ";5;";    // 38;5;n, an entry of the 256 colours
constexpr std::string_view sgr_blink = "5";        //
constexpr std::string_view sgr_no_blink = "25";    //
constexpr std::string_view sgr_reverse = "7";      // the no-colour tier's light background
constexpr std::string_view sgr_no_reverse = "27";  //

// The cursor-shape parameters.
constexpr int shape_default = 0;    // the terminal's own shape
constexpr int shape_block = 1;      // the insert cursor
constexpr int shape_underline = 3;  // the normal cursor

// The most bells one frame rings, however many were rung since the last.
constexpr int bells_per_frame = 4;

// The longest gap of unchanged cells that a move on the same row may write again instead.
constexpr int longest_rewritten_gap = 8;

// Synchronized output costs its 16 bytes only on frames at least twenty times as long: a
// smaller frame (a typed character, a few short runs) is one write of a few dozen bytes, which a
// terminal shows as good as at once anyway.
constexpr std::size_t smallest_synchronized_frame = 20 * (sync_begin.size() + sync_end.size());

// In the no-colour tier the terminal's own pen is that of light grey on black: after the screen
// has been erased or pushed away in that pen, every cell shows as a blank of this attribute.
constexpr std::uint8_t own_pen_attribute = 0x07;

// The 256-colour palette's entries from 16 on, as xterm defines them: a 6 x 6 x 6 colour cube
// (entries 16-231) and a ramp of 24 greys (232-255). The first 16 entries are the user's theme.
constexpr Rgb palette_256_colour(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  constexpr std::uint8_t levels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  const int cube = index - 16;
  return {levels[cube / 36], levels[(cube / 6) % 6], levels[cube % 6]};
}

constexpr int squared_distance(const Rgb& a, const Rgb& b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// The entry of the 256-colour palette nearest to each VGA colour: least squared distance over
// entries 16-255, the lower entry on a tie. Derived from the VGA colours at compile time; the
// terminal test recomputes it.
constexpr std::array<std::uint8_t, 16> palette_256_index = [] {
  std::array<std::uint8_t, 16> table{};
  for (std::size_t colour = 0; colour < table.size(); ++colour) {
    int best = 16;
    for (int index = 17; index < 256; ++index) {
      if (squared_distance(palette_256_colour(index), vga_colour[colour]) <
          squared_distance(palette_256_colour(best), vga_colour[colour])) {
        best = index;
      }
    }
    table[colour] = static_cast<std::uint8_t>(best);
  }
  return table;
}();

// What the table comes to (the entries' colours in the comments).
static_assert(palette_256_index == std::array<std::uint8_t, 16>{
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
                                   });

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

// The parameters of one colour in SGR form: `base` sgr_foreground or sgr_background.
void append_colour(std::string& out, ColourTier tier, int colour, int base) {
  switch (tier) {
    case ColourTier::true_colour: {
      const Rgb& c = vga_colour[static_cast<std::size_t>(colour)];
      append_number(out, base + sgr_extended);
      out += sgr_rgb;
      append_number(out, c.red);
      out += ';';
      append_number(out, c.green);
      out += ';';
      append_number(out, c.blue);
      break;
    }
    case ColourTier::palette_256:
      append_number(out, base + sgr_extended);
      out += sgr_indexed;
      append_number(out, palette_256_index[static_cast<std::size_t>(colour)]);
      break;
    case ColourTier::ansi_16:
      if (colour < 8) {
        append_number(out, base + ansi_of_pc[static_cast<std::size_t>(colour)]);
      } else {
        append_number(out, base + sgr_bright + ansi_of_pc[static_cast<std::size_t>(colour - 8)]);
      }
      break;
    case ColourTier::none:
      assert(false && "no colours in this tier");
      break;
  }
}

// CSI row ; column H, or CSI row H for column 1.
void append_position(std::string& out, int row, int column) {
  out += csi;
  append_number(out, row);
  if (column != 1) {
    out += ';';
    append_number(out, column);
  }
  out += position_final;
}

// CSI column G.
void append_column(std::string& out, int column) {
  out += csi;
  append_number(out, column);
  out += column_final;
}

// CSI shape SP q.
void append_shape(std::string& out, int shape) {
  out += csi;
  append_number(out, shape);
  out += shape_final;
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
  pen_.reset();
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

// The SGR sequence from the pen `from` (nothing: not known) to `to`: nothing when they are the
// same; with `from` unknown a full one that starts from the reset, otherwise only the parts that
// change.
void TerminalRenderer::append_pen_change(std::string& out, const std::optional<Pen>& from,
                                         const Pen& to) const {
  if (from == to) return;
  const std::size_t start = out.size();
  out += csi;
  bool first = true;
  auto separate = [&] {
    if (!first) out += ';';
    first = false;
  };
  if (!from) {
    append_number(out, sgr_reset);
    first = false;
  }
  const Pen was = from.value_or(Pen{});
  const bool all = !from;
  if (to.foreground >= 0 && (all || to.foreground != was.foreground)) {
    separate();
    append_colour(out, options_.colours, to.foreground, sgr_foreground);
  }
  if (to.background >= 0 && (all || to.background != was.background)) {
    separate();
    append_colour(out, options_.colours, to.background, sgr_background);
  }
  if (all ? to.blink : to.blink != was.blink) {
    separate();
    out += to.blink ? sgr_blink : sgr_no_blink;
  }
  if (all ? to.reverse : to.reverse != was.reverse) {
    separate();
    out += to.reverse ? sgr_reverse : sgr_no_reverse;
  }
  out += sgr_final;
  assert(out.size() > start + 3);
  (void)start;
}

std::size_t TerminalRenderer::pen_change_length(const std::optional<Pen>& from,
                                                const Pen& to) const {
  std::string scratch;
  append_pen_change(scratch, from, to);
  return scratch.size();
}

void TerminalRenderer::write_cell(std::string& out, const Cell& cell, int row, int column) {
  const Pen pen = pen_of(cell.attribute);
  append_pen_change(out, pen_, pen);
  pen_ = pen;
  out += cp437_utf8(cell.character);
  const std::size_t i = static_cast<std::size_t>((row - 1) * shown_columns_ + (column - 1));
  shown_[i] = cell;
  known_[i] = true;
  // With line wrap off the cursor stops on the terminal's last column instead of passing it;
  // where exactly is left unknown, the row is sure.
  cursor_row_ = row;
  cursor_column_ = column < size_.columns ? column + 1 : -1;
}

// Whether the terminal shows `a` as it would show `b`: the same glyph in the same pen.
bool TerminalRenderer::looks_alike(const Cell& a, const Cell& b) const {
  return (a == b) || (cp437_utf8(a.character) == cp437_utf8(b.character) &&
                      pen_of(a.attribute) == pen_of(b.attribute));
}

// The whole screen has just been made blank in the terminal's own pen: in the no-colour tier
// that is what a blank of the model shows, so such cells need not be written; in the colour
// tiers no cell of the model shows the terminal's own colours.
void TerminalRenderer::screen_blanked() {
  const bool blank_known = options_.colours == ColourTier::none;
  std::fill(shown_.begin(), shown_.end(), Cell{' ', own_pen_attribute});
  std::fill(known_.begin(), known_.end(), blank_known);
}

// What writing the cells of `row` from the terminal's cursor up to `column` again would cost,
// pen changes included; nothing when one of them is not known to be on the terminal.
std::optional<std::size_t> TerminalRenderer::rewrite_cost(const ScreenModel& model, int row,
                                                          int column) const {
  std::optional<Pen> pen = pen_;
  std::size_t cost = 0;
  for (int c = cursor_column_; c < column; ++c) {
    const std::size_t i = static_cast<std::size_t>((row - 1) * shown_columns_ + (c - 1));
    if (!known_[i]) return std::nullopt;
    const Pen next = pen_of(model.at(row, c).attribute);
    cost += pen_change_length(pen, next) + cp437_utf8(model.at(row, c).character).size();
    pen = next;
  }
  return cost;
}

// Moves the terminal's cursor to (row, column), always to an absolute column, so that a glyph
// the terminal draws wider than one cell spoils at most the rest of its own row. On the same row
// a short gap of cells that are already right is written again when that costs no more than the
// move; column 1 is reached with CR, another column with CSI G. Column 1 of the next row is
// reached with CR LF (LF alone where the terminal's output processing adds the CR), any other
// place with CSI H.
void TerminalRenderer::move_to(std::string& out, const ScreenModel& model, int row, int column) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  std::string move;
  if (cursor_row_ == row) {
    if (column == 1) {
      move += carriage_return;
    } else {
      append_column(move, column);
    }
    const int gap = column - cursor_column_;
    if (cursor_column_ >= 1 && gap > 0 && gap <= longest_rewritten_gap) {
      const std::optional<std::size_t> cost = rewrite_cost(model, row, column);
      if (cost && *cost <= move.size()) {
        for (int c = cursor_column_; c < column; ++c) write_cell(out, model.at(row, c), row, c);
        return;
      }
    }
  } else if (cursor_row_ >= 1 && row == cursor_row_ + 1 && column == 1) {
    if (!options_.line_feed_returns) move += carriage_return;
    move += line_feed;
  } else {
    append_position(move, row, column);
  }
  out += move;
  cursor_row_ = row;
  cursor_column_ = column;
}

int TerminalRenderer::shape_parameter(CursorLines lines) const {
  if (lines == terminal_default_cursor) return shape_default;
  if (lines.start > lines.end || lines.end - lines.start < 2) return shape_underline;
  return shape_block;
}

// The terminal's state for the size of `model`: what it shows is unknown where the model's size
// changed.
void TerminalRenderer::fit_to(const ScreenModel& model) {
  const std::size_t cell_count = model.cells.size();
  if (shown_.size() != cell_count || shown_columns_ != model.columns) {
    shown_.assign(cell_count, Cell{});
    known_.assign(cell_count, false);
    shown_columns_ = model.columns;
  }
}

// The first frame takes the terminal over: the pen and the scrolling region reset, line wrap
// off, then one line feed per row at the bottom, which moves the earlier content into the
// scrollback. Whether the terminal shows its cursor is not known then: the frame's end shows or
// hides it as the model wants. After a change of size the screen is erased instead.
void TerminalRenderer::begin(std::string& body) {
  if (!started_) {
    body += pen_reset;
    body += full_region;
    body += wrap_off;
    append_position(body, size_.rows, 1);
    body.append(static_cast<std::size_t>(size_.rows), line_feed);
    cursor_shown_.reset();
    cursor_row_ = size_.rows;
    cursor_column_ = 1;
    started_ = true;
  } else if (erase_pending_) {
    body += pen_reset;
    body += home_and_erase;
    cursor_row_ = 1;
    cursor_column_ = 1;
  } else {
    return;
  }
  pen_ = Pen{};
  erase_pending_ = false;
  screen_blanked();
}

// Whether the model's cursor is shown, and lies in the part of the model the terminal shows.
bool TerminalRenderer::cursor_wanted(const ScreenModel& model) const {
  const int cursor_column = std::min(model.cursor_column, model.columns);
  return model.cursor_visible && model.cursor_row >= 1 &&
         model.cursor_row <= std::min(model.rows, size_.rows) && cursor_column >= 1 &&
         cursor_column <= std::min(model.columns, size_.columns);
}

// Every cell of the visible part that the terminal does not show yet, row by row.
void TerminalRenderer::paint_changes(std::string& body, const ScreenModel& model) {
  const int visible_rows = std::min(model.rows, size_.rows);
  const int visible_columns = std::min(model.columns, size_.columns);
  for (int row = 1; row <= visible_rows; ++row) {
    for (int column = 1; column <= visible_columns; ++column) {
      const std::size_t i = static_cast<std::size_t>((row - 1) * model.columns + (column - 1));
      const Cell& cell = model.cells[i];
      if (known_[i] && looks_alike(shown_[i], cell)) continue;
      move_to(body, model, row, column);
      write_cell(body, cell, row, column);
    }
  }
}

// The cursor in its shape at the model's cursor (the line-full state shows in the last column),
// then shown.
void TerminalRenderer::place_cursor(std::string& body, const ScreenModel& model) {
  const int shape = shape_parameter(model.cursor_lines);
  if (options_.cursor_shapes && shape != shape_) {
    append_shape(body, shape);
    shape_ = shape;
  }
  move_to(body, model, model.cursor_row, std::min(model.cursor_column, model.columns));
  if (cursor_shown_ != true) {
    body += cursor_on;
    cursor_shown_ = true;
  }
}

std::string TerminalRenderer::frame(const ScreenModel& model) {
  fit_to(model);
  std::string body;
  begin(body);
  const bool cursor = cursor_wanted(model);
  if (cursor_shown_ != false && !cursor) {
    body += cursor_off;
    cursor_shown_ = false;
  }
  paint_changes(body, model);
  if (cursor) place_cursor(body, model);
  body.append(static_cast<std::size_t>(std::clamp(model.bells, 0, bells_per_frame)), bell_byte);

  if (body.size() < smallest_synchronized_frame) return body;
  std::string framed;
  framed.reserve(sync_begin.size() + body.size() + sync_end.size());
  framed += sync_begin;
  framed += body;
  framed += sync_end;
  return framed;
}

int TerminalRenderer::end_row(const ScreenModel& model) const {
  return std::clamp(model.cursor_row, 1, std::min(model.rows, size_.rows));
}

int TerminalRenderer::end_column(const ScreenModel& model) const {
  return std::clamp(model.cursor_column, 1, std::min(model.columns, size_.columns));
}

std::string TerminalRenderer::restore_sequence(bool cursor_shapes) {
  std::string out(sync_end);
  out += pen_reset;
  if (cursor_shapes) append_shape(out, shape_default);
  out += wrap_on;
  out += cursor_on;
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
  for (const char c : csi) buffer[n++] = c;
  put_number(row);
  buffer[n++] = ';';
  put_number(column);
  buffer[n++] = position_final;
  if (column > 1) {
    for (const char c : new_line) buffer[n++] = c;
  }
  if (n > capacity) return 0;
  for (std::size_t i = 0; i < n; ++i) out[i] = buffer[i];
  return n;
}

}  // namespace platform
