#include "tests/support/keys.h"

#include <cstdio>

namespace test_support {

std::string describe(const std::vector<platform::Keystroke>& keys) {
  std::string out;
  for (const platform::Keystroke& k : keys) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "(%02X,%02X) ", k.character, k.scan);
    out += buffer;
  }
  return out.empty() ? "nothing" : out;
}

}  // namespace test_support
