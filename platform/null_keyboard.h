// The keyboard of a run that reads no keys (the command line's figures): nothing is ever
// waiting. Waiting for a key returns at once, since no key will ever come.
#pragma once

#include "platform/platform.h"

namespace platform {

class NullKeyboard final : public Keyboard {
 public:
  std::optional<Keystroke> poll_key() override { return std::nullopt; }
  bool key_waiting() override { return false; }
  void wait_for_key() override {}
  bool enhanced() const override { return true; }
  void discard() override {}
};

}  // namespace platform
