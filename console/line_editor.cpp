#include "console/line_editor.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

#include "console/key_table.h"
#include "console/messages.h"
#include "console/number_input.h"
#include "console/program.h"
#include "console/runtime_error.h"
#include "platform/platform.h"

namespace console {

namespace {

constexpr std::size_t pending_capacity = 16;  // characters a pending run holds
constexpr std::size_t tab_stop = 8;           // the line's own tab stops: every 8 characters
constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t prefix_byte = 0xFF;  // echo mode holds it back; the pair 0xFF 0xFF shows it

bool is_word_character(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

// The state of one read_line; nothing of it outlives the line.
struct Editor {
  InputLine line;                                    // the line being edited
  std::size_t cursor = 0;                            // cursor index, 0..length
  bool insert_mode = false;                          // typed blocks are inserted, not overwriting
  std::array<std::uint8_t, pending_capacity> run{};  // the pending run
  std::size_t run_length = 0;                        // characters in the pending run
  bool from_stdin = false;  // the keystrokes are the bytes of a redirected standard input
  bool shown = true;        // the echo reaches the screen (not when both streams are redirected)

  std::uint8_t at(std::size_t index) const { return static_cast<std::uint8_t>(line.bytes[index]); }
};

// Switches echo mode and line input active off however read_line is left.
struct EchoScope {
  ~EchoScope() { end(); }
  static void end() { end_line_input(); }
};

// One byte of the line in echo form: 0xFF as the pair 0xFF 0xFF, every other byte as its glyph.
void echo(std::uint8_t byte) {
  if (byte == prefix_byte) put_char(prefix_byte);
  put_char(byte);
}

// Steps the print position `count` cells left, from column 1 to column W of the row above; from
// the line-full state the first step goes to column W. The line never reaches above row 1.
void step_left(const Editor& editor, std::size_t count) {
  if (!editor.shown || count == 0) return;
  const TextScreen& s = screen();
  const std::size_t width = s.width;
  const std::size_t cell = (s.row - 1u) * width + (s.column - 1u);
  assert(cell >= count && "the line reaches above row 1");
  const std::size_t target = cell - count;
  set_position(static_cast<std::uint8_t>(target / width + 1),
               static_cast<std::uint8_t>(target % width + 1));
}

// The line-full rule: in the line-full state the character at the cursor index (a blank at the
// end of the line) is written again and the print position steps back onto it, so that the
// cursor shows in column 1 of the next row, the text window scrolling first where that row lies
// below it.
void line_full_rule(const Editor& editor) {
  if (!editor.shown) return;
  const TextScreen& s = screen();
  if (s.column != s.width + 1) return;
  echo(editor.cursor < editor.line.length ? editor.at(editor.cursor) : blank);
  step_left(editor, 1);
}

// Moves the cursor index to `target` (at or after it) by writing the characters it passes, then
// the line-full rule: the step right, and the walk to a later word or to the end of the line.
void advance_to(Editor& editor, std::size_t target) {
  assert(target >= editor.cursor && target <= editor.line.length);
  if (editor.shown)
    for (std::size_t i = editor.cursor; i < target; ++i) echo(editor.at(i));
  editor.cursor = target;
  line_full_rule(editor);
}

// Moves the cursor index back to `target`.
void retreat_to(Editor& editor, std::size_t target) {
  assert(target <= editor.cursor);
  step_left(editor, editor.cursor - target);
  editor.cursor = target;
}

// Shows the line again from index `from` on, after a change that left it unchanged before
// `from`. The print position shows `old_cursor`, the cursor index before the change; the line had
// `old_length` bytes. Cells the line no longer covers become blanks.
void redisplay(const Editor& editor, std::size_t from, std::size_t old_cursor,
               std::size_t old_length) {
  if (!editor.shown) return;
  assert(from <= old_cursor);
  step_left(editor, old_cursor - from);
  const std::size_t length = editor.line.length;
  for (std::size_t i = from; i < length; ++i) echo(editor.at(i));
  if (old_length > length) {
    for (std::size_t i = length; i < old_length; ++i) put_char(blank);
    step_left(editor, old_length - length);
  }
  if (editor.cursor == length) {
    line_full_rule(editor);
  } else {
    step_left(editor, length - editor.cursor);
  }
}

// Puts a block of bytes at the cursor index, inserted or overwriting as insert mode says, and
// moves the cursor index behind it. A block that would make the line longer than 255 bytes is
// dropped whole with a beep, and the line and the screen stay as they were.
void put_block(Editor& editor, const std::uint8_t* bytes, std::size_t count) {
  InputLine& line = editor.line;
  const std::size_t c = editor.cursor;
  const std::size_t old_length = line.length;
  const std::size_t new_length =
      editor.insert_mode ? old_length + count : std::max(old_length, c + count);
  if (new_length > max_line_length) {
    line.limit_refused = true;
    beep();
    return;
  }
  if (editor.insert_mode) std::memmove(&line.bytes[c + count], &line.bytes[c], old_length - c);
  std::memcpy(&line.bytes[c], bytes, count);
  line.length = new_length;
  line.bytes[new_length] = '\0';
  editor.cursor = c + count;
  redisplay(editor, c, c, old_length);
}

void insert_run(Editor& editor) {
  if (editor.run_length == 0) return;
  const std::size_t count = editor.run_length;
  editor.run_length = 0;
  put_block(editor, editor.run.data(), count);
}

// A typed character joins the pending run; a full run goes into the line first.
void add_to_run(Editor& editor, std::uint8_t byte) {
  if (editor.run_length == pending_capacity) insert_run(editor);
  editor.run[editor.run_length++] = byte;
}

// Removes the character at `index`; the rest of the line moves one place left.
void remove_at(InputLine& line, std::size_t index) {
  assert(index < line.length);
  std::memmove(&line.bytes[index], &line.bytes[index + 1], line.length - index - 1);
  --line.length;
  line.bytes[line.length] = '\0';
}

// Brings the display to the end of the line (for the break and for the end of the input).
void leave_at_end(Editor& editor) { advance_to(editor, editor.line.length); }

// The keystroke the editor acts on next, waited for with the cursor shown: the display and a
// redirected standard output are brought up to date and the keyboard sleeps in the operating
// system until a key comes.
platform::Keystroke wait_for_keystroke(const Editor& editor) {
  platform::Keyboard& keyboard = platform::keyboard();
  show_cursor(editor.insert_mode ? CursorShape::insert : CursorShape::normal);
  std::optional<platform::Keystroke> key = keyboard.poll_key();
  while (!key) {
    bring_output_up_to_date();
    keyboard.wait_for_key();
    key = keyboard.poll_key();
  }
  hide_cursor();
  return *key;
}

// --- The editing functions ---------------------------------------------------------------------
// Each one acts on the editor after the pending run has gone into the line (and insert mode has
// been switched off where its row in the table below says so).

enum class Outcome : std::uint8_t {
  editing,   // the line is edited further
  accepted,  // read_line returns the line
};

Outcome accept_line(Editor&) { return Outcome::accepted; }

Outcome break_off(Editor& editor) {
  leave_at_end(editor);
  EchoScope::end();
  interrupt_program();
}

// The line becomes empty; its cells become blanks.
Outcome empty_line(Editor& editor) {
  const std::size_t old_cursor = editor.cursor;
  const std::size_t old_length = editor.line.length;
  editor.line.length = 0;
  editor.line.bytes[0] = '\0';
  editor.cursor = 0;
  redisplay(editor, 0, old_cursor, old_length);
  return Outcome::editing;
}

// The line ends at the cursor index; the cursor stays.
Outcome cut_at_cursor(Editor& editor) {
  const std::size_t old_length = editor.line.length;
  editor.line.length = editor.cursor;
  editor.line.bytes[editor.line.length] = '\0';
  redisplay(editor, editor.cursor, editor.cursor, old_length);
  return Outcome::editing;
}

Outcome go_to_start(Editor& editor) {
  retreat_to(editor, 0);
  return Outcome::editing;
}

Outcome go_to_end(Editor& editor) {
  advance_to(editor, editor.line.length);
  return Outcome::editing;
}

Outcome move_left(Editor& editor) {
  if (editor.cursor > 0) retreat_to(editor, editor.cursor - 1);
  return Outcome::editing;
}

// At the end of the line Right types a blank: appended, or refused when the line is full.
Outcome move_right(Editor& editor) {
  if (editor.cursor < editor.line.length) {
    advance_to(editor, editor.cursor + 1);
  } else {
    add_to_run(editor, blank);
  }
  return Outcome::editing;
}

// To the start of this word, or of the word before when the cursor stands at a word's start.
Outcome move_word_left(Editor& editor) {
  std::size_t i = editor.cursor;
  while (i > 0 && !is_word_character(editor.at(i - 1))) --i;
  while (i > 0 && is_word_character(editor.at(i - 1))) --i;
  retreat_to(editor, i);
  return Outcome::editing;
}

// To the start of the next word, or to the end of the line.
Outcome move_word_right(Editor& editor) {
  std::size_t i = editor.cursor;
  while (i < editor.line.length && is_word_character(editor.at(i))) ++i;
  while (i < editor.line.length && !is_word_character(editor.at(i))) ++i;
  advance_to(editor, i);
  return Outcome::editing;
}

Outcome do_nothing(Editor&) { return Outcome::editing; }

// Removes the character before the cursor; at index 0 the character under the cursor goes.
Outcome remove_before_cursor(Editor& editor) {
  const std::size_t old_cursor = editor.cursor;
  const std::size_t old_length = editor.line.length;
  if (editor.cursor > 0) {
    remove_at(editor.line, editor.cursor - 1);
    --editor.cursor;
  } else if (editor.line.length > 0) {
    remove_at(editor.line, 0);
  } else {
    return Outcome::editing;
  }
  redisplay(editor, editor.cursor, old_cursor, old_length);
  return Outcome::editing;
}

Outcome remove_at_cursor(Editor& editor) {
  if (editor.cursor < editor.line.length) {
    const std::size_t old_length = editor.line.length;
    remove_at(editor.line, editor.cursor);
    redisplay(editor, editor.cursor, editor.cursor, old_length);
  }
  return Outcome::editing;
}

// Blanks up to the line's next tab stop, as one block.
Outcome blanks_to_tab_stop(Editor& editor) {
  static constexpr std::uint8_t blanks[tab_stop] = {blank, blank, blank, blank,
                                                    blank, blank, blank, blank};
  put_block(editor, blanks, tab_stop - editor.cursor % tab_stop);
  return Outcome::editing;
}

Outcome flip_insert_mode(Editor& editor) {
  editor.insert_mode = !editor.insert_mode;
  return Outcome::editing;
}

Outcome flip_key_line(Editor&) {
  toggle_key_line();
  return Outcome::editing;
}

Outcome refuse(Editor&) {
  beep();
  return Outcome::editing;
}

// What an editing function does to insert mode before it acts: the movements and the ends of the
// line switch it off, the functions that change the line in place keep it.
enum class InsertEffect : std::uint8_t {
  off,     // insert mode is switched off
  kept,    // insert mode stays as it is
  toggle,  // insert mode is flipped (by the function itself)
};

struct EditingFunction {
  std::uint8_t code;            // the editing code
  InsertEffect effect;          // on insert mode, before the function acts
  Outcome (*handler)(Editor&);  // what the function does
};

// clang-format off
constexpr EditingFunction editing_functions[] = {
    {accept,           InsertEffect::off,    accept_line},           // Enter
    {break_input,      InsertEffect::off,    break_off},             // Ctrl+C, Ctrl+Break
    {erase_line,       InsertEffect::off,    empty_line},            // Esc, Ctrl+U
    {erase_to_end,     InsertEffect::off,    cut_at_cursor},         // Ctrl+End, Ctrl+E
    {start_of_line,    InsertEffect::off,    go_to_start},           // Home, Ctrl+K
    {end_of_line,      InsertEffect::off,    go_to_end},             // End, Ctrl+N
    {left,             InsertEffect::off,    move_left},             // Left, Ctrl+]
    {right,            InsertEffect::off,    move_right},            // Right, Ctrl+\ (backslash)
    {word_left,        InsertEffect::off,    move_word_left},        // Ctrl+Left, Ctrl+B
    {word_right,       InsertEffect::off,    move_word_right},       // Ctrl+Right, Ctrl+F
    {no_function,      InsertEffect::off,    do_nothing},            // Ctrl+Enter, Ctrl+J
    {backspace,        InsertEffect::kept,   remove_before_cursor},  // Backspace
    {delete_character, InsertEffect::kept,   remove_at_cursor},      // Del
    {tab,              InsertEffect::kept,   blanks_to_tab_stop},    // Tab
    {insert_toggle,    InsertEffect::toggle, flip_insert_mode},      // Ins, Ctrl+R
    {key_line_toggle,  InsertEffect::kept,   flip_key_line},         // Ctrl+T
};
// clang-format on

// Every other code (0x07, 0x0C, 0x1A, up and down) is unassigned: it keeps insert mode and beeps.
constexpr EditingFunction unassigned{0, InsertEffect::kept, refuse};

const EditingFunction& editing_function(std::uint8_t code) {
  for (const EditingFunction& function : editing_functions)
    if (function.code == code) return function;
  return unassigned;
}

// Carries out the editing function `code`; true when it accepts the line.
bool act(Editor& editor, std::uint8_t code) {
  const EditingFunction& function = editing_function(code);
  if (function.effect == InsertEffect::off) editor.insert_mode = false;
  return function.handler(editor) == Outcome::accepted;
}

// The line end that input_number gives after the line. With standard output redirected and
// standard input the console it goes to standard output, and the screen, where the echo was
// shown, gets one of its own, so that both move on.
void end_input_line() {
  new_line();
  if (!stdout_is_console() && stdin_is_console()) new_line_on_screen();
}

// The line converted, when it is exactly one number; std::nullopt for the retry. A runtime error
// of the conversion (6 or 13) is caught by the input error trap, which writes its text first.
std::optional<float> convert(const InputLine& line) {
  ParseResult result{};
  const bool converted = with_error_handler([&] { result = parse_number(line.text(), 0); },
                                            [](std::uint8_t number) {
                                              new_line();
                                              if (const auto text = message_text(error_key(number)))
                                                write_text(*text);
                                            });
  if (converted && result.rest == line.length) return result.value;
  return std::nullopt;
}

}  // namespace

InputLine read_line() {
  Editor editor;
  editor.from_stdin = !stdin_is_console();
  editor.shown = stdin_is_console() || stdout_is_console();
  EchoScope scope;
  begin_line_input(editor.shown);
  line_full_rule(editor);

  platform::Keyboard& keyboard = platform::keyboard();
  for (;;) {
    if (!editor.from_stdin && editor.run_length > 0 && !keyboard.key_waiting()) insert_run(editor);

    DecodedKey key;
    if (editor.from_stdin) {
      // Whoever writes standard input may wait for the last answer before it writes more.
      platform::System& system = platform::system();
      if (!system.stdin_byte_ready()) bring_output_up_to_date();
      const std::optional<std::uint8_t> byte = system.read_stdin_byte();
      if (!byte) {
        insert_run(editor);
        leave_at_end(editor);
        EchoScope::end();
        raise_error(input_past_end, ErrorSite::input_ended);
      }
      key = decode_input_byte(*byte);
    } else {
      const platform::Keystroke keystroke = wait_for_keystroke(editor);
      key = decode_key(keystroke.character, keystroke.scan, keyboard.enhanced());
    }

    switch (key.kind) {
      case KeyKind::character:
        add_to_run(editor, key.code);
        break;
      case KeyKind::refusal:
        insert_run(editor);
        beep();
        break;
      case KeyKind::function_key:
        insert_run(editor);
        break;
      case KeyKind::nothing:
        break;
      case KeyKind::editing:
        insert_run(editor);
        if (act(editor, key.code)) {
          // Output is routed as usual again from here on, which is how the accepted line reaches
          // a redirected standard output, once.
          EchoScope::end();
          if (!stdout_is_console()) write_text(editor.line.text());
          return editor.line;
        }
        break;
    }
  }
}

float input_number(Text prompt) {
  for (;;) {
    write_text(prompt);
    const InputLine line = read_line();
    end_input_line();
    // With standard input not the console nobody hears the refusal beep, and the block-wise
    // refusal has spliced the line: such a line is never converted.
    const bool spliced = line.limit_refused && !stdin_is_console();
    if (!spliced) {
      if (const std::optional<float> value = convert(line)) return *value;
    }
    new_line();
    write_text(*message_text(message_correct_input));
    new_line();
  }
}

}  // namespace console
