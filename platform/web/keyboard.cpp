#include "platform/web/keyboard.h"

namespace platform {

void WebKeyboard::take_in() {
  while (const std::optional<KeyEvent> event = page_.take_key_event()) {
    const std::optional<Keystroke> key = translate_key(*event);
    if (key) buffer_.put(*key);
  }
}

std::optional<Keystroke> WebKeyboard::poll_key() {
  take_in();
  return buffer_.take();
}

bool WebKeyboard::key_waiting() {
  take_in();
  return !buffer_.empty();
}

void WebKeyboard::wait_for_key() {
  take_in();
  while (buffer_.empty()) {
    page_.wait_for_key_event();
    take_in();
  }
}

void WebKeyboard::discard() {
  take_in();
  buffer_.clear();
}

}  // namespace platform
