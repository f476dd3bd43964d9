#include "platform/web/keys.h"

#include <cstdint>
#include <utility>

#include "platform/cp437.h"

namespace platform {

namespace {

namespace s = scan;

using MaybeKey = std::optional<Keystroke>;

constexpr MaybeKey none = std::nullopt;

constexpr MaybeKey k(std::uint8_t character, std::uint8_t scan) {
  return Keystroke{character, scan};
}

// --- The keys that type no character ---------------------------------------------------------

// What the PC keyboard service reports for a key alone and with Shift, Ctrl or Alt. The browser
// names these keys alike in `code` and in `key` (but for the keypad's Enter, whose `key` is
// "Enter"), so an event without a `code` finds its row by `key`. The function keys F1-F12 and the
// cursor block follow rules of their own (scan::function_key, cursor_keys).
struct NamedKey {
  std::string_view code;
  MaybeKey plain, shift, ctrl, alt;
};

// clang-format off
constexpr NamedKey named_keys[] = {
    {"Escape",      k(0x1B, s::esc),       k(0x1B, s::esc),       k(0x1B, s::esc),
                    k(0, s::esc)},
    {"Backspace",   k(0x08, s::backspace), k(0x08, s::backspace), k(0x7F, s::backspace),
                    k(0, s::backspace)},
    {"Tab",         k(0x09, s::tab),       k(0, s::tab),          k(0, s::ctrl_tab),
                    k(0, s::alt_tab)},
    {"Enter",       k(0x0D, s::enter),     k(0x0D, s::enter),     k(0x0A, s::enter),
                    k(0, s::enter)},
    {"NumpadEnter", k(0x0D, s::grey_keypad), k(0x0D, s::grey_keypad), k(0x0A, s::grey_keypad),
                    k(0, s::alt_keypad_enter)},
    {"PrintScreen", none,                  none,                  k(0, s::ctrl_print_screen),
                    none},
    {"Pause",       ctrl_break_entry,      ctrl_break_entry,      ctrl_break_entry,
                    ctrl_break_entry},
};
// clang-format on

// The cursor block apart from the keypad: the enhanced keyboard marks its keys with the character
// code 0xE0, but with Alt; Shift gives the key itself.
struct CursorKey {
  std::string_view code;
  std::uint8_t plain, ctrl, alt;  // scan codes
};

// clang-format off
constexpr CursorKey cursor_keys[] = {
    {"ArrowUp",    s::up,        s::ctrl_up,        s::alt_up},         // Up
    {"ArrowDown",  s::down,      s::ctrl_down,      s::alt_down},       // Down
    {"ArrowLeft",  s::left,      s::ctrl_left,      s::alt_left},       // Left
    {"ArrowRight", s::right,     s::ctrl_right,     s::alt_right},      // Right
    {"Home",       s::home,      s::ctrl_home,      s::alt_home},       // Home
    {"End",        s::end,       s::ctrl_end,       s::alt_end},        // End
    {"PageUp",     s::page_up,   s::ctrl_page_up,   s::alt_page_up},    // PgUp
    {"PageDown",   s::page_down, s::ctrl_page_down, s::alt_page_down},  // PgDn
    {"Insert",     s::insert,    s::ctrl_insert,    s::alt_insert},     // Ins
    {"Delete",     s::del,       s::ctrl_del,       s::alt_del},        // Del
};
// clang-format on

constexpr std::uint8_t cursor_block_mark = 0xE0;  // the character code of the cursor block

// --- The numeric keypad ------------------------------------------------------------------------

// With Num Lock on (or Shift) a keypad key types the character of `key`; with it off the digit
// keys are the keypad's cursor keys, character code 0. Ctrl and Alt give codes of their own; Alt
// with a digit is the PC's entry of a character by its number, which the browser does not pass on
// digit by digit, so it gives nothing here.
struct KeypadKey {
  std::string_view code;
  std::uint8_t scan;       // scan code of the key
  bool moves;              // a cursor key while Num Lock is off
  std::uint8_t ctrl, alt;  // scan codes with Ctrl, with Alt (character code 0); scan::none: nothing
};

// clang-format off
constexpr KeypadKey keypad_keys[] = {
    {"Numpad7",        s::home,         true,  s::ctrl_home,         s::none},
    {"Numpad8",        s::up,           true,  s::ctrl_up,           s::none},
    {"Numpad9",        s::page_up,      true,  s::ctrl_page_up,      s::none},
    {"Numpad4",        s::left,         true,  s::ctrl_left,         s::none},
    {"Numpad5",        s::keypad_5,     true,  s::ctrl_keypad_5,     s::none},
    {"Numpad6",        s::right,        true,  s::ctrl_right,        s::none},
    {"Numpad1",        s::end,          true,  s::ctrl_end,          s::none},
    {"Numpad2",        s::down,         true,  s::ctrl_down,         s::none},
    {"Numpad3",        s::page_down,    true,  s::ctrl_page_down,    s::none},
    {"Numpad0",        s::insert,       true,  s::ctrl_insert,       s::none},
    {"NumpadDecimal",  s::del,          true,  s::ctrl_del,          s::none},
    {"NumpadDivide",   s::grey_keypad,  false, s::ctrl_keypad_slash, s::alt_keypad_slash},
    {"NumpadMultiply", s::keypad_star,  false, s::ctrl_keypad_star,  s::keypad_star},
    {"NumpadSubtract", s::keypad_minus, false, s::ctrl_keypad_minus, s::keypad_minus},
    {"NumpadAdd",      s::keypad_plus,  false, s::ctrl_keypad_plus,  s::keypad_plus},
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
    {"Backquote",     s::grave,         none,                      k(0, s::grave)},
    {"Digit1",        s::key_1,         none,                      k(0, s::alt_1)},
    {"Digit2",        s::key_2,         k(0, s::key_2),            k(0, s::alt_1 + 1)},
    {"Digit3",        s::key_3,         none,                      k(0, s::alt_1 + 2)},
    {"Digit4",        s::key_4,         none,                      k(0, s::alt_1 + 3)},
    {"Digit5",        s::key_5,         none,                      k(0, s::alt_1 + 4)},
    {"Digit6",        s::key_6,         k(cursor_up, s::key_6),    k(0, s::alt_1 + 5)},
    {"Digit7",        s::key_7,         none,                      k(0, s::alt_1 + 6)},
    {"Digit8",        s::key_8,         none,                      k(0, s::alt_1 + 7)},
    {"Digit9",        s::key_9,         none,                      k(0, s::alt_1 + 8)},
    {"Digit0",        s::key_0,         none,                      k(0, s::alt_0)},
    {"Minus",         s::minus,         k(cursor_down, s::minus),  k(0, s::alt_minus)},
    {"Equal",         s::equals,        none,                      k(0, s::alt_equals)},
    {"KeyQ",          s::q,             none,                      k(0, s::q)},
    {"KeyW",          s::w,             none,                      k(0, s::w)},
    {"KeyE",          s::e,             none,                      k(0, s::e)},
    {"KeyR",          s::r,             none,                      k(0, s::r)},
    {"KeyT",          s::t,             none,                      k(0, s::t)},
    {"KeyY",          s::y,             none,                      k(0, s::y)},
    {"KeyU",          s::u,             none,                      k(0, s::u)},
    {"KeyI",          s::i,             none,                      k(0, s::i)},
    {"KeyO",          s::o,             none,                      k(0, s::o)},
    {"KeyP",          s::p,             none,                      k(0, s::p)},
    {"BracketLeft",   s::left_bracket,  k(0x1B, s::left_bracket),  k(0, s::left_bracket)},
    {"BracketRight",  s::right_bracket, k(cursor_left, s::right_bracket), k(0, s::right_bracket)},
    {"KeyA",          s::a,             none,                      k(0, s::a)},
    {"KeyS",          s::s,             none,                      k(0, s::s)},
    {"KeyD",          s::d,             none,                      k(0, s::d)},
    {"KeyF",          s::f,             none,                      k(0, s::f)},
    {"KeyG",          s::g,             none,                      k(0, s::g)},
    {"KeyH",          s::h,             none,                      k(0, s::h)},
    {"KeyJ",          s::j,             none,                      k(0, s::j)},
    {"KeyK",          s::k,             none,                      k(0, s::k)},
    {"KeyL",          s::l,             none,                      k(0, s::l)},
    {"Semicolon",     s::semicolon,     none,                      k(0, s::semicolon)},
    {"Quote",         s::apostrophe,    none,                      k(0, s::apostrophe)},
    {"Backslash",     s::backslash,     k(cursor_right, s::backslash), k(0, s::backslash)},
    {"IntlBackslash", s::key_102,       none,                      none},
    {"KeyZ",          s::z,             none,                      k(0, s::z)},
    {"KeyX",          s::x,             none,                      k(0, s::x)},
    {"KeyC",          s::c,             none,                      k(0, s::c)},
    {"KeyV",          s::v,             none,                      k(0, s::v)},
    {"KeyB",          s::b,             none,                      k(0, s::b)},
    {"KeyN",          s::n,             none,                      k(0, s::n)},
    {"KeyM",          s::m,             none,                      k(0, s::m)},
    {"Comma",         s::comma,         none,                      k(0, s::comma)},
    {"Period",        s::period,        none,                      k(0, s::period)},
    {"Slash",         s::slash,         none,                      k(0, s::slash)},
    {"Space",         s::space,         k(0x20, s::space),         k(0x20, s::space)},
};
// clang-format on

template <typename Row, std::size_t n>
const Row* find_code(const Row (&table)[n], std::string_view code) {
  for (const Row& row : table)
    if (row.code == code) return &row;
  return nullptr;
}

// The number of the function key F1-F12 that `name` names, or 0.
int function_key_number(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
  int number = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 12 ? number : 0;
}

// Which modifier counts: Alt before Ctrl, and Ctrl before Shift.
scan::Held held(const KeyEvent& event) {
  if (event.alt) return scan::Held::alt;
  if (event.ctrl) return scan::Held::ctrl;
  return event.shift ? scan::Held::shift : scan::Held::nothing;
}

MaybeKey named(const NamedKey& row, const KeyEvent& event) {
  switch (held(event)) {
    case scan::Held::alt:
      return row.alt;
    case scan::Held::ctrl:
      return row.ctrl;
    case scan::Held::shift:
      return row.shift;
    case scan::Held::nothing:
      break;
  }
  return row.plain;
}

MaybeKey cursor(const CursorKey& row, const KeyEvent& event) {
  if (event.alt) return Keystroke{0x00, row.alt};
  return Keystroke{cursor_block_mark, event.ctrl ? row.ctrl : row.plain};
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
  if (event.alt || event.ctrl) {
    const std::uint8_t code = event.alt ? row.alt : row.ctrl;
    return code == scan::none ? none : k(0x00, code);
  }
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

KeyEvent key_event(std::string code, std::string key, unsigned flags) {
  KeyEvent event;
  event.code = std::move(code);
  event.key = std::move(key);
  event.shift = (flags & shift_flag) != 0;
  event.ctrl = (flags & ctrl_flag) != 0;
  event.alt = (flags & alt_flag) != 0;
  event.alt_graph = (flags & alt_graph_flag) != 0;
  event.meta = (flags & meta_flag) != 0;
  return event;
}

std::optional<Keystroke> translate_key(const KeyEvent& event) {
  if (event.meta) return none;
  // The keys that type no character, by their place, or by their name when the event has none.
  const bool placed = !event.code.empty() && event.code != "Unidentified";
  const std::string_view name = placed ? event.code : event.key;
  if (const NamedKey* row = find_code(named_keys, name)) return named(*row, event);
  if (const CursorKey* row = find_code(cursor_keys, name)) return cursor(*row, event);
  if (const int number = function_key_number(name)) {
    return Keystroke{0x00, scan::function_key(number, held(event))};
  }
  if (const KeypadKey* row = find_code(keypad_keys, event.code)) return keypad(*row, event);
  if (const TypingKey* row = find_code(typing_keys, event.code)) return typing(*row, event);
  // Modifier and lock keys, and the rest of the keys that type nothing, have names of their own.
  if (placed && !single_character(event.key)) return none;
  return placeless(event);
}

bool program_takes(const KeyEvent& event) {
  static constexpr std::string_view zoom_keys[] = {"+", "-", "=", "0"};
  static constexpr std::string_view zoom_codes[] = {"NumpadAdd", "NumpadSubtract", "Numpad0"};
  if (event.ctrl && !event.alt && !event.alt_graph) {
    for (const std::string_view key : zoom_keys)
      if (event.key == key) return false;
    for (const std::string_view code : zoom_codes)
      if (event.code == code) return false;
  }
  return translate_key(event).has_value();
}

}  // namespace platform
