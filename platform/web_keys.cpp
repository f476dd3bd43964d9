#include "platform/web_keys.h"

#include <cstdint>

#include "platform/cp437.h"

namespace platform {

namespace {

using MaybeKey = std::optional<Keystroke>;

constexpr MaybeKey none = std::nullopt;

constexpr MaybeKey k(std::uint8_t character, std::uint8_t scan) {
  return Keystroke{character, scan};
}

// --- The keys that type no character ---------------------------------------------------------

// What the PC keyboard service reports for a key alone and with Shift, Ctrl or Alt. The browser
// names these keys alike in `code` and in `key` (but for the keypad's Enter, whose `key` is
// "Enter"), so an event without a `code` finds its row by `key`.
struct NamedKey {
  std::string_view code;
  MaybeKey plain, shift, ctrl, alt;
};

// clang-format off
constexpr NamedKey named_keys[] = {
    {"Escape",      k(0x1B, 0x01), k(0x1B, 0x01), k(0x1B, 0x01), k(0, 0x01)},  // Esc
    {"Backspace",   k(0x08, 0x0E), k(0x08, 0x0E), k(0x7F, 0x0E), k(0, 0x0E)},  // Backspace
    {"Tab",         k(0x09, 0x0F), k(0, 0x0F),    k(0, 0x94),    k(0, 0xA5)},  // Tab
    {"Enter",       k(0x0D, 0x1C), k(0x0D, 0x1C), k(0x0A, 0x1C), k(0, 0x1C)},  // Enter
    {"NumpadEnter", k(0x0D, 0xE0), k(0x0D, 0xE0), k(0x0A, 0xE0), k(0, 0xA6)},  // keypad Enter
    {"ArrowUp",     k(0xE0, 0x48), k(0xE0, 0x48), k(0xE0, 0x8D), k(0, 0x98)},  // Up
    {"ArrowDown",   k(0xE0, 0x50), k(0xE0, 0x50), k(0xE0, 0x91), k(0, 0xA0)},  // Down
    {"ArrowLeft",   k(0xE0, 0x4B), k(0xE0, 0x4B), k(0xE0, 0x73), k(0, 0x9B)},  // Left
    {"ArrowRight",  k(0xE0, 0x4D), k(0xE0, 0x4D), k(0xE0, 0x74), k(0, 0x9D)},  // Right
    {"Home",        k(0xE0, 0x47), k(0xE0, 0x47), k(0xE0, 0x77), k(0, 0x97)},  // Home
    {"End",         k(0xE0, 0x4F), k(0xE0, 0x4F), k(0xE0, 0x75), k(0, 0x9F)},  // End
    {"PageUp",      k(0xE0, 0x49), k(0xE0, 0x49), k(0xE0, 0x84), k(0, 0x99)},  // PgUp
    {"PageDown",    k(0xE0, 0x51), k(0xE0, 0x51), k(0xE0, 0x76), k(0, 0xA1)},  // PgDn
    {"Insert",      k(0xE0, 0x52), k(0xE0, 0x52), k(0xE0, 0x92), k(0, 0xA2)},  // Ins
    {"Delete",      k(0xE0, 0x53), k(0xE0, 0x53), k(0xE0, 0x93), k(0, 0xA3)},  // Del
    {"F1",          k(0, 0x3B),    k(0, 0x54),    k(0, 0x5E),    k(0, 0x68)},  // F1
    {"F2",          k(0, 0x3C),    k(0, 0x55),    k(0, 0x5F),    k(0, 0x69)},  // F2
    {"F3",          k(0, 0x3D),    k(0, 0x56),    k(0, 0x60),    k(0, 0x6A)},  // F3
    {"F4",          k(0, 0x3E),    k(0, 0x57),    k(0, 0x61),    k(0, 0x6B)},  // F4
    {"F5",          k(0, 0x3F),    k(0, 0x58),    k(0, 0x62),    k(0, 0x6C)},  // F5
    {"F6",          k(0, 0x40),    k(0, 0x59),    k(0, 0x63),    k(0, 0x6D)},  // F6
    {"F7",          k(0, 0x41),    k(0, 0x5A),    k(0, 0x64),    k(0, 0x6E)},  // F7
    {"F8",          k(0, 0x42),    k(0, 0x5B),    k(0, 0x65),    k(0, 0x6F)},  // F8
    {"F9",          k(0, 0x43),    k(0, 0x5C),    k(0, 0x66),    k(0, 0x70)},  // F9
    {"F10",         k(0, 0x44),    k(0, 0x5D),    k(0, 0x67),    k(0, 0x71)},  // F10
    {"F11",         k(0, 0x85),    k(0, 0x87),    k(0, 0x89),    k(0, 0x8B)},  // F11
    {"F12",         k(0, 0x86),    k(0, 0x88),    k(0, 0x8A),    k(0, 0x8C)},  // F12
    {"PrintScreen", none,          none,          k(0, 0x72),    none},        // Ctrl+PrtSc
    {"Pause",       k(0, 0x00),    k(0, 0x00),    k(0, 0x00),    k(0, 0x00)},  // Ctrl+Break
};
// clang-format on

// --- The numeric keypad ------------------------------------------------------------------------

// With Num Lock on (or Shift) a keypad key types the character of `key`; with it off the digit
// keys are the keypad's cursor keys, character code 0. Ctrl and Alt give codes of their own; Alt
// with a digit is the PC's entry of a character by its number, which the browser does not pass on
// digit by digit, so it gives nothing here.
struct KeypadKey {
  std::string_view code;
  std::uint8_t scan;  // scan code of the key (0xE0 for the keypad's slash, as the PC reports it)
  bool moves;         // a cursor key while Num Lock is off
  MaybeKey ctrl, alt;
};

// clang-format off
constexpr KeypadKey keypad_keys[] = {
    {"Numpad7",        0x47, true,  k(0, 0x77), none},        // 7, Home
    {"Numpad8",        0x48, true,  k(0, 0x8D), none},        // 8, Up
    {"Numpad9",        0x49, true,  k(0, 0x84), none},        // 9, PgUp
    {"Numpad4",        0x4B, true,  k(0, 0x73), none},        // 4, Left
    {"Numpad5",        0x4C, true,  k(0, 0x8F), none},        // 5
    {"Numpad6",        0x4D, true,  k(0, 0x74), none},        // 6, Right
    {"Numpad1",        0x4F, true,  k(0, 0x75), none},        // 1, End
    {"Numpad2",        0x50, true,  k(0, 0x91), none},        // 2, Down
    {"Numpad3",        0x51, true,  k(0, 0x76), none},        // 3, PgDn
    {"Numpad0",        0x52, true,  k(0, 0x92), none},        // 0, Ins
    {"NumpadDecimal",  0x53, true,  k(0, 0x93), none},        // decimal point, Del
    {"NumpadDivide",   0xE0, false, k(0, 0x95), k(0, 0xA4)},  // /
    {"NumpadMultiply", 0x37, false, k(0, 0x96), k(0, 0x37)},  // *
    {"NumpadSubtract", 0x4A, false, k(0, 0x8E), k(0, 0x4A)},  // -
    {"NumpadAdd",      0x4E, false, k(0, 0x90), k(0, 0x4E)},  // +
};
// clang-format on

// --- The keys that type characters -------------------------------------------------------------

// The typing keys by their place: the scan code, and what Ctrl and Alt give with them. Ctrl with
// a letter is worked out from the letter (see translate_key).
struct TypingKey {
  std::string_view code;
  std::uint8_t scan;
  MaybeKey ctrl, alt;
};

// clang-format off
constexpr TypingKey typing_keys[] = {
    {"Backquote",    0x29, none,          k(0, 0x29)},  // ` ~
    {"Digit1",       0x02, none,          k(0, 0x78)},  // 1 !
    {"Digit2",       0x03, k(0, 0x03),    k(0, 0x79)},  // 2 @ (Ctrl+2 gives the code 0)
    {"Digit3",       0x04, none,          k(0, 0x7A)},  // 3 #
    {"Digit4",       0x05, none,          k(0, 0x7B)},  // 4 $
    {"Digit5",       0x06, none,          k(0, 0x7C)},  // 5 %
    {"Digit6",       0x07, k(0x1E, 0x07), k(0, 0x7D)},  // 6 ^
    {"Digit7",       0x08, none,          k(0, 0x7E)},  // 7 &
    {"Digit8",       0x09, none,          k(0, 0x7F)},  // 8 *
    {"Digit9",       0x0A, none,          k(0, 0x80)},  // 9 (
    {"Digit0",       0x0B, none,          k(0, 0x81)},  // 0 )
    {"Minus",        0x0C, k(0x1F, 0x0C), k(0, 0x82)},  // - _
    {"Equal",        0x0D, none,          k(0, 0x83)},  // = +
    {"KeyQ",         0x10, none,          k(0, 0x10)},  // Q
    {"KeyW",         0x11, none,          k(0, 0x11)},  // W
    {"KeyE",         0x12, none,          k(0, 0x12)},  // E
    {"KeyR",         0x13, none,          k(0, 0x13)},  // R
    {"KeyT",         0x14, none,          k(0, 0x14)},  // T
    {"KeyY",         0x15, none,          k(0, 0x15)},  // Y
    {"KeyU",         0x16, none,          k(0, 0x16)},  // U
    {"KeyI",         0x17, none,          k(0, 0x17)},  // I
    {"KeyO",         0x18, none,          k(0, 0x18)},  // O
    {"KeyP",         0x19, none,          k(0, 0x19)},  // P
    {"BracketLeft",  0x1A, k(0x1B, 0x1A), k(0, 0x1A)},  // [ {
    {"BracketRight", 0x1B, k(0x1D, 0x1B), k(0, 0x1B)},  // ] }
    {"KeyA",         0x1E, none,          k(0, 0x1E)},  // A
    {"KeyS",         0x1F, none,          k(0, 0x1F)},  // S
    {"KeyD",         0x20, none,          k(0, 0x20)},  // D
    {"KeyF",         0x21, none,          k(0, 0x21)},  // F
    {"KeyG",         0x22, none,          k(0, 0x22)},  // G
    {"KeyH",         0x23, none,          k(0, 0x23)},  // H
    {"KeyJ",         0x24, none,          k(0, 0x24)},  // J
    {"KeyK",         0x25, none,          k(0, 0x25)},  // K
    {"KeyL",         0x26, none,          k(0, 0x26)},  // L
    {"Semicolon",    0x27, none,          k(0, 0x27)},  // ; :
    {"Quote",        0x28, none,          k(0, 0x28)},  // ' "
    {"Backslash",    0x2B, k(0x1C, 0x2B), k(0, 0x2B)},  // \ |
    {"IntlBackslash", 0x56, none,         none},        // the key beside the left Shift: < >
    {"KeyZ",         0x2C, none,          k(0, 0x2C)},  // Z
    {"KeyX",         0x2D, none,          k(0, 0x2D)},  // X
    {"KeyC",         0x2E, none,          k(0, 0x2E)},  // C
    {"KeyV",         0x2F, none,          k(0, 0x2F)},  // V
    {"KeyB",         0x30, none,          k(0, 0x30)},  // B
    {"KeyN",         0x31, none,          k(0, 0x31)},  // N
    {"KeyM",         0x32, none,          k(0, 0x32)},  // M
    {"Comma",        0x33, none,          k(0, 0x33)},  // , <
    {"Period",       0x34, none,          k(0, 0x34)},  // . >
    {"Slash",        0x35, none,          k(0, 0x35)},  // / ?
    {"Space",        0x39, k(0x20, 0x39), k(0x20, 0x39)},  // the space bar
};
// clang-format on

template <typename Row, std::size_t n>
const Row* find_code(const Row (&table)[n], std::string_view code) {
  for (const Row& row : table)
    if (row.code == code) return &row;
  return nullptr;
}

const NamedKey* find_named(std::string_view code, std::string_view key) {
  if (const NamedKey* row = find_code(named_keys, code)) return row;
  if (!code.empty() && code != "Unidentified") return nullptr;
  return find_code(named_keys, key);
}

// The one character that `text` holds in UTF-8, or nothing when it holds none or more than one
// (a key's name, such as "Enter", is more than one).
std::optional<char32_t> single_character(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<std::uint8_t>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (text.size() != length || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4) return std::nullopt;
  char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3Fu);
  }
  return c;
}

