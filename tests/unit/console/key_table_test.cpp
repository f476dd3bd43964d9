#include "console/key_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/memory/keyboard.h"

namespace {

using console::DecodedKey;
using console::KeyKind;
using platform::Keystroke;

constexpr DecodedKey character(std::uint8_t byte) { return {KeyKind::character, byte}; }
constexpr DecodedKey editing(std::uint8_t code) { return {KeyKind::editing, code}; }
constexpr DecodedKey refusal{KeyKind::refusal, 0};
constexpr DecodedKey function_key{KeyKind::function_key, 0};
constexpr DecodedKey nothing{KeyKind::nothing, 0};

std::string hex(std::uint8_t character, std::uint8_t scan) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X:%02X", character, scan);
  return text;
}

// Every character code below 0x20 as the keyboard delivers it (0x00 is an extended key there).
TEST(DecodeKey, control_codes) {
  const DecodedKey expected[0x20] = {
      editing(0x03),    // 0x00 with scan 0: the break entry (Ctrl+Break)
      character(0x01),  // Ctrl+A
      editing(0x02),    // Ctrl+B word left
      editing(0x03),    // Ctrl+C break
      character(0x04),  // Ctrl+D
      editing(0x05),    // Ctrl+E erase to end
      editing(0x06),    // Ctrl+F word right
      editing(0x07),    // Ctrl+G unassigned
      editing(0x08),    // Backspace
      editing(0x09),    // Tab
      editing(0x0A),    // Ctrl+Enter no function
      editing(0x0B),    // Ctrl+K start of line
      editing(0x0C),    // Ctrl+L unassigned
      editing(0x0D),    // Enter accept
      editing(0x0E),    // Ctrl+N end of line
      character(0x0F),  // Ctrl+O
      character(0x10),  // Ctrl+P
      character(0x11),  // Ctrl+Q
      editing(0x12),    // Ctrl+R insert toggle
      character(0x13),  // Ctrl+S
      editing(0x14),    // Ctrl+T key line toggle
      editing(0x15),    // Ctrl+U erase line
      character(0x16),  // Ctrl+V
      character(0x17),  // Ctrl+W
      character(0x18),  // Ctrl+X
      character(0x19),  // Ctrl+Y
      character(0x1A),  // Ctrl+Z
      editing(0x15),    // Esc erase line
      editing(0x1C),    // Ctrl+\ right
      editing(0x1D),    // Ctrl+] left
      editing(0x1E),    // Ctrl+6 unassigned
      editing(0x1F),    // Ctrl+- unassigned
  };
  for (int code = 0; code < 0x20; ++code) {
    SCOPED_TRACE(hex(static_cast<std::uint8_t>(code), 0));
    for (bool enhanced : {false, true})
      EXPECT_EQ(console::decode_key(static_cast<std::uint8_t>(code), 0x00, enhanced),
                expected[code]);
  }
}

// Character codes from 0x20 up are characters, with the lost code 0xFD and, only with the
// enhanced functions, the markers 0xE0 and 0xF0 of extended keys.
TEST(DecodeKey, character_codes) {
  for (int code = 0x20; code <= 0xFF; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    SCOPED_TRACE(hex(byte, 0x02));
    const bool marker = code == 0xE0 || code == 0xF0;
    const DecodedKey plain = code == 0xFD ? nothing : character(byte);
    EXPECT_EQ(console::decode_key(byte, 0x02, false), plain);
    // With the enhanced functions a marker decodes by the scan code: 0x02 is no extended key.
    EXPECT_EQ(console::decode_key(byte, 0x02, true), marker ? nothing : plain);
  }
  EXPECT_EQ(console::decode_key(0x7F, 0x0E, true), character(0x7F));  // Ctrl+Backspace
}

