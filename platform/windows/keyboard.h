// The keyboard on the Windows console: the console's key events, translated into PC keystrokes
// (keys), and the keystrokes of the control handler (Ctrl+Break, and Ctrl+C where the
// console raises it as an event), kept in a keyboard buffer.
//
// Nothing is read behind the program's back: every call takes in the events the console holds by
// then, without waiting; only wait_for_key waits, asleep in the operating system until the console
// has input or the control handler has left a keystroke. Keys typed while the program computes or
// writes therefore wait in the console and come out in order. Events other than keys (mouse,
// focus, menu, size) are read and dropped.
//
// Without a console input to read (standard input is not the console) no key can come:
// wait_for_key then yields a Ctrl+Break at once rather than wait for ever.
#pragma once

#include <functional>

#include "platform/key_buffer.h"
#include "platform/platform.h"
#include "platform/windows/console.h"
#include "platform/windows/keys.h"

namespace platform {

class WindowsKeyboard final : public Keyboard {
 public:
  explicit WindowsKeyboard(WindowsConsole& console);

  std::optional<Keystroke> poll_key() override;
  bool key_waiting() override;
  void wait_for_key() override;
  bool enhanced() const override { return true; }
  void discard() override;

  // Called with every key event read from the console, before it is translated (the key tester
  // shows them).
  void set_event_observer(std::function<void(const ConsoleKeyEvent&)> observer) {
    observer_ = std::move(observer);
  }

 private:
  void pump();  // takes in what the console and the control handler hold, without waiting

  WindowsConsole& console_;
  KeyBuffer buffer_;  // the keyboard buffer
  std::function<void(const ConsoleKeyEvent&)> observer_;
};

}  // namespace platform
