// The Windows console's key events into PC keystrokes: events as the console reports them (on a
// US or German layout, and as Wine reports them), and the keystrokes the PC's keyboard service
// gives for the same keys.
#include "platform/windows/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/key_table.h"
#include "tests/support/keys.h"

namespace {

using platform::ConsoleKeyEvent;
using platform::Keystroke;
using platform::translate_key_event;
namespace ck = platform::console_keys;

// Modifier states.
constexpr std::uint32_t none = 0;
constexpr std::uint32_t shift = ck::shift;
// The plain ctrl and alt stand for the left-hand keys. The right-hand ones carry other flags, so
// they have cases of their own below (right Ctrl+T, right Alt+M).
constexpr std::uint32_t ctrl = ck::left_ctrl;
constexpr std::uint32_t alt = ck::left_alt;
// AltGr sets an Alt flag and a Ctrl flag together, so the modifiers alone cannot tell it from
// Ctrl+Alt. The character decides: with u'@' the event types @, while Ctrl+Alt+A with character 0
// counts as Alt+A.
constexpr std::uint32_t altgr = ck::right_alt | ck::left_ctrl;
// This flag separates keys that share a virtual key and a scan code: Left with scan 0x4B becomes
// (0xE0, 0x4B) with it and (0x00, 0x4B) without it.
constexpr std::uint32_t grey = ck::enhanced;
constexpr std::uint32_t num_lock = ck::num_lock;

// A few virtual-key codes, as the console reports them with the keys below.
constexpr std::uint16_t vk_back = 0x08, vk_tab = 0x09, vk_return = 0x0D, vk_escape = 0x1B;
constexpr std::uint16_t vk_space = 0x20, vk_home = 0x24, vk_left = 0x25, vk_up = 0x26;
constexpr std::uint16_t vk_delete = 0x2E, vk_snapshot = 0x2C, vk_numpad4 = 0x64;
constexpr std::uint16_t vk_multiply = 0x6A, vk_subtract = 0x6D, vk_divide = 0x6F, vk_f1 = 0x70;
constexpr std::uint16_t vk_f11 = 0x7A, vk_f12 = 0x7B, vk_oem_minus = 0xBD, vk_oem_4 = 0xDB;

// Leaves key_down untouched and so relies on a fresh ConsoleKeyEvent being a key going down. The
// character is what the console would report with the modifiers already applied, so a case must
// pass both in agreement: u'A' together with shift.
ConsoleKeyEvent press(std::uint16_t vk, std::uint16_t scan, char16_t character,
                      std::uint32_t state = none) {
  ConsoleKeyEvent event;
  event.virtual_key = vk;
  event.scan = scan;
  event.character = character;
  event.control_state = state;
  return event;
}

// Works on its own copy and changes only the direction. Character and modifiers stay, which the
// release of Alt needs in order to deliver a composed character.
ConsoleKeyEvent release(ConsoleKeyEvent event) {
  event.key_down = false;
  return event;
}

// Results are compared as text, so that a missing keystroke and a present one go through the same
// comparison and a failure prints readably. This needs describe to word different keystrokes
// differently.
std::string shown(const std::optional<Keystroke>& key) {
  return key ? test_support::describe({*key}) : "nothing";
}

// An empty expected means that the event must give no keystroke at all, which is not the same as a
// keystroke of zeros.
struct Case {
  const char* name;
  ConsoleKeyEvent event;
  std::optional<Keystroke> expected;
};

// All cases fail on the same source line, so the trace adds the name that tells them apart. EXPECT
// rather than ASSERT lets the remaining cases run after a failure.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(translate_key_event(c.event)), shown(c.expected));
  }
}

constexpr std::optional<Keystroke> nothing = std::nullopt;
// The character comes first here and the scan code second, the reverse of their order in press().
// Both are single bytes, so swapped arguments would still compile.
constexpr Keystroke key(std::uint8_t character, std::uint8_t scan) { return {character, scan}; }

