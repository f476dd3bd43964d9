// The terminal renderer: its bytes, checked as bytes and by running them through an in-process
// terminal emulator whose screen is compared with the model.
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace {

using platform::Cell;
using platform::ColourTier;
using platform::CursorLines;
using platform::RendererOptions;
using platform::ScreenModel;
using platform::TerminalRenderer;
using platform::TerminalSize;

constexpr CursorLines normal_cursor{7, 7};
constexpr CursorLines insert_cursor{4, 7};

// --- An emulated terminal ------------------------------------------------------------------------

class Emulator {
 public:
  Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = {
        nullptr,      // damage
        nullptr,      // moverect
        nullptr,      // movecursor
        on_termprop,  // settermprop
        on_bell,      // bell
        nullptr,      // resize
        on_pushline,  // sb_pushline
        nullptr,      // sb_popline
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  void resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
  }

  VTermScreenCell cell(int row, int column) const {  // 1-based
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
  }
  char32_t character(int row, int column) const {
    const char32_t c = cell(row, column).chars[0];
    return c == 0 ? U' ' : c;
  }
  std::string row_text(int row) const {  // ASCII only, for readable failures
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
      const char32_t c = character(row, column);
      text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
  }
  int cursor_row() const { return cursor().row + 1; }
  int cursor_column() const { return cursor().col + 1; }

  bool cursor_visible = true;  // as the terminal starts
  int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursor_blink = true;
  bool alternate_screen_seen = false;
  int bells = 0;
  std::vector<std::string> pushed;  // lines that went into the scrollback

 private:
  VTermPos cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  static int on_termprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = value->number;
    if (prop == VTERM_PROP_CURSORBLINK) self->cursor_blink = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN && value->boolean != 0) self->alternate_screen_seen = true;
    return 1;
  }
  static int on_bell(void* user) {
    ++static_cast<Emulator*>(user)->bells;
    return 1;
  }
  static int on_pushline(int columns, const VTermScreenCell* cells, void* user) {
    std::string text;
    for (int i = 0; i < columns; ++i) {
      const std::uint32_t c = cells[i].chars[0];
      text += c == 0 ? ' ' : (c < 0x80 ? static_cast<char>(c) : '?');
    }
    static_cast<Emulator*>(user)->pushed.push_back(text);
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, columns_;
};

// --- What a model cell must look like in each tier ----------------------------------------------

// The ANSI colour number of each PC colour (PC counts blue first, ANSI red first).
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int red, green, blue;
};
// clang-format off
constexpr Rgb vga[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};
// clang-format on

// The 256-colour palette entries 16-255: the 6x6x6 cube, then the grey ramp.
Rgb palette_256(int index) {
  if (index >= 232) {
    const int v = 8 + 10 * (index - 232);
    return {v, v, v};
  }
  const int levels[6] = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return {levels[i / 36], levels[(i / 6) % 6], levels[i % 6]};
}

// The nearest entry to a VGA colour, computed from scratch (the renderer keeps it as a table).
int nearest_256(int pc_colour) {
  int best = 16;
  long best_distance = -1;
  for (int index = 16; index < 256; ++index) {
    const Rgb p = palette_256(index);
    const Rgb v = vga[pc_colour];
    const long d = (p.red - v.red) * (p.red - v.red) + (p.green - v.green) * (p.green - v.green) +
                   (p.blue - v.blue) * (p.blue - v.blue);
    if (best_distance < 0 || d < best_distance) {
      best = index;
      best_distance = d;
    }
  }
  return best;
}

std::string colour_text(const VTermColor& c) {
  char buffer[48];
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    std::snprintf(buffer, sizeof buffer, "index %d", c.indexed.idx);
  } else {
    std::snprintf(buffer, sizeof buffer, "rgb %d,%d,%d", c.rgb.red, c.rgb.green, c.rgb.blue);
  }
  return buffer;
}

