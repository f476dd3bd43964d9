#include "console/text_screen.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "console/runtime_error.h"
#include "console/standard_output.h"
#include "platform/platform.h"

namespace console {

namespace {

// The cursor shapes on the 8-scan-line colour display.
constexpr platform::CursorLines normal_lines{7, 7};  // the bottom scan line
constexpr platform::CursorLines insert_lines{4, 7};  // the lower half of the cell

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t prefix_byte = 0xFF;  // echo mode: the next byte acts as a control byte

// The rest of the screen's state, beside the TextScreen that other modules read.
struct ScreenState {
  platform::CursorLines start_lines = normal_lines;  // the cursor shape found at start
  bool started = false;                              // screen_start has run
  bool used = false;              // a screen operation has run since screen_start
  bool pending_scroll = false;    // the start cursor stood on the bottom row: scroll at first use
  bool drawing_key_line = false;  // the function-key line is being drawn
};

TextScreen the_screen;
ScreenState state;

platform::Display& display() { return platform::display(); }

// Output goes to the redirected standard output rather than to the screen.
bool to_stream() { return the_screen.output_redirected && !the_screen.line_input_active; }

// Brings the display's cursor position up to the print position. The display has no column W+1:
// the line-full state shows the cursor in column W.
void sync_cursor() {
  const TextScreen& s = the_screen;
  display().set_cursor_position(s.row, std::min<int>(s.column, s.width));
}

// The first screen operation: the scroll noted at start, the cursor hidden, the palette loaded.
// The scroll took the print row off the bottom row, so the display's cursor follows it at once,
// also for a first operation that moves nothing itself (set_color, hide_cursor).
void begin_use() {
  if (state.used) return;
  assert(state.started && "screen operation before screen_start");
  state.used = true;
  TextScreen& s = the_screen;
  if (state.pending_scroll) {
    state.pending_scroll = false;
    display().scroll_up(1, s.height - 1, s.attribute);
    sync_cursor();
  }
  display().set_cursor_visible(false);
  s.cursor_visible = false;
  display().load_palette();
}

// --- The screen side ---------------------------------------------------------------------------

// The line end on the screen: column 1 of the next row; at the bottom of the text window (or on
// the bottom row) the window scrolls. No character is written.
void screen_line_end() {
  TextScreen& s = the_screen;
  s.column = 1;
  if (s.row >= s.height - 1) {
    display().scroll_up(1, s.height - 1, s.attribute);
    s.row = static_cast<std::uint8_t>(s.height - 1);
  } else {
    ++s.row;
  }
}

void write_cell(std::uint8_t byte) {
  const TextScreen& s = the_screen;
  const platform::Cell cell{byte, s.attribute};
  display().write_cells(s.row, s.column, &cell, 1);
}

// A glyph on the screen: the line-full state first starts a new line.
void screen_glyph(std::uint8_t byte) {
  TextScreen& s = the_screen;
  if (s.column == s.width + 1) screen_line_end();
  write_cell(byte);
  ++s.column;
}

// Bytes for the redirected standard output, unchanged.
void stream_send(const std::uint8_t* bytes, std::size_t count) {
  if (count > 0) write_standard_output(Text(reinterpret_cast<const char*>(bytes), count));
}

void stream_line_end() {
  write_standard_output("\r\n");
  the_screen.stream_column = 1;
}

// --- Where a byte goes -------------------------------------------------------------------------

// Whether `byte` acts as a control byte in normal mode rather than showing its glyph.
bool is_control(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case platform::cursor_right:
    case platform::cursor_left:
    case platform::cursor_up:
    case platform::cursor_down:
      return true;
    default:
      return false;
  }
}

// A byte for the redirected standard output: it goes out unchanged, a line end as CR LF, 0x00
// never; `shown_as_glyph` says whether it counts for the stream column. The function-key line
// never reaches the stream.
void stream_put(std::uint8_t byte, bool shown_as_glyph) {
  if (state.drawing_key_line || byte == 0x00) return;
  if (byte == 0x0D || byte == 0x0A) {
    stream_line_end();
  } else {
    stream_send(&byte, 1);
    // The stream column is 8 bits wide; a longer line keeps counting as full.
    if (shown_as_glyph && the_screen.stream_column < 255) ++the_screen.stream_column;
  }
}

void glyph(std::uint8_t byte) {
  if (to_stream()) {
    stream_put(byte, true);
  } else {
    screen_glyph(byte);
  }
}

// The control effect of `byte` on the screen (normal mode, or the byte behind the prefix in echo
// mode, where 0x08 and 0x15 act too). Returns false when the byte has none.
bool control(std::uint8_t byte, bool echo) {
  TextScreen& s = the_screen;
  const std::uint8_t window_bottom = static_cast<std::uint8_t>(s.height - 1);
  switch (byte) {
    case 0x07:
      beep();
      break;
    case 0x09:  // blanks up to the next tab stop (9, 17, 25, ...), at least one
      do {
        screen_glyph(blank);
      } while ((s.column - 1) % 8 != 0);
      break;
    case 0x0A:
    case 0x0D:
      screen_line_end();
      break;
    case 0x0C:
      display().fill(1, 1, window_bottom, s.width, s.attribute);
      [[fallthrough]];
    case 0x0B:
      s.row = 1;
      s.column = 1;
      break;
    case platform::cursor_right:
      // From column W to the next row, except on the window's bottom row.
      if (s.column < s.width) {
        ++s.column;
      } else if (s.row < window_bottom) {
        ++s.row;
        s.column = 1;
      } else {
        s.column = s.width;
      }
      break;
    case platform::cursor_left:
      // From column 1 to column W of the row above, except on row 1.
      if (s.column > 1) {
        --s.column;
      } else if (s.row > 1) {
        --s.row;
        s.column = s.width;
      }
      break;
    case platform::cursor_up:
      if (s.row > 1) --s.row;
      break;
    case platform::cursor_down:
      if (s.row < window_bottom) ++s.row;
      break;
    case 0x08:  // echo mode: one column left, not past column 1, and that cell blanked
      if (!echo) return false;
      if (s.column > 1) --s.column;
      write_cell(blank);
      break;
    case 0x15:  // echo mode: the function-key line switched over
      if (!echo) return false;
      s.key_line_shown = !s.key_line_shown;
      break;
    default:
      return false;
  }
  return true;
}

void put_normal(std::uint8_t byte) {
  const bool acts = is_control(byte);
  if (to_stream()) {
    stream_put(byte, !acts);
  } else if (!acts || !control(byte, false)) {
    screen_glyph(byte);
  }
}

// Echo mode: the bytes below 0x20 are glyphs except 0x0D; 0xFF is held back as a prefix. The
// pair 0xFF 0xFF shows the glyph 0xFF; 0xFF and another byte perform that byte's control effect,
// and show nothing when it has none.
void put_echo(std::uint8_t byte) {
  TextScreen& s = the_screen;
  if (s.pending_prefix) {
    s.pending_prefix = false;
    if (byte == prefix_byte) {
      glyph(prefix_byte);
    } else if (byte == 0x15) {
      s.key_line_shown = !s.key_line_shown;
    } else if (to_stream()) {
      if (is_control(byte) || byte == 0x08) stream_put(byte, false);
    } else {
      control(byte, true);
    }
    return;
  }
  if (byte == prefix_byte) {
    s.pending_prefix = true;
  } else if (byte == 0x0D) {
    if (to_stream()) {
      stream_put(byte, false);
    } else {
      screen_line_end();
    }
  } else {
    glyph(byte);
  }
}

void put_byte(std::uint8_t byte) {
  if (the_screen.echo_mode) {
    put_echo(byte);
  } else {
    put_normal(byte);
  }
}

// Writes bytes to the redirected standard output as stream_put does byte by byte: the runs
// between line ends (and the dropped 0x00 bytes) go out whole.
void stream_text(const std::uint8_t* bytes, std::size_t count) {
  std::size_t run = 0;  // the first byte not yet sent
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    if (byte == 0x00 || byte == 0x0D || byte == 0x0A) {
      stream_send(bytes + run, i - run);
      if (byte != 0x00) stream_line_end();
      run = i + 1;
    } else if (!is_control(byte) && the_screen.stream_column < 255) {
      ++the_screen.stream_column;
    }
  }
  stream_send(bytes + run, count - run);
}

