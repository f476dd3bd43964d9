// The Windows console's key events, translated into PC keystrokes.
//
// Pure: no windows.h, no console. The console keyboard hands over the fields of each key event
// (KEY_EVENT_RECORD) as a ConsoleKeyEvent and gets the (character, scan) pair that the PC
// keyboard service reports for the same key with the same modifiers; the tests hand over events
// of their own, here and under Wine.
//
// The event carries the scan code of the key itself (the keyboard's set-1 make code, which is the
// scan code the PC reports for the key alone: 0x4B Left, 0x1C Enter, 0x3B F1, 0x57 F11), the
// character the keyboard layout typed, and the state of Shift, Ctrl, Alt and of the grey keys
// (ENHANCED_KEY: the separate cursor block, keypad Enter and keypad /). The codes the PC gives to
// combinations (Ctrl+Left 0x73, F11 0x85, Shift+Tab 0x0F with character 0, Alt+letter with
// character 0) are not in the event: the tables of keys.cpp hold them, by base key and
// modifier, one table for each kind of key (the fixed keys, the cursor keys, the function keys
// and the typing keys). The rules:
//
// - Releases give nothing, except the release of Alt that carries a character: the character
//   typed as Alt with digits on the numeric keypad, which the PC reports with scan code 0.
// - Shift, Ctrl, Alt, the lock keys and the Windows keys alone give nothing, and so does
//   Ctrl+Break as a key: it reaches the program through the console's control handler.
// - Ctrl with Alt and a printable character (AltGr is right Alt with left Ctrl): that character,
//   whatever the modifiers say.
// - Otherwise the key's row of the table, with Alt counting first, then Ctrl, then Shift. The grey
//   cursor keys report character 0xE0, as the PC's enhanced keyboard functions do; the keypad's
//   cursor keys character 0.
// - The typing keys (letters, digits, punctuation, space, and the keypad while it types digits)
//   give the character the layout typed, with the key's scan code; with Ctrl the control
//   character typed (Ctrl+A is 0x01). Without a character they give the row's code where it has
//   one (Ctrl+2 is (0x00, 0x03)) and nothing otherwise (a dead key).
// - A key the table does not know gives the character it typed, with the event's scan code; with
//   Alt it gives nothing, having no PC code.
// - A character is typed as its code page 437 code (ä is 0x84); a character without one is lost,
//   and so are those whose code would act as a control key or mark an extended key (☺ is 0x01,
//   α is 0xE0, ≡ is 0xF0).
//
// A key held down repeats: the event's repeat count says how often the keystroke is typed.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace platform {

// The fields of a console key event, with the meaning and values the Win32 console API gives them.
struct ConsoleKeyEvent {
  bool key_down = true;             // bKeyDown: pressed (true) or released
  std::uint16_t repeat_count = 1;   // wRepeatCount
  std::uint16_t virtual_key = 0;    // wVirtualKeyCode
  std::uint16_t scan = 0;           // wVirtualScanCode: the set-1 make code of the key
  char16_t character = 0;           // uChar.UnicodeChar: the character typed, or 0
  std::uint32_t control_state = 0;  // dwControlKeyState
};

// The values of the Win32 console API that the translation reads (checked against windows.h where
// it is available).
namespace console_keys {
// dwControlKeyState bits.
inline constexpr std::uint32_t right_alt = 0x0001;   // RIGHT_ALT_PRESSED
inline constexpr std::uint32_t left_alt = 0x0002;    // LEFT_ALT_PRESSED
inline constexpr std::uint32_t right_ctrl = 0x0004;  // RIGHT_CTRL_PRESSED
inline constexpr std::uint32_t left_ctrl = 0x0008;   // LEFT_CTRL_PRESSED
inline constexpr std::uint32_t shift = 0x0010;       // SHIFT_PRESSED
inline constexpr std::uint32_t num_lock = 0x0020;    // NUMLOCK_ON
inline constexpr std::uint32_t caps_lock = 0x0080;   // CAPSLOCK_ON
inline constexpr std::uint32_t enhanced = 0x0100;    // ENHANCED_KEY: a grey key
// Virtual-key codes.
inline constexpr std::uint16_t vk_cancel = 0x03;   // VK_CANCEL: Ctrl+Break
inline constexpr std::uint16_t vk_shift = 0x10;    // VK_SHIFT
inline constexpr std::uint16_t vk_control = 0x11;  // VK_CONTROL
inline constexpr std::uint16_t vk_menu = 0x12;     // VK_MENU: Alt
inline constexpr std::uint16_t vk_pause = 0x13;    // VK_PAUSE
inline constexpr std::uint16_t vk_capital = 0x14;  // VK_CAPITAL: Caps Lock
inline constexpr std::uint16_t vk_lwin = 0x5B;     // VK_LWIN
inline constexpr std::uint16_t vk_rwin = 0x5C;     // VK_RWIN
inline constexpr std::uint16_t vk_apps = 0x5D;     // VK_APPS: the menu key
inline constexpr std::uint16_t vk_numlock = 0x90;  // VK_NUMLOCK
inline constexpr std::uint16_t vk_scroll = 0x91;   // VK_SCROLL: Scroll Lock
inline constexpr std::uint16_t vk_lshift = 0xA0;   // VK_LSHIFT .. VK_RMENU: the sided forms
inline constexpr std::uint16_t vk_rmenu = 0xA5;
}  // namespace console_keys

// The keystroke of one press of the key `event` describes, or nothing (see above). The repeat
// count is left to the caller.
std::optional<Keystroke> translate_key_event(const ConsoleKeyEvent& event);

}  // namespace platform
