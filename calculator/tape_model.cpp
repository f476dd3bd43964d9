#include "calculator/tape_model.h"

#include <cassert>
#include <cstdint>

#include "console/float_bits.h"
#include "console/runtime_error.h"

namespace calculator {

const WindingGroup& group_of(const CassetteRow& row) {
  assert(row.group >= 1 && row.group <= winding_group_count);
  return winding_groups[row.group - 1u];
}

float scale_reading(float reading) {
  if (!console::binary32_fields(reading).is_finite()) {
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
  const console::Binary32 fields = console::binary32_fields(scaled);
  // From 2^16 in magnitude on (and for the infinities and NaN) no count fits.
  if (fields.biased() >= 127 + 16) {
    console::raise_error(console::overflow, console::ErrorSite::revolution_count);
  }
  // |scaled| = significand x 2^lsb_exponent with lsb_exponent at most -8 here, so the magnitude
  // stays below 2^16; below one half the count is 0.
  const auto magnitude = static_cast<std::int32_t>(
      console::shift_right_even(fields.significand(), -std::int64_t{fields.lsb_exponent()}));
  const std::int32_t count = fields.negative() ? -magnitude : magnitude;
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