// The extended keys, every range at both its ends and the scan codes just outside.
TEST(DecodeKey, extended_keys_by_scan_code) {
  struct Case {
    std::uint8_t scan;
    DecodedKey expected;
  };
  // clang-format off
  const Case cases[] = {
      {0x01, nothing},        {0x02, nothing},       // Esc and 1 carry no extended meaning
      {0x03, refusal},                               // Ctrl+2
      {0x04, nothing},        {0x0E, nothing},
      {0x0F, refusal},                               // Shift+Tab
      {0x10, refusal},        {0x19, refusal},       // Alt+Q .. Alt+P
      {0x1A, nothing},        {0x1D, nothing},
      {0x1E, refusal},        {0x26, refusal},       // Alt+A .. Alt+L
      {0x27, nothing},        {0x2B, nothing},
      {0x2C, refusal},        {0x32, refusal},       // Alt+Z .. Alt+M
      {0x33, nothing},        {0x3A, nothing},
      {0x3B, function_key},   {0x44, function_key},  // F1 .. F10
      {0x45, nothing},        {0x46, nothing},
      {0x47, editing(0x0B)},                         // Home: start of line
      {0x48, editing(0x1E)},                         // Up: unassigned
      {0x49, refusal},                               // PgUp
      {0x4A, nothing},
      {0x4B, editing(0x1D)},                         // Left
      {0x4C, nothing},
      {0x4D, editing(0x1C)},                         // Right
      {0x4E, nothing},
      {0x4F, editing(0x0E)},                         // End: end of line
      {0x50, editing(0x1F)},                         // Down: unassigned
      {0x51, refusal},                               // PgDn
      {0x52, editing(0x12)},                         // Ins: insert toggle
      {0x53, editing(0x7F)},                         // Del: delete
      {0x54, refusal},        {0x71, refusal},       // Shift/Ctrl/Alt with F1 .. F10
      {0x72, refusal},                               // Ctrl+PrtSc
      {0x73, editing(0x02)},                         // Ctrl+Left: word left
      {0x74, editing(0x06)},                         // Ctrl+Right: word right
      {0x75, editing(0x05)},                         // Ctrl+End: erase to end
      {0x76, editing(0x1A)},                         // Ctrl+PgDn: unassigned
      {0x77, editing(0x0C)},                         // Ctrl+Home: unassigned
      {0x78, refusal},        {0x83, refusal},       // Alt+1 .. Alt+=
      {0x84, refusal},                               // Ctrl+PgUp
      {0x85, function_key},   {0x86, function_key},  // F11, F12
      {0x87, refusal},        {0x8C, refusal},       // Shift/Ctrl/Alt with F11, F12
      {0x8D, nothing},        {0xFF, nothing},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(0x00, c.scan));
    EXPECT_EQ(console::decode_key(0x00, c.scan, false), c.expected);
    EXPECT_EQ(console::decode_key(0x00, c.scan, true), c.expected);
    // The separate cursor block of an enhanced keyboard reports 0xE0 (some keys 0xF0) in place
    // of 0; without the enhanced functions those codes are plain characters.
    EXPECT_EQ(console::decode_key(0xE0, c.scan, true), c.expected);
    EXPECT_EQ(console::decode_key(0xF0, c.scan, true), c.expected);
    EXPECT_EQ(console::decode_key(0xE0, c.scan, false), character(0xE0));
  }
}

// Only the pair (0, 0) is the break entry; a marker with scan code 0 is lost.
TEST(DecodeKey, break_entry_needs_character_code_zero) {
  EXPECT_EQ(console::decode_key(0x00, 0x00, true), editing(0x03));
  EXPECT_EQ(console::decode_key(0xE0, 0x00, true), nothing);
  EXPECT_EQ(console::decode_key(0xF0, 0x00, true), nothing);
}

// Bytes of a redirected standard input: the character code alone, 0x00 becoming 0xFE.
TEST(DecodeInputByte, bytes) {
  struct Case {
    std::uint8_t byte;
    DecodedKey expected;
  };
  const Case cases[] = {
      {0x00, character(0xFE)},  // NUL
      {0x01, character(0x01)}, {0x03, editing(0x03)},   {0x08, editing(0x08)},
      {0x09, editing(0x09)},   {0x0A, editing(0x0A)},  // line feed: no function
      {0x0D, editing(0x0D)},                           // carriage return: accept
      {0x1A, character(0x1A)}, {0x1B, editing(0x15)},   {0x1F, editing(0x1F)},
      {0x20, character(0x20)}, {0x31, character(0x31)}, {0x7F, character(0x7F)},
      {0x80, character(0x80)}, {0xE0, character(0xE0)}, {0xF0, character(0xF0)},
      {0xFD, nothing},         {0xFE, character(0xFE)}, {0xFF, character(0xFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.byte, 0));
    EXPECT_EQ(console::decode_input_byte(c.byte), c.expected);
  }
}