TEST(WindowsKeys, typing_keys_give_the_character_typed_with_the_key_scan_code) {
  check({
      {"a", press('A', 0x1E, u'a'), key('a', 0x1E)},
      {"Shift+A", press('A', 0x1E, u'A', shift), key('A', 0x1E)},
      {"Caps Lock does not change the code", press('A', 0x1E, u'A', ck::caps_lock), key('A', 0x1E)},
      {"5", press('5', 0x06, u'5'), key('5', 0x06)},
      {"Shift+5 on a US layout", press('5', 0x06, u'%', shift), key('%', 0x06)},
      {"space", press(vk_space, 0x39, u' '), key(' ', 0x39)},
      {"the German layout's \xC3\xA4", press(0xDE, 0x28, u'\u00E4'), key(0x84, 0x28)},
      {"the German layout's \xC3\x9F", press(vk_oem_4, 0x0C, u'\u00DF'), key(0xE1, 0x0C)},
      {"the German layout's Z key", press('Z', 0x15, u'z'), key('z', 0x15)},
      {"the 102nd key's <", press(0xE2, 0x56, u'<'), key('<', 0x56)},
      {"keypad 4 with Num Lock", press(vk_numpad4, 0x4B, u'4', num_lock), key('4', 0x4B)},
      {"keypad decimal point of a German layout", press(0x6E, 0x53, u',', num_lock),
       key(',', 0x53)},
      {"a dead key types nothing yet", press(0xDC, 0x29, 0), nothing},
  });
}

// Character 0 does not settle the result here. Ctrl+2 gives (0x00, 0x03), Ctrl+1 gives nothing,
// and Ctrl+B without its character still gives 0x02, so the scan code has to be looked up. Where
// the console does supply a control character, Shift makes no difference: Ctrl+Shift+A stays
// (0x01, 0x1E).
TEST(WindowsKeys, ctrl_with_a_typing_key) {
  check({
      {"Ctrl+A", press('A', 0x1E, 0x01, ctrl), key(0x01, 0x1E)},
      {"Ctrl+C", press('C', 0x2E, 0x03, ctrl), key(0x03, 0x2E)},
      {"Ctrl+Shift+A counts as Ctrl+A", press('A', 0x1E, 0x01, ctrl | shift), key(0x01, 0x1E)},
      {"right Ctrl+T", press('T', 0x14, 0x14, ck::right_ctrl), key(0x14, 0x14)},
      {"Ctrl+Z on a German layout", press('Z', 0x15, 0x1A, ctrl), key(0x1A, 0x15)},
      {"Ctrl+2 types no character", press('2', 0x03, 0, ctrl), key(0x00, 0x03)},
      {"Ctrl+Shift+2 (Ctrl+@)", press('2', 0x03, 0, ctrl | shift), key(0x00, 0x03)},
      {"Ctrl+6", press('6', 0x07, 0x1E, ctrl | shift), key(0x1E, 0x07)},
      {"Ctrl+-", press(vk_oem_minus, 0x0C, 0x1F, ctrl), key(0x1F, 0x0C)},
      {"Ctrl+[", press(vk_oem_4, 0x1A, 0x1B, ctrl), key(0x1B, 0x1A)},
      {"Ctrl+backslash", press(0xDC, 0x2B, 0x1C, ctrl), key(0x1C, 0x2B)},
      {"Ctrl+]", press(0xDD, 0x1B, 0x1D, ctrl), key(0x1D, 0x1B)},
      {"Ctrl+space", press(vk_space, 0x39, u' ', ctrl), key(0x20, 0x39)},
      {"Ctrl+1 has no PC code", press('1', 0x02, 0, ctrl), nothing},
      {"Ctrl+letter without a character takes the table's", press('B', 0x30, 0, ctrl),
       key(0x02, 0x30)},
  });
}