std::string expected_colour(ColourTier tier, int pc_colour) {
  char buffer[48];
  switch (tier) {
    case ColourTier::true_colour:
      std::snprintf(buffer, sizeof buffer, "rgb %d,%d,%d", vga[pc_colour].red, vga[pc_colour].green,
                    vga[pc_colour].blue);
      return buffer;
    case ColourTier::palette_256:
      std::snprintf(buffer, sizeof buffer, "index %d", nearest_256(pc_colour));
      return buffer;
    case ColourTier::ansi_16:
      std::snprintf(buffer, sizeof buffer, "index %d",
                    ansi_of_pc[pc_colour % 8] + (pc_colour >= 8 ? 8 : 0));
      return buffer;
    case ColourTier::none:
      return "default";
  }
  return "?";
}

int brightness(int colour) {
  return 3 * vga[colour].red + 6 * vga[colour].green + vga[colour].blue;
}

// Compares the emulator's screen with the part of the model that fits it.
void expect_shows(const Emulator& e, const ScreenModel& model, ColourTier tier, int rows,
                  int columns) {
  int mismatches = 0;
  for (int row = 1; row <= std::min(rows, model.rows); ++row) {
    for (int column = 1; column <= std::min(columns, model.columns); ++column) {
      const Cell& want = model.at(row, column);
      const VTermScreenCell got = e.cell(row, column);
      const int fg = want.attribute & 0x0F;
      const int bg = (want.attribute >> 4) & 0x07;
      const bool ok =
          e.character(row, column) == platform::cp437_to_unicode(want.character) &&
          colour_text(got.fg) == expected_colour(tier, fg) &&
          colour_text(got.bg) == expected_colour(tier, bg) &&
          (got.attrs.blink != 0) == ((want.attribute & 0x80) != 0) &&
          (got.attrs.reverse != 0) == (tier == ColourTier::none && brightness(bg) > brightness(fg));
      if (!ok && ++mismatches <= 5) {
        ADD_FAILURE() << "cell " << row << "," << column << ": char 0x" << std::hex
                      << int{want.character} << " attr 0x" << int{want.attribute} << std::dec
                      << " shows U+" << std::hex << static_cast<std::uint32_t>(got.chars[0])
                      << std::dec << " fg " << colour_text(got.fg) << " bg " << colour_text(got.bg)
                      << " blink " << got.attrs.blink << " reverse " << got.attrs.reverse;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// --- Models --------------------------------------------------------------------------------------

ScreenModel blank_model() {
  ScreenModel m(80, 25);
  m.cursor_visible = false;
  return m;
}

void put_text(ScreenModel& m, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    m.at(row, column + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(text[i]), attribute};
  }
}

// Every character code and a spread of attributes, blink included.
ScreenModel dense_model() {
  ScreenModel m = blank_model();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const int i = (row - 1) * 80 + (column - 1);
      m.at(row, column) =
          Cell{static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>((i / 3 * 37) & 0xFF)};
    }
  }
  return m;
}

// A result page as the calculator writes it: a header row in black on light grey, text rows in
// light grey on black, the prompt with the cursor after it.
ScreenModel result_page(int seed) {
  ScreenModel m = blank_model();
  put_text(m, 1, 1, "Bandlaufzeit-Rechner f\x81r Beta-Kassetten", 0x07);
  put_text(m, 3, 1, "       ", 0x70);
  put_text(m, 3, 8, "Kassette        Laufzeit            Restzeit       ", 0x70);
  const char* names[] = {"L-125", "L-250", "L-370", "L-500", "L-750", "L-830", "L-960"};
  for (int i = 0; i < 7; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "%s   %6.1f min          %6.1f min", names[i],
                  (seed * 7 + i * 13) % 1000 / 10.0, (seed * 11 + i * 17) % 1000 / 10.0);
    put_text(m, 5 + i, 8, line, 0x07);
  }
  put_text(m, 14, 1, "Z\x84hlwerkstand eingeben: (0 = Ende) ", 0x07);
  m.cursor_row = 14;
  m.cursor_column = 36;
  m.cursor_lines = normal_cursor;
  m.cursor_visible = true;
  return m;
}

RendererOptions options(ColourTier tier, bool shapes = true, bool line_feed_returns = false) {
  RendererOptions o;
  o.colours = tier;
  o.cursor_shapes = shapes;
  o.line_feed_returns = line_feed_returns;
  return o;
}