// Writes a run of glyph bytes (none below 0x20) onto the screen, in one write per row: the same
// cells and print position as put_char byte by byte.
void write_glyph_run(const std::uint8_t* bytes, std::size_t count) {
  TextScreen& s = the_screen;
  std::array<platform::Cell, 255> cells;
  while (count > 0) {
    if (s.column == s.width + 1) screen_line_end();
    const std::size_t room = static_cast<std::size_t>(s.width - s.column + 1);
    const std::size_t run = std::min(room, count);
    for (std::size_t i = 0; i < run; ++i) cells[i] = platform::Cell{bytes[i], s.attribute};
    display().write_cells(s.row, s.column, cells.data(), static_cast<int>(run));
    s.column = static_cast<std::uint8_t>(s.column + run);
    bytes += run;
    count -= run;
  }
}

}  // namespace

const TextScreen& screen() { return the_screen; }

// --- Lifecycle -------------------------------------------------------------------------------

void screen_start(bool stdout_console) {
  platform::Display& d = display();
  TextScreen& s = the_screen;
  s = TextScreen{};
  state = ScreenState{};
  assert(d.columns() >= 8 && d.columns() <= 255 && d.rows() >= 2 && d.rows() <= 255);
  s.width = static_cast<std::uint8_t>(d.columns());
  s.height = static_cast<std::uint8_t>(d.rows());
  const int start_row = std::clamp(d.start_row(), 1, static_cast<int>(s.height));
  const int start_column = std::clamp(d.start_column(), 1, static_cast<int>(s.width));
  s.row = static_cast<std::uint8_t>(start_row);
  s.column = static_cast<std::uint8_t>(start_column);
  if (s.row == s.height) {
    s.row = static_cast<std::uint8_t>(s.height - 1);
    state.pending_scroll = true;
  }
  const platform::CursorLines found = d.start_cursor_lines();
  state.start_lines = found.start > found.end ? normal_lines : found;
  s.output_redirected = !stdout_console;
  state.started = true;
}