// Alt mostly drops the character to 0x00 and leaves the scan code to name the key. The top row
// gets scan codes of its own, here 0x76 above the reported ones: 0x02 becomes 0x78 for Alt+1 and
// 0x0D becomes 0x83 for Alt+=. Alt+space is an exception and keeps 0x20.
TEST(WindowsKeys, alt_combinations) {
  // Two cases need care. An AltGr character that code page 437 lacks gives nothing and must not
  // fall back to Alt+E. A character made up on the keypad arrives with the release of Alt, and its
  // keystroke has scan code 0 instead of Alt's own 0x38.
  check({
      {"Alt+A", press('A', 0x1E, u'a', alt), key(0x00, 0x1E)},
      {"right Alt+M", press('M', 0x32, u'm', ck::right_alt), key(0x00, 0x32)},
      {"Alt+1", press('1', 0x02, u'1', alt), key(0x00, 0x78)},
      {"Alt+0", press('0', 0x0B, u'0', alt), key(0x00, 0x81)},
      {"Alt+-", press(vk_oem_minus, 0x0C, u'-', alt), key(0x00, 0x82)},
      {"Alt+=", press(0xBB, 0x0D, u'=', alt), key(0x00, 0x83)},
      {"Alt+space", press(vk_space, 0x39, u' ', alt), key(0x20, 0x39)},
      {"Alt+Enter", press(vk_return, 0x1C, u'\r', alt), key(0x00, 0x1C)},
      {"Alt+Backspace", press(vk_back, 0x0E, 0x08, alt), key(0x00, 0x0E)},
      {"Alt+Tab", press(vk_tab, 0x0F, u'\t', alt), key(0x00, 0xA5)},
      {"Alt+Esc", press(vk_escape, 0x01, 0x1B, alt), key(0x00, 0x01)},
      {"Alt+F1", press(vk_f1, 0x3B, 0, alt), key(0x00, 0x68)},
      {"Alt+F12", press(vk_f12, 0x58, 0, alt), key(0x00, 0x8C)},
      {"Alt+grey Left", press(vk_left, 0x4B, 0, alt | grey), key(0x00, 0x9B)},
      {"Alt before Ctrl: Ctrl+Alt+grey Left", press(vk_left, 0x4B, 0, alt | ctrl | grey),
       key(0x00, 0x9B)},
      {"Ctrl+Alt+A typing nothing is Alt+A", press('A', 0x1E, 0, alt | ctrl), key(0x00, 0x1E)},
      {"AltGr+Q types @ on a German layout", press('Q', 0x10, u'@', altgr), key('@', 0x10)},
      {"AltGr+8 types [ on a German layout", press('8', 0x09, u'[', altgr), key('[', 0x09)},
      {"AltGr+E types \xE2\x82\xAC, which code page 437 lacks", press('E', 0x12, u'\u20AC', altgr),
       nothing},
      {"Alt with keypad digits makes up a character", press(vk_numpad4, 0x4B, 0, alt), nothing},
      {"which arrives as Alt is released", release(press(ck::vk_menu, 0x38, u'\u00E4', none)),
       key(0x84, 0x00)},
  });
}

