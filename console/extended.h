// Extended: the run-time's extended-precision real, a 64-bit significand with a wide exponent.
//
// Invariants: `significand` is 0 (the value is zero, of either sign) or has bit 63 set; the value
// is (-1)^negative x significand x 2^(exponent - 63). The exponent is wide enough that no result
// of this system overflows or underflows inside the type; range is decided only when a value is
// rounded to binary32 or binary64.
//
// Every operation rounds its exact result to 64 significant bits, to nearest, ties to even, and
// is computed with integer arithmetic alone, so results are bit-identical on every CPU and
// compiler. Nothing here uses long double or the compiler's floating-point mode.
#pragma once

#include <cstdint>

namespace console {

struct Extended {
  std::uint64_t significand = 0;  // 0, or normalised with bit 63 set
  std::int32_t exponent = 0;      // binary exponent of bit 63
  bool negative = false;          // sign, also of zero

  static Extended from_float(float value);   // exact; value must be finite
  static Extended from_double(double value); // exact; value must be finite
  static Extended from_uint64(std::uint64_t value);  // exact
  bool is_zero() const { return significand == 0; }
};

// The exact product of two binary32 values (48 significant bits at most: no rounding).
Extended product(float a, float b);

Extended add(const Extended& a, const Extended& b);       // a + b, rounded
Extended subtract(const Extended& a, const Extended& b);  // a - b, rounded
Extended multiply(const Extended& a, const Extended& b);  // a x b, rounded
Extended divide(const Extended& a, const Extended& b);    // a / b, rounded; b must not be zero

// A value rounded to binary32 or binary64, nearest, ties to even, with subnormal results as
// IEEE 754 gives them. `overflow` is set, and `value` is the infinity of the sign, when the
// magnitude is at or above the midpoint between the largest finite value and the next power of
// two (2^128 - 2^103 for binary32, 2^1024 - 2^970 for binary64); the caller raises the error.
struct RoundedFloat {
  float value;
  bool overflow;
};
struct RoundedDouble {
  double value;
  bool overflow;
};
RoundedFloat to_float(const Extended& x);
RoundedDouble to_double(const Extended& x);

// Compares magnitudes: -1, 0 or 1 as |a| is below, equal to or above |b|.
int compare_magnitude(const Extended& a, const Extended& b);

}  // namespace console
