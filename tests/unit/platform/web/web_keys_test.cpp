// The browser's key events into PC keystrokes: (code, key, modifiers) in, keystroke out.
#include "platform/web/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/keyboard.h"
#include "tests/support/keys.h"

namespace {

using platform::KeyEvent;
using platform::Keystroke;
using test_support::describe;

// The modifier flags under short names, for the tables.
constexpr unsigned plain = 0;
constexpr unsigned shift = platform::shift_flag;
constexpr unsigned ctrl = platform::ctrl_flag;
constexpr unsigned alt = platform::alt_flag;
constexpr unsigned alt_graph = platform::alt_graph_flag;
constexpr unsigned meta = platform::meta_flag;

KeyEvent event(std::string code, std::string key, unsigned modifiers) {
  return platform::key_event(std::move(code), std::move(key), modifiers);
}

std::vector<Keystroke> translated(const KeyEvent& e) {
  const std::optional<Keystroke> key = platform::translate_key(e);
  return key ? std::vector<Keystroke>{*key} : std::vector<Keystroke>{};
}

struct Case {
  const char* code;
  const char* key;
  unsigned modifiers;
  std::vector<Keystroke> expected;  // empty: nothing
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " / " + c.key + " / modifiers " +
                 std::to_string(c.modifiers));
    EXPECT_EQ(describe(translated(event(c.code, c.key, c.modifiers))), describe(c.expected));
  }
}

TEST(WebKeys, characters_come_from_the_layout_and_scan_codes_from_the_place) {
  check({
      {"KeyA", "a", plain, {{0x61, 0x1E}}},
      {"KeyA", "A", shift, {{0x41, 0x1E}}},
      {"Digit1", "1", plain, {{0x31, 0x02}}},
      {"Digit1", "!", shift, {{0x21, 0x02}}},
      {"Period", ".", plain, {{0x2E, 0x34}}},
      {"Space", " ", plain, {{0x20, 0x39}}},
      // A German keyboard: the umlauts and ß where the US layout has punctuation, Z and Y swapped.
      {"Quote", "\xC3\xA4", plain, {{0x84, 0x28}}},        // ä
      {"Semicolon", "\xC3\x96", shift, {{0x99, 0x27}}},    // Ö
      {"BracketLeft", "\xC3\xBC", plain, {{0x81, 0x1A}}},  // ü
      {"Minus", "\xC3\x9F", plain, {{0xE1, 0x0C}}},        // ß
      {"KeyY", "z", plain, {{0x7A, 0x15}}},
      {"IntlBackslash", "<", plain, {{0x3C, 0x56}}},
      // AltGr types the character of its key, whether reported as AltGraph or as Ctrl+Alt.
      {"KeyQ", "@", alt_graph, {{0x40, 0x10}}},
      {"KeyQ", "@", ctrl | alt | alt_graph, {{0x40, 0x10}}},
      {"Minus", "\\", ctrl | alt | alt_graph, {{0x5C, 0x0C}}},
      // Characters code page 437 lacks, and those that would act as a control key or mark an
      // extended key, give nothing.
      {"KeyE", "\xE2\x82\xAC", alt_graph, {}},  // €
      {"KeyM", "\xE2\x99\xAA", plain, {}},      // ♪, the glyph of 0x0D (Enter)
      {"KeyA", "\xCE\xB1", plain, {}},          // α, 0xE0 (the extended-key mark)
      {"Equal", "Dead", plain, {}},             // a dead key: its character comes with the next key
      {"KeyA", "Process", plain, {}},           // an input method composing
  });
}

TEST(WebKeys, ctrl_with_a_letter_follows_the_layout) {
  check({
      {"KeyA", "a", ctrl, {{0x01, 0x1E}}},
      {"KeyT", "t", ctrl, {{0x14, 0x14}}},          // the key line toggle
      {"KeyC", "C", ctrl | shift, {{0x03, 0x2E}}},  // break
      {"KeyY", "z", ctrl, {{0x1A, 0x15}}},          // German: Ctrl+Z where the US layout has Y
      {"KeyQ", "a", ctrl, {{0x01, 0x10}}},          // French: A where the US layout has Q
      {"KeyF", "\xD0\xB0", ctrl, {{0x06, 0x21}}},   // Russian а: the letter of the key's place, F
  });
}

