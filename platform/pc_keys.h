// The codes of the PC keyboard, named once: the scan codes its keyboard service reports, and the
// four control codes with which the PC console moves its cursor.
//
// A keystroke is a character code and a scan code. The scan code names the key, as the key cap of
// the US layout reads; with a character code of 0 (an extended key) the scan code alone tells the
// key, and Shift, Ctrl and Alt with the cursor keys and the function keys give scan codes of
// their own (Ctrl+Left is 0x73, Alt+F1 is 0x68).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace platform {

namespace scan {

// clang-format off
enum Code : std::uint8_t {
  none              = 0x00,  // no key: with character code 0, the entry Ctrl+Break leaves
  esc               = 0x01,  // Esc
  key_1             = 0x02,  // the digit row: 1 ! (Ctrl+2 reports the 2 key with code 0)
  key_2             = 0x03,  // 2 @
  key_3             = 0x04,  // 3 #
  key_4             = 0x05,  // 4 $
  key_5             = 0x06,  // 5 %
  key_6             = 0x07,  // 6 ^ (Ctrl+6 types the code 0x1E)
  key_7             = 0x08,  // 7 &
  key_8             = 0x09,  // 8 *
  key_9             = 0x0A,  // 9 (
  key_0             = 0x0B,  // 0 )
  minus             = 0x0C,  // - _ (Ctrl+- types the code 0x1F)
  equals            = 0x0D,  // = +
  backspace         = 0x0E,  // Backspace
  tab               = 0x0F,  // Tab; Shift+Tab reports it with code 0
  q                 = 0x10,  // the top letter row: Q
  w                 = 0x11,  // W
  e                 = 0x12,  // E
  r                 = 0x13,  // R
  t                 = 0x14,  // T
  y                 = 0x15,  // Y
  u                 = 0x16,  // U
  i                 = 0x17,  // I
  o                 = 0x18,  // O
  p                 = 0x19,  // P
  left_bracket      = 0x1A,  // [ {
  right_bracket     = 0x1B,  // ] } (Ctrl+] types the code 0x1D)
  enter             = 0x1C,  // Enter
  a                 = 0x1E,  // the home row: A
  s                 = 0x1F,  // S
  d                 = 0x20,  // D
  f                 = 0x21,  // F
  g                 = 0x22,  // G
  h                 = 0x23,  // H
  j                 = 0x24,  // J
  k                 = 0x25,  // K
  l                 = 0x26,  // L
  semicolon         = 0x27,  // ; :
  apostrophe        = 0x28,  // ' "
  grave             = 0x29,  // ` ~
  backslash         = 0x2B,  // \ | (Ctrl+\ types the code 0x1C)
  z                 = 0x2C,  // the bottom row: Z
  x                 = 0x2D,  // X
  c                 = 0x2E,  // C
  v                 = 0x2F,  // V
  b                 = 0x30,  // B
  n                 = 0x31,  // N
  m                 = 0x32,  // M
  comma             = 0x33,  // , <
  period            = 0x34,  // . >
  slash             = 0x35,  // / ?
  keypad_star       = 0x37,  // keypad *
  space             = 0x39,  // the space bar
  f1                = 0x3B,  // F1; F2 to F9 follow
  f10               = 0x44,  // F10
  home              = 0x47,  // Home
  up                = 0x48,  // Up
  page_up           = 0x49,  // PgUp
  keypad_minus      = 0x4A,  // keypad -
  left              = 0x4B,  // Left
  keypad_5          = 0x4C,  // the keypad's middle key (5)
  right             = 0x4D,  // Right
  keypad_plus       = 0x4E,  // keypad +
  end               = 0x4F,  // End
  down              = 0x50,  // Down
  page_down         = 0x51,  // PgDn
  insert            = 0x52,  // Ins
  del               = 0x53,  // Del
  shift_f1          = 0x54,  // Shift+F1; Shift+F2 to Shift+F9 follow
  shift_f10         = 0x5D,  // Shift+F10
  ctrl_f1           = 0x5E,  // Ctrl+F1; Ctrl+F2 to Ctrl+F9 follow
  ctrl_f10          = 0x67,  // Ctrl+F10
  alt_f1            = 0x68,  // Alt+F1; Alt+F2 to Alt+F9 follow
  alt_f10           = 0x71,  // Alt+F10
  ctrl_print_screen = 0x72,  // Ctrl+PrtSc
  ctrl_left         = 0x73,  // Ctrl+Left
  ctrl_right        = 0x74,  // Ctrl+Right
  ctrl_end          = 0x75,  // Ctrl+End
  ctrl_page_down    = 0x76,  // Ctrl+PgDn
  ctrl_home         = 0x77,  // Ctrl+Home
  alt_1             = 0x78,  // Alt+1; Alt+2 to Alt+9 follow
  alt_0             = 0x81,  // Alt+0
  alt_minus         = 0x82,  // Alt+-
  alt_equals        = 0x83,  // Alt+=
  ctrl_page_up      = 0x84,  // Ctrl+PgUp
  f11               = 0x85,  // F11
  f12               = 0x86,  // F12
  shift_f11         = 0x87,  // Shift+F11
  shift_f12         = 0x88,  // Shift+F12
  ctrl_f11          = 0x89,  // Ctrl+F11
  ctrl_f12          = 0x8A,  // Ctrl+F12
  alt_f11           = 0x8B,  // Alt+F11
  alt_f12           = 0x8C,  // Alt+F12
  ctrl_up           = 0x8D,  // Ctrl+Up
  ctrl_keypad_minus = 0x8E,  // Ctrl+keypad -
  ctrl_keypad_5     = 0x8F,  // Ctrl+keypad 5
  ctrl_keypad_plus  = 0x90,  // Ctrl+keypad +
  ctrl_down         = 0x91,  // Ctrl+Down
  ctrl_insert       = 0x92,  // Ctrl+Ins
  ctrl_del          = 0x93,  // Ctrl+Del
  ctrl_tab          = 0x94,  // Ctrl+Tab
  ctrl_keypad_slash = 0x95,  // Ctrl+keypad /
  ctrl_keypad_star  = 0x96,  // Ctrl+keypad *
  alt_home          = 0x97,  // Alt+Home
  alt_up            = 0x98,  // Alt+Up
  alt_page_up       = 0x99,  // Alt+PgUp
  alt_left          = 0x9B,  // Alt+Left
  alt_right         = 0x9D,  // Alt+Right
  alt_end           = 0x9F,  // Alt+End
  alt_down          = 0xA0,  // Alt+Down
  alt_page_down     = 0xA1,  // Alt+PgDn
  alt_insert        = 0xA2,  // Alt+Ins
  alt_del           = 0xA3,  // Alt+Del
  alt_keypad_slash  = 0xA4,  // Alt+keypad /
  alt_tab           = 0xA5,  // Alt+Tab
  alt_keypad_enter  = 0xA6,  // Alt+keypad Enter
  grey_keypad       = 0xE0,  // keypad Enter and keypad /, with their characters (0x0D, 0x2F)
};
// clang-format on

// Which of Shift, Ctrl and Alt is held with a function key.
enum class Held : std::uint8_t { nothing, shift, ctrl, alt };

// The scan code of the function key F`number` (1..12) with `held`:
//   function_key(1, Held::nothing) -> 0x3B (F1), function_key(10, Held::alt) -> 0x71,
//   function_key(12, Held::ctrl) -> 0x8A
constexpr std::uint8_t function_key(int number, Held held) {
  assert(number >= 1 && number <= 12);
  constexpr std::uint8_t first_ten[] = {f1, shift_f1, ctrl_f1, alt_f1};     // F1..F10 follow
  constexpr std::uint8_t last_two[] = {f11, shift_f11, ctrl_f11, alt_f11};  // F11, F12 follow
  const auto group = static_cast<std::size_t>(held);
  if (number <= 10) return static_cast<std::uint8_t>(first_ten[group] + number - 1);
  return static_cast<std::uint8_t>(last_two[group] + number - 11);
}

// The groups really have ten and two keys: their last keys land on the named codes.
static_assert(function_key(10, Held::nothing) == f10 && function_key(10, Held::shift) == shift_f10);
static_assert(function_key(10, Held::ctrl) == ctrl_f10 && function_key(10, Held::alt) == alt_f10);
static_assert(function_key(12, Held::nothing) == f12 && function_key(12, Held::shift) == shift_f12);
static_assert(function_key(12, Held::ctrl) == ctrl_f12 && function_key(12, Held::alt) == alt_f12);

}  // namespace scan

// Four control codes that move the PC console's cursor when written to it, typed with Ctrl and a
// key of the main block. The line editor takes the same codes as its editing codes right and
// left, and up and down (which it leaves unassigned).
// clang-format off
enum CursorCode : std::uint8_t {
  cursor_right = 0x1C,  // Ctrl+\ (backslash)
  cursor_left  = 0x1D,  // Ctrl+]
  cursor_up    = 0x1E,  // Ctrl+6
  cursor_down  = 0x1F,  // Ctrl+-
};
// clang-format on

}  // namespace platform
