// The keyboard buffer of the platform keyboards: keystrokes taken in from the device and not yet
// asked for, oldest first. Like the PC's buffer it has a fixed room; a keystroke that finds it
// full is dropped, so that a stuck key or a flood of input cannot grow memory.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/platform.h"

namespace platform {

class KeyBuffer {
 public:
  static constexpr std::size_t room = 256;  // keystrokes kept; more are dropped

  // Keeps the keystroke when there is room, and drops it otherwise.
  void put(Keystroke key) {
    if (keys_.size() < room) keys_.push_back(key);
  }

  // The oldest keystroke, taken out of the buffer; nothing when it is empty.
  std::optional<Keystroke> take() {
    if (keys_.empty()) return std::nullopt;
    const Keystroke key = keys_.front();
    keys_.pop_front();
    return key;
  }

  bool empty() const { return keys_.empty(); }
  void clear() { keys_.clear(); }

 private:
  std::deque<Keystroke> keys_;  // oldest first
};

}  // namespace platform
