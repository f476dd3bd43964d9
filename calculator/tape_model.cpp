#include "calculator/tape_model.h"

#include <bit>
#include <cassert>
#include <cstdint>

#include "console/runtime_error.h"

namespace calculator {

namespace {

// The biased exponent field of a binary32 that is an infinity or a NaN.
constexpr std::uint32_t non_finite_exponent = 0xFF;

std::uint32_t exponent_field(float value) {
  return (std::bit_cast<std::uint32_t>(value) >> 23) & 0xFF;
}

}  // namespace

const WindingGroup& group_of(const CassetteRow& row) {
  assert(row.group >= 1 && row.group <= winding_group_count);
  return winding_groups[row.group - 1u];
}

float scale_reading(float reading) {
  if (exponent_field(reading) == non_finite_exponent) {
    console::raise_error(console::overflow, console::ErrorSite::scale_reading);
  }
  const console::RoundedFloat scaled = console::to_float(console::product(reading, reading_factor));
  if (scaled.overflow) console::raise_error(console::overflow, console::ErrorSite::scale_reading);
  return scaled.value;
}

bool group_shown(const WindingGroup& group, float reading) {
  return !group.limit.has_value() || reading < *group.limit;
}

bool row_shown(const CassetteRow& row, float reading) {
  if (!group_shown(group_of(row), reading)) return false;
  return !row.show_limit.has_value() || reading < *row.show_limit;
}

std::int16_t revolution_count(float scaled) {
  const auto bits = std::bit_cast<std::uint32_t>(scaled);
  const std::uint32_t biased = exponent_field(scaled);
  // From 2^16 in magnitude on (and for the infinities and NaN) no count fits.
  if (biased >= 127 + 16) {
    console::raise_error(console::overflow, console::ErrorSite::revolution_count);
  }
  // |scaled| = integer x 2^-shift, with shift at least 8 here.
  const std::uint32_t fraction = bits & 0x7F'FFFFu;
  const std::uint32_t integer = biased == 0 ? fraction : fraction | 0x80'0000u;
  const std::uint32_t shift = biased == 0 ? 149u : 150u - biased;
  std::uint32_t magnitude = 0;  // below one half (shift 25 or more) the count is 0
  if (shift < 25) {
    const std::uint32_t kept = integer >> shift;
    const std::uint32_t rest = integer & ((1u << shift) - 1u);
    const std::uint32_t half = 1u << (shift - 1u);
    magnitude = kept + ((rest > half || (rest == half && (kept & 1u) != 0)) ? 1u : 0u);
  }
  const std::int32_t count = (bits >> 31) != 0 ? -static_cast<std::int32_t>(magnitude)
                                               : static_cast<std::int32_t>(magnitude);
  if (count < -32768 || count > 32767) {
    console::raise_error(console::overflow, console::ErrorSite::revolution_count);
  }
  return static_cast<std::int16_t>(count);
}

float wind_group(const WindingGroup& group, float scaled) {
  float diameter = group.start_diameter;
  float wound = 0.0f;
  const std::int16_t turns = revolution_count(scaled);
  // The turn counter is wider than the count, so the loop ends after exactly `turns` turns, also
  // for 32767.
  for (std::int32_t turn = 1; turn <= turns; ++turn) {
    wound = console::fused_product_sum(diameter, circle_factor, wound);
    diameter = console::extended_sum(diameter, group.growth);
    if (turn == 1) diameter = console::extended_sum(diameter, group.first_turn_extra);
  }
  return wound;
}

console::Extended minutes_quotient(float wound) {
  return console::divide(console::Extended::from_float(wound),
                         console::Extended::from_float(length_per_minute));
}

float minutes_run(float wound) {
  const console::RoundedFloat run = console::to_float(minutes_quotient(wound));
  assert(!run.overflow);  // a finite binary32 divided by more than 1 stays finite
  return run.value;
}

float minutes_remaining(float capacity, float wound) {
  const console::RoundedFloat remaining = console::to_float(
      console::subtract(console::Extended::from_float(capacity), minutes_quotient(wound)));
  assert(!remaining.overflow);
  return remaining.value;
}

}  // namespace calculator