TEST(WebKeys, ctrl_and_alt_with_other_keys_go_by_the_place) {
  check({
      {"Digit2", "2", ctrl, {{0x00, 0x03}}},
      {"Digit6", "6", ctrl, {{0x1E, 0x07}}},
      {"Digit1", "1", ctrl, {}},
      {"Minus", "-", ctrl, {{0x1F, 0x0C}}},
      {"Minus", "\xC3\x9F", ctrl, {{0x1F, 0x0C}}},  // ß in the same place
      {"BracketLeft", "[", ctrl, {{0x1B, 0x1A}}},
      {"BracketRight", "]", ctrl, {{0x1D, 0x1B}}},
      {"Backslash", "\\", ctrl, {{0x1C, 0x2B}}},
      {"Semicolon", ";", ctrl, {}},
      {"Space", " ", ctrl, {{0x20, 0x39}}},
      {"Space", " ", alt, {{0x20, 0x39}}},
      {"KeyA", "a", alt, {{0x00, 0x1E}}},
      {"KeyA", "a", ctrl | alt, {{0x00, 0x1E}}},  // Alt counts first
      {"KeyY", "z", alt, {{0x00, 0x15}}},         // the place's scan code, on every layout
      {"Digit1", "1", alt, {{0x00, 0x78}}},
      {"Digit0", "0", alt, {{0x00, 0x81}}},
      {"Minus", "-", alt, {{0x00, 0x82}}},
      {"Equal", "=", alt, {{0x00, 0x83}}},
      {"Slash", "/", alt, {{0x00, 0x35}}},
  });
}

TEST(WebKeys, keys_that_type_nothing) {
  check({
      {"Enter", "Enter", plain, {{0x0D, 0x1C}}},
      {"Enter", "Enter", ctrl, {{0x0A, 0x1C}}},
      {"Enter", "Enter", alt, {{0x00, 0x1C}}},
      {"NumpadEnter", "Enter", plain, {{0x0D, 0xE0}}},
      {"NumpadEnter", "Enter", ctrl, {{0x0A, 0xE0}}},
      {"Backspace", "Backspace", plain, {{0x08, 0x0E}}},
      {"Backspace", "Backspace", ctrl, {{0x7F, 0x0E}}},
      {"Tab", "Tab", plain, {{0x09, 0x0F}}},
      {"Tab", "Tab", shift, {{0x00, 0x0F}}},
      {"Escape", "Escape", plain, {{0x1B, 0x01}}},
      {"Escape", "Escape", alt, {{0x00, 0x01}}},
      {"F1", "F1", plain, {{0x00, 0x3B}}},
      {"F10", "F10", alt, {{0x00, 0x71}}},
      {"F11", "F11", plain, {{0x00, 0x85}}},
      {"F12", "F12", shift, {{0x00, 0x88}}},
      {"F12", "F12", ctrl, {{0x00, 0x8A}}},
      {"Pause", "Pause", plain, {{0x00, 0x00}}},  // Ctrl+Break
      {"Pause", "Cancel", ctrl, {{0x00, 0x00}}},
      {"PrintScreen", "PrintScreen", plain, {}},
      {"PrintScreen", "PrintScreen", ctrl, {{0x00, 0x72}}},
      {"ShiftLeft", "Shift", shift, {}},
      {"ControlRight", "Control", ctrl, {}},
      {"AltRight", "AltGraph", alt_graph, {}},
      {"CapsLock", "CapsLock", plain, {}},
      {"NumLock", "NumLock", plain, {}},
      {"ContextMenu", "ContextMenu", plain, {}},
      {"KeyR", "r", ctrl | meta, {}},  // the system's own shortcuts
      {"KeyA", "a", meta, {}},
  });
}

TEST(WebKeys, cursor_block_and_keypad_are_told_apart) {
  check({
      {"ArrowLeft", "ArrowLeft", plain, {{0xE0, 0x4B}}},
      {"ArrowLeft", "ArrowLeft", shift, {{0xE0, 0x4B}}},
      {"ArrowLeft", "ArrowLeft", ctrl, {{0xE0, 0x73}}},
      {"ArrowLeft", "ArrowLeft", alt, {{0x00, 0x9B}}},
      {"ArrowUp", "ArrowUp", plain, {{0xE0, 0x48}}},
      {"Home", "Home", plain, {{0xE0, 0x47}}},
      {"End", "End", ctrl, {{0xE0, 0x75}}},
      {"PageDown", "PageDown", ctrl, {{0xE0, 0x76}}},
      {"Insert", "Insert", plain, {{0xE0, 0x52}}},
      {"Delete", "Delete", plain, {{0xE0, 0x53}}},
      // The keypad: Num Lock on, the characters; off, its own cursor keys with character code 0.
      {"Numpad4", "4", plain, {{0x34, 0x4B}}},
      {"Numpad4", "ArrowLeft", plain, {{0x00, 0x4B}}},
      {"Numpad4", "4", ctrl, {{0x00, 0x73}}},
      {"Numpad4", "4", alt, {}},
      {"Numpad7", "Home", plain, {{0x00, 0x47}}},
      {"Numpad0", "Insert", plain, {{0x00, 0x52}}},
      {"NumpadDecimal", ".", plain, {{0x2E, 0x53}}},
      {"NumpadDecimal", ",", plain, {{0x2C, 0x53}}},  // a German keypad
      {"NumpadDecimal", "Delete", plain, {{0x00, 0x53}}},
      {"NumpadDivide", "/", plain, {{0x2F, 0xE0}}},
      {"NumpadMultiply", "*", plain, {{0x2A, 0x37}}},
      {"NumpadMultiply", "*", alt, {{0x00, 0x37}}},
      {"NumpadSubtract", "-", ctrl, {{0x00, 0x8E}}},
      {"NumpadAdd", "+", plain, {{0x2B, 0x4E}}},
  });
}

