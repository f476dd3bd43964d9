// The browser's key events into PC keystrokes.
//
// Pure: a KeyboardEvent's `code` (which key was pressed, named after its place on the US layout:
// "KeyA", "Digit1", "ArrowLeft", "Numpad4"), its `key` (what the key types on the user's layout,
// "a", "A", "ä", "@", or the key's name, "ArrowLeft", "Enter", "Dead") and the modifier flags, into
// the keystroke the PC keyboard service reports for that key, character code and scan code, with
// the enhanced functions in use. The browser knows keys that no terminal sends: F11 and F12, Ctrl
// and Alt with any key, Shift+Tab, Ctrl+Enter, Ctrl+Backspace, the separate cursor block apart from
// the keypad, and Pause (which gives the Ctrl+Break entry).
//
// - Characters come from `key`, so that the user's layout decides what a key types (ä on a German
//   keyboard, and Z where the US layout has Y); the scan code comes from `code`. A character that
//   code page 437 lacks gives nothing.
// - Alt counts before Ctrl, and Ctrl before Shift, as on the PC. AltGr (the AltGraph state, which
//   some systems also report as Ctrl+Alt) types the character of `key`.
// - Ctrl with a letter gives the control code of the letter that `key` names, so Ctrl+Z is Ctrl+Z
//   on every layout; Ctrl and Alt with other keys go by the key's place.
// - The cursor block gives character code 0xE0 (the enhanced keyboard's mark of those keys), the
//   keypad with Num Lock off character code 0, as the PC keeps them apart.
// - A key the PC keyboard service reports nothing for (Shift alone, Caps Lock, Print Screen
//   without Ctrl, a dead key, Ctrl with most digits) gives nothing, and so does every key with
//   Meta (the system's own shortcuts).
// - A key whose `code` is unknown (some on-screen keyboards send none) is taken by its `key`: a
//   named key as that key, a character with scan code 0.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

struct KeyEvent {
  std::string code;        // KeyboardEvent.code
  std::string key;         // KeyboardEvent.key, UTF-8
  bool shift = false;      // shiftKey
  bool ctrl = false;       // ctrlKey
  bool alt = false;        // altKey
  bool alt_graph = false;  // getModifierState("AltGraph")
  bool meta = false;       // metaKey
};

// The modifier flags of a key event packed into one number, as the page's script hands them over.
enum ModifierFlag : unsigned {
  shift_flag = 1,      // shiftKey
  ctrl_flag = 2,       // ctrlKey
  alt_flag = 4,        // altKey
  alt_graph_flag = 8,  // getModifierState("AltGraph")
  meta_flag = 16,      // metaKey
};

// The key event of a code, a key and the packed modifier flags.
KeyEvent key_event(std::string code, std::string key, unsigned flags);

// The keystroke for one keydown event, or nothing. Examples:
//   {"KeyA", "a"} -> (0x61, 0x1E)          {"Quote", "ä"} -> (0x84, 0x28)
//   {"KeyY", "z", ctrl} -> (0x1A, 0x15)    {"KeyA", "a", alt} -> (0x00, 0x1E)
//   {"ArrowLeft", "ArrowLeft"} -> (0xE0, 0x4B)   {"Numpad4", "ArrowLeft"} -> (0x00, 0x4B)
//   {"F12", "F12", shift} -> (0x00, 0x88)  {"Pause", "Pause"} -> (0x00, 0x00)
std::optional<Keystroke> translate_key(const KeyEvent& event);

// Whether a keydown event is the program's, or the browser keeps it: the browser keeps the keys
// that give no keystroke (so that they do there what they always do, Ctrl+. among them, which
// the page uses to move the focus off the screen) and the zoom keys, Ctrl with +, - or 0 (on the
// main block, = too, and on the keypad), though Ctrl+- and Ctrl++ on some layouts are keystrokes.
// Examples:
//   {"KeyA", "a"} -> true          {"ShiftLeft", "Shift"} -> false
//   {"Minus", "-", ctrl} -> false  {"BracketRight", "+", ctrl} -> false (German layout)
//   {"Digit0", "0", ctrl} -> false {"KeyA", "a", meta} -> false
bool program_takes(const KeyEvent& event);

}  // namespace platform