void screen_finish() {
  if (!state.used) return;
  TextScreen& s = the_screen;
  s.key_line_shown = false;
  sync_cursor();
  display().set_cursor_lines(state.start_lines);
  display().set_cursor_visible(true);
  s.cursor_visible = true;
}

bool screen_used() { return state.used; }

// --- Operations for the calculator ----------------------------------------------------------

void clear_screen() {
  begin_use();
  TextScreen& s = the_screen;
  display().fill(1, 1, s.height - 1, s.width, s.attribute);
  draw_bottom_row();
  s.row = 1;
  s.column = 1;
  sync_cursor();
}

void set_color(std::optional<std::int16_t> foreground, std::optional<std::int16_t> background) {
  if (foreground && (*foreground < 0 || *foreground > 31))
    raise_error(illegal_function_call, ErrorSite::set_color_foreground);
  if (background && (*background < 0 || *background > 15))
    raise_error(illegal_function_call, ErrorSite::set_color_background);
  begin_use();
  TextScreen& s = the_screen;
  if (foreground) s.foreground = static_cast<std::uint8_t>(*foreground);
  if (background) s.background = static_cast<std::uint8_t>(*background);
  s.attribute = static_cast<std::uint8_t>((s.foreground & 0x0F) | ((s.background & 0x07) << 4) |
                                          (s.foreground >= 16 ? 0x80 : 0x00));
}

// --- Primitives --------------------------------------------------------------------------------

void put_char(std::uint8_t byte) {
  begin_use();
  put_byte(byte);
  sync_cursor();
}