// The marker 0xE0 moves between the two bytes: the grey cursor keys carry it as the character,
// (0xE0, 0x4B), while keypad Enter and keypad / carry it as the scan code, (0x0D, 0xE0). Modifiers
// replace the scan code, as in F1 0x3B, Shift+F1 0x54, but Shift leaves grey Left unchanged. Esc
// gives 0x1B even when the event has no character.
TEST(WindowsKeys, keys_without_a_character_come_from_the_table) {
  check({
      {"Enter", press(vk_return, 0x1C, u'\r'), key(0x0D, 0x1C)},
      {"Ctrl+Enter", press(vk_return, 0x1C, u'\n', ctrl), key(0x0A, 0x1C)},
      {"keypad Enter", press(vk_return, 0x1C, u'\r', grey), key(0x0D, 0xE0)},
      {"Ctrl+keypad Enter", press(vk_return, 0x1C, u'\n', ctrl | grey), key(0x0A, 0xE0)},
      {"Backspace", press(vk_back, 0x0E, 0x08), key(0x08, 0x0E)},
      {"Ctrl+Backspace types the house", press(vk_back, 0x0E, 0x7F, ctrl), key(0x7F, 0x0E)},
      {"Tab", press(vk_tab, 0x0F, u'\t'), key(0x09, 0x0F)},
      {"Shift+Tab", press(vk_tab, 0x0F, u'\t', shift), key(0x00, 0x0F)},
      {"Ctrl+Tab", press(vk_tab, 0x0F, 0, ctrl), key(0x00, 0x94)},
      {"Esc", press(vk_escape, 0x01, 0x1B), key(0x1B, 0x01)},
      {"Esc as Wine reports it, without its character", press(vk_escape, 0x01, 0), key(0x1B, 0x01)},
      {"F1", press(vk_f1, 0x3B, 0), key(0x00, 0x3B)},
      {"Shift+F1", press(vk_f1, 0x3B, 0, shift), key(0x00, 0x54)},
      {"Ctrl+F10", press(0x79, 0x44, 0, ctrl), key(0x00, 0x67)},
      {"F11", press(vk_f11, 0x57, 0), key(0x00, 0x85)},
      {"Shift+F11", press(vk_f11, 0x57, 0, shift), key(0x00, 0x87)},
      {"Ctrl+F12", press(vk_f12, 0x58, 0, ctrl), key(0x00, 0x8A)},
      {"grey Left", press(vk_left, 0x4B, 0, grey), key(0xE0, 0x4B)},
      {"Shift+grey Left", press(vk_left, 0x4B, 0, grey | shift), key(0xE0, 0x4B)},
      {"Ctrl+grey Left", press(vk_left, 0x4B, 0, grey | ctrl), key(0xE0, 0x73)},
      {"grey Home", press(vk_home, 0x47, 0, grey), key(0xE0, 0x47)},
      {"Ctrl+grey Home", press(vk_home, 0x47, 0, grey | ctrl), key(0xE0, 0x77)},
      {"Ctrl+grey Up", press(vk_up, 0x48, 0, grey | ctrl), key(0xE0, 0x8D)},
      {"grey Del", press(vk_delete, 0x53, 0, grey), key(0xE0, 0x53)},
      {"Ctrl+grey PgUp", press(0x21, 0x49, 0, grey | ctrl), key(0xE0, 0x84)},
      {"keypad Left without Num Lock", press(vk_left, 0x4B, 0), key(0x00, 0x4B)},
      {"Ctrl+keypad Left", press(vk_left, 0x4B, 0, ctrl), key(0x00, 0x73)},
      {"keypad Del without Num Lock", press(vk_delete, 0x53, 0), key(0x00, 0x53)},
      {"keypad 5 without Num Lock", press(0x0C, 0x4C, 0), nothing},
      {"keypad /", press(vk_divide, 0x35, u'/', grey), key('/', 0xE0)},
      {"keypad *", press(vk_multiply, 0x37, u'*'), key('*', 0x37)},
      {"Ctrl+keypad -", press(vk_subtract, 0x4A, 0, ctrl), key(0x00, 0x8E)},
      {"Ctrl+PrtSc", press(vk_snapshot, 0x37, 0, grey | ctrl), key(0x00, 0x72)},
  });
}

