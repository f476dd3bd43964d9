// The bit-level helpers at the edges of their ranges: the fields of the binary32 classes, and the
// rounding right shift at its ties and at the shifts where it leaves the 64-bit word.
#include "console/float_bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace {

using console::binary32_fields;
using console::shift_right_even;

TEST(Binary32Fields, every_class_of_value) {
  struct Case {
    std::uint32_t bits;
    bool negative, finite, normal, zero;
    std::uint32_t significand;  // checked for finite values only
    std::int32_t lsb_exponent;
  };
  const Case cases[] = {
      {0x3F80'0000u, false, true, true, false, 0x80'0000u, -23},    // 1.0
      {0xBFC0'0000u, true, true, true, false, 0xC0'0000u, -23},     // -1.5
      {0x0000'0000u, false, true, false, true, 0, -149},            // +0
      {0x8000'0000u, true, true, false, true, 0, -149},             // -0
      {0x0000'0001u, false, true, false, false, 1, -149},           // 2^-149, smallest subnormal
      {0x007F'FFFFu, false, true, false, false, 0x7F'FFFFu, -149},  // largest subnormal
      {0x0080'0000u, false, true, true, false, 0x80'0000u, -149},   // 2^-126, smallest normal
      {0x7F7F'FFFFu, false, true, true, false, 0xFF'FFFFu, 104},    // largest finite
      {0x7F80'0000u, false, false, false, false, 0, 0},             // +infinity
      {0xFFC0'0000u, true, false, false, false, 0, 0},              // a NaN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bits);
    const console::Binary32 f = binary32_fields(std::bit_cast<float>(c.bits));
    EXPECT_EQ(f.bits, c.bits);
    EXPECT_EQ(f.negative(), c.negative);
    EXPECT_EQ(f.is_finite(), c.finite);
    EXPECT_EQ(f.is_normal(), c.normal);
    EXPECT_EQ(f.is_zero(), c.zero);
    if (c.finite) {
      EXPECT_EQ(f.significand(), c.significand);
      EXPECT_EQ(f.lsb_exponent(), c.lsb_exponent);
    }
  }
}

TEST(ShiftRightEven, ties_go_to_even_and_long_shifts_give_zero) {
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  constexpr std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t value;
    std::int64_t shift;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {11, 0, 11},                // no shift
      {11, 1, 6},                 // 5.5: the tie goes up to the even 6
      {9, 1, 4},                  // 4.5: the tie goes down to the even 4
      {10, 2, 2},                 // 2.5 -> 2
      {14, 2, 4},                 // 3.5 -> 4
      {13, 2, 3},                 // 3.25 -> 3
      {15, 2, 4},                 // 3.75 -> 4
      {all, 1, top},              // the carry of the rounding fits: 2^64 - 1 / 2 -> 2^63
      {all, 63, 2},               // 1.99... -> 2
      {top, 63, 1},               // exactly 1
      {top + (top >> 1), 63, 2},  // 1.5 -> 2
      {top >> 1, 63, 0},          // one half -> the even 0
      {(top >> 1) + 1, 63, 1},    // above one half -> 1
      {top, 64, 0},               // one half -> 0
      {top + 1, 64, 1},           // above one half -> 1
      {all, 64, 1},               //
      {top - 1, 64, 0},           // below one half
      {all, 65, 0},               // below one half for every value
      {all, 1000, 0},             //
      {0, 64, 0},                 //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.value << " >> " << std::dec << c.shift);
    EXPECT_EQ(shift_right_even(c.value, c.shift), c.expected);
  }
}

}  // namespace
