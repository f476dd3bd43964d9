// The console's text screen: a model of the PC colour text display, and its writer.
//
// There is one TextScreen. Its cells live in the display (platform::Display); the model keeps the
// print position, the colours and the flags that decide how written bytes act. Every field
// changes only through the operations below: other modules read it through screen(). The items
// of an output statement (texts, numbers) are placed by console/print_items with the primitives
// here; the fit rule decides where an item starts. Rows 1..H-1 are the text window, the only rows
// that scroll; row H, the bottom row, is written only by draw_bottom_row.
//
// While standard output is not the console (output_redirected) and no input line is being read
// (line_input_active), written bytes go to standard output instead of the screen, through
// console/standard_output: a line end as CR LF, 0x00 never, the rest unchanged; the fit rule and
// print_tab then count the stream column. clear_screen, set_color and the cursor act on the
// screen all the same.
//
// The cursor is hidden from the first screen operation on. After every operation the display's
// cursor position is the print position (the line-full state, column W+1, shows in column W).
//
// Texts are byte strings in code page 437. In C++ literals write the non-ASCII bytes as hex
// escapes, closing the literal where a hex digit follows: "Z\x84hlwerkstand", "\x81" "ber".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

using Text = std::string_view;  // code page 437 bytes

enum class CursorShape {
  normal,  // a line on the cell's bottom scan line
  insert,  // the lower half of the cell
};

struct TextScreen {
  std::uint8_t width = 80;         // W: columns of the text mode found at start
  std::uint8_t height = 25;        // H: rows of that mode
  std::uint8_t row = 1;            // print row, 1..H (H only while the bottom row is drawn)
  std::uint8_t column = 1;         // print column, 1..W+1; W+1 is the line-full state
  std::uint8_t attribute = 0x07;   // given to every character written, cleared or scrolled in
  std::uint8_t foreground = 7;     // colour number last set, 0..31
  std::uint8_t background = 0;     // colour number last set, 0..15
  bool key_line_shown = false;     // clear_screen draws the function-key line on row H
  bool echo_mode = false;          // an input line is being edited: control bytes are glyphs
  bool line_input_active = false;  // output goes to the screen even when redirected
  bool pending_prefix = false;     // echo mode: a 0xFF byte is held back
  bool cursor_visible = false;     // the display's cursor is shown
  CursorShape cursor_shape = CursorShape::normal;  // its shape while shown
  bool output_redirected = false;  // standard output is not the console; given at start
  std::uint8_t stream_column = 1;  // column count of the redirected standard output stream
};

// The one screen, to read: its fields change only through the operations of this module.
const TextScreen& screen();

// --- Lifecycle -------------------------------------------------------------------------------

// Once at program start: reads the display's text mode, cursor position and shape, and resets
// every field; `stdout_console` is the program's console flag for standard output (output is
// redirected when it is false). Writes nothing.
void screen_start(bool stdout_console);

// Once at program end, only if the screen was used: resets key_line_shown and shows the cursor at
// the print position in the shape found at start. What the screen shows stays.
void screen_finish();

// Whether any screen operation has run since screen_start.
bool screen_used();

// --- Operations for the calculator ----------------------------------------------------------

// Clears rows 1..H-1 in the current attribute, draws the bottom row (the function-key line while
// key_line_shown is on, else spaces), and puts the print position at row 1, column 1.
void clear_screen();

// Sets the current attribute from the colour numbers; an absent value keeps its colour. A value
// outside 0..255, a foreground above 31 or a background above 15 raises runtime error 5 and
// changes nothing. set_color(0, 7) gives 0x70; set_color(16, 1) gives 0x90 (blink).
void set_color(std::optional<std::int16_t> foreground, std::optional<std::int16_t> background);

// --- Primitives for the print items, keyboard input and the lifecycle ------------------------

void put_char(std::uint8_t byte);   // one byte at the print position (normal or echo mode)
void write_text(Text text);         // put_char for every byte; no fit rule
void new_line();                    // the line end: put_char(0x0D)
void fit_item(std::size_t length);  // the fit rule for an item of that many bytes

// The column that the fit rule and print_tab count: the stream column while output goes to
// standard output, else the print column (W+1 in the line-full state).
int output_column();

// Sets the print position (row 1..H, column 1..W+1); the cursor stays hidden.
void set_position(std::uint8_t row, std::uint8_t column);

void show_cursor(CursorShape shape);  // cursor visible at the print position
void hide_cursor();
void beep();  // the console bell; nothing else changes (no screen use)

// Draws the bottom row as clear_screen does and restores the print position afterwards.
void draw_bottom_row();

// --- The line input's switches ---------------------------------------------------------------

// While an input line is edited: echo mode on (control bytes show as glyphs, 0xFF is the
// prefix) and, when `shown`, line input active, so that the echo reaches the screen also while
// standard output is redirected. end_line_input switches both off again.
void begin_line_input(bool shown);
void end_line_input();

// Switches the function-key line over (key_line_shown) and draws the bottom row again.
void toggle_key_line();

// A line end on the screen, also while output goes to standard output: the screen's own line
// end after an echoed line whose line end went to the redirected standard output.
void new_line_on_screen();

// Writes one byte as the operating system's console output does, for the error report and the
// pause prompt: at the print position, straight onto the display, never redirected and with no
// fit rule; 0x0D returns to column 1, 0x0A moves one row down (scrolling the text window at its
// bottom), 0x07 rings the bell, 0x08 steps left; every other byte is a glyph in the current
// attribute, wrapping at the right edge. The screen model and the display agree afterwards. It
// counts as a screen operation (the first one hides the cursor; screen_finish then shows it).
void console_put(std::uint8_t byte);

// Puts the screen back into its state before screen_start, for tests.
void reset_screen_for_test();

}  // namespace console
