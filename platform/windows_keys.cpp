#include "platform/windows_keys.h"

#include <array>

#include "platform/cp437.h"

namespace platform {

namespace {

using Code = std::optional<Keystroke>;  // a PC keystroke, or none for this combination

constexpr Code none = std::nullopt;
constexpr Code key(std::uint8_t character, std::uint8_t scan) { return Keystroke{character, scan}; }
constexpr Code extended(std::uint8_t scan) { return Keystroke{0x00, scan}; }
constexpr Code grey(std::uint8_t scan) { return Keystroke{0xE0, scan}; }  // enhanced marker

// How a key's character comes about.
enum class Kind : std::uint8_t {
  fixed,   // always the table's code: the key types the same on every layout
  typing,  // the character the layout typed when there is one, the table's code otherwise
};

// One key of the PC keyboard: its scan code, whether it is a grey key (ENHANCED_KEY), and what
// the PC keyboard service reports for it alone and with Shift, Ctrl or Alt.
struct KeyRow {
  std::uint8_t scan;
  bool grey_key;
  Kind kind;
  Code plain, shift, ctrl, alt;
};

constexpr Kind fixed = Kind::fixed;
constexpr Kind typing = Kind::typing;

// The table. For the typing keys the plain and shifted columns are empty (the layout decides the
// character), the Ctrl column holds the code for a Ctrl combination that types no character, and
// the Alt column the PC's Alt code (character 0 and the key's scan code; the digit row 0x78-0x83).
// clang-format off
constexpr KeyRow key_table[] = {
    // scan  grey   kind    plain            shift            ctrl             alt
    {0x01, false, fixed,  key(0x1B, 0x01), key(0x1B, 0x01), key(0x1B, 0x01), extended(0x01)},  // Esc
    {0x02, false, typing, none,            none,            none,            extended(0x78)},  // 1 !
    {0x03, false, typing, none,            none,            extended(0x03),  extended(0x79)},  // 2 @
    {0x04, false, typing, none,            none,            none,            extended(0x7A)},  // 3 #
    {0x05, false, typing, none,            none,            none,            extended(0x7B)},  // 4 $
    {0x06, false, typing, none,            none,            none,            extended(0x7C)},  // 5 %
    {0x07, false, typing, none,            none,            key(0x1E, 0x07), extended(0x7D)},  // 6 ^
    {0x08, false, typing, none,            none,            none,            extended(0x7E)},  // 7 &
    {0x09, false, typing, none,            none,            none,            extended(0x7F)},  // 8 *
    {0x0A, false, typing, none,            none,            none,            extended(0x80)},  // 9 (
    {0x0B, false, typing, none,            none,            none,            extended(0x81)},  // 0 )
    {0x0C, false, typing, none,            none,            key(0x1F, 0x0C), extended(0x82)},  // - _
    {0x0D, false, typing, none,            none,            none,            extended(0x83)},  // = +
    {0x0E, false, fixed,  key(0x08, 0x0E), key(0x08, 0x0E), key(0x7F, 0x0E), extended(0x0E)},  // Backspace
    {0x0F, false, fixed,  key(0x09, 0x0F), extended(0x0F),  extended(0x94),  extended(0xA5)},  // Tab
    {0x10, false, typing, none,            none,            key(0x11, 0x10), extended(0x10)},  // Q
    {0x11, false, typing, none,            none,            key(0x17, 0x11), extended(0x11)},  // W
    {0x12, false, typing, none,            none,            key(0x05, 0x12), extended(0x12)},  // E
    {0x13, false, typing, none,            none,            key(0x12, 0x13), extended(0x13)},  // R
    {0x14, false, typing, none,            none,            key(0x14, 0x14), extended(0x14)},  // T
    {0x15, false, typing, none,            none,            key(0x19, 0x15), extended(0x15)},  // Y
    {0x16, false, typing, none,            none,            key(0x15, 0x16), extended(0x16)},  // U
    {0x17, false, typing, none,            none,            key(0x09, 0x17), extended(0x17)},  // I
    {0x18, false, typing, none,            none,            key(0x0F, 0x18), extended(0x18)},  // O
    {0x19, false, typing, none,            none,            key(0x10, 0x19), extended(0x19)},  // P
    {0x1A, false, typing, none,            none,            key(0x1B, 0x1A), extended(0x1A)},  // [ {
    {0x1B, false, typing, none,            none,            key(0x1D, 0x1B), extended(0x1B)},  // ] }
    {0x1C, false, fixed,  key(0x0D, 0x1C), key(0x0D, 0x1C), key(0x0A, 0x1C), extended(0x1C)},  // Enter
    {0x1C, true,  fixed,  key(0x0D, 0xE0), key(0x0D, 0xE0), key(0x0A, 0xE0), extended(0xA6)},  // keypad Enter
    {0x1E, false, typing, none,            none,            key(0x01, 0x1E), extended(0x1E)},  // A
    {0x1F, false, typing, none,            none,            key(0x13, 0x1F), extended(0x1F)},  // S
    {0x20, false, typing, none,            none,            key(0x04, 0x20), extended(0x20)},  // D
    {0x21, false, typing, none,            none,            key(0x06, 0x21), extended(0x21)},  // F
    {0x22, false, typing, none,            none,            key(0x07, 0x22), extended(0x22)},  // G
    {0x23, false, typing, none,            none,            key(0x08, 0x23), extended(0x23)},  // H
    {0x24, false, typing, none,            none,            key(0x0A, 0x24), extended(0x24)},  // J
    {0x25, false, typing, none,            none,            key(0x0B, 0x25), extended(0x25)},  // K
    {0x26, false, typing, none,            none,            key(0x0C, 0x26), extended(0x26)},  // L
    {0x27, false, typing, none,            none,            none,            extended(0x27)},  // ; :
    {0x28, false, typing, none,            none,            none,            extended(0x28)},  // ' "
    {0x29, false, typing, none,            none,            none,            extended(0x29)},  // ` ~
    {0x2B, false, typing, none,            none,            key(0x1C, 0x2B), extended(0x2B)},  // backslash |
    {0x2C, false, typing, none,            none,            key(0x1A, 0x2C), extended(0x2C)},  // Z
    {0x2D, false, typing, none,            none,            key(0x18, 0x2D), extended(0x2D)},  // X
    {0x2E, false, typing, none,            none,            key(0x03, 0x2E), extended(0x2E)},  // C
    {0x2F, false, typing, none,            none,            key(0x16, 0x2F), extended(0x2F)},  // V
    {0x30, false, typing, none,            none,            key(0x02, 0x30), extended(0x30)},  // B
    {0x31, false, typing, none,            none,            key(0x0E, 0x31), extended(0x31)},  // N
    {0x32, false, typing, none,            none,            key(0x0D, 0x32), extended(0x32)},  // M
    {0x33, false, typing, none,            none,            none,            extended(0x33)},  // , <
    {0x34, false, typing, none,            none,            none,            extended(0x34)},  // . >
    {0x35, false, typing, none,            none,            none,            extended(0x35)},  // / ?
    {0x35, true,  fixed,  key(0x2F, 0xE0), key(0x2F, 0xE0), extended(0x95),  extended(0xA4)},  // keypad /
    {0x37, false, fixed,  key(0x2A, 0x37), key(0x2A, 0x37), extended(0x96),  extended(0x37)},  // keypad *
    {0x37, true,  fixed,  none,            none,            extended(0x72),  none},            // PrtSc
    {0x39, false, typing, none,            none,            key(0x20, 0x39), key(0x20, 0x39)}, // space bar
    {0x3B, false, fixed,  extended(0x3B),  extended(0x54),  extended(0x5E),  extended(0x68)},  // F1
    {0x3C, false, fixed,  extended(0x3C),  extended(0x55),  extended(0x5F),  extended(0x69)},  // F2
    {0x3D, false, fixed,  extended(0x3D),  extended(0x56),  extended(0x60),  extended(0x6A)},  // F3
    {0x3E, false, fixed,  extended(0x3E),  extended(0x57),  extended(0x61),  extended(0x6B)},  // F4
    {0x3F, false, fixed,  extended(0x3F),  extended(0x58),  extended(0x62),  extended(0x6C)},  // F5
    {0x40, false, fixed,  extended(0x40),  extended(0x59),  extended(0x63),  extended(0x6D)},  // F6
    {0x41, false, fixed,  extended(0x41),  extended(0x5A),  extended(0x64),  extended(0x6E)},  // F7
    {0x42, false, fixed,  extended(0x42),  extended(0x5B),  extended(0x65),  extended(0x6F)},  // F8
    {0x43, false, fixed,  extended(0x43),  extended(0x5C),  extended(0x66),  extended(0x70)},  // F9
    {0x44, false, fixed,  extended(0x44),  extended(0x5D),  extended(0x67),  extended(0x71)},  // F10
    // The numeric keypad types digits while Num Lock is on; otherwise it is the cursor block.
    // With Alt its digits make up a character, which arrives when Alt is released.
    {0x47, false, typing, extended(0x47),  extended(0x47),  extended(0x77),  none},            // 7 Home
    {0x48, false, typing, extended(0x48),  extended(0x48),  extended(0x8D),  none},            // 8 Up
    {0x49, false, typing, extended(0x49),  extended(0x49),  extended(0x84),  none},            // 9 PgUp
    {0x4A, false, fixed,  key(0x2D, 0x4A), key(0x2D, 0x4A), extended(0x8E),  extended(0x4A)},  // keypad -
    {0x4B, false, typing, extended(0x4B),  extended(0x4B),  extended(0x73),  none},            // 4 Left
    {0x4C, false, typing, none,            none,            extended(0x8F),  none},            // 5
    {0x4D, false, typing, extended(0x4D),  extended(0x4D),  extended(0x74),  none},            // 6 Right
    {0x4E, false, fixed,  key(0x2B, 0x4E), key(0x2B, 0x4E), extended(0x90),  extended(0x4E)},  // keypad +
    {0x4F, false, typing, extended(0x4F),  extended(0x4F),  extended(0x75),  none},            // 1 End
    {0x50, false, typing, extended(0x50),  extended(0x50),  extended(0x91),  none},            // 2 Down
    {0x51, false, typing, extended(0x51),  extended(0x51),  extended(0x76),  none},            // 3 PgDn
    {0x52, false, typing, extended(0x52),  extended(0x52),  extended(0x92),  none},            // 0 Ins
    {0x53, false, typing, extended(0x53),  extended(0x53),  extended(0x93),  none},            // . Del
    // The grey cursor block.
    {0x47, true,  fixed,  grey(0x47),      grey(0x47),      grey(0x77),      extended(0x97)},  // Home
    {0x48, true,  fixed,  grey(0x48),      grey(0x48),      grey(0x8D),      extended(0x98)},  // Up
    {0x49, true,  fixed,  grey(0x49),      grey(0x49),      grey(0x84),      extended(0x99)},  // PgUp
    {0x4B, true,  fixed,  grey(0x4B),      grey(0x4B),      grey(0x73),      extended(0x9B)},  // Left
    {0x4D, true,  fixed,  grey(0x4D),      grey(0x4D),      grey(0x74),      extended(0x9D)},  // Right
    {0x4F, true,  fixed,  grey(0x4F),      grey(0x4F),      grey(0x75),      extended(0x9F)},  // End
    {0x50, true,  fixed,  grey(0x50),      grey(0x50),      grey(0x91),      extended(0xA0)},  // Down
    {0x51, true,  fixed,  grey(0x51),      grey(0x51),      grey(0x76),      extended(0xA1)},  // PgDn
    {0x52, true,  fixed,  grey(0x52),      grey(0x52),      grey(0x92),      extended(0xA2)},  // Ins
    {0x53, true,  fixed,  grey(0x53),      grey(0x53),      grey(0x93),      extended(0xA3)},  // Del
    {0x56, false, typing, none,            none,            none,            none},            // < > (102nd key)
    {0x57, false, fixed,  extended(0x85),  extended(0x87),  extended(0x89),  extended(0x8B)},  // F11
    {0x58, false, fixed,  extended(0x86),  extended(0x88),  extended(0x8A),  extended(0x8C)},  // F12
};
// clang-format on

// Each key has one row.
constexpr bool rows_unique() {
  for (std::size_t i = 0; i < std::size(key_table); ++i) {
    for (std::size_t j = i + 1; j < std::size(key_table); ++j) {
      if (key_table[i].scan == key_table[j].scan && key_table[i].grey_key == key_table[j].grey_key)
        return false;
    }
  }
  return true;
}
static_assert(rows_unique(), "a key has two rows");

const KeyRow* row_of(std::uint8_t scan, bool grey_key) {
  for (const KeyRow& row : key_table) {
    if (row.scan == scan && row.grey_key == grey_key) return &row;
  }
  return nullptr;
}

bool is_modifier_or_lock(std::uint16_t vk) {
  using namespace console_keys;
  return vk == vk_shift || vk == vk_control || vk == vk_menu || vk == vk_capital ||
         vk == vk_numlock || vk == vk_scroll || vk == vk_lwin || vk == vk_rwin || vk == vk_apps ||
         (vk >= vk_lshift && vk <= vk_rmenu);
}

constexpr std::uint8_t extended_marker = 0xE0;  // mark extended keys in the enhanced functions
constexpr std::uint8_t second_marker = 0xF0;

// The code page 437 code of a printable character typed, or none: characters without a code, and
// those whose code would act as a control key or mark an extended key, are lost.
std::optional<std::uint8_t> printable_code(char16_t character) {
  if (character < 0x20) return std::nullopt;
  const std::optional<std::uint8_t> code = cp437_from_unicode(character);
  if (!code || *code < 0x20 || *code == extended_marker || *code == second_marker) {
    return std::nullopt;
  }
  return code;
}

bool is_control_character(char16_t character) { return character >= 0x01 && character < 0x20; }

// What a key the table does not know gives: the character it typed, if any.
Code unknown_key(const ConsoleKeyEvent& event) {
  const auto scan = static_cast<std::uint8_t>(event.scan);
  if (is_control_character(event.character)) {
    return key(static_cast<std::uint8_t>(event.character), scan);
  }
  if (const auto code = printable_code(event.character)) return key(*code, scan);
  return none;
}

}  // namespace

std::optional<Keystroke> translate_key_event(const ConsoleKeyEvent& event) {
  using namespace console_keys;
  if (!event.key_down) {
    // Alt with digits on the keypad: the character comes with the release of Alt.
    if (event.virtual_key == vk_menu) {
      if (const auto code = printable_code(event.character)) return key(*code, 0x00);
    }
    return none;
  }
  if (is_modifier_or_lock(event.virtual_key) || event.virtual_key == vk_cancel ||
      event.virtual_key == vk_pause) {
    return none;
  }
  const bool alt = (event.control_state & (left_alt | right_alt)) != 0;
  const bool ctrl = (event.control_state & (left_ctrl | right_ctrl)) != 0;
  const bool shift = (event.control_state & console_keys::shift) != 0;
  const auto scan = static_cast<std::uint8_t>(event.scan);

  if (alt && ctrl && event.character >= 0x20) {
    // AltGr, or Ctrl+Alt where the layout types a character with them: that character (or
    // nothing, when code page 437 lacks it).
    if (const auto code = printable_code(event.character)) return key(*code, scan);
    return none;
  }
  const KeyRow* row = event.scan <= 0xFF ? row_of(scan, (event.control_state & enhanced) != 0)
                                         : nullptr;
  if (row == nullptr) return alt ? none : unknown_key(event);
  if (alt) return row->alt;
  if (row->kind == Kind::typing) {
    if (ctrl) {
      if (is_control_character(event.character)) {
        return key(static_cast<std::uint8_t>(event.character), scan);
      }
      return row->ctrl;
    }
    if (event.character != 0) {
      if (const auto code = printable_code(event.character)) return key(*code, scan);
      return none;
    }
  }
  if (ctrl) return row->ctrl;
  if (shift) return row->shift;
  return row->plain;
}

}  // namespace platform
