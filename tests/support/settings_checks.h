// Checks of the settings file's tests: a float's bits as text, so that a mismatch shows them (and
// a speed's figure for them), and the message of a SettingsError.
//
//   EXPECT_EQ(test_support::bits_text(read.ratio), test_support::bits_text(1.2f));
//   EXPECT_EQ(test_support::settings_error([&] { cli::read_settings(file); }), "…");
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "cli/settings.h"

namespace test_support {

// The bits of `value` in hex with the value, or "unset".
inline std::string bits_text(const std::optional<float>& value) {
  if (!value) return "unset";
  std::ostringstream text;
  text << std::hex << std::bit_cast<std::uint32_t>(*value) << " (" << *value << ")";
  return text.str();
}

// The figure of a speed that may be unset, for bits_text.
inline std::optional<float> speed_figure(const std::optional<cli::Speed>& speed) {
  if (!speed) return std::nullopt;
  return speed->mm_per_second;
}

// The message of the SettingsError that `body` throws, or "" when it throws none.
template <class Body>
std::string settings_error(Body&& body) {
  try {
    body();
  } catch (const cli::SettingsError& error) {
    return error.what();
  }
  return "";
}

}  // namespace test_support