TEST(WindowsKeys, events_that_give_nothing) {
  check({
      {"a release", release(press('A', 0x1E, u'a')), nothing},
      {"the release of Alt without a character", release(press(ck::vk_menu, 0x38, 0)), nothing},
      {"Shift alone", press(ck::vk_shift, 0x2A, 0, shift), nothing},
      {"Ctrl alone", press(ck::vk_control, 0x1D, 0, ctrl), nothing},
      {"right Alt alone", press(ck::vk_menu, 0x38, 0, ck::right_alt | grey), nothing},
      {"Caps Lock", press(ck::vk_capital, 0x3A, 0), nothing},
      {"Num Lock", press(ck::vk_numlock, 0x45, 0, grey), nothing},
      {"Scroll Lock", press(ck::vk_scroll, 0x46, 0), nothing},
      {"the Windows key", press(ck::vk_lwin, 0x5B, 0, grey), nothing},
      {"the menu key", press(ck::vk_apps, 0x5D, 0, grey), nothing},
      {"Pause", press(ck::vk_pause, 0x45, 0), nothing},
      {"Ctrl+Break as a key (it comes through the control handler)",
       press(ck::vk_cancel, 0x46, 0, ctrl | grey), nothing},
      {"an event Wine cannot name", press(0, 0, 0), nothing},
      {"a typed \xE2\x82\xAC", press(0, 0, u'\u20AC'), nothing},
      {"a typed \xE2\x98\xBA would act as Ctrl+A", press(0, 0, u'\u263A'), nothing},
      {"a typed \xCE\xB1 would mark an extended key", press(0, 0, u'\u03B1'), nothing},
      {"a typed \xE2\x89\xA1 would mark an extended key", press(0, 0, u'\u2261'), nothing},
      {"half of a character outside the plane", press(0, 0, u'\xD83D'), nothing},
      {"Alt with a key the table does not know", press(0, 0, u'\u00E4', alt), nothing},
  });
}

// The reported scan code is kept even when it is 0, so (0xE1, 0x00) is a valid result: its
// character is not zero. A control character reported as such passes, unlike a symbol whose code
// page byte merely falls among the control codes.
TEST(WindowsKeys, a_key_the_table_does_not_know_types_its_character) {
  check({
      {"\xC3\x9F as Wine reports it", press(0, 0, u'\u00DF'), key(0xE1, 0x00)},
      {"\xC3\xA9 as Wine reports it", press(0, 0, u'\u00E9'), key(0x82, 0x00)},
      {"a key with a scan code of its own", press(0xE2, 0x73, u'/'), key('/', 0x73)},
      {"a control character", press(0, 0x59, 0x1B), key(0x1B, 0x59)},
  });
}

// Ctrl+Break comes only through the control handler: no key event, with whatever modifiers and
// character, gives the break entry (0, 0).
TEST(WindowsKeys, no_key_event_gives_the_break_entry) {
  const std::uint32_t states[] = {none, shift, ctrl, alt, altgr, grey, grey | ctrl, grey | alt};
  const char16_t characters[] = {0, u'a', 0x03, u'\u00E4'};
  // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and never end the loop.
  // With 8 states, 4 characters and both directions, 16384 events are tried.
  for (int scan = 0; scan <= 0xFF; ++scan) {
    for (const std::uint32_t state : states) {
      for (const char16_t character : characters) {
        for (const bool down : {true, false}) {
          ConsoleKeyEvent event = press(0, static_cast<std::uint16_t>(scan), character, state);
          event.key_down = down;
          const std::optional<Keystroke> key = translate_key_event(event);
          // No keystroke at all passes, and so does one with a single zero byte, such as (0x00,
          // 0x03) for Ctrl+2. The character is printed as a number, since one of them is 0.
          EXPECT_FALSE(key && key->character == 0 && key->scan == 0)
              << "scan " << scan << " state " << state << " character " << int{character};
        }
      }
    }
  }
}

