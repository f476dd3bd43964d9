// The terminal renderer: what the terminal shows, and the program's screen model, into bytes.
//
// Pure: no descriptor, no environment, no clock. The terminal display holds the model (the
// 80 x 25 cells, the cursor and the bells rung) and hands it to `frame` whenever the terminal
// must catch up; the renderer remembers what it has sent and writes only the difference.
//
// Every escape sequence the renderer sends (CSI is ESC '[', "Ps" a decimal number):
//   CSI ? 2026 h / l     synchronized output on / off: a frame appears at once (frames of
//                        320 bytes and more, for which its 16 bytes are at most a twentieth)
//   CSI ? 7 l / h        line wrap off while running / on again at the end
//   CSI ? 25 l / h       cursor hidden / shown
//   CSI r                scrolling region back to the whole screen (first frame only)
//   CSI Ps ; Ps H        cursor to row;column (CSI Ps H for column 1), to another row
//   CSI Ps G             cursor to a column of the current row, between runs of changed cells
//   CR, CR LF            cursor to column 1 of the current row, of the next row (LF alone where
//                        the terminal's output processing adds the CR)
//   CSI H CSI 2 J        cursor home, screen erased (after a change of the terminal's size)
//   CSI ... m            colours and blink (SGR), only as far as they change from cell to cell
//   CSI Ps SP q          cursor shape: 3 underline (normal), 1 block (insert), 0 the terminal's
//                        own default (the shape found at start, restored at the end)
//   LF                   the first frame pushes the terminal's earlier content into its
//                        scrollback with one line feed per terminal row
//   BEL                  the bell
//   CR LF                after the cursor's place at the end, unless it is column 1
// Every cursor move goes to an absolute column, so that a glyph the terminal draws wider than one
// cell spoils at most the rest of its own row.
// Cells are never sent as control bytes: each code page 437 byte goes out as its UTF-8 glyph. The
// alternate screen is never used and the palette is never reprogrammed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// How the 16 colours of the PC text display are written.
enum class ColourTier {
  true_colour,  // the exact VGA colours, SGR 38;2;r;g;b and 48;2;r;g;b
  palette_256,  // the nearest entries of the 256-colour palette, SGR 38;5;n and 48;5;n
  ansi_16,      // the 16 ANSI colours in PC order, SGR 30-37, 90-97, 40-47
  none,         // no colours: the terminal's own, a light background as reverse video
};

// The tier the environment asks for; each argument is the variable's value or nullptr when it is
// unset. NO_COLOR set and not empty: none; COLORTERM "truecolor" or "24bit": true colour; TERM
// containing "256color": 256 colours; otherwise 16.
ColourTier choose_colour_tier(const char* no_color, const char* colorterm, const char* term);

// Whether the terminal named by TERM takes the cursor-shape sequence (the Linux console does not,
// and prints part of it).
bool terminal_has_cursor_shapes(const char* term);

// Whether the terminal named by TERM (nullptr when unset) can show the screen at all: not when
// TERM is unset, empty or "dumb", the names under which an editor's shell buffer, a serial line or
// a bare console announce that they have no cursor addressing and no colours, and show every
// escape sequence as garbage.
bool terminal_shows_screen(const char* term);

struct RendererOptions {
  ColourTier colours = ColourTier::ansi_16;  // how colours are written
  bool cursor_shapes = true;                 // the cursor-shape sequence may be sent
  bool line_feed_returns = false;            // the terminal's output processing makes LF a CR LF
};

struct TerminalSize {
  int rows = 25;     // visible rows of the terminal
  int columns = 80;  // visible columns
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The shape the terminal display reports as found at start. Set again, it gives the terminal back
// its own default shape. It is no shape the console uses for its normal ({7,7}) or insert ({4,7})
// cursor.
inline constexpr CursorLines terminal_default_cursor{6, 7};

// What the program wants shown. Rows and columns are 1-based, as on the display.
struct ScreenModel {
  ScreenModel(int columns, int rows);

  Cell& at(int row, int column) { return cells[index(row, column)]; }
  const Cell& at(int row, int column) const { return cells[index(row, column)]; }