// The keystroke scripts of the in-memory keyboard, through the decoder: a script names the key a
// test means.
TEST(KeystrokeScript, named_keys_decode_as_meant) {
  struct Case {
    const char* script;
    Keystroke key;
    DecodedKey decoded;
  };
  const Case cases[] = {
      {"7", {0x37, 0x00}, character('7')},
      {"\x84", {0x84, 0x00}, character(0x84)},
      {"{{}", {'{', 0x00}, character('{')},
      {"{Enter}", {0x0D, 0x1C}, editing(0x0D)},
      {"{Ctrl+Enter}", {0x0A, 0x1C}, editing(0x0A)},
      {"{Esc}", {0x1B, 0x01}, editing(0x15)},
      {"{Backspace}", {0x08, 0x0E}, editing(0x08)},
      {"{Ctrl+Backspace}", {0x7F, 0x0E}, character(0x7F)},
      {"{Tab}", {0x09, 0x0F}, editing(0x09)},
      {"{Shift+Tab}", {0x00, 0x0F}, refusal},
      {"{Home}", {0x00, 0x47}, editing(0x0B)},
      {"{End}", {0x00, 0x4F}, editing(0x0E)},
      {"{Left}", {0x00, 0x4B}, editing(0x1D)},
      {"{Right}", {0x00, 0x4D}, editing(0x1C)},
      {"{Up}", {0x00, 0x48}, editing(0x1E)},
      {"{Down}", {0x00, 0x50}, editing(0x1F)},
      {"{PgUp}", {0x00, 0x49}, refusal},
      {"{PgDn}", {0x00, 0x51}, refusal},
      {"{Ins}", {0x00, 0x52}, editing(0x12)},
      {"{Del}", {0x00, 0x53}, editing(0x7F)},
      {"{Ctrl+Left}", {0x00, 0x73}, editing(0x02)},
      {"{Ctrl+Right}", {0x00, 0x74}, editing(0x06)},
      {"{Ctrl+End}", {0x00, 0x75}, editing(0x05)},
      {"{Ctrl+Home}", {0x00, 0x77}, editing(0x0C)},
      {"{Ctrl+PgUp}", {0x00, 0x84}, refusal},
      {"{Ctrl+PgDn}", {0x00, 0x76}, editing(0x1A)},
      {"{Ctrl+PrtSc}", {0x00, 0x72}, refusal},
      {"{Ctrl+Break}", {0x00, 0x00}, editing(0x03)},
      {"{Ctrl+C}", {0x03, 0x2E}, editing(0x03)},
      {"{Ctrl+T}", {0x14, 0x14}, editing(0x14)},
      {"{Ctrl+Z}", {0x1A, 0x2C}, character(0x1A)},
      {"{Ctrl+A}", {0x01, 0x1E}, character(0x01)},
      {"{Ctrl+2}", {0x00, 0x03}, refusal},
      {"{Ctrl+6}", {0x1E, 0x07}, editing(0x1E)},
      {"{Ctrl+-}", {0x1F, 0x0C}, editing(0x1F)},
      {"{Ctrl+\\}", {0x1C, 0x2B}, editing(0x1C)},
      {"{Ctrl+]}", {0x1D, 0x1B}, editing(0x1D)},
      {"{Alt+A}", {0x00, 0x1E}, refusal},
      {"{Alt+M}", {0x00, 0x32}, refusal},
      {"{Alt+Q}", {0x00, 0x10}, refusal},
      {"{Alt+1}", {0x00, 0x78}, refusal},
      {"{Alt+0}", {0x00, 0x81}, refusal},
      {"{Alt+=}", {0x00, 0x83}, refusal},
      {"{F1}", {0x00, 0x3B}, function_key},
      {"{F10}", {0x00, 0x44}, function_key},
      {"{F11}", {0x00, 0x85}, function_key},
      {"{F12}", {0x00, 0x86}, function_key},
      {"{Shift+F1}", {0x00, 0x54}, refusal},
      {"{Alt+F10}", {0x00, 0x71}, refusal},
      {"{Shift+F11}", {0x00, 0x87}, refusal},
      {"{Alt+F12}", {0x00, 0x8C}, refusal},
      {"{E0:4B}", {0xE0, 0x4B}, editing(0x1D)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const auto keys = platform::parse_keys(c.script);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], c.key);
    EXPECT_EQ(console::decode_key(keys[0].character, keys[0].scan, true), c.decoded);
  }
}

TEST(KeystrokeScript, bad_scripts_are_rejected) {
  for (const char* script : {"{Enter", "{Foo}", "{Ctrl+1}", "{F13}", "{E0:4}", "{}"}) {
    SCOPED_TRACE(script);
    EXPECT_THROW(platform::parse_keys(script), std::invalid_argument);
  }
}

// Keys of `type` arrive one per wait, a burst at one wait, type-ahead at once; an empty script
// ends the wait with ScriptExhausted.
TEST(MemoryKeyboard, arrival_of_keys) {
  platform::MemoryKeyboard keyboard("1{Enter}");
  keyboard.type_burst("23");
  EXPECT_FALSE(keyboard.key_waiting());
  EXPECT_FALSE(keyboard.poll_key());

  keyboard.wait_for_key();
  EXPECT_EQ(keyboard.poll_key(), (Keystroke{'1', 0}));
  EXPECT_FALSE(keyboard.key_waiting());
  keyboard.wait_for_key();
  EXPECT_EQ(keyboard.poll_key(), (Keystroke{0x0D, 0x1C}));
  keyboard.wait_for_key();
  EXPECT_EQ(keyboard.poll_key(), (Keystroke{'2', 0}));
  EXPECT_TRUE(keyboard.key_waiting());
  keyboard.wait_for_key();  // a key is waiting: nothing new is typed
  EXPECT_EQ(keyboard.poll_key(), (Keystroke{'3', 0}));
  EXPECT_EQ(keyboard.waits(), 4);

  keyboard.type_ahead("ab");
  EXPECT_EQ(keyboard.keys_waiting(), 2u);
  keyboard.discard();
  EXPECT_EQ(keyboard.keys_discarded(), 2);
  EXPECT_THROW(keyboard.wait_for_key(), platform::ScriptExhausted);
}

}  // namespace
