// Bit-level helpers of the exact arithmetic: a binary32 taken apart into its fields, and the
// right shift of a 64-bit word that rounds to nearest, ties to even. Every reading of a binary32's
// fields and every such shift goes through these two. (The roundings of wider values, a 128-bit
// product or the power table's big integers, stay with their types.)
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

namespace console {

// A binary32 taken apart: its three fields, and what follows from them. For every finite value
//   value = (-1)^negative() x significand() x 2^lsb_exponent()
// Examples: 1.0f has biased 127, fraction 0, significand 0x800000, lsb_exponent -23; the
// smallest subnormal 2^-149 has biased 0, fraction 1, significand 1, lsb_exponent -149.
struct Binary32 {
  static constexpr std::uint32_t non_finite = 0xFF;        // the exponent field of inf and NaN
  static constexpr std::uint32_t hidden_bit = 0x80'0000u;  // the normal numbers' leading 1

  std::uint32_t bits = 0;  // the value's bit pattern

  constexpr bool negative() const { return (bits >> 31) != 0; }           // the sign, also of zero
  constexpr std::uint32_t biased() const { return (bits >> 23) & 0xFF; }  // exponent field
  constexpr std::uint32_t fraction() const { return bits & 0x7F'FFFFu; }  // the 23 stored bits

  constexpr bool is_finite() const { return biased() != non_finite; }
  constexpr bool is_normal() const { return biased() - 1u < non_finite - 1u; }  // field 1..254
  constexpr bool is_zero() const { return (bits << 1) == 0; }                   // +0 or -0

  // The integer significand, below 2^24: with the hidden bit for a normal number, the fraction
  // alone for zero and the subnormals. Only for finite values.
  constexpr std::uint32_t significand() const {
    assert(is_finite());
    return biased() == 0 ? fraction() : fraction() | hidden_bit;
  }

  // The binary exponent of the significand's last bit: biased - 150 for a normal number, -149
  // for zero and the subnormals. Only for finite values.
  constexpr std::int32_t lsb_exponent() const {
    assert(is_finite());
    return biased() == 0 ? -149 : static_cast<std::int32_t>(biased()) - 150;
  }
};

constexpr Binary32 binary32_fields(float value) {
  return Binary32{std::bit_cast<std::uint32_t>(value)};
}

// value / 2^shift rounded to the nearest integer, ties to even. Valid for every shift >= 0:
// shift 0 gives value itself, and from shift 65 on value / 2^shift lies below one half and
// gives 0. Examples: (11, 1) -> 6 (5.5 goes to the even 6), (10, 2) -> 2 (2.5 goes to the even
// 2), (2^63, 64) -> 0 (exactly one half), (2^63 + 1, 64) -> 1.
constexpr std::uint64_t shift_right_even(std::uint64_t value, std::int64_t shift) {
  assert(shift >= 0);
  constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
  if (shift == 0) return value;
  if (shift >= 64) return shift == 64 && value > top_bit ? 1 : 0;  // 64: exactly one half is 0
  std::uint64_t kept = value >> shift;
  const std::uint64_t rest = value & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return kept;
}

}  // namespace console
