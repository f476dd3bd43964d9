// Arbitrary bytes as a calibration: the first byte chooses the cassette and the tape speed, then
// every 4 bytes are one point, a reading of 0.01 to 32768 and a time of 0 to 655.35 minutes, at
// most 16 points, the 16th made of two bit patterns instead (any binary32 of their upper halves).
// Checks, beside no crash and no sanitizer report: only the errors the calibration names are
// raised; a K found lies in its stretch and the stretch within the ratios a recorder can have;
// every point has the same count at both ends of the stretch as at K; and the residuals are the
// model's minutes at K minus the measured ones. The time per input is bounded by the fuzzer's
// -timeout, which .ci/fuzz sets.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "calculator/tape_model.h"
#include "calculator/tape_search.h"
#include "console/runtime_error.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

constexpr const char* harness = "calibration_fuzz";
constexpr std::size_t most_points = 16;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::int32_t count_at(float reading, float ratio, float minute_length) {
  return calculator::revolution_count(
      calculator::scale_reading(reading, calculator::Deck{ratio, minute_length}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const calculator::CassetteRow& row =
      calculator::cassette_rows[data[0] % calculator::cassette_row_count];
  const float speeds[] = {5.0f, calculator::tape_speeds[0].mm_per_second, 20.0f, 100.0f};
  const float minute_length = calculator::length_per_minute_at(speeds[data[0] / 7u % 4u]);

  std::vector<calculator::CalibrationPoint> points;
  for (std::size_t at = 1; at + 4 <= size && points.size() < most_points; at += 4) {
    const std::uint16_t first = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    const std::uint16_t second = static_cast<std::uint16_t>(data[at + 2] | data[at + 3] << 8);
    if (points.size() == most_points - 1) {
      const float reading = std::bit_cast<float>(std::uint32_t{first} << 16 | 0x8000u);
      const float minutes = std::bit_cast<float>(std::uint32_t{second} << 16);
      points.push_back({reading, minutes});
    } else {
      // The top bit: a reading in hundredths (0.01 to 327.68), else whole (1 to 32768).
      const float whole = static_cast<float>((first & 0x7FFFu) + 1u);
      points.push_back(
          {(first & 0x8000u) != 0 ? whole / 100.0f : whole, static_cast<float>(second) / 100.0f});
    }
  }

  calculator::Calibration result;
  try {
    result = calculator::calibrate(row, points, minute_length);
  } catch (const console::RuntimeError& error) {
    const bool named = error.number == console::illegal_function_call &&
                       (error.site == console::ErrorSite::calibration_point ||
                        error.site == console::ErrorSite::calibration_ratio);
    if (!named) fuzz::fail(harness, "an error the calibration does not name", input);
    return 0;
  }
  if (points.empty() || result.residuals.size() != points.size()) {
    fuzz::fail(harness, "a calibration without its residuals", input);
  }
  if (!(result.lowest <= result.ratio && result.ratio <= result.highest) ||
      !calculator::ratio_range.holds(result.lowest) ||
      !calculator::ratio_range.holds(result.highest)) {
    fuzz::fail(harness, "a K outside its stretch or the stretch outside the range", input);
  }
  const calculator::Deck deck{result.ratio, minute_length};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float reading = points[i].reading;
    const std::int32_t count = count_at(reading, result.ratio, minute_length);
    if (count_at(reading, result.lowest, minute_length) != count ||
        count_at(reading, result.highest, minute_length) != count) {
      fuzz::fail(harness, "a stretch over which a count changes", input);
    }
    const float run = calculator::minutes_at(row, reading, deck).run;
    const float residual = calculator::minutes_figure(console::subtract(
        console::Extended::from_float(run), console::Extended::from_float(points[i].minutes)));
    if (bits(residual) != bits(result.residuals[i])) {
      fuzz::fail(harness, "a residual other than the model's minutes less the measured", input);
    }
  }
  return 0;
}
