/*
 * Collects console input and control-handler keystrokes into one buffer that the keyboard calls
 * share. Polling, testing, waiting and discarding each begin with pump(), which moves what has
 * arrived into the buffer without blocking. They then take from, look at or clear that buffer, so
 * a successful wait leaves the key there for the next poll_key().
 */
#include "platform/windows/keyboard.h"

#include "platform/windows/api.h"

#include <algorithm>

namespace platform {

namespace {

// The translation reads the console API's values under names of its own.
static_assert(console_keys::right_alt == RIGHT_ALT_PRESSED);
static_assert(console_keys::left_alt == LEFT_ALT_PRESSED);
static_assert(console_keys::right_ctrl == RIGHT_CTRL_PRESSED);
static_assert(console_keys::left_ctrl == LEFT_CTRL_PRESSED);
static_assert(console_keys::shift == SHIFT_PRESSED);
static_assert(console_keys::num_lock == NUMLOCK_ON);
static_assert(console_keys::caps_lock == CAPSLOCK_ON);
static_assert(console_keys::enhanced == ENHANCED_KEY);
static_assert(console_keys::vk_cancel == VK_CANCEL);
static_assert(console_keys::vk_shift == VK_SHIFT);
static_assert(console_keys::vk_control == VK_CONTROL);
static_assert(console_keys::vk_menu == VK_MENU);
static_assert(console_keys::vk_pause == VK_PAUSE);
static_assert(console_keys::vk_capital == VK_CAPITAL);
static_assert(console_keys::vk_lwin == VK_LWIN);
static_assert(console_keys::vk_rwin == VK_RWIN);
static_assert(console_keys::vk_apps == VK_APPS);
static_assert(console_keys::vk_numlock == VK_NUMLOCK);
static_assert(console_keys::vk_scroll == VK_SCROLL);
static_assert(console_keys::vk_lshift == VK_LSHIFT);
static_assert(console_keys::vk_rmenu == VK_RMENU);

ConsoleKeyEvent key_event_of(const KEY_EVENT_RECORD& record) {
  ConsoleKeyEvent event;
  event.key_down = record.bKeyDown != 0;
  event.repeat_count = record.wRepeatCount;
  event.virtual_key = record.wVirtualKeyCode;
  event.scan = record.wVirtualScanCode;
  // One UTF-16 unit; the translation also reads it on the release of Alt, for a character composed
  // on the keypad.
  event.character = static_cast<char16_t>(record.uChar.UnicodeChar);
  event.control_state = record.dwControlKeyState;
  return event;
}

}  // namespace

WindowsKeyboard::WindowsKeyboard(WindowsConsole& console) : console_(console) {}

std::optional<Keystroke> WindowsKeyboard::poll_key() {
  pump();
  return buffer_.take();
}

bool WindowsKeyboard::key_waiting() {
  pump();
  return !buffer_.empty();
}

// Loops because a wake-up need not bring a keystroke: a mouse event or a key release ends the
// wait, yet may leave the buffer empty.
void WindowsKeyboard::wait_for_key() {
  for (;;) {
    pump();
    if (!buffer_.empty()) return;
    HANDLE waits[2];
    DWORD count = 0;
    if (console_.reads_keys()) waits[count++] = console_.input();
    if (console_.signal_event() != nullptr) waits[count++] = console_.signal_event();
    // Testing reads_keys() first also keeps the wait from being called with no handles.
    if (!console_.reads_keys() ||
        WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_FAILED) {
      buffer_.put(ctrl_break_entry);  // no key can come
      return;
    }
  }
}

void WindowsKeyboard::discard() {
  // Without this, keys still held by the console would survive the clearing.
  pump();
  buffer_.clear();
}

void WindowsKeyboard::pump() {
  // Done before the input check, so these keystrokes arrive even when no console input can be
  // read.
  for (const Keystroke& key : console_.take_signalled_keys()) buffer_.put(key);
  if (!console_.reads_keys()) return;
  const HANDLE input = console_.input();
  for (;;) {
    DWORD waiting = 0;
    // ReadConsoleInputW blocks on an empty queue, so the count is asked before each batch; 150
    // waiting events are read as 64, 64 and 22.
    if (GetNumberOfConsoleInputEvents(input, &waiting) == 0 || waiting == 0) return;
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (ReadConsoleInputW(input, records, static_cast<DWORD>(std::size(records)), &read) == 0 ||
        read == 0) {
      return;
    }
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const ConsoleKeyEvent event = key_event_of(records[i].Event.KeyEvent);
      // Releases and modifier keys reach the observer too, though most yield no keystroke.
      if (observer_) observer_(event);
      if (const std::optional<Keystroke> key = translate_key_event(event)) {
        // A held key may arrive as one event: a count of 3 puts three keystrokes, and a count of 0
        // still puts one.
        for (int n = std::max<int>(1, event.repeat_count); n > 0; --n) buffer_.put(*key);
      }
    }
  }
}

}  // namespace platform