TEST(WebKeys, keys_without_a_known_place_go_by_their_key) {
  check({
      {"", "Enter", plain, {{0x0D, 0x1C}}},
      {"", "Backspace", plain, {{0x08, 0x0E}}},
      {"Unidentified", "ArrowLeft", plain, {{0xE0, 0x4B}}},
      {"", "a", plain, {{0x61, 0x00}}},
      {"", "\xC3\xA4", plain, {{0x84, 0x00}}},
      {"", "a", ctrl, {{0x01, 0x00}}},
      {"", "a", alt, {}},
      {"NumpadEqual", "=", plain, {{0x3D, 0x00}}},
      {"", "", plain, {}},
      {"", "\xE2\x82", plain, {}},  // a broken character
  });
}

// What the page leaves to the browser: the keys that give nothing (the focus key Ctrl+. among
// them) and the zoom keys, also where a layout makes Ctrl with + or - a keystroke.
TEST(WebKeys, the_browser_keeps_keys_without_a_keystroke_and_the_zoom_keys) {
  struct Row {
    const char* code;
    const char* key;
    unsigned modifiers;
    bool program_takes;
  };
  const Row rows[] = {
      {"KeyA", "a", plain, true},
      {"Tab", "Tab", plain, true},
      {"Tab", "Tab", shift, true},
      {"KeyT", "t", ctrl, true},
      {"Equal", "+", shift, true},  // + typed, no Ctrl
      {"Digit0", "0", plain, true},
      {"Numpad0", "Insert", plain, true},
      {"ShiftLeft", "Shift", shift, false},
      {"Period", ".", ctrl, false},  // the page's key off the screen
      {"KeyA", "a", meta, false},
      {"", "\xE2\x82\xAC", plain, false},  // the euro sign, not in code page 437
      {"Minus", "-", ctrl, false},         // zoom out: a keystroke (0x1F) without this rule
      {"Slash", "-", ctrl, false},         // German layout
      {"Equal", "=", ctrl, false},         // zoom in, US layout
      {"BracketRight", "+", ctrl, false},  // German layout: a keystroke (0x1D) otherwise
      {"Equal", "+", ctrl | shift, false},
      {"Digit0", "0", ctrl, false},  // the zoom's reset
      {"NumpadAdd", "+", ctrl, false},
      {"NumpadSubtract", "-", ctrl, false},
      {"Numpad0", "Insert", ctrl, false},
      {"Minus", "-", alt, true},                            // Alt with -, no zoom key
      {"BracketRight", "+", alt_graph | ctrl | alt, true},  // AltGr types the character
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.code) + " " + row.key + " " + std::to_string(row.modifiers));
    EXPECT_EQ(platform::program_takes(event(row.code, row.key, row.modifiers)), row.program_takes);
  }
}

// The keys with a name in the keystroke scripts of the tests, against that independent list.
TEST(WebKeys, letters_digits_and_function_keys_agree_with_the_named_keys) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string code = std::string("Key") + letter;
    const std::string lower(1, static_cast<char>(letter - 'A' + 'a'));
    SCOPED_TRACE(code);
    EXPECT_EQ(describe(translated(event(code, lower, ctrl))),
              describe(platform::parse_keys(std::string("{Ctrl+") + letter + "}")));
    EXPECT_EQ(describe(translated(event(code, lower, alt))),
              describe(platform::parse_keys(std::string("{Alt+") + letter + "}")));
  }
  for (char digit = '0'; digit <= '9'; ++digit) {
    SCOPED_TRACE(digit);
    EXPECT_EQ(describe(translated(event(std::string("Digit") + digit, std::string(1, digit), alt))),
              describe(platform::parse_keys(std::string("{Alt+") + digit + "}")));
  }
  const std::pair<const char*, unsigned> prefixes[] = {
      {"", plain}, {"Shift+", shift}, {"Ctrl+", ctrl}, {"Alt+", alt}};
  for (int k = 1; k <= 12; ++k) {
    const std::string name = "F" + std::to_string(k);
    for (const auto& [prefix, modifiers] : prefixes) {
      SCOPED_TRACE(prefix + name);
      EXPECT_EQ(describe(translated(event(name, name, modifiers))),
                describe(platform::parse_keys("{" + std::string(prefix) + name + "}")));
    }
  }
}

}  // namespace