  int columns;                                         // W
  int rows;                                            // H
  std::vector<Cell> cells;                             // rows x columns, row by row
  int cursor_row = 1;                                  // 1..rows
  int cursor_column = 1;                               // 1..columns+1
  CursorLines cursor_lines = terminal_default_cursor;  // shape while shown
  bool cursor_visible = true;  // the terminal's cursor as the program found it
  int bells = 0;               // rung since the last frame

 private:
  std::size_t index(int row, int column) const;
};

class TerminalRenderer {
 public:
  TerminalRenderer(RendererOptions options, TerminalSize size);

  // The bytes that make the terminal show `model`, wrapped in synchronized output when they are
  // many; empty when nothing changed. The first frame (and the first after `restart`) pushes the
  // terminal's earlier content into its scrollback, turns line wrap off and paints every cell
  // (in the no-colour tier every cell that is not a blank).
  // Only the part of the model that fits the terminal is drawn: rows beyond the terminal's last
  // row and columns beyond its last column are left out.
  std::string frame(const ScreenModel& model);

  // The terminal changed its size: the next frame erases the screen and paints everything.
  void resize(TerminalSize size);

  // The terminal was handed back meanwhile (the program was stopped): the next frame starts over
  // as the first did.
  void restart(TerminalSize size);

  // Whether a frame has been sent (the terminal then needs `restore_sequence` at the end).
  bool started() const { return started_; }

  TerminalSize size() const { return size_; }

  // Where the terminal's cursor must go at the end so that the shell continues below the last
  // screen: the model's cursor, kept inside the part drawn (1-based).
  int end_row(const ScreenModel& model) const;
  int end_column(const ScreenModel& model) const;

  // The bytes that hand the terminal back after the last frame: synchronized output off, colours
  // reset, the terminal's default cursor shape, line wrap on, the cursor shown.
  static std::string restore_sequence(bool cursor_shapes);

  // Writes the cursor placement of the end into `out` (room for `capacity` bytes) and returns its
  // length: the cursor to (row, column), then CR LF when the column is not 1, so that what
  // follows starts on a fresh line. Allocates nothing and may be called from a signal handler.
  static std::size_t format_end_placement(char* out, std::size_t capacity, int row, int column);

 private:
  // The colours and blink of a cell as the terminal renders them in this tier.
  struct Pen {
    std::int8_t foreground = -1;  // colour 0..15, -1 the terminal's own
    std::int8_t background = -1;  // colour 0..7, -1 the terminal's own
    bool blink = false;           // SGR 5
    bool reverse = false;         // SGR 7 (no-colour tier only)
    friend bool operator==(const Pen&, const Pen&) = default;
  };

  Pen pen_of(std::uint8_t attribute) const;
  void append_pen_change(std::string& out, const std::optional<Pen>& from, const Pen& to) const;
  std::size_t pen_change_length(const std::optional<Pen>& from, const Pen& to) const;
  std::optional<std::size_t> rewrite_cost(const ScreenModel& model, int row, int column) const;
  void move_to(std::string& out, const ScreenModel& model, int row, int column);
  void write_cell(std::string& out, const Cell& cell, int row, int column);
  int shape_parameter(CursorLines lines) const;
  void forget_terminal();

  // The steps of a frame.
  void fit_to(const ScreenModel& model);
  void begin(std::string& body);
  bool cursor_wanted(const ScreenModel& model) const;
  bool looks_alike(const Cell& a, const Cell& b) const;
  void screen_blanked();
  void paint_changes(std::string& body, const ScreenModel& model);
  void place_cursor(std::string& body, const ScreenModel& model);

  RendererOptions options_;
  TerminalSize size_;
  bool started_ = false;              // a frame has been sent since the start or the last restart
  bool erase_pending_ = false;        // the next frame erases the screen first (after a resize)
  std::vector<Cell> shown_;           // what the terminal shows, model-sized
  std::vector<bool> known_;           // whether the cell in shown_ is what the terminal shows
  int shown_columns_ = 0;             // the model width shown_ was laid out for
  std::optional<Pen> pen_;            // the terminal's current pen; nothing while not known
  int cursor_row_ = -1;               // where the terminal's cursor stands (1-based), -1 unknown
  int cursor_column_ = -1;            // its column, -1 unknown
  std::optional<bool> cursor_shown_;  // the terminal shows its cursor; nothing while not known
  int shape_ = 0;                     // the cursor-shape parameter in force (0: the default)
};

}  // namespace platform
