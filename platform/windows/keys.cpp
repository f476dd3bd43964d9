#include "platform/windows/keys.h"

#include <array>

#include "platform/cp437.h"

namespace platform {

namespace {

using Code = std::optional<Keystroke>;  // a PC keystroke, or none for this combination
using scan::Held;

constexpr Code none = std::nullopt;

// One code in a key's row of a table: none, a character with the key's own scan code, or a whole
// keystroke.
struct Entry {
  enum class Kind : std::uint8_t { no_code, own_scan, keystroke };
  Kind kind = Kind::no_code;
  Keystroke keystroke;  // the character (own_scan) or the whole keystroke
  constexpr Code of_key(std::uint8_t own_scan) const {
    if (kind == Kind::no_code) return none;
    if (kind == Kind::own_scan) return Keystroke{keystroke.character, own_scan};
    return keystroke;
  }
};

constexpr Entry no_code{};
constexpr Entry own(std::uint8_t character) { return {Entry::Kind::own_scan, {character, 0}}; }
constexpr Entry ext(std::uint8_t scan) { return {Entry::Kind::keystroke, {0x00, scan}}; }
constexpr Entry key(std::uint8_t character, std::uint8_t scan) {
  return {Entry::Kind::keystroke, {character, scan}};
}

// What the PC keyboard service reports for a key alone and with Shift, Ctrl or Alt.
struct Codes {
  Entry plain, shift, ctrl, alt;
  constexpr Entry operator[](Held held) const {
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

constexpr std::uint8_t extended_marker = 0xE0;  // the character of an extended key (enhanced)
constexpr std::uint8_t second_marker = 0xF0;    // another such marker

// The keys that type the same on every layout, with their codes. A grey key (ENHANCED_KEY) is a
// key of its own beside the main block's key with the same make code.
struct FixedKey {
  std::uint8_t scan;
  bool grey;
  Codes codes;
};

// clang-format off
constexpr FixedKey fixed_keys[] = {
    //                          alone      with Shift with Ctrl  with Alt
    {scan::esc,          false, {own(0x1B), own(0x1B), own(0x1B), ext(scan::esc)}},
    {scan::backspace,    false, {own(0x08), own(0x08), own(0x7F), ext(scan::backspace)}},
    {scan::enter,        false, {own(0x0D), own(0x0D), own(0x0A), ext(scan::enter)}},
    {scan::tab,          false, {own(0x09), ext(scan::tab),
                                 ext(scan::ctrl_tab), ext(scan::alt_tab)}},
    {scan::keypad_star,  false, {own(0x2A), own(0x2A),
                                 ext(scan::ctrl_keypad_star), ext(scan::keypad_star)}},
    {scan::keypad_minus, false, {own(0x2D), own(0x2D),
                                 ext(scan::ctrl_keypad_minus), ext(scan::keypad_minus)}},
    {scan::keypad_plus,  false, {own(0x2B), own(0x2B),
                                 ext(scan::ctrl_keypad_plus), ext(scan::keypad_plus)}},
    // The grey keys of the keypad, Enter and /, report the scan code 0xE0 with their character.
    {scan::enter,        true,  {key(0x0D, scan::grey_keypad), key(0x0D, scan::grey_keypad),
                                 key(0x0A, scan::grey_keypad), ext(scan::alt_keypad_enter)}},
    {scan::slash,        true,  {key(0x2F, scan::grey_keypad), key(0x2F, scan::grey_keypad),
                                 ext(scan::ctrl_keypad_slash), ext(scan::alt_keypad_slash)}},
    // PrtSc has keypad *'s make code; the PC reports it only with Ctrl.
    {scan::keypad_star,  true,  {no_code, no_code, ext(scan::ctrl_print_screen), no_code}},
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
    {scan::home,      scan::ctrl_home,      scan::alt_home},       // keypad 7
    {scan::up,        scan::ctrl_up,        scan::alt_up},         // keypad 8
    {scan::page_up,   scan::ctrl_page_up,   scan::alt_page_up},    // keypad 9
    {scan::left,      scan::ctrl_left,      scan::alt_left},       // keypad 4
    {scan::right,     scan::ctrl_right,     scan::alt_right},      // keypad 6
    {scan::end,       scan::ctrl_end,       scan::alt_end},        // keypad 1
    {scan::down,      scan::ctrl_down,      scan::alt_down},       // keypad 2
    {scan::page_down, scan::ctrl_page_down, scan::alt_page_down},  // keypad 3
    {scan::insert,    scan::ctrl_insert,    scan::alt_insert},     // keypad 0
    {scan::del,       scan::ctrl_del,       scan::alt_del},        // keypad . (or ,)
};
// clang-format on

// The make codes of the function keys: F1 to F10 are 0x3B to 0x44 (their PC scan codes), F11 and
// F12 0x57 and 0x58 (where the PC reports 0x85 and 0x86). The make code of the 102nd key (< > on
// European keyboards) is its scan code.
constexpr std::uint8_t f11_make = 0x57, f12_make = 0x58, key_102nd = 0x56;

// The Alt code of a digit key of the main block (Alt+1 to Alt+9 follow each other, then Alt+0).
constexpr std::uint8_t alt_of_digit(int digit) {
  return static_cast<std::uint8_t>(digit == 0 ? scan::alt_0 : scan::alt_1 + digit - 1);
}

// The typing keys of the main block: the layout decides their character, alone and with Shift.
// The table holds what the layout does not: the code with Ctrl when Ctrl types no character there
// (Ctrl+2 is (0, 0x03)), and the code with Alt (character 0 and the key's own scan code; the digit
// row has codes of its own).
struct TypingKey {
  std::uint8_t scan;
  Entry ctrl, alt;
};

// clang-format off
constexpr TypingKey typing_keys[] = {
    {scan::key_1,         no_code,          ext(alt_of_digit(1))},
    {scan::key_2,         ext(scan::key_2), ext(alt_of_digit(2))},
    {scan::key_3,         no_code,          ext(alt_of_digit(3))},
    {scan::key_4,         no_code,          ext(alt_of_digit(4))},
    {scan::key_5,         no_code,          ext(alt_of_digit(5))},
    {scan::key_6,         own(0x1E),        ext(alt_of_digit(6))},
    {scan::key_7,         no_code,          ext(alt_of_digit(7))},
    {scan::key_8,         no_code,          ext(alt_of_digit(8))},
    {scan::key_9,         no_code,          ext(alt_of_digit(9))},
    {scan::key_0,         no_code,          ext(alt_of_digit(0))},
    {scan::minus,         own(0x1F),        ext(scan::alt_minus)},
    {scan::equals,        no_code,          ext(scan::alt_equals)},
    {scan::q,             own(0x11),        ext(scan::q)},
    {scan::w,             own(0x17),        ext(scan::w)},
    {scan::e,             own(0x05),        ext(scan::e)},
    {scan::r,             own(0x12),        ext(scan::r)},
    {scan::t,             own(0x14),        ext(scan::t)},
    {scan::y,             own(0x19),        ext(scan::y)},
    {scan::u,             own(0x15),        ext(scan::u)},
    {scan::i,             own(0x09),        ext(scan::i)},
    {scan::o,             own(0x0F),        ext(scan::o)},
    {scan::p,             own(0x10),        ext(scan::p)},
    {scan::left_bracket,  own(0x1B),        ext(scan::left_bracket)},
    {scan::right_bracket, own(0x1D),        ext(scan::right_bracket)},
    {scan::a,             own(0x01),        ext(scan::a)},
    {scan::s,             own(0x13),        ext(scan::s)},
    {scan::d,             own(0x04),        ext(scan::d)},
    {scan::f,             own(0x06),        ext(scan::f)},
    {scan::g,             own(0x07),        ext(scan::g)},
    {scan::h,             own(0x08),        ext(scan::h)},
    {scan::j,             own(0x0A),        ext(scan::j)},
    {scan::k,             own(0x0B),        ext(scan::k)},
    {scan::l,             own(0x0C),        ext(scan::l)},
    {scan::semicolon,     no_code,          ext(scan::semicolon)},
    {scan::apostrophe,    no_code,          ext(scan::apostrophe)},
    {scan::grave,         no_code,          ext(scan::grave)},
    {scan::backslash,     own(0x1C),        ext(scan::backslash)},
    {scan::z,             own(0x1A),        ext(scan::z)},
    {scan::x,             own(0x18),        ext(scan::x)},
    {scan::c,             own(0x03),        ext(scan::c)},
    {scan::v,             own(0x16),        ext(scan::v)},
    {scan::b,             own(0x02),        ext(scan::b)},
    {scan::n,             own(0x0E),        ext(scan::n)},
    {scan::m,             own(0x0D),        ext(scan::m)},
    {scan::comma,         no_code,          ext(scan::comma)},
    {scan::period,        no_code,          ext(scan::period)},
    {scan::slash,         no_code,          ext(scan::slash)},
    {scan::space,         own(0x20),        own(0x20)},
    {key_102nd,           no_code,          no_code},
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
  ++rows[scan::keypad_5];
  for (int make = scan::f1; make <= scan::f10; ++make) ++rows[static_cast<std::size_t>(make)];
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
  if (is_control_character(character)) return Keystroke{static_cast<std::uint8_t>(character), scan};
  if (const auto code = printable_code(character)) return Keystroke{*code, scan};
  return none;
}

template <typename Row>
const Row* find(const Row* begin, const Row* end, std::uint8_t scan) {
  for (const Row* row = begin; row != end; ++row) {
    if (row->scan == scan) return row;
  }
  return nullptr;
}

std::optional<int> function_key_number(std::uint8_t make) {
  if (make >= scan::f1 && make <= scan::f10) return make - scan::f1 + 1;
  if (make == f11_make) return 11;
  if (make == f12_make) return 12;
  return std::nullopt;
}

// A cursor key: the grey one, or the keypad's (which types its digit while Num Lock is on).
Code cursor_key(const CursorKey& k, bool grey, Held held, char16_t character) {
  if (grey) {
    if (held == Held::alt) return Keystroke{0x00, k.alt};
    return Keystroke{extended_marker, held == Held::ctrl ? k.ctrl : k.scan};
  }
  if (held == Held::alt) return none;  // the digits make up a character
  if (held == Held::ctrl) return Keystroke{0x00, k.ctrl};
  if (character != 0) return typed(character, k.scan);
  return Keystroke{0x00, k.scan};
}

Code keypad_5_key(Held held, char16_t character) {
  if (held == Held::ctrl) return Keystroke{0x00, scan::ctrl_keypad_5};
  if (held == Held::alt) return none;
  return character != 0 ? typed(character, scan::keypad_5) : none;
}

Code typing_key(const TypingKey& k, Held held, char16_t character) {
  if (held == Held::alt) return k.alt.of_key(k.scan);
  if (held == Held::ctrl) {
    return is_control_character(character) ? typed(character, k.scan) : k.ctrl.of_key(k.scan);
  }
  return character != 0 && !is_control_character(character) ? typed(character, k.scan) : none;
}

}  // namespace

std::optional<Keystroke> translate_key_event(const ConsoleKeyEvent& event) {
  using namespace console_keys;
  if (!event.key_down) {
    // Alt with digits on the keypad: the character comes with the release of Alt.
    if (event.virtual_key == vk_menu) {
      if (const auto code = printable_code(event.character)) return Keystroke{*code, scan::none};
    }
    return none;
  }
  if (is_modifier_or_lock(event.virtual_key) || event.virtual_key == vk_cancel ||
      event.virtual_key == vk_pause) {
    return none;
  }
  const bool alt = (event.control_state & (left_alt | right_alt)) != 0;
  const bool ctrl = (event.control_state & (left_ctrl | right_ctrl)) != 0;
  const bool shifted = (event.control_state & console_keys::shift) != 0;
  const bool grey = (event.control_state & enhanced) != 0;
  if (alt && ctrl && event.character >= 0x20) {
    // AltGr, or Ctrl+Alt where the layout types a character with them: that character (or
    // nothing, when code page 437 lacks it).
    return typed(event.character, static_cast<std::uint8_t>(event.scan));
  }
  const Held held = alt ? Held::alt : ctrl ? Held::ctrl : shifted ? Held::shift : Held::nothing;
  if (event.scan > 0xFF) return none;
  const auto make = static_cast<std::uint8_t>(event.scan);

  for (const FixedKey& k : fixed_keys) {
    if (k.scan == make && k.grey == grey) return k.codes[held].of_key(make);
  }
  if (const CursorKey* k = find(std::begin(cursor_keys), std::end(cursor_keys), make)) {
    return cursor_key(*k, grey, held, event.character);
  }
  if (!grey) {
    if (make == scan::keypad_5) return keypad_5_key(held, event.character);
    if (const std::optional<int> number = function_key_number(make)) {
      return Keystroke{0x00, scan::function_key(*number, held)};
    }
    if (const TypingKey* k = find(std::begin(typing_keys), std::end(typing_keys), make)) {
      return typing_key(*k, held, event.character);
    }
  }
  // A key the tables do not know: the character it typed, except with Alt.
  return held == Held::alt ? none : typed(event.character, make);
}

}  // namespace platform
