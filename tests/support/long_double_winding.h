// The tape-time model's steps in the machine's native long double: a yardstick for the exact
// model, shared by its test (where long double has a 64-bit significand, the results must be
// bit-identical) and its benchmark (the time a build relying on the hardware would take).
//
// Each step is rounded by the hardware to long double, and each stored value to binary32 by its
// conversion. Where long double has the 64-bit significand (x86-64), binary32 arithmetic is SSE,
// so every conversion to float rounds and no value is kept wider than its type. Header-only, so
// that the benchmarks use it without the test framework.
#pragma once

#include "calculator/tape_model.h"

namespace test_support {

// The wound length of `group` after `turns` turns (none when turns is below 1).
inline float long_double_wind(const calculator::WindingGroup& group, int turns) {
  float diameter = group.start_diameter;
  float wound = 0.0f;
  for (int turn = 1; turn <= turns; ++turn) {
    wound = static_cast<float>(static_cast<long double>(diameter) * calculator::circle_factor +
                               static_cast<long double>(wound));
    diameter = static_cast<float>(static_cast<long double>(diameter) + group.growth);
    if (turn == 1) {
      diameter = static_cast<float>(static_cast<long double>(diameter) + group.first_turn_extra);
    }
  }
  return wound;
}

struct LongDoubleMinutes {
  float run;        // binary32(q), q = wound / length per minute in long double
  float remaining;  // binary32(capacity - q), from the unrounded q
};

inline LongDoubleMinutes long_double_minutes(float wound, float capacity) {
  const long double q =
      static_cast<long double>(wound) / static_cast<long double>(calculator::length_per_minute);
  return LongDoubleMinutes{static_cast<float>(q), static_cast<float>(capacity - q)};
}

}  // namespace test_support
