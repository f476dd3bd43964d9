#include "platform/windows_keys.h"

#include <array>

#include "platform/cp437.h"

namespace platform {

namespace {

using Code = std::optional<Keystroke>;  // a PC keystroke, or none for this combination

constexpr Code none = std::nullopt;
constexpr Code key(std::uint8_t character, std::uint8_t scan) { return Keystroke{character, scan}; }
constexpr Code ext(std::uint8_t scan) { return Keystroke{0x00, scan}; }  // an extended key

// The modifier that counts: Alt first, then Ctrl, then Shift, as on the PC.
enum class Held : std::uint8_t { nothing, shift, ctrl, alt };

// What the PC keyboard service reports for a key alone and with Shift, Ctrl or Alt.
struct Codes {
  Code plain, shift, ctrl, alt;
  constexpr Code operator[](Held held) const {
    switch (held) {
      case Held::shift:
        return shift;
      case Held::ctrl:
        return ctrl;
      case Held::alt:
        return alt;
      case Held::nothing:
        break;
    }
    return plain;
  }
};

// The keys that type the same on every layout, with their codes. Grey keys (ENHANCED_KEY) are
// keys of their own beside the main block's key with the same make code.
struct FixedKey {
  std::uint8_t scan;
  bool grey;
  Codes codes;
};

// clang-format off
constexpr FixedKey fixed_keys[] = {
    {0x01, false, {key(0x1B, 0x01), key(0x1B, 0x01), key(0x1B, 0x01), ext(0x01)}},  // Esc
    {0x0E, false, {key(0x08, 0x0E), key(0x08, 0x0E), key(0x7F, 0x0E), ext(0x0E)}},  // Backspace
    {0x0F, false, {key(0x09, 0x0F), ext(0x0F),       ext(0x94),       ext(0xA5)}},  // Tab
    {0x1C, false, {key(0x0D, 0x1C), key(0x0D, 0x1C), key(0x0A, 0x1C), ext(0x1C)}},  // Enter
    {0x1C, true,  {key(0x0D, 0xE0), key(0x0D, 0xE0), key(0x0A, 0xE0), ext(0xA6)}},  // keypad Enter
    {0x35, true,  {key(0x2F, 0xE0), key(0x2F, 0xE0), ext(0x95),       ext(0xA4)}},  // keypad /
    {0x37, false, {key(0x2A, 0x37), key(0x2A, 0x37), ext(0x96),       ext(0x37)}},  // keypad *
    {0x37, true,  {none,            none,            ext(0x72),       none}},       // PrtSc
    {0x4A, false, {key(0x2D, 0x4A), key(0x2D, 0x4A), ext(0x8E),       ext(0x4A)}},  // keypad -
    {0x4E, false, {key(0x2B, 0x4E), key(0x2B, 0x4E), ext(0x90),       ext(0x4E)}},  // keypad +
};
// clang-format on

// The cursor keys: each is a grey key of the separate cursor block and a key of the numeric
// keypad, with one make code. The grey one reports the marker 0xE0 as its character, with its own
// scan code alone and with Shift, Ctrl's code with Ctrl, and Alt's code (character 0) with Alt.
// The keypad one types a digit while Num Lock is on; otherwise it reports character 0 with the
// same codes, and with Alt its digits make up a character, which arrives as Alt is released.
struct CursorKey {
  std::uint8_t scan;
  std::uint8_t ctrl;  // the scan code with Ctrl
  std::uint8_t alt;   // the scan code of the grey key with Alt
};

// clang-format off
constexpr CursorKey cursor_keys[] = {
    {0x47, 0x77, 0x97},  // Home, keypad 7
    {0x48, 0x8D, 0x98},  // Up, keypad 8
    {0x49, 0x84, 0x99},  // PgUp, keypad 9
    {0x4B, 0x73, 0x9B},  // Left, keypad 4
    {0x4D, 0x74, 0x9D},  // Right, keypad 6
    {0x4F, 0x75, 0x9F},  // End, keypad 1
    {0x50, 0x91, 0xA0},  // Down, keypad 2
    {0x51, 0x76, 0xA1},  // PgDn, keypad 3
    {0x52, 0x92, 0xA2},  // Ins, keypad 0
    {0x53, 0x93, 0xA3},  // Del, keypad . (a grey twin)
};
// clang-format on
constexpr std::uint8_t keypad_5 = 0x4C;         // the keypad's middle key, which has no grey twin
constexpr std::uint8_t ctrl_keypad_5 = 0x8F;    // its code with Ctrl
constexpr std::uint8_t extended_marker = 0xE0;  // the character of an extended key (enhanced)
constexpr std::uint8_t second_marker = 0xF0;    // another such marker

// The function keys: F1 to F10 have the make codes 0x3B to 0x44, F11 and F12 0x57 and 0x58. Each
// modifier gives a run of codes of its own: F1 to F10 from `first_ten`, F11 and F12 from `f11`.
struct FunctionKeyCodes {
  std::uint8_t first_ten;  // F1; F2 to F10 follow
  std::uint8_t f11;        // F11; F12 follows
};
constexpr FunctionKeyCodes function_codes[] = {
    {0x3B, 0x85},  // alone
    {0x54, 0x87},  // with Shift
    {0x5E, 0x89},  // with Ctrl
    {0x68, 0x8B},  // with Alt
};
constexpr std::uint8_t f1_make = 0x3B, f10_make = 0x44, f11_make = 0x57, f12_make = 0x58;

// The typing keys of the main block: the layout decides their character, alone and with Shift.
// The table holds what the layout does not: the code with Ctrl when Ctrl types no character there
// (Ctrl+2 is (0, 0x03)), and the code with Alt (character 0 and the key's own scan code; the digit
// row has the codes 0x78 to 0x83).
struct TypingKey {
  std::uint8_t scan;
  Code ctrl, alt;
};

// clang-format off
constexpr TypingKey typing_keys[] = {
    {0x02, none,            ext(0x78)},        // 1 !
    {0x03, ext(0x03),       ext(0x79)},        // 2 @
    {0x04, none,            ext(0x7A)},        // 3 #
    {0x05, none,            ext(0x7B)},        // 4 $
    {0x06, none,            ext(0x7C)},        // 5 %
    {0x07, key(0x1E, 0x07), ext(0x7D)},        // 6 ^
    {0x08, none,            ext(0x7E)},        // 7 &
    {0x09, none,            ext(0x7F)},        // 8 *
    {0x0A, none,            ext(0x80)},        // 9 (
    {0x0B, none,            ext(0x81)},        // 0 )
    {0x0C, key(0x1F, 0x0C), ext(0x82)},        // - _
    {0x0D, none,            ext(0x83)},        // = +
    {0x10, key(0x11, 0x10), ext(0x10)},        // Q
    {0x11, key(0x17, 0x11), ext(0x11)},        // W
    {0x12, key(0x05, 0x12), ext(0x12)},        // E
    {0x13, key(0x12, 0x13), ext(0x13)},        // R
    {0x14, key(0x14, 0x14), ext(0x14)},        // T
    {0x15, key(0x19, 0x15), ext(0x15)},        // Y
    {0x16, key(0x15, 0x16), ext(0x16)},        // U
    {0x17, key(0x09, 0x17), ext(0x17)},        // I
    {0x18, key(0x0F, 0x18), ext(0x18)},        // O
    {0x19, key(0x10, 0x19), ext(0x19)},        // P
    {0x1A, key(0x1B, 0x1A), ext(0x1A)},        // [ {
    {0x1B, key(0x1D, 0x1B), ext(0x1B)},        // ] }
    {0x1E, key(0x01, 0x1E), ext(0x1E)},        // A
    {0x1F, key(0x13, 0x1F), ext(0x1F)},        // S
    {0x20, key(0x04, 0x20), ext(0x20)},        // D
    {0x21, key(0x06, 0x21), ext(0x21)},        // F
    {0x22, key(0x07, 0x22), ext(0x22)},        // G
    {0x23, key(0x08, 0x23), ext(0x23)},        // H
    {0x24, key(0x0A, 0x24), ext(0x24)},        // J
    {0x25, key(0x0B, 0x25), ext(0x25)},        // K
    {0x26, key(0x0C, 0x26), ext(0x26)},        // L
    {0x27, none,            ext(0x27)},        // ; :
    {0x28, none,            ext(0x28)},        // ' "
    {0x29, none,            ext(0x29)},        // ` ~
    {0x2B, key(0x1C, 0x2B), ext(0x2B)},        // backslash |
    {0x2C, key(0x1A, 0x2C), ext(0x2C)},        // Z
    {0x2D, key(0x18, 0x2D), ext(0x2D)},        // X
    {0x2E, key(0x03, 0x2E), ext(0x2E)},        // C
    {0x2F, key(0x16, 0x2F), ext(0x2F)},        // V
    {0x30, key(0x02, 0x30), ext(0x30)},        // B
    {0x31, key(0x0E, 0x31), ext(0x31)},        // N
    {0x32, key(0x0D, 0x32), ext(0x32)},        // M
    {0x33, none,            ext(0x33)},        // , <
    {0x34, none,            ext(0x34)},        // . >
    {0x35, none,            ext(0x35)},        // / ?
    {0x39, key(0x20, 0x39), key(0x20, 0x39)},  // the space bar
    {0x56, none,            none},             // the 102nd key: < > on European layouts
};
// clang-format on

// Each key is in one table, once.
constexpr bool keys_unique() {
  std::array<int, 512> rows{};  // by make code, grey keys from 256 on
  for (const FixedKey& k : fixed_keys) ++rows[k.scan + (k.grey ? 256u : 0u)];
  for (const CursorKey& k : cursor_keys) {
    ++rows[k.scan];
    ++rows[k.scan + 256u];
  }
  ++rows[keypad_5];
  for (std::uint8_t make = f1_make; make <= f10_make; ++make) ++rows[make];
  ++rows[f11_make];
  ++rows[f12_make];
  for (const TypingKey& k : typing_keys) ++rows[k.scan];
  for (const int count : rows) {
    if (count > 1) return false;
  }
  return true;
}
static_assert(keys_unique(), "a key has two rows");

bool is_modifier_or_lock(std::uint16_t vk) {
  using namespace console_keys;
  return vk == vk_shift || vk == vk_control || vk == vk_menu || vk == vk_capital ||
         vk == vk_numlock || vk == vk_scroll || vk == vk_lwin || vk == vk_rwin || vk == vk_apps ||
         (vk >= vk_lshift && vk <= vk_rmenu);
}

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

// A typed character with the key's scan code: a control character as its code, a printable one as
// its code page 437 code.
Code typed(char16_t character, std::uint8_t scan) {
  if (is_control_character(character)) return key(static_cast<std::uint8_t>(character), scan);
  if (const auto code = printable_code(character)) return key(*code, scan);
  return none;
}

template <typename Row>
const Row* find(const Row* begin, const Row* end, std::uint8_t scan) {
  for (const Row* row = begin; row != end; ++row) {
    if (row->scan == scan) return row;
  }
  return nullptr;
}

std::optional<int> function_key_number(std::uint8_t scan) {
  if (scan >= f1_make && scan <= f10_make) return scan - f1_make + 1;
  if (scan == f11_make) return 11;
  if (scan == f12_make) return 12;
  return std::nullopt;
}

Code function_key(int number, Held held) {
  const FunctionKeyCodes& codes = function_codes[static_cast<std::size_t>(held)];
  return ext(static_cast<std::uint8_t>(number <= 10 ? codes.first_ten + number - 1
                                                    : codes.f11 + number - 11));
}

// A cursor key: the grey one, or the keypad's (which types its digit while Num Lock is on).
Code cursor_key(const CursorKey& k, bool grey, Held held, char16_t character) {
  if (grey) {
    if (held == Held::alt) return ext(k.alt);
    return key(extended_marker, held == Held::ctrl ? k.ctrl : k.scan);
  }
  if (held == Held::alt) return none;  // the digits make up a character
  if (held == Held::ctrl) return ext(k.ctrl);
  if (character != 0) return typed(character, k.scan);
  return ext(k.scan);
}

Code keypad_5_key(Held held, char16_t character) {
  if (held == Held::ctrl) return ext(ctrl_keypad_5);
  if (held == Held::alt) return none;
  return character != 0 ? typed(character, keypad_5) : none;
}

Code typing_key(const TypingKey& k, Held held, char16_t character) {
  if (held == Held::alt) return k.alt;
  if (held == Held::ctrl)
    return is_control_character(character) ? typed(character, k.scan) : k.ctrl;
  return character != 0 && !is_control_character(character) ? typed(character, k.scan) : none;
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
  const bool grey = (event.control_state & enhanced) != 0;
  if (alt && ctrl && event.character >= 0x20) {
    // AltGr, or Ctrl+Alt where the layout types a character with them: that character (or
    // nothing, when code page 437 lacks it).
    return typed(event.character, static_cast<std::uint8_t>(event.scan));
  }
  const Held held = alt ? Held::alt : ctrl ? Held::ctrl : shift ? Held::shift : Held::nothing;
  if (event.scan > 0xFF) return none;
  const auto scan = static_cast<std::uint8_t>(event.scan);

  for (const FixedKey& k : fixed_keys) {
    if (k.scan == scan && k.grey == grey) return k.codes[held];
  }
  if (const CursorKey* k = find(std::begin(cursor_keys), std::end(cursor_keys), scan)) {
    return cursor_key(*k, grey, held, event.character);
  }
  if (!grey) {
    if (scan == keypad_5) return keypad_5_key(held, event.character);
    if (const std::optional<int> number = function_key_number(scan)) {
      return function_key(*number, held);
    }
    if (const TypingKey* k = find(std::begin(typing_keys), std::end(typing_keys), scan)) {
      return typing_key(*k, held, event.character);
    }
  }
  // A key the tables do not know: the character it typed, except with Alt.
  return held == Held::alt ? none : typed(event.character, scan);
}

}  // namespace platform