// The keystroke of the character that `key` types, with `scan`.
MaybeKey character(std::string_view key, std::uint8_t scan) {
  const std::optional<char32_t> c = single_character(key);
  if (!c) return none;
  const std::optional<std::uint8_t> code = cp437_typed_character(*c);
  if (!code) return none;
  return Keystroke{*code, scan};
}

// The letter A-Z that `key` names (either case), or 0.
char letter_of_key(std::string_view key) {
  if (key.size() != 1) return 0;
  const char c = key[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

// The letter whose place `code` names ("KeyQ" -> 'Q'), or 0.
char letter_of_code(std::string_view code) {
  const bool letter_key = code.size() == 4 && code.starts_with("Key");
  return letter_key && code[3] >= 'A' && code[3] <= 'Z' ? code[3] : 0;
}

// Ctrl with a letter: its control code 0x01-0x1A. The letter is the one the layout puts on the key
// (Ctrl+Z is the key that types z); on a layout without Latin letters, the one of the key's place.
MaybeKey ctrl_letter(const KeyEvent& event, std::uint8_t scan) {
  char letter = letter_of_key(event.key);
  if (letter == 0) letter = letter_of_code(event.code);
  if (letter == 0) return none;
  return Keystroke{static_cast<std::uint8_t>(letter - 'A' + 1), scan};
}

MaybeKey keypad(const KeypadKey& row, const KeyEvent& event) {
  if (event.alt) return row.alt;
  if (event.ctrl) return row.ctrl;
  if (const MaybeKey typed = character(event.key, row.scan)) return typed;
  // Num Lock off: the digit keys are cursor keys, and `key` names the movement.
  if (!row.moves || single_character(event.key)) return none;
  return Keystroke{0x00, row.scan};
}

MaybeKey typing(const TypingKey& row, const KeyEvent& event) {
  if (event.alt_graph) return character(event.key, row.scan);
  if (event.alt) return row.alt;
  if (event.ctrl) {
    if (const MaybeKey control = ctrl_letter(event, row.scan)) return control;
    return row.ctrl;
  }
  return character(event.key, row.scan);
}

// A key without a known place: a character with scan code 0, or Ctrl with a letter.
MaybeKey placeless(const KeyEvent& event) {
  if (event.alt_graph || (!event.alt && !event.ctrl)) return character(event.key, 0);
  if (event.ctrl && !event.alt) return ctrl_letter(event, 0);
  return none;
}

}  // namespace

std::optional<Keystroke> translate_key(const KeyEvent& event) {
  if (event.meta) return none;
  if (const NamedKey* row = find_named(event.code, event.key)) {
    if (event.alt) return row->alt;
    if (event.ctrl) return row->ctrl;
    return event.shift ? row->shift : row->plain;
  }
  if (const KeypadKey* row = find_code(keypad_keys, event.code)) return keypad(*row, event);
  if (const TypingKey* row = find_code(typing_keys, event.code)) return typing(*row, event);
  // Modifier and lock keys, and the rest of the keys that type nothing, have names of their own.
  const bool placed = !event.code.empty() && event.code != "Unidentified";
  if (placed && !single_character(event.key)) return none;
  return placeless(event);
}

}  // namespace platform