// The keys of a PC keyboard reach the line editor through the key table as the PC's keys do: the
// grey keys with their marker 0xE0 among them, the refused keys refused, the function keys silent.
TEST(WindowsKeys, the_keys_reach_the_line_editor) {
  using console::DecodedKey;
  using console::KeyKind;
  const auto editing = [](console::EditingCode code) { return DecodedKey{KeyKind::editing, code}; };
  const DecodedKey refusal{KeyKind::refusal, 0};
  // The code is 0 for F1 and F12 alike, so the decoded key does not tell which function key was
  // pressed.
  const DecodedKey function_key{KeyKind::function_key, 0};
  // There is no optional here as in Case: each event listed must give a keystroke before it can be
  // decoded.
  struct EditorCase {
    const char* name;
    ConsoleKeyEvent event;
    DecodedKey decoded;
  };
  // Different keystrokes may meet in one function: grey Home (0xE0, 0x47) and keypad Home both go
  // to the start of the line. Near ones must stay apart: Ctrl+C (0x03, 0x2E) breaks the input,
  // while Ctrl+2 (0x00, 0x03) is refused, and F12 is silent while Shift+F12 is refused.
  const EditorCase cases[] = {
      {"grey Home", press(vk_home, 0x47, 0, grey), editing(console::start_of_line)},
      {"keypad Home", press(vk_home, 0x47, 0), editing(console::start_of_line)},
      {"grey End", press(0x23, 0x4F, 0, grey), editing(console::end_of_line)},
      {"grey Left", press(vk_left, 0x4B, 0, grey), editing(console::left)},
      {"grey Right", press(0x27, 0x4D, 0, grey), editing(console::right)},
      {"Ctrl+grey Left", press(vk_left, 0x4B, 0, grey | ctrl), editing(console::word_left)},
      {"Ctrl+grey Right", press(0x27, 0x4D, 0, grey | ctrl), editing(console::word_right)},
      {"Ctrl+grey End", press(0x23, 0x4F, 0, grey | ctrl), editing(console::erase_to_end)},
      {"grey Ins", press(0x2D, 0x52, 0, grey), editing(console::insert_toggle)},
      {"grey Del", press(vk_delete, 0x53, 0, grey), editing(console::delete_character)},
      {"Esc", press(vk_escape, 0x01, 0x1B), editing(console::erase_line)},
      {"Enter", press(vk_return, 0x1C, u'\r'), editing(console::accept)},
      {"keypad Enter", press(vk_return, 0x1C, u'\r', grey), editing(console::accept)},
      {"Ctrl+Enter", press(vk_return, 0x1C, u'\n', ctrl), editing(console::no_function)},
      {"Backspace", press(vk_back, 0x0E, 0x08), editing(console::backspace)},
      {"Tab", press(vk_tab, 0x0F, u'\t'), editing(console::tab)},
      {"Ctrl+C", press('C', 0x2E, 0x03, ctrl), editing(console::break_input)},
      {"Ctrl+T", press('T', 0x14, 0x14, ctrl), editing(console::key_line_toggle)},
      {"Ctrl+Backspace types the house", press(vk_back, 0x0E, 0x7F, ctrl),
       DecodedKey{KeyKind::character, 0x7F}},
      {"F1", press(vk_f1, 0x3B, 0), function_key},
      {"F12", press(vk_f12, 0x58, 0), function_key},
      {"Shift+F12", press(vk_f12, 0x58, 0, shift), refusal},
      {"Alt+A", press('A', 0x1E, u'a', alt), refusal},
      {"Alt+1", press('1', 0x02, u'1', alt), refusal},
      {"Shift+Tab", press(vk_tab, 0x0F, u'\t', shift), refusal},
      {"grey PgUp", press(0x21, 0x49, 0, grey), refusal},
      {"Ctrl+2", press('2', 0x03, 0, ctrl), refusal},
  };
  for (const EditorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Keystroke> key = translate_key_event(c.event);
    // The next line dereferences the keystroke, so an empty one has to end the test here. The
    // cases after it are then not run, unlike in check().
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(console::decode_key(key->character, key->scan, true), c.decoded);
  }
}

}  // namespace
