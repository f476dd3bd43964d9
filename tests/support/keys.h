// Keystrokes readable in test expectations and failure messages.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace test_support {

// "(00,4B) (0D,1C) ": each keystroke as its character and scan code; "nothing" for none.
std::string describe(const std::vector<platform::Keystroke>& keys);

}  // namespace test_support
