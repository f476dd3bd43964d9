// The keyboard in a web page: the page's key events (keydown events, key buttons, what an
// on-screen keyboard types), translated into PC keystrokes (platform/web/keys) and kept in one
// keyboard buffer.
//
// The page queues every key event the program may want; the keyboard takes them in only
// when the program asks (poll, test, wait or discard), in the order they came, so keys typed while
// a page is computed or written wait and appear in the next input line. Events that give no
// keystroke (Shift alone, a dead key) are dropped as they are taken in. Waiting for a key sleeps
// in the browser until the page queues the next event.
#pragma once

#include "platform/key_buffer.h"
#include "platform/platform.h"
#include "platform/web/page.h"

namespace platform {

class WebKeyboard final : public Keyboard {
 public:
  explicit WebKeyboard(Page& page) : page_(page) {}

  std::optional<Keystroke> poll_key() override;
  bool key_waiting() override;
  void wait_for_key() override;
  bool enhanced() const override { return true; }
  void discard() override;

 private:
  void take_in();

  Page& page_;
  KeyBuffer buffer_;  // the keyboard buffer
};

}  // namespace platform
