// Arbitrary bytes as a settings file. Checks, beside no crash and no sanitizer report: a file
// that is refused gives one error line of well-formed UTF-8 without control characters; a file
// that is read sets only a K and a speed a recorder can have; saving into it (a change chosen by
// the first byte) and reading the saved text back gives its settings with the change over them,
// saving the same change again changes nothing, and no line of the saved text is longer than
// 255 bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calculator/tape_model.h"
#include "cli/recorder_values.h"
#include "cli/settings.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

constexpr const char* harness = "settings_file_fuzz";

// The values a save may set: the ends of the ranges, the defaults and figures of a calibration.
constexpr float saved_ratios[] = {0.1f, 1.1f, 1.0606439f, 0.97f, 10.0f};
constexpr float saved_speeds[] = {5.0f, 13.33f, 18.73f, 20.0f, 40.0f, 99.99f, 100.0f};

cli::Settings change_of(std::uint8_t choice) {
  cli::Settings change;
  const unsigned ratio = choice % 6u;       // 5: none
  const unsigned speed = choice / 6u % 8u;  // 7: none
  if (ratio < std::size(saved_ratios)) change.ratio = saved_ratios[ratio];
  if (speed < std::size(saved_speeds)) change.speed = cli::speed_at(saved_speeds[speed]);
  return change;
}

std::optional<cli::Settings> read_text(std::string_view text) {
  try {
    return cli::parse_settings(text, "f.conf");
  } catch (const cli::SettingsError& error) {
    if (!fuzz::one_message_line("spulenlauf: " + std::string(error.what()) + "\n")) {
      fuzz::fail(harness, "an error message that is not one clean line", text);
    }
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const cli::Settings change = change_of(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::optional<cli::Settings> settings = read_text(text);
  if (!settings) return 0;
  if ((settings->ratio && !calculator::ratio_range.holds(*settings->ratio)) ||
      (settings->speed && !calculator::speed_range.holds(settings->speed->mm_per_second))) {
    fuzz::fail(harness, "a setting outside the range", text);
  }
  const std::string saved = cli::updated_settings_text(text, change, "f.conf");
  const std::optional<cli::Settings> back = read_text(saved);
  if (!back || !(*back == cli::overlay(*settings, change))) {
    fuzz::fail(harness, "the saved file does not read back as the settings saved", saved);
  }
  if (cli::updated_settings_text(saved, change, "f.conf") != saved) {
    fuzz::fail(harness, "saving the same change again changed the file", saved);
  }
  for (std::size_t start = 0; start < saved.size();) {
    const std::size_t end = saved.find('\n', start);
    if ((end == std::string::npos ? saved.size() : end) - start > 255) {
      fuzz::fail(harness, "a saved line over 255 bytes", saved);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