void write_text(Text text) {
  begin_use();
  const TextScreen& s = the_screen;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t count = text.size();
  if (s.echo_mode) {
    for (std::size_t i = 0; i < count; ++i) put_byte(bytes[i]);
  } else if (to_stream()) {
    stream_text(bytes, count);
  } else {
    std::size_t i = 0;
    while (i < count) {
      std::size_t end = i;
      while (end < count && bytes[end] >= 0x20) ++end;
      if (end > i) write_glyph_run(bytes + i, end - i);
      if (end < count) put_byte(bytes[end++]);
      i = end;
    }
  }
  sync_cursor();
}

void new_line() { put_char(0x0D); }

void fit_item(std::size_t length) {
  begin_use();
  const int column = output_column();
  const int room = std::max(0, the_screen.width - (column - 1));
  if (length > static_cast<std::size_t>(room) && column != 1) new_line();
}

int output_column() { return to_stream() ? the_screen.stream_column : the_screen.column; }

void set_position(std::uint8_t row, std::uint8_t column) {
  begin_use();
  TextScreen& s = the_screen;
  assert(row >= 1 && row <= s.height && column >= 1 && column <= s.width + 1);
  s.row = row;
  s.column = column;
  sync_cursor();
}

void show_cursor(CursorShape shape) {
  begin_use();
  TextScreen& s = the_screen;
  sync_cursor();
  display().set_cursor_lines(shape == CursorShape::insert ? insert_lines : normal_lines);
  display().set_cursor_visible(true);
  s.cursor_visible = true;
  s.cursor_shape = shape;
}

void hide_cursor() {
  begin_use();
  display().set_cursor_visible(false);
  the_screen.cursor_visible = false;
}

void beep() { display().bell(); }

// The bottom row: the function-key line, each key k in its own 8-column slot as its number, its
// label (blanks: this system's labels are empty) and one blank; or blanks over the whole row.
void draw_bottom_row() {
  begin_use();
  TextScreen& s = the_screen;
  if (!s.key_line_shown) {
    display().fill(s.height, 1, s.height, s.width, s.attribute);
    return;
  }
  const std::uint8_t saved_row = s.row;
  const std::uint8_t saved_column = s.column;
  s.row = s.height;
  s.column = 1;
  state.drawing_key_line = true;
  for (int key = 1; key <= s.width / 8; ++key) {
    int label = 6;
    if (key >= 10) {
      glyph(static_cast<std::uint8_t>('0' + key / 10));
      label = 5;
    }
    glyph(static_cast<std::uint8_t>('0' + key % 10));
    for (int i = 0; i < label + 1; ++i) glyph(blank);
  }
  state.drawing_key_line = false;
  s.row = saved_row;
  s.column = saved_column;
  sync_cursor();
}

// --- The line input's switches ---------------------------------------------------------------

void begin_line_input(bool shown) {
  the_screen.echo_mode = true;
  the_screen.line_input_active = shown;
}

void end_line_input() {
  the_screen.echo_mode = false;
  the_screen.line_input_active = false;
}

void toggle_key_line() {
  the_screen.key_line_shown = !the_screen.key_line_shown;
  draw_bottom_row();
}

void new_line_on_screen() {
  begin_use();
  screen_line_end();
  sync_cursor();
}

// --- The console output ------------------------------------------------------------------------

void console_put(std::uint8_t byte) {
  begin_use();
  TextScreen& s = the_screen;
  switch (byte) {
    case 0x0D:
      s.column = 1;
      break;
    case 0x0A:
      if (s.row >= s.height - 1) {
        display().scroll_up(1, s.height - 1, s.attribute);
        s.row = static_cast<std::uint8_t>(s.height - 1);
      } else {
        ++s.row;
      }
      break;
    case 0x07:
      beep();
      break;
    case 0x08:
      if (s.column > 1) --s.column;
      break;
    default:
      screen_glyph(byte);
      break;
  }
  sync_cursor();
}

void reset_screen_for_test() {
  the_screen = TextScreen{};
  state = ScreenState{};
}

}  // namespace console
