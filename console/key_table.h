// Decoding of keystrokes for the line editor.
//
// A keystroke is a character code and a scan code as the PC keyboard service reports them. Each
// one decodes into exactly one of: a character to type, an editing code (the one-byte function
// code the line editor acts on), a refusal (a beep), a function key (no text; only the pending
// run is inserted) or nothing (the keystroke is lost and the pending run waits).
//
//   decode_key(0x31, 0x02, true)  -> character '1'
//   decode_key(0x0D, 0x1C, true)  -> editing code 0x0D (accept)
//   decode_key(0x00, 0x4B, true)  -> editing code 0x1D (left)
//   decode_key(0x00, 0x00, true)  -> editing code 0x03 (break: Ctrl+Break)
//   decode_key(0x00, 0x1E, true)  -> refusal (Alt+A)
//   decode_key(0x00, 0x3B, true)  -> function key (F1)
//   decode_key(0xE0, 0x4B, true)  -> editing code 0x1D (the separate cursor block's Left)
//   decode_key(0xE0, 0x00, false) -> character 0xE0
//   decode_input_byte(0x00)       -> character 0xFE
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace console {

enum class KeyKind : std::uint8_t {
  character,     // a byte to type; `code` is the byte
  editing,       // an editing function; `code` is its EditingCode
  refusal,       // a key that is refused with a beep
  function_key,  // a key that carries no text: only the pending run is inserted
  nothing,       // the keystroke is lost; the pending run waits
};

// The editing codes. The unassigned ones only beep. Right, left, up and down are the codes that
// move the console's cursor.
enum EditingCode : std::uint8_t {
  word_left = 0x02,                // Ctrl+B, Ctrl+Left
  break_input = 0x03,              // Ctrl+C, Ctrl+Break
  erase_to_end = 0x05,             // Ctrl+E, Ctrl+End
  word_right = 0x06,               // Ctrl+F, Ctrl+Right
  unassigned_07 = 0x07,            // Ctrl+G
  backspace = 0x08,                // Backspace, Ctrl+H
  tab = 0x09,                      // Tab, Ctrl+I
  no_function = 0x0A,              // Ctrl+Enter, Ctrl+J
  start_of_line = 0x0B,            // Ctrl+K, Home
  unassigned_0c = 0x0C,            // Ctrl+L, Ctrl+Home
  accept = 0x0D,                   // Enter, Ctrl+M
  end_of_line = 0x0E,              // Ctrl+N, End
  insert_toggle = 0x12,            // Ctrl+R, Ins
  key_line_toggle = 0x14,          // Ctrl+T
  erase_line = 0x15,               // Ctrl+U, Esc
  unassigned_1a = 0x1A,            // Ctrl+PgDn
  right = platform::cursor_right,  // Ctrl+\, Right
  left = platform::cursor_left,    // Ctrl+], Left
  up = platform::cursor_up,        // Ctrl+6, Up (unassigned)
  down = platform::cursor_down,    // Ctrl+-, Down (unassigned)
  delete_character = 0x7F,         // Del
};

struct DecodedKey {
  KeyKind kind = KeyKind::nothing;  // what the keystroke is
  std::uint8_t code = 0;            // the character or editing code; 0 for the other kinds
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// Decodes a keystroke from the keyboard. A character code of 0 marks an extended key, known by
// its scan code alone; with `enhanced` (the enhanced keyboard functions in use) 0xE0 and 0xF0
// mark one too. The character 0xFD is lost.
DecodedKey decode_key(std::uint8_t character, std::uint8_t scan, bool enhanced);

// Decodes a byte read from a standard input that is not the console, as the character code of a
// keystroke: 0x00 is the character 0xFE, the other codes below 0x20 act as typed, 0xFD is lost,
// every other byte is that character. The bytes 0xE0 and 0xF0 are characters here: the markers of
// extended keys belong to the keyboard's enhanced functions, which a byte stream does not use.
DecodedKey decode_input_byte(std::uint8_t byte);

}  // namespace console