// The bytes as they reach the terminal through output processing that turns LF into CR LF.
std::string with_returns(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

int count(std::string_view haystack, std::string_view needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

constexpr ColourTier all_tiers[] = {ColourTier::true_colour, ColourTier::palette_256,
                                    ColourTier::ansi_16, ColourTier::none};

const char* tier_name(ColourTier tier) {
  switch (tier) {
    case ColourTier::true_colour:
      return "true colour";
    case ColourTier::palette_256:
      return "256 colours";
    case ColourTier::ansi_16:
      return "16 colours";
    case ColourTier::none:
      return "no colour";
  }
  return "?";
}

// --- Environment ---------------------------------------------------------------------------------

TEST(TerminalRenderer, colour_tier_from_the_environment) {
  struct Case {
    const char* no_color;
    const char* colorterm;
    const char* term;
    ColourTier expected;
  };
  const Case cases[] = {
      {nullptr, "truecolor", "xterm-256color", ColourTier::true_colour},
      {nullptr, "24bit", "xterm", ColourTier::true_colour},
      {nullptr, nullptr, "xterm-256color", ColourTier::palette_256},
      {nullptr, "", "tmux-256color", ColourTier::palette_256},
      {nullptr, "yes", "screen-256color", ColourTier::palette_256},
      {nullptr, nullptr, "xterm", ColourTier::ansi_16},
      {nullptr, nullptr, "linux", ColourTier::ansi_16},
      {nullptr, nullptr, nullptr, ColourTier::ansi_16},
      {"1", "truecolor", "xterm-256color", ColourTier::none},
      {"", "truecolor", "xterm-256color", ColourTier::true_colour},  // empty NO_COLOR: unset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.no_color ? c.no_color : "-") + " " +
                 (c.colorterm ? c.colorterm : "-") + " " + (c.term ? c.term : "-"));
    EXPECT_EQ(platform::choose_colour_tier(c.no_color, c.colorterm, c.term), c.expected);
  }
  EXPECT_FALSE(platform::terminal_has_cursor_shapes("linux"));
  EXPECT_TRUE(platform::terminal_has_cursor_shapes("xterm-256color"));
  EXPECT_TRUE(platform::terminal_has_cursor_shapes(nullptr));
}

TEST(TerminalRenderer, terminals_that_cannot_show_the_screen) {
  struct Case {
    const char* term;
    bool shows_screen;
  };
  const Case cases[] = {
      {nullptr, false},         {"", false},     {"dumb", false},
      {"xterm-256color", true}, {"linux", true}, {"vt100", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "unset");
    EXPECT_EQ(platform::terminal_shows_screen(c.term), c.shows_screen);
  }
}

// --- Through the emulator ------------------------------------------------------------------------

TEST(TerminalRenderer, every_glyph_and_attribute_in_every_tier) {
  for (const ColourTier tier : all_tiers) {
    SCOPED_TRACE(tier_name(tier));
    Emulator e(25, 80);
    TerminalRenderer r(options(tier), {25, 80});
    const ScreenModel m = dense_model();
    e.feed(r.frame(m));
    expect_shows(e, m, tier, 25, 80);
    EXPECT_FALSE(e.alternate_screen_seen);
  }
}

TEST(TerminalRenderer, first_frame_pushes_earlier_text_into_the_scrollback) {
  Emulator e(25, 80);
  for (int i = 1; i <= 25; ++i) {
    e.feed("shell line " + std::to_string(i) + (i < 25 ? "\r\n" : ""));
  }
  TerminalRenderer r(options(ColourTier::ansi_16), {25, 80});
  ScreenModel m = result_page(1);
  e.feed(r.frame(m));
  ASSERT_GE(e.pushed.size(), 25u);
  for (int i = 1; i <= 25; ++i) {
    EXPECT_EQ(e.pushed[static_cast<std::size_t>(i - 1)].substr(0, 14),
              ("shell line " + std::to_string(i) + "   ").substr(0, 14));
  }
  expect_shows(e, m, ColourTier::ansi_16, 25, 80);
  EXPECT_FALSE(e.alternate_screen_seen);
}

// In every tier, and with or without the terminal's output processing adding CR to each LF.
TEST(TerminalRenderer, later_frames_keep_the_screen_equal_to_the_model) {
  for (const bool returns : {false, true}) {
    for (const ColourTier tier : all_tiers) {
      SCOPED_TRACE(std::string(tier_name(tier)) + (returns ? ", LF returns" : ""));
      Emulator e(25, 80);
      TerminalRenderer r(options(tier, true, returns), {25, 80});
      auto send = [&](const std::string& bytes) { e.feed(returns ? with_returns(bytes) : bytes); };
      ScreenModel m = result_page(1);
      send(r.frame(m));
      expect_shows(e, m, tier, 25, 80);
      const std::size_t pushed_after_start = e.pushed.size();
      for (int seed = 2; seed < 6; ++seed) {
        m = result_page(seed);
        m.at(25, 80) = Cell{0xDB, 0x9E};  // the bottom-right cell must not scroll the screen
        m.at(20, seed) = Cell{0x01, static_cast<std::uint8_t>(0x10 * seed + 0x0F)};
        m.at(21, 80) = Cell{'x', 0x07};  // the next row's first cell follows the last column's
        m.at(22, 1) = Cell{static_cast<std::uint8_t>('0' + seed), 0x07};
        send(r.frame(m));
        expect_shows(e, m, tier, 25, 80);
      }
      EXPECT_EQ(e.pushed.size(), pushed_after_start);
      EXPECT_EQ(r.frame(m), "");
    }
  }
}

TEST(TerminalRenderer, cursor_shapes_and_visibility) {
  Emulator e(25, 80);
  TerminalRenderer r(options(ColourTier::ansi_16), {25, 80});
  ScreenModel m = blank_model();
  std::string bytes = r.frame(m);
  e.feed(bytes);
  EXPECT_FALSE(e.cursor_visible);
  EXPECT_EQ(count(bytes, " q"), 0);  // the start shape is the terminal's own

  m.cursor_visible = true;
  m.cursor_row = 3;
  m.cursor_column = 36;
  m.cursor_lines = normal_cursor;
  bytes = r.frame(m);
  e.feed(bytes);
  EXPECT_NE(bytes.find("\x1b[3 q"), std::string::npos);
  EXPECT_TRUE(e.cursor_visible);
  EXPECT_EQ(e.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(e.cursor_row(), 3);
  EXPECT_EQ(e.cursor_column(), 36);

  m.cursor_lines = insert_cursor;
  e.feed(r.frame(m));
  EXPECT_EQ(e.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);

  m.cursor_lines = CursorLines{8, 7};  // start after end counts as the normal shape
  e.feed(r.frame(m));
  EXPECT_EQ(e.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);

  m.cursor_visible = false;
  e.feed(r.frame(m));
  EXPECT_FALSE(e.cursor_visible);

  // The end: the shape found at start gives the terminal its default back.
  m.cursor_visible = true;
  m.cursor_lines = platform::terminal_default_cursor;
  bytes = r.frame(m);
  EXPECT_NE(bytes.find("\x1b[0 q"), std::string::npos);
  e.feed(bytes);
  EXPECT_TRUE(e.cursor_visible);
}

TEST(TerminalRenderer, no_cursor_shapes_where_the_terminal_lacks_them) {
  TerminalRenderer r(options(ColourTier::ansi_16, false), {25, 80});
  ScreenModel m = result_page(1);
  std::string all = r.frame(m);
  m.cursor_lines = insert_cursor;
  all += r.frame(m);
  m.cursor_lines = platform::terminal_default_cursor;
  all += r.frame(m);
  all += TerminalRenderer::restore_sequence(false);
  EXPECT_EQ(count(all, " q"), 0);
}

TEST(TerminalRenderer, smaller_terminal_shows_the_part_that_fits) {
  struct Case {
    int rows, columns;
  };
  const Case cases[] = {{20, 60}, {25, 79}, {24, 80}, {10, 100}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
    Emulator e(c.rows, c.columns);
    TerminalRenderer r(options(ColourTier::palette_256), {c.rows, c.columns});
    ScreenModel m = dense_model();
    m.cursor_visible = true;
    m.cursor_row = 25;
    m.cursor_column = 80;
    e.feed(r.frame(m));
    const std::size_t pushed = e.pushed.size();
    expect_shows(e, m, ColourTier::palette_256, c.rows, c.columns);
    // The cursor is hidden while the model's cursor lies outside the terminal.
    EXPECT_EQ(e.cursor_visible, c.rows >= 25 && c.columns >= 80);
    m = result_page(3);
    e.feed(r.frame(m));
    expect_shows(e, m, ColourTier::palette_256, c.rows, c.columns);
    EXPECT_EQ(e.pushed.size(), pushed);  // nothing scrolled
  }
}

TEST(TerminalRenderer, resize_erases_and_paints_everything) {
  Emulator e(25, 80);
  TerminalRenderer r(options(ColourTier::ansi_16), {25, 80});
  ScreenModel m = result_page(1);
  e.feed(r.frame(m));
  // The terminal shrinks and grows again, reflowing as it likes.
  e.resize(20, 50);
  e.feed("\x1b[5;5Hgarbage");
  r.resize({20, 50});
  e.feed(r.frame(m));
  expect_shows(e, m, ColourTier::ansi_16, 20, 50);
  e.resize(30, 100);
  e.feed("\x1b[28;90Hmore garbage");
  r.resize({30, 100});
  const std::string bytes = r.frame(m);
  EXPECT_EQ(bytes.find("\x1b[H\x1b[2J"), std::string("\x1b[?2026h\x1b[0m").size());
  e.feed(bytes);
  expect_shows(e, m, ColourTier::ansi_16, 30, 100);
  EXPECT_EQ(e.row_text(28).substr(80), std::string(20, ' '));  // outside the model: erased
}

TEST(TerminalRenderer, restart_pushes_the_screen_away_again) {
  Emulator e(25, 80);
  TerminalRenderer r(options(ColourTier::ansi_16), {25, 80});
  ScreenModel m = result_page(1);
  e.feed(r.frame(m));
  EXPECT_TRUE(r.started());
  e.feed(TerminalRenderer::restore_sequence(true));
  e.feed("\r\n[1]+ Stopped\r\n$ fg\r\n");
  r.restart({25, 80});
  EXPECT_FALSE(r.started());
  const std::size_t pushed = e.pushed.size();
  e.feed(r.frame(m));
  EXPECT_GE(e.pushed.size(), pushed + 25);
  expect_shows(e, m, ColourTier::ansi_16, 25, 80);
}

TEST(TerminalRenderer, bell_is_bel) {
  Emulator e(25, 80);
  TerminalRenderer r(options(ColourTier::ansi_16), {25, 80});
  ScreenModel m = result_page(1);
  e.feed(r.frame(m));
  m.bells = 2;
  const std::string bytes = r.frame(m);
  EXPECT_EQ(count(bytes, "\a"), 2);
  e.feed(bytes);
  EXPECT_EQ(e.bells, 2);
  m.bells = 0;
  EXPECT_EQ(r.frame(m), "");
}

TEST(TerminalRenderer, hand_back_resets_the_terminal) {
  EXPECT_EQ(TerminalRenderer::restore_sequence(true),
            "\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h");
  EXPECT_EQ(TerminalRenderer::restore_sequence(false), "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h");

  struct Case {
    int row, column;
    std::string expected;
  };
  const Case cases[] = {
      {24, 1, "\x1b[24;1H"},
      {3, 36, "\x1b[3;36H\r\n"},
      {25, 80, "\x1b[25;80H\r\n"},
      {1, 1, "\x1b[1;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    char out[32];
    const std::size_t n = TerminalRenderer::format_end_placement(out, sizeof out, c.row, c.column);
    EXPECT_EQ(std::string(out, n), c.expected);
  }
  char small[4];
  EXPECT_EQ(TerminalRenderer::format_end_placement(small, sizeof small, 3, 36), 0u);

  // After the hand-back the terminal wraps again and shows its cursor.
  Emulator e(25, 80);
  TerminalRenderer r(options(ColourTier::ansi_16), {25, 80});
  ScreenModel m = result_page(1);
  m.cursor_visible = false;
  e.feed(r.frame(m));
  e.feed(TerminalRenderer::restore_sequence(true));
  EXPECT_TRUE(e.cursor_visible);
  char out[32];
  e.feed(std::string(out, TerminalRenderer::format_end_placement(out, sizeof out, 20, 1)));
  e.feed(std::string(85, 'w'));
  EXPECT_EQ(e.row_text(21).substr(0, 6), "wwwww ");
  EXPECT_EQ(e.cursor_row(), 21);
}

// --- The bytes themselves ----------------------------------------------------------------------

TEST(TerminalRenderer, nothing_changed_sends_nothing) {
  TerminalRenderer r(options(ColourTier::true_colour), {25, 80});
  ScreenModel m = result_page(1);
  EXPECT_NE(r.frame(m), "");
  EXPECT_EQ(r.frame(m), "");
  m.cursor_column = 36;  // unchanged
  EXPECT_EQ(r.frame(m), "");
}

TEST(TerminalRenderer, first_frame_layout) {
  struct Case {
    bool returns;          // the terminal's output processing adds CR to LF
    std::string next_row;  // the move from one row's end to the next row's start
  };
  const Case cases[] = {{false, "\r\n"}, {true, "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.returns ? "LF returns" : "LF only");
    TerminalRenderer r(options(ColourTier::ansi_16, true, c.returns), {30, 90});
    const std::string bytes = r.frame(blank_model());
    const std::string start = "\x1b[?2026h\x1b[0m\x1b[r\x1b[?7l\x1b[30H" + std::string(30, '\n');
    ASSERT_EQ(bytes.substr(0, start.size()), start);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l");
    // Row 1 is reached with a position, each further row of the model from the end of the one
    // before; rows below the model are left alone.
    const std::string rows = bytes.substr(start.size());
    EXPECT_EQ(rows.find("\x1b[1H"), std::string("\x1b[?25l").size());  // the cursor hidden first
    EXPECT_EQ(count(rows, c.next_row), 24);
    EXPECT_EQ(count(rows, "H"), 1);
  }
}

// A terminal erased or pushed away shows blanks in its own pen: in the no-colour tier those are
// the model's blanks, which then cost nothing; in the colour tiers every cell is painted.
TEST(TerminalRenderer, blanks_after_the_push_and_the_erase) {
  for (const ColourTier tier : all_tiers) {
    SCOPED_TRACE(tier_name(tier));
    Emulator e(25, 80);
    e.feed("\x1b[5;5Hshell text");
    TerminalRenderer r(options(tier), {25, 80});
    ScreenModel m = result_page(1);
    m.at(20, 1) = Cell{0x00, 0x07};  // shows as a blank too
    m.at(20, 2) = Cell{' ', 0x00};
    const std::string start = r.frame(m);
    e.feed(start);
    expect_shows(e, m, tier, 25, 80);
    // The same after a resize, which erases the screen.
    e.resize(25, 80);
    r.resize({25, 80});
    const std::string erased = r.frame(m);
    e.feed(erased);
    expect_shows(e, m, tier, 25, 80);
    if (tier == ColourTier::none) {  // the blanks inside the text rows alone
      EXPECT_LT(count(start, " "), 100);
      EXPECT_LT(count(erased, " "), 100);
    } else {
      EXPECT_GT(count(start, " "), 1500);
      EXPECT_GT(count(erased, " "), 1500);
    }
  }
}

TEST(TerminalRenderer, cells_never_go_out_as_control_bytes) {
  Emulator e(25, 80);
  TerminalRenderer r(options(ColourTier::ansi_16), {25, 80});
  ScreenModel m = blank_model();
  e.feed(r.frame(m));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      m.at(row, column) = Cell{static_cast<std::uint8_t>((row * 80 + column) % 0x20), 0x07};
    }
  }
  m.at(1, 1) = Cell{0x7F, 0x07};
  const std::string bytes = r.frame(m);
  // The only control bytes are the renderer's own moves: CR LF from each row's end to the next.
  int moves = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto u = static_cast<unsigned char>(bytes[i]);
    if (u == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++moves;
      ++i;
      continue;
    }
    EXPECT_TRUE(u >= 0x20 || u == 0x1B) << "control byte 0x" << std::hex << int{u};
  }
  EXPECT_EQ(moves, 24);
  e.feed(bytes);
  expect_shows(e, m, ColourTier::ansi_16, 25, 80);
}

TEST(TerminalRenderer, colours_are_sent_only_when_they_change) {
  struct Case {
    ColourTier tier;
    std::string pen_07;  // light grey on black, from the terminal's own colours
    std::string pen_70;  // black on light grey, from light grey on black
    std::string pen_9e;  // blinking yellow on blue, from black on light grey
  };
  const Case cases[] = {
      {ColourTier::ansi_16, "\x1b[37;40m", "\x1b[30;47m", "\x1b[93;44;5m"},
      {ColourTier::palette_256, "\x1b[38;5;248;48;5;16m", "\x1b[38;5;16;48;5;248m",
       "\x1b[38;5;227;48;5;19;5m"},
      {ColourTier::true_colour, "\x1b[38;2;170;170;170;48;2;0;0;0m",
       "\x1b[38;2;0;0;0;48;2;170;170;170m", "\x1b[38;2;255;255;85;48;2;0;0;170;5m"},
      {ColourTier::none, "", "\x1b[7m", "\x1b[5;27m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tier_name(c.tier));
    TerminalRenderer r(options(c.tier), {25, 80});
    ScreenModel m = blank_model();
    for (int column = 1; column <= 80; ++column) m.at(2, column) = Cell{'a', 0x70};
    for (int column = 1; column <= 80; ++column) m.at(3, column) = Cell{'b', 0x9E};
    const std::string bytes = r.frame(m);
    // The reset before the scrollback push, row 1 in 0x07, rows 2 and 3 with one pen change
    // each, then back to 0x07 for row 4 (in the no-colour tier 0x07 is the terminal's own pen,
    // and the blank rows from row 4 on show already after the push).
    if (!c.pen_07.empty()) {
      EXPECT_EQ(count(bytes, c.pen_07), 1);
    }
    EXPECT_EQ(count(bytes, c.pen_70), 1);
    EXPECT_EQ(count(bytes, c.pen_9e), 1);
    EXPECT_EQ(count(bytes, "m"), c.tier == ColourTier::none ? 3 : 5);
  }
}

TEST(TerminalRenderer, short_gaps_are_written_again_long_ones_skipped) {
  TerminalRenderer r(options(ColourTier::ansi_16), {25, 80});
  ScreenModel m = result_page(1);
  m.cursor_visible = false;
  r.frame(m);
  m.at(5, 10) = Cell{'X', 0x07};
  m.at(5, 13) = Cell{'Y', 0x07};
  std::string bytes = r.frame(m);
  EXPECT_EQ(count(bytes, "G"), 0);
  EXPECT_EQ(count(bytes, "\x1b[5;10H"), 1);
  m.at(6, 10) = Cell{'X', 0x07};
  m.at(6, 40) = Cell{'Y', 0x07};
  bytes = r.frame(m);
  EXPECT_EQ(count(bytes, "\x1b[40G"), 1);
  EXPECT_EQ(count(bytes, "\x1b[6;10H"), 1);
}

// Byte budgets in the 16-colour tier, the one SSH sessions most often land in.
TEST(TerminalRenderer, byte_budgets) {
  // The start: the earlier content pushed away and the first page drawn in full.
  TerminalRenderer r(options(ColourTier::ansi_16), {25, 80});
  ScreenModel m = result_page(1);
  const std::string start = r.frame(m);
  // One typed character at the prompt, the cursor one cell further.
  m.at(14, 36) = Cell{'1', 0x07};
  m.cursor_column = 37;
  const std::string typed = r.frame(m);
  // A whole result page after another one.
  ScreenModel next = result_page(2);
  next.at(14, 36) = Cell{'1', 0x07};
  next.cursor_column = 37;
  const std::string page = r.frame(next);
  std::printf("bytes: start %zu, one typed character %zu, next result page %zu\n", start.size(),
              typed.size(), page.size());
  EXPECT_LE(start.size(), 2300u);
  EXPECT_EQ(typed, "1");  // the glyph alone: the cursor moves on with it
  EXPECT_LE(page.size(), 400u);
  // In true colour the SGR caching keeps the start within a few hundred bytes more.
  TerminalRenderer rt(options(ColourTier::true_colour), {25, 80});
  EXPECT_LE(rt.frame(result_page(1)).size(), 2500u);
  // A dense screen of changing colours, every cell different from the last frame.
  TerminalRenderer rd(options(ColourTier::ansi_16), {25, 80});
  rd.frame(blank_model());
  const std::string dense = rd.frame(dense_model());
  std::printf("bytes: dense screen of all glyphs and colours %zu\n", dense.size());
  EXPECT_LE(dense.size(), 12000u);
}

}  // namespace
