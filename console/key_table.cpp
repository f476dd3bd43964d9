#include "console/key_table.h"

#include <cstddef>
#include <iterator>

namespace console {

namespace {

namespace scan = platform::scan;
using platform::Keystroke;

constexpr DecodedKey as_character(std::uint8_t byte) { return {KeyKind::character, byte}; }
constexpr DecodedKey as_editing(EditingCode code) { return {KeyKind::editing, code}; }
constexpr DecodedKey refusal{KeyKind::refusal, 0};
constexpr DecodedKey function_key{KeyKind::function_key, 0};
constexpr DecodedKey nothing{KeyKind::nothing, 0};

// The character codes below 0x20, indexed by the code. A code that is no editing function is
// typed as a character and shown as its glyph. The code 0x00 reaches this table only from a
// redirected standard input: from the keyboard it marks an extended key.
constexpr std::size_t control_code_count = 0x20;
constexpr DecodedKey control_codes[] = {
    as_character(0xFE),           // 0x00 NUL (standard input only): the character 0xFE
    as_character(0x01),           // 0x01 Ctrl+A
    as_editing(word_left),        // 0x02 Ctrl+B
    as_editing(break_input),      // 0x03 Ctrl+C
    as_character(0x04),           // 0x04 Ctrl+D
    as_editing(erase_to_end),     // 0x05 Ctrl+E
    as_editing(word_right),       // 0x06 Ctrl+F
    as_editing(unassigned_07),    // 0x07 Ctrl+G
    as_editing(backspace),        // 0x08 Backspace, Ctrl+H
    as_editing(tab),              // 0x09 Tab, Ctrl+I
    as_editing(no_function),      // 0x0A Ctrl+Enter, Ctrl+J
    as_editing(start_of_line),    // 0x0B Ctrl+K
    as_editing(unassigned_0c),    // 0x0C Ctrl+L
    as_editing(accept),           // 0x0D Enter, Ctrl+M
    as_editing(end_of_line),      // 0x0E Ctrl+N
    as_character(0x0F),           // 0x0F Ctrl+O
    as_character(0x10),           // 0x10 Ctrl+P
    as_character(0x11),           // 0x11 Ctrl+Q
    as_editing(insert_toggle),    // 0x12 Ctrl+R
    as_character(0x13),           // 0x13 Ctrl+S
    as_editing(key_line_toggle),  // 0x14 Ctrl+T
    as_editing(erase_line),       // 0x15 Ctrl+U
    as_character(0x16),           // 0x16 Ctrl+V
    as_character(0x17),           // 0x17 Ctrl+W
    as_character(0x18),           // 0x18 Ctrl+X
    as_character(0x19),           // 0x19 Ctrl+Y
    as_character(0x1A),           // 0x1A Ctrl+Z
    as_editing(erase_line),       // 0x1B Esc
    as_editing(right),            // 0x1C Ctrl+\ (backslash)
    as_editing(left),             // 0x1D Ctrl+]
    as_editing(up),               // 0x1E Ctrl+6
    as_editing(down),             // 0x1F Ctrl+-
};
static_assert(std::size(control_codes) == control_code_count);

// The extended keys by scan code, as ranges of scan codes. A scan code in no range decodes to
// nothing. The function keys F1 to F12 carry no text in this system; the refused keys are the
// Alt letters, the shifted function keys and a few keys of the cursor block.
struct ScanRange {
  std::uint8_t first;  // first scan code of the range
  std::uint8_t last;   // last scan code of the range
  DecodedKey result;   // what every key of the range decodes to
};

constexpr ScanRange keys(std::uint8_t first, std::uint8_t last, DecodedKey result) {
  return {first, last, result};
}
constexpr ScanRange key(std::uint8_t code, DecodedKey result) { return {code, code, result}; }

// clang-format off
constexpr ScanRange extended_keys[] = {
    key(scan::key_2, refusal),                              // Ctrl+2
    key(scan::tab, refusal),                                // Shift+Tab
    keys(scan::q, scan::p, refusal),                        // Alt+Q to Alt+P
    keys(scan::a, scan::l, refusal),                        // Alt+A to Alt+L
    keys(scan::z, scan::m, refusal),                        // Alt+Z to Alt+M
    keys(scan::f1, scan::f10, function_key),                // F1 to F10
    key(scan::home, as_editing(start_of_line)),             // Home
    key(scan::up, as_editing(up)),                          // Up
    key(scan::page_up, refusal),                            // PgUp
    key(scan::left, as_editing(left)),                      // Left
    key(scan::right, as_editing(right)),                    // Right
    key(scan::end, as_editing(end_of_line)),                // End
    key(scan::down, as_editing(down)),                      // Down
    key(scan::page_down, refusal),                          // PgDn
    key(scan::insert, as_editing(insert_toggle)),           // Ins
    key(scan::del, as_editing(delete_character)),           // Del
    keys(scan::shift_f1, scan::alt_f10, refusal),           // Shift, Ctrl or Alt with F1 to F10
    key(scan::ctrl_print_screen, refusal),                  // Ctrl+PrtSc
    key(scan::ctrl_left, as_editing(word_left)),            // Ctrl+Left
    key(scan::ctrl_right, as_editing(word_right)),          // Ctrl+Right
    key(scan::ctrl_end, as_editing(erase_to_end)),          // Ctrl+End
    key(scan::ctrl_page_down, as_editing(unassigned_1a)),   // Ctrl+PgDn
    key(scan::ctrl_home, as_editing(unassigned_0c)),        // Ctrl+Home
    keys(scan::alt_1, scan::alt_equals, refusal),           // Alt+1 to Alt+9, Alt+0, Alt+-, Alt+=
    key(scan::ctrl_page_up, refusal),                       // Ctrl+PgUp
    keys(scan::f11, scan::f12, function_key),               // F11, F12
    keys(scan::shift_f11, scan::alt_f12, refusal),          // Shift, Ctrl or Alt with F11 or F12
};
// clang-format on

// The ranges are sorted and do not overlap, so each scan code has one meaning.
constexpr bool ranges_ordered() {
  for (std::size_t i = 0; i < std::size(extended_keys); ++i) {
    if (extended_keys[i].first > extended_keys[i].last) return false;
    if (i > 0 && extended_keys[i - 1].last >= extended_keys[i].first) return false;
  }
  return true;
}
static_assert(ranges_ordered(), "the scan code ranges overlap or are out of order");

// The scan code 0 is a key only as the entry Ctrl+Break leaves.
DecodedKey decode_extended(std::uint8_t character, std::uint8_t scan_code) {
  if (scan_code == scan::none) {
    return Keystroke{character, scan_code} == platform::ctrl_break_entry ? as_editing(break_input)
                                                                         : nothing;
  }
  for (const ScanRange& range : extended_keys)
    if (scan_code >= range.first && scan_code <= range.last) return range.result;
  return nothing;
}

constexpr std::uint8_t lost_character = 0xFD;  // the keystroke with this code is lost

DecodedKey decode_character_code(std::uint8_t code) {
  if (code < control_code_count) return control_codes[code];
  if (code == lost_character) return nothing;
  return as_character(code);
}

}  // namespace

DecodedKey decode_key(std::uint8_t character, std::uint8_t scan, bool enhanced) {
  const bool extended = character == 0x00 || (enhanced && (character == 0xE0 || character == 0xF0));
  if (extended) return decode_extended(character, scan);
  return decode_character_code(character);
}

DecodedKey decode_input_byte(std::uint8_t byte) { return decode_character_code(byte); }

}  // namespace console
