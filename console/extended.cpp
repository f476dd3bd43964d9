#include "console/extended.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <limits>

#include "console/float_bits.h"

namespace console {

namespace detail {

Wide multiply_wide_portable(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t half_mask = 0xFFFF'FFFFu;
  const std::uint64_t a_low = a & half_mask;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & half_mask;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t high_high = a_high * b_high;
  // The middle column: three values below 2^32 each, so the sum fits in 64 bits.
  const std::uint64_t middle = (low_low >> 32) + (low_high & half_mask) + (high_low & half_mask);
  return Wide{high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
              (middle << 32) | (low_low & half_mask)};
}

Wide multiply_wide(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ using Unsigned128 = unsigned __int128;
  const Unsigned128 full = static_cast<Unsigned128>(a) * b;
  return Wide{static_cast<std::uint64_t>(full >> 64), static_cast<std::uint64_t>(full)};
#else
  return multiply_wide_portable(a, b);
#endif
}

}  // namespace detail

namespace {

using detail::Wide;

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

Extended zero(bool negative) { return Extended{0, 0, negative}; }

// The exponent of a finite result. The type's exponent is wide enough for every value of this
// system; leaving it would be a fault of the caller.
std::int32_t checked_exponent(std::int64_t exponent) {
  assert(exponent >= std::numeric_limits<std::int32_t>::min() / 2 &&
         exponent <= std::numeric_limits<std::int32_t>::max() / 2);
  return static_cast<std::int32_t>(exponent);
}

// Rounds a 128-bit significand with bit 127 set, whose bit 127 has binary exponent `exponent`,
// to 64 bits, nearest, ties to even.
Extended round_wide(bool negative, Wide value, std::int64_t exponent) {
  assert((value.high & top_bit) != 0);
  std::uint64_t significand = value.high;
  const bool round_bit = (value.low & top_bit) != 0;
  const bool sticky = (value.low << 1) != 0;
  if (round_bit && (sticky || (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {  // carried into the next binade
      significand = top_bit;
      ++exponent;
    }
  }
  return Extended{significand, checked_exponent(exponent), negative};
}

// Shifts `value` (high word nonzero, low word zero) right by `shift` >= 0 bits within 128 bits.
// Bits shifted out beyond bit 0 are kept as a sticky 1 in bit 0: the result then stays on the
// same side of every rounding boundary at bit 2 or above as the exact value.
Wide shift_right_sticky(std::uint64_t high, std::int64_t shift) {
  if (shift == 0) return Wide{high, 0};
  if (shift < 64) return Wide{high >> shift, high << (64 - shift)};
  if (shift == 64) return Wide{0, high};
  if (shift < 128) {
    const auto low_shift = shift - 64;
    const bool lost = (high & ((std::uint64_t{1} << low_shift) - 1)) != 0;
    return Wide{0, (high >> low_shift) | (lost ? 1u : 0u)};
  }
  return Wide{0, 1};
}

// Shifts a nonzero 128-bit value left until bit 127 is set; returns the shift.
int normalize_wide(Wide& value) {
  if (value.high == 0) {
    const int shift = 64 + std::countl_zero(value.low);
    value.high = value.low << (shift - 64);
    value.low = 0;
    return shift;
  }
  const int shift = std::countl_zero(value.high);
  if (shift != 0) {
    value.high = (value.high << shift) | (value.low >> (64 - shift));
    value.low <<= shift;
  }
  return shift;
}

// An integer significand m (nonzero) times 2^lsb_exponent, normalised exactly.
Extended from_scaled(bool negative, std::uint64_t m, std::int64_t lsb_exponent) {
  const int shift = std::countl_zero(m);
  return Extended{m << shift, checked_exponent(lsb_exponent - shift + 63), negative};
}

}  // namespace

Extended Extended::from_float(float value) {
  const Binary32 parts = binary32_fields(value);
  assert(parts.is_finite() && "finite binary32 expected");
  if (parts.is_zero()) return zero(parts.negative());
  return from_scaled(parts.negative(), parts.significand(), parts.lsb_exponent());
}

Extended Extended::from_double(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  assert(biased != 0x7FF && "finite binary64 expected");
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const bool negative = (bits >> 63) != 0;
  if (biased == 0) {
    if (fraction == 0) return zero(negative);
    return from_scaled(negative, fraction, -1074);
  }
  return from_scaled(negative, fraction | (std::uint64_t{1} << 52), biased - 1075);
}

Extended Extended::from_uint64(std::uint64_t value) {
  if (value == 0) return zero(false);
  return from_scaled(false, value, 0);
}

Extended product(float a, float b) {
  const Binary32 x = binary32_fields(a);
  const Binary32 y = binary32_fields(b);
  assert(x.is_finite() && y.is_finite() && "finite binary32 expected");
  const bool negative = x.negative() != y.negative();
  if (x.is_zero() || y.is_zero()) return zero(negative);
  return from_scaled(negative, std::uint64_t{x.significand()} * y.significand(),
                     std::int64_t{x.lsb_exponent()} + y.lsb_exponent());
}

int compare_magnitude(const Extended& a, const Extended& b) {
  if (a.is_zero() || b.is_zero()) return (a.is_zero() ? 0 : 1) - (b.is_zero() ? 0 : 1);
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  if (a.significand != b.significand) return a.significand < b.significand ? -1 : 1;
  return 0;
}

Extended add(const Extended& a, const Extended& b) {
  if (b.is_zero()) return a.is_zero() ? zero(a.negative && b.negative) : a;
  if (a.is_zero()) return b;
  const bool a_larger = compare_magnitude(a, b) >= 0;
  const Extended& larger = a_larger ? a : b;
  const Extended& smaller = a_larger ? b : a;
  // Step 1: align the smaller operand below the larger one in a 128-bit window.
  const Wide aligned = shift_right_sticky(
      smaller.significand, std::int64_t{larger.exponent} - std::int64_t{smaller.exponent});
  std::int64_t exponent = larger.exponent;  // of bit 127 of the window
  Wide sum{};
  if (a.negative == b.negative) {
    // Step 2a: add; a carry out of bit 127 moves the window one bit up.
    sum.low = aligned.low;
    sum.high = larger.significand + aligned.high;
    if (sum.high < larger.significand) {
      sum.low = (sum.low >> 1) | (sum.high << 63) | (sum.low & 1);
      sum.high = (sum.high >> 1) | top_bit;
      ++exponent;
    }
  } else {
    // Step 2b: subtract; the larger magnitude is at least the aligned smaller one.
    sum.low = 0 - aligned.low;
    sum.high = larger.significand - aligned.high - (aligned.low != 0 ? 1 : 0);
    if (sum.high == 0 && sum.low == 0) return zero(false);
    exponent -= normalize_wide(sum);
  }
  // Step 3: round to 64 bits.
  return round_wide(larger.negative, sum, exponent);
}

Extended subtract(const Extended& a, const Extended& b) {
  Extended negated = b;
  negated.negative = !b.negative;
  return add(a, negated);
}

Extended multiply(const Extended& a, const Extended& b) {
  const bool negative = a.negative != b.negative;
  if (a.is_zero() || b.is_zero()) return zero(negative);
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
  Wide full = detail::multiply_wide(a.significand, b.significand);
  std::int64_t exponent = std::int64_t{a.exponent} + b.exponent + 1;
  exponent -= normalize_wide(full);
  return round_wide(negative, full, exponent);
}

Extended divide(const Extended& a, const Extended& b) {
  assert(!b.is_zero() && "division by zero");
  const bool negative = a.negative != b.negative;
  if (a.is_zero()) return zero(negative);
  const std::uint64_t divisor = b.significand;
  std::uint64_t remainder = a.significand;
  std::int64_t exponent = std::int64_t{a.exponent} - b.exponent;
  // Restoring division, one quotient bit per step, until the quotient has 64 bits. The first
  // bit is 1 when the dividend's significand is at least the divisor's; otherwise the quotient
  // lies below 1 and one more step is taken.
  std::uint64_t quotient = 0;
  int steps = 64;
  if (remainder >= divisor) {
    quotient = 1;
    remainder -= divisor;
    steps = 63;
  } else {
    --exponent;
  }
  for (int step = 0; step < steps; ++step) {
    const bool carry = (remainder & top_bit) != 0;  // 2 x remainder reaches 2^64
    remainder <<= 1;
    quotient <<= 1;
    if (carry || remainder >= divisor) {
      remainder -= divisor;  // wraps back into range when carry is set
      quotient |= 1;
    }
  }
  // Rounding: compare the remainder with half the divisor (2 r against d without overflow).
  // A quotient of two 64-bit significands never lies exactly halfway, but the even rule is kept.
  const std::uint64_t other = divisor - remainder;
  if (remainder > other || (remainder == other && (quotient & 1) != 0)) {
    ++quotient;
    if (quotient == 0) {
      quotient = top_bit;
      ++exponent;
    }
  }
  return Extended{quotient, checked_exponent(exponent), negative};
}

RoundedFloat to_float(const Extended& x) {
  const std::uint32_t sign = x.negative ? 0x8000'0000u : 0u;
  if (x.is_zero()) return RoundedFloat{std::bit_cast<float>(sign), false};
  if (x.exponent > 127) return RoundedFloat{std::bit_cast<float>(sign | 0x7F80'0000u), true};
  // Normal results keep 24 bits; below 2^-126 the result counts units of 2^-149. A carry of the
  // rounding into the next binade (or from the subnormals into the normals) lands in the
  // exponent field by itself, since the hidden bit is added, not or-ed.
  std::uint64_t bits = 0;
  if (x.exponent >= -126) {
    const std::uint64_t kept = shift_right_even(x.significand, 40);
    bits = (static_cast<std::uint64_t>(x.exponent + 126) << 23) + kept;
  } else {
    bits = shift_right_even(x.significand, -std::int64_t{x.exponent} - 86);
  }
  if (bits >= 0x7F80'0000u) return RoundedFloat{std::bit_cast<float>(sign | 0x7F80'0000u), true};
  return RoundedFloat{std::bit_cast<float>(sign | static_cast<std::uint32_t>(bits)), false};
}

RoundedDouble to_double(const Extended& x) {
  constexpr std::uint64_t infinity_bits = 0x7FF0'0000'0000'0000u;
  const std::uint64_t sign = x.negative ? top_bit : 0u;
  if (x.is_zero()) return RoundedDouble{std::bit_cast<double>(sign), false};
  if (x.exponent > 1023) return RoundedDouble{std::bit_cast<double>(sign | infinity_bits), true};
  std::uint64_t bits = 0;
  if (x.exponent >= -1022) {
    const std::uint64_t kept = shift_right_even(x.significand, 11);
    bits = (static_cast<std::uint64_t>(x.exponent + 1022) << 52) + kept;
  } else {
    bits = shift_right_even(x.significand, -std::int64_t{x.exponent} - 1011);
  }
  if (bits >= infinity_bits) {
    return RoundedDouble{std::bit_cast<double>(sign | infinity_bits), true};
  }
  return RoundedDouble{std::bit_cast<double>(sign | bits), false};
}

namespace detail {

float fused_product_sum_general(float a, float b, float c) {
  return to_float(add(product(a, b), Extended::from_float(c))).value;
}

float extended_sum_general(float a, float b) {
  return to_float(add(Extended::from_float(a), Extended::from_float(b))).value;
}

}  // namespace detail

}  // namespace console
