// Extended: the run-time's extended-precision real, a 64-bit significand with a wide exponent.
//
// Invariants: `significand` is 0 (the value is zero, of either sign) or has bit 63 set; the value
// is (-1)^negative x significand x 2^(exponent - 63). The exponent is wide enough that no result
// of this system overflows or underflows inside the type; range is decided only when a value is
// rounded to binary32 or binary64. A zero has exponent 0.
//
// Every operation rounds its exact result to 64 significant bits, to nearest, ties to even, and
// is computed with integer arithmetic alone, so results are bit-identical on every CPU and
// compiler. Nothing here uses long double or the compiler's floating-point mode.
//
// Signed zeros follow IEEE 754 under round to nearest: an exact zero sum is +0 (x + -x = +0),
// except -0 + -0 = -0; a product or quotient with a zero factor is a zero with the sign of the
// exclusive or of the signs.
#pragma once

#include <bit>
#include <cstdint>

#include "console/float_bits.h"

namespace console {

struct Extended {
  std::uint64_t significand = 0;  // 0, or normalised with bit 63 set
  std::int32_t exponent = 0;      // binary exponent of bit 63
  bool negative = false;          // sign, also of zero

  static Extended from_float(float value);           // exact; value must be finite
  static Extended from_double(double value);         // exact; value must be finite
  static Extended from_uint64(std::uint64_t value);  // exact
  bool is_zero() const { return significand == 0; }
};

// The exact product of two binary32 values (48 significant bits at most: no rounding).
// Both must be finite.
Extended product(float a, float b);

Extended add(const Extended& a, const Extended& b);       // a + b, rounded
Extended subtract(const Extended& a, const Extended& b);  // a - b, rounded
Extended multiply(const Extended& a, const Extended& b);  // a x b, rounded
Extended divide(const Extended& a, const Extended& b);    // a / b, rounded; b must not be zero

// A value rounded to binary32 or binary64, nearest, ties to even, with subnormal results as
// IEEE 754 gives them. `overflow` is set, and `value` is the infinity of the sign, when the
// magnitude is at or above the midpoint between the largest finite value and the next power of
// two (2^128 - 2^103 for binary32, 2^1024 - 2^970 for binary64); the caller raises the error.
// Examples: 2^-150 gives +0 (the tie goes to the even zero), 1.5 x 2^-149 gives 2^-148.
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

// binary32(a x b + c): the exact product, the sum rounded to 64 bits, then that rounded to
// binary32 -- two roundings, exactly as to_float(add(product(a, b), Extended::from_float(c))).
// All three must be finite; a result beyond the binary32 range is the infinity of its sign.
// Inline below: the winding of the tape model runs through it once per turn.
inline float fused_product_sum(float a, float b, float c);

// binary32(a + b) with the sum formed at 64 bits first: to_float(add(from_float(a),
// from_float(b))). Both must be finite; a result beyond the binary32 range is an infinity.
inline float extended_sum(float a, float b);

namespace detail {

// A 128-bit unsigned integer as two words.
struct Wide {
  std::uint64_t high;  // bits 127..64
  std::uint64_t low;   // bits 63..0
};

// The full product a x b. `multiply_wide` is the one the arithmetic uses: the compiler's 128-bit
// integer where there is one, otherwise the portable form, which is built everywhere so that the
// two can be compared.
Wide multiply_wide_portable(std::uint64_t a, std::uint64_t b);
Wide multiply_wide(std::uint64_t a, std::uint64_t b);

// The general forms of fused_product_sum and extended_sum, through the Extended operations.
float fused_product_sum_general(float a, float b, float c);
float extended_sum_general(float a, float b);

// The short way for the common case of the two forms above. Rounds the exact sum
// (-1)^x_negative x x x 2^x_exponent + (-1)^y_negative x y x 2^y_exponent to binary32, where
// 0 < x < 2^48 and 0 <= y < 2^48, and returns true -- or returns false, leaving `result` alone,
// when the exact sum does not fit in 62 bits once aligned, or the result is neither an exact zero
// (+0) nor a normal binary32.
// An exact sum that fits in 62 bits is not changed by the rounding to 64 bits, so the one rounding
// here gives what the two roundings of the general form give.
inline bool round_exact_sum(std::uint64_t x, std::int32_t x_exponent, bool x_negative,
                            std::uint64_t y, std::int32_t y_exponent, bool y_negative,
                            float& result) {
  std::uint64_t sum = x;
  std::int32_t exponent = x_exponent;  // of the sum's least significant bit
  bool negative = x_negative;
  if (y != 0) {
    // Step 1: align the operand with the higher last place onto the other one's.
    if (x_exponent >= y_exponent) {
      const std::int32_t shift = x_exponent - y_exponent;
      if (static_cast<std::int32_t>(std::bit_width(x)) + shift > 62) return false;
      x <<= shift;
      exponent = y_exponent;
    } else {
      const std::int32_t shift = y_exponent - x_exponent;
      if (static_cast<std::int32_t>(std::bit_width(y)) + shift > 62) return false;
      y <<= shift;
    }
    // Step 2: the exact sum; an exact zero is +0.
    if (x_negative == y_negative) {
      sum = x + y;
    } else if (x >= y) {
      sum = x - y;
    } else {
      sum = y - x;
      negative = y_negative;
    }
    if (sum == 0) {
      result = 0.0f;
      return true;
    }
  }
  // Step 3: round to 24 bits, nearest, ties to even. A carry into the next binade lands in the
  // exponent field by itself, since the hidden bit is added to it.
  const auto width = static_cast<std::int32_t>(std::bit_width(sum));
  const std::int32_t top_exponent = exponent + width - 1;
  if (top_exponent < -126 || top_exponent > 127) return false;
  std::uint64_t kept = 0;
  if (width <= 24) {
    kept = sum << (24 - width);
  } else {
    kept = shift_right_even(sum, width - 24);
  }
  const std::uint64_t bits = (static_cast<std::uint64_t>(top_exponent + 126) << 23) + kept;
  if (bits >= 0x7F80'0000u) return false;
  result = std::bit_cast<float>(static_cast<std::uint32_t>(bits) | (negative ? 0x8000'0000u : 0u));
  return true;
}

}  // namespace detail

inline float fused_product_sum(float a, float b, float c) {
  const Binary32 x = binary32_fields(a);
  const Binary32 y = binary32_fields(b);
  const Binary32 z = binary32_fields(c);
  if (x.is_normal() && y.is_normal() && (z.is_normal() || z.is_zero())) {
    float result;
    if (detail::round_exact_sum(std::uint64_t{x.significand()} * y.significand(),
                                x.lsb_exponent() + y.lsb_exponent(), x.negative() != y.negative(),
                                z.significand(), z.lsb_exponent(), z.negative(), result)) {
      return result;
    }
  }
  return detail::fused_product_sum_general(a, b, c);
}

inline float extended_sum(float a, float b) {
  const Binary32 x = binary32_fields(a);
  const Binary32 y = binary32_fields(b);
  if (x.is_normal() && (y.is_normal() || y.is_zero())) {
    float result;
    if (detail::round_exact_sum(x.significand(), x.lsb_exponent(), x.negative(), y.significand(),
                                y.lsb_exponent(), y.negative(), result)) {
      return result;
    }
  }
  return detail::extended_sum_general(a, b);
}

}  // namespace console
