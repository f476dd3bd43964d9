// The extended-precision real: hand-made boundary cases, and a cross-check of every operation
// against the x87 80-bit long double (64-bit significand, round to nearest even) on random and
// tie-seeking operands from a fixed-seed generator.
#include "console/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

using console::Extended;

// The leading bit of a normalised significand. A value is significand x 2^(exponent - 63), so
// ext(top, e) is exactly 2^e, and the last place of a number in [1, 2) is 2^-63.
constexpr std::uint64_t top = std::uint64_t{1} << 63;
// The largest significand: ext(ones, 0) is 2 - 2^-63, and one more unit in the last place carries
// into the next exponent.
constexpr std::uint64_t ones = ~std::uint64_t{0};

// Takes the fields as they are and normalises nothing, so a nonzero significand must come with bit
// 63 set, and zero is written as (0, 0). For example 3 = 1.5 x 2 is 0xC000'0000'0000'0000 with
// exponent 1.
Extended ext(std::uint64_t significand, std::int32_t exponent, bool negative = false) {
  return Extended{significand, exponent, negative};
}

// Flips the sign of a zero too, which the signed-zero rows of the addition table rely on.
Extended negated(Extended x) {
  x.negative = !x.negative;
  return x;
}

// The tests compare these texts rather than the values: sign, significand and exponent must all
// agree, so +0 and -0 differ, and a failure prints both sides readably.
std::string show(const Extended& x) {
  char text[64];
  std::snprintf(text, sizeof text, "%c0x%016llx p%+d", x.negative ? '-' : '+',
                static_cast<unsigned long long>(x.significand), static_cast<int>(x.exponent));
  return text;
}

// Comparing bit patterns tells -0 (80000000) from +0 (00000000), which == on floats would treat as
// equal.
std::string show_bits(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%08x", std::bit_cast<std::uint32_t>(value));
  return text;
}

std::string show_bits(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

// ---------------------------------------------------------------------------------------------
// Hand-made cases

struct BinaryCase {
  const char* name;
  Extended a;
  Extended b;
  // Compared field by field, including the sign of a zero and the exponent 0 that goes with it.
  Extended expected;
};

// The spacing of the result decides what counts as a tie. Above 1 the last place is 2^-63, so
// adding 2^-64 is a tie; just below 1 it is 2^-64, so there the tie comes from subtracting 2^-65.
// The rows with an extra 2^-127 or 2^-128 need that tiny remainder to be noticed although it lies
// far below the 64 kept bits.
TEST(ExtendedAdd, boundary_cases) {
  const Extended one = ext(top, 0);
  const BinaryCase cases[] = {
      {"1 + 2^-64: tie goes to the even 1", one, ext(top, -64), one},
      {"(1 + 2^-63) + 2^-64: tie goes up to even", ext(top | 1, 0), ext(top, -64), ext(top | 2, 0)},
      {"1 + (2^-64 + 2^-127): above the tie", one, ext(top | 1, -64), ext(top | 1, 0)},
      {"(2 - 2^-63) + 2^-64: carry into the next binade", ext(ones, 0), ext(top, -64), ext(top, 1)},
      {"(2 - 2^-63) + 2^-63 = 2 exactly", ext(ones, 0), ext(top, -63), ext(top, 1)},
      {"(2^64 - 1) + 1 = 2^64", ext(ones, 63), one, ext(top, 64)},
      {"1 + 2^-1000", one, ext(top, -1000), one},
      {"2^-1000 + 1 (operands swapped)", ext(top, -1000), one, one},
      {"3 + 5", ext(0xC000'0000'0000'0000u, 1), ext(0xA000'0000'0000'0000u, 2), ext(top, 3)},
      {"-3 + -5", ext(0xC000'0000'0000'0000u, 1, true), ext(0xA000'0000'0000'0000u, 2, true),
       ext(top, 3, true)},
      {"3 + -5", ext(0xC000'0000'0000'0000u, 1), ext(0xA000'0000'0000'0000u, 2, true),
       ext(top, 1, true)},
      // Cancellation.
      {"(1 + 2^-63) - 1", ext(top | 1, 0), ext(top, 0, true), ext(top, -63)},
      {"1 - (1 - 2^-64)", one, ext(ones, -1, true), ext(top, -64)},
      {"1 - 2^-65: tie between 1 - 2^-64 and the even 1", one, ext(top, -65, true), one},
      {"1 - (2^-65 + 2^-128): just below the tie", one, ext(top | 1, -65, true), ext(ones, -1)},
      {"1 - (2^-65 - 2^-129): just above the tie", one, ext(ones, -66, true), one},
      {"1 - 2^-200", one, ext(top, -200, true), one},
      {"2 - (2^-63 + 2^-126)", ext(top, 1), ext(top | 1, -63, true), ext(ones, 0)},
      {"(2^64 - 1) - (2^64 - 2)", ext(ones, 63), ext(ones - 1, 63, true), one},
      // Signed zeros under round to nearest.
      {"x + -x = +0", one, ext(top, 0, true), ext(0, 0)},
      {"-x + x = +0", ext(top, 0, true), one, ext(0, 0)},
      {"-0 + -0 = -0", ext(0, 0, true), ext(0, 0, true), ext(0, 0, true)},
      {"-0 + +0 = +0", ext(0, 0, true), ext(0, 0), ext(0, 0)},
      {"+0 + -0 = +0", ext(0, 0), ext(0, 0, true), ext(0, 0)},
      {"x + -0 = x", ext(top, 5, true), ext(0, 0, true), ext(top, 5, true)},
      {"-0 + x = x", ext(0, 0, true), ext(top, 5), ext(top, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(console::add(c.a, c.b)), show(c.expected));
    // Subtracting the negation is the same operation.
    EXPECT_EQ(show(console::subtract(c.a, negated(c.b))), show(c.expected));
  }
}

// An exact difference of zero is +0 whatever the signs of equal operands; only -0 - +0 stays
// negative. In 0 - x the result takes the sign opposite to that of the second operand.
TEST(ExtendedSubtract, signed_zeros) {
  const BinaryCase cases[] = {
      {"+0 - +0 = +0", ext(0, 0), ext(0, 0), ext(0, 0)},
      {"-0 - +0 = -0", ext(0, 0, true), ext(0, 0), ext(0, 0, true)},
      {"+0 - -0 = +0", ext(0, 0), ext(0, 0, true), ext(0, 0)},
      {"-0 - -0 = +0", ext(0, 0, true), ext(0, 0, true), ext(0, 0)},
      {"x - x = +0", ext(top | 7, 9), ext(top | 7, 9), ext(0, 0)},
      {"-x - -x = +0", ext(top | 7, 9, true), ext(top | 7, 9, true), ext(0, 0)},
      {"0 - x = -x", ext(0, 0), ext(top, 3), ext(top, 3, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(console::subtract(c.a, c.b)), show(c.expected));
  }
}

// Bit 31 of a significand weighs 2^-32. So (1 + 3 x 2^-32)(1 + 2^-32) = 1 + 2^-30 + 3 x 2^-64,
// which is one and a half units of the last place above 1 + 2^-30, and the tie goes to two units,
// the even one. The sign is negative when the operands' signs differ, for zeros too.
TEST(ExtendedMultiply, boundary_cases) {
  const BinaryCase cases[] = {
      {"(1 + 2^-32)^2: tie goes to the even 1 + 2^-31", ext(top | (1ull << 31), 0),
       ext(top | (1ull << 31), 0), ext(top | (1ull << 32), 0)},
      {"(1 + 2^-32)(1 + 2^-32 + 2^-63) = 1 + 2^-31 + 3 x 2^-64 + 2^-95: up",
       ext(top | (1ull << 31), 0), ext(top | (1ull << 31) | 1, 0), ext(top | (1ull << 32) | 2, 0)},
      {"(1 + 3 x 2^-32)(1 + 2^-32): tie goes up to even", ext(top | (3ull << 31), 0),
       ext(top | (1ull << 31), 0), ext(top | (1ull << 33) | 2, 0)},
      {"(2 - 2^-63)^2 = 4 - 2^-61 + 2^-126", ext(ones, 0), ext(ones, 0), ext(ones - 1, 1)},
      {"3 x 3 = 9", ext(0xC000'0000'0000'0000u, 1), ext(0xC000'0000'0000'0000u, 1),
       ext(0x9000'0000'0000'0000u, 3)},
      {"-2 x -3 = 6", ext(top, 1, true), ext(0xC000'0000'0000'0000u, 1, true),
       ext(0xC000'0000'0000'0000u, 2)},
      {"2^-3000 x 2^3000", ext(top, -3000), ext(top, 3000), ext(top, 0)},
      {"-0 x 5 = -0", ext(0, 0, true), ext(0xA000'0000'0000'0000u, 2), ext(0, 0, true)},
      {"-0 x -5 = +0", ext(0, 0, true), ext(0xA000'0000'0000'0000u, 2, true), ext(0, 0)},
      {"5 x -0 = -0", ext(0xA000'0000'0000'0000u, 2), ext(0, 0, true), ext(0, 0, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(console::multiply(c.a, c.b)), show(c.expected));
  }
}

// 1 / 3 is 4/3 x 2^-2, whose bits repeat 1010 without end; the part cut off is two thirds of a
// unit, so the last digit rounds from A to B. For 1 / (2 - 2^-63) the quotient is 2^-1 x (1 +
// 2^-64 + 2^-128 + ...), barely above a tie, and must go up to top | 1. The divisors are all
// nonzero.
TEST(ExtendedDivide, boundary_cases) {
  const BinaryCase cases[] = {
      {"1 / 3", ext(top, 0), ext(0xC000'0000'0000'0000u, 1), ext(0xAAAA'AAAA'AAAA'AAABu, -2)},
      {"2 / 3", ext(top, 1), ext(0xC000'0000'0000'0000u, 1), ext(0xAAAA'AAAA'AAAA'AAABu, -1)},
      {"1 / 1", ext(top, 0), ext(top, 0), ext(top, 0)},
      {"6 / 3", ext(0xC000'0000'0000'0000u, 2), ext(0xC000'0000'0000'0000u, 1), ext(top, 1)},
      {"(2 - 2^-63) / 1", ext(ones, 0), ext(top, 0), ext(ones, 0)},
      {"1 / (2 - 2^-63)", ext(top, 0), ext(ones, 0), ext(top | 1, -1)},
      {"1 / (1 + 2^-63)", ext(top, 0), ext(top | 1, 0), ext(ones - 1, -1)},
      {"(2^64 - 1) / (2^64 - 1)", ext(ones, 0), ext(ones, 7), ext(top, -7)},
      {"5 / -2 = -2.5", ext(0xA000'0000'0000'0000u, 2), ext(top, 1, true),
       ext(0xA000'0000'0000'0000u, 1, true)},
      {"-0 / 5 = -0", ext(0, 0, true), ext(0xA000'0000'0000'0000u, 2), ext(0, 0, true)},
      {"+0 / -5 = -0", ext(0, 0), ext(0xA000'0000'0000'0000u, 2, true), ext(0, 0, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(console::divide(c.a, c.b)), show(c.expected));
  }
}

// Binary32 keeps 24 of the 64 bits, so in the normal range bits 0 to 39 are dropped and bit 39
// alone is the tie. Below 2^-126 the spacing stays at 2^-149 and fewer bits are kept: 2.5 x 2^-149
// lies midway between 2 and 3 units and goes to 2.
TEST(ExtendedToFloat, boundary_cases) {
  struct Case {
    const char* name;
    Extended x;
    // The expected result as a bit pattern, so that infinities, subnormals and -0 can be written
    // down exactly.
    std::uint32_t bits;
    // Set when the rounded result is infinite, which can happen below 2^128: 2^128 - 2^103 lies
    // midway between the largest finite value, 2^128 - 2^104, and 2^128, and the tie goes up.
    bool overflow;
  };
  const Case cases[] = {
      {"+0", ext(0, 0), 0x0000'0000u, false},
      {"-0", ext(0, 0, true), 0x8000'0000u, false},
      {"1", ext(top, 0), 0x3F80'0000u, false},
      {"1 + 2^-24: tie goes to the even 1", ext(top | (1ull << 39), 0), 0x3F80'0000u, false},
      {"1 + 2^-24 + 2^-63: above the tie", ext(top | (1ull << 39) | 1, 0), 0x3F80'0001u, false},
      {"1 + 3 x 2^-24: tie goes up to even", ext(top | (3ull << 39), 0), 0x3F80'0002u, false},
      {"2 - 2^-25: carry into the next binade", ext(0xFFFF'FF80'0000'0000u, 0), 0x4000'0000u,
       false},
      {"largest finite", ext(0xFFFF'FF00'0000'0000u, 127), 0x7F7F'FFFFu, false},
      {"just below 2^128 - 2^103", ext(0xFFFF'FF7F'FFFF'FFFFu, 127), 0x7F7F'FFFFu, false},
      {"2^128 - 2^103 overflows", ext(0xFFFF'FF80'0000'0000u, 127), 0x7F80'0000u, true},
      {"-(2^128 - 2^103) overflows", ext(0xFFFF'FF80'0000'0000u, 127, true), 0xFF80'0000u, true},
      {"2^128 overflows", ext(top, 128), 0x7F80'0000u, true},
      {"2^100000 overflows", ext(top, 100000), 0x7F80'0000u, true},
      {"smallest normal 2^-126", ext(top, -126), 0x0080'0000u, false},
      {"2^-126 - 2^-150: tie goes up to the smallest normal", ext(0xFFFF'FF00'0000'0000u, -127),
       0x0080'0000u, false},
      {"2^-126 - 2^-149: largest subnormal", ext(0xFFFF'FE00'0000'0000u, -127), 0x007F'FFFFu,
       false},
      {"smallest subnormal 2^-149", ext(top, -149), 0x0000'0001u, false},
      {"-2^-149", ext(top, -149, true), 0x8000'0001u, false},
      {"1.5 x 2^-149: tie goes up to even 2", ext(0xC000'0000'0000'0000u, -149), 0x0000'0002u,
       false},
      {"2.5 x 2^-149: tie goes down to even 2", ext(0xA000'0000'0000'0000u, -148), 0x0000'0002u,
       false},
      {"2^-150: half the smallest subnormal gives 0", ext(top, -150), 0x0000'0000u, false},
      {"-2^-150 gives -0", ext(top, -150, true), 0x8000'0000u, false},
      {"2^-150 + 2^-213 gives the smallest subnormal", ext(top | 1, -150), 0x0000'0001u, false},
      {"2^-150 x (2 - 2^-63)", ext(ones, -150), 0x0000'0001u, false},
      {"2^-151", ext(ones, -151), 0x0000'0000u, false},
      {"2^-100000", ext(top, -100000, true), 0x8000'0000u, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const console::RoundedFloat r = console::to_float(c.x);
    EXPECT_EQ(show_bits(r.value), show_bits(std::bit_cast<float>(c.bits)));
    EXPECT_EQ(r.overflow, c.overflow);
  }
}

// The same boundaries for binary64: 53 bits are kept, so bit 10 alone is the tie in the normal
// range, and the spacing below 2^-1022 is 2^-1074. The overflow tie is 2^1024 - 2^970, half a unit
// above the largest finite value.
TEST(ExtendedToDouble, boundary_cases) {
  struct Case {
    const char* name;
    Extended x;
    std::uint64_t bits;
    bool overflow;
  };
  const Case cases[] = {
      {"+0", ext(0, 0), 0, false},
      {"-0", ext(0, 0, true), 0x8000'0000'0000'0000u, false},
      {"1", ext(top, 0), 0x3FF0'0000'0000'0000u, false},
      {"1 + 2^-53: tie goes to the even 1", ext(top | (1ull << 10), 0), 0x3FF0'0000'0000'0000u,
       false},
      {"1 + 3 x 2^-53: tie goes up to even", ext(top | (3ull << 10), 0), 0x3FF0'0000'0000'0002u,
       false},
      {"1 + 2^-53 + 2^-63: above the tie", ext(top | (1ull << 10) | 1, 0), 0x3FF0'0000'0000'0001u,
       false},
      {"largest finite", ext(0xFFFF'FFFF'FFFF'F800u, 1023), 0x7FEF'FFFF'FFFF'FFFFu, false},
      {"just below 2^1024 - 2^970", ext(0xFFFF'FFFF'FFFF'FBFFu, 1023), 0x7FEF'FFFF'FFFF'FFFFu,
       false},
      {"2^1024 - 2^970 overflows", ext(0xFFFF'FFFF'FFFF'FC00u, 1023), 0x7FF0'0000'0000'0000u, true},
      {"-(2^1024 - 2^970) overflows", ext(0xFFFF'FFFF'FFFF'FC00u, 1023, true),
       0xFFF0'0000'0000'0000u, true},
      {"2^1024 overflows", ext(top, 1024), 0x7FF0'0000'0000'0000u, true},
      {"smallest normal 2^-1022", ext(top, -1022), 0x0010'0000'0000'0000u, false},
      {"2^-1022 - 2^-1075: tie goes up to the smallest normal", ext(0xFFFF'FFFF'FFFF'F800u, -1023),
       0x0010'0000'0000'0000u, false},
      {"smallest subnormal 2^-1074", ext(top, -1074), 1, false},
      {"3 x 2^-1075: tie goes up to even 2", ext(0xC000'0000'0000'0000u, -1074), 2, false},
      {"2^-1075: half the smallest subnormal gives 0", ext(top, -1075), 0, false},
      {"-2^-1075 gives -0", ext(top, -1075, true), 0x8000'0000'0000'0000u, false},
      {"2^-1075 + 2^-1138", ext(top | 1, -1075), 1, false},
      {"2^-1076", ext(ones, -1076), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const console::RoundedDouble r = console::to_double(c.x);
    EXPECT_EQ(show_bits(r.value), show_bits(std::bit_cast<double>(c.bits)));
    EXPECT_EQ(r.overflow, c.overflow);
  }
}

// These conversions lose nothing, so the expected fields are exact. The 24 bits of a float move up
// by 40: 0x8CCCCD for 1.1 becomes 0x8CCC'CD00'0000'0000. Subnormals come out normalised, with bit
// 63 set and a smaller exponent. A product of two floats has at most 48 significant bits and fits
// whole: (2^24 - 1)^2 is 0xFFFF'FE00'0001, shifted up by 16.
TEST(ExtendedConversion, exact_inputs) {
  struct Case {
    const char* name;
    // Computed while the table is built; each row calls the conversion it names.
    Extended actual;
    Extended expected;
  };
  const Case cases[] = {
      {"float 1", Extended::from_float(1.0f), ext(top, 0)},
      {"float -0", Extended::from_float(-0.0f), ext(0, 0, true)},
      {"float +0", Extended::from_float(0.0f), ext(0, 0)},
      {"float 1.1", Extended::from_float(std::bit_cast<float>(0x3F8C'CCCDu)),
       ext(0x8CCC'CD00'0000'0000u, 0)},
      {"float largest", Extended::from_float(std::bit_cast<float>(0x7F7F'FFFFu)),
       ext(0xFFFF'FF00'0000'0000u, 127)},
      {"float smallest normal", Extended::from_float(std::bit_cast<float>(0x0080'0000u)),
       ext(top, -126)},
      {"float largest subnormal", Extended::from_float(std::bit_cast<float>(0x007F'FFFFu)),
       ext(0xFFFF'FE00'0000'0000u, -127)},
      {"float smallest subnormal", Extended::from_float(std::bit_cast<float>(0x8000'0001u)),
       ext(top, -149, true)},
      {"double 1", Extended::from_double(1.0), ext(top, 0)},
      {"double -0", Extended::from_double(-0.0), ext(0, 0, true)},
      {"double largest", Extended::from_double(std::bit_cast<double>(0x7FEF'FFFF'FFFF'FFFFu)),
       ext(0xFFFF'FFFF'FFFF'F800u, 1023)},
      {"double smallest subnormal", Extended::from_double(std::bit_cast<double>(std::uint64_t{1})),
       ext(top, -1074)},
      {"double 3 x 2^-1074", Extended::from_double(std::bit_cast<double>(std::uint64_t{3})),
       ext(0xC000'0000'0000'0000u, -1073)},
      {"uint64 0", Extended::from_uint64(0), ext(0, 0)},
      {"uint64 1", Extended::from_uint64(1), ext(top, 0)},
      {"uint64 10", Extended::from_uint64(10), ext(0xA000'0000'0000'0000u, 3)},
      {"uint64 2^64 - 1", Extended::from_uint64(ones), ext(ones, 63)},
      {"product 1.1 x 1.1",
       console::product(std::bit_cast<float>(0x3F8C'CCCDu), std::bit_cast<float>(0x3F8C'CCCDu)),
       ext(0x9AE1'481E'B852'0000u, 0)},
      {"product largest x largest",
       console::product(std::bit_cast<float>(0x7F7F'FFFFu), std::bit_cast<float>(0x7F7F'FFFFu)),
       ext(0xFFFF'FE00'0001'0000u, 255)},
      {"product smallest subnormal squared",
       console::product(std::bit_cast<float>(0x0000'0001u), std::bit_cast<float>(0x8000'0001u)),
       ext(top, -298, true)},
      {"product -0 x 3", console::product(-0.0f, 3.0f), ext(0, 0, true)},
      {"product -0 x -3", console::product(-0.0f, -3.0f), ext(0, 0)},
      {"product -2 x -3", console::product(-2.0f, -3.0f), ext(0xC000'0000'0000'0000u, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(c.actual), show(c.expected));
  }
}

// Signs are ignored, so 8 and -8 compare equal. Zero needs its own treatment: its stored exponent
// 0 is larger than -5000, yet it must rank below 2^-5000. Between nonzero values the exponent
// decides first: 2^3 is above ext(ones, 2), although its significand is smaller.
TEST(ExtendedCompare, magnitudes) {
  struct Case {
    Extended a;
    Extended b;
    int expected;
  };
  const Case cases[] = {
      {ext(0, 0), ext(0, 0, true), 0},       {ext(0, 0), ext(top, -5000), -1},
      {ext(top, -5000), ext(0, 0, true), 1}, {ext(top, 3), ext(top, 3, true), 0},
      {ext(top, 3), ext(ones, 2), 1},        {ext(top | 1, 3), ext(top, 3), 1},
      {ext(top, -3), ext(top, 3, true), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.a) + " vs " + show(c.b));
    EXPECT_EQ(console::compare_magnitude(c.a, c.b), c.expected);
  }
}

// The fused forms give what their definitions give, step by step, including the double rounding
// of a sum that is first rounded to 64 bits and then to binary32. The operands straddle the limits
// of the short way: the alignment of the two terms around 62 bits, results at the ends of the
// normal range, subnormal and zero operands, and sparse significands whose sums land on ties.
class FloatSource {
 public:
  // A fixed seed gives the same operands on each run, so a reported failure can be repeated.
  explicit FloatSource(std::uint64_t seed) : random_(seed) {}

  // The 23 fraction bits in one of three shapes: fully random, one or two set bits (the two draws
  // may coincide), or a run of ones from the bottom, which a shift by 23 makes empty. The sparse
  // shapes reach ties and long carries that random bits would rarely hit.
  std::uint32_t fraction() {
    switch (random_() % 3) {
      case 0:
        return static_cast<std::uint32_t>(random_()) & 0x7F'FFFFu;
      case 1: {
        std::uint32_t f = 0;
        for (int i = 0; i < 2; ++i) f |= 1u << (random_() % 23);
        return f;
      }
      default:
        return 0x7F'FFFFu >> (random_() % 24);
    }
  }

  // A float with an exponent field in [low, high], clamped to 0..254; field 0 gives a
  // subnormal or a zero.
  float with_field(std::int64_t low, std::int64_t high) {
    // Both ends belong to the range, hence the + 1; high must not be below low.
    const auto span = static_cast<std::uint64_t>(high - low + 1);
    // Signed, because callers compute their ranges from other operands and may go past either end:
    // fields 120 and 0 with an offset of -3 ask for 120 + 0 - 127 - 3 = -10.
    std::int64_t field = low + static_cast<std::int64_t>(random_() % span);
    if (field < 0) field = 0;
    // Field 255 would be an infinity or a NaN, which these comparisons leave out.
    if (field > 254) field = 254;
    std::uint32_t bits = (static_cast<std::uint32_t>(field) << 23) | fraction();
    if (random_() % 2 == 0) bits |= 0x8000'0000u;
    return std::bit_cast<float>(bits);
  }

  std::uint64_t next() { return random_(); }

 private:
  std::mt19937_64 random_;
};

// The biased exponent without the sign bit: 127 for 1.0f, 0 for zeros and subnormals. For normal a
// and b, field_of(a) + field_of(b) - 127 is the field of their product, or one less than it when
// the significands multiply to 2 or more.
std::int64_t field_of(float value) {
  return static_cast<std::int64_t>((std::bit_cast<std::uint32_t>(value) >> 23) & 0xFF);
}

TEST(ExtendedFused, same_as_composed_operations) {
  FloatSource source(0x5EED'F00Du);
  int failures = 0;
  // The loop ends after ten or eleven reports, as one round can add two, so a broken operation
  // does not flood the log.
  for (int i = 0; i < 400000 && failures < 10; ++i) {
    float a = 0;
    float b = 0;
    float c = 0;
    switch (i % 4) {
      case 0:  // anywhere
        a = source.with_field(0, 254);
        b = source.with_field(0, 254);
        c = source.with_field(0, 254);
        break;
      case 1:  // the two terms at every alignment up to past 62 bits
        a = source.with_field(100, 154);
        b = source.with_field(100, 154);
        // Places c up to 70 binary places above or below the product. With both fields at 127, c
        // gets a field from 57 to 197.
        c = source.with_field(field_of(a) + field_of(b) - 127 - 70,
                              field_of(a) + field_of(b) - 127 + 70);
        break;
      case 2:  // results near the top and the bottom of the normal range
        a = source.with_field(120, 134);
        // The first factor is near 1, so the product lands near b, at the top or bottom of the
        // range. Results that overflow to infinity are compared like any others.
        b = source.next() % 2 == 0 ? source.with_field(240, 254) : source.with_field(0, 16);
        c = source.with_field(field_of(a) + field_of(b) - 127 - 3,
                              field_of(a) + field_of(b) - 127 + 3);
        break;
      default:  // zeros
        a = source.with_field(1, 254);
        // With b zero, both terms are zeros and only the sign of the result is in question;
        // otherwise the product meets a zero c and is merely rounded to binary32.
        b = source.next() % 3 == 0 ? 0.0f : source.with_field(1, 254);
        c = source.next() % 2 == 0 ? 0.0f : -0.0f;
        if (source.next() % 2 == 0) b = -b;
        break;
    }
    const float fused = console::fused_product_sum(a, b, c);
    // This is the reference: the product is exact, add rounds to 64 bits, and to_float rounds a
    // second time. Adding in plain binary32 would round at other places and give no valid
    // comparison.
    const float composed =
        console::to_float(console::add(console::product(a, b), Extended::from_float(c))).value;
    // The same operands for the sum of two: a with c, or a with a neighbour of a.
    const float d = (i % 2 == 0) ? c : source.with_field(field_of(a) - 45, field_of(a) + 45);
    // In odd rounds the second term lies within 45 exponent steps of the first, so the 24-bit
    // significands overlap, touch or leave a gap between them. In even rounds it is c, with
    // whatever distance that case chose.
    const float sum = console::extended_sum(a, d);
    const float composed_sum =
        console::to_float(console::add(Extended::from_float(a), Extended::from_float(d))).value;
    // Compared as bits, so a zero of the wrong sign counts as a failure.
    if (show_bits(fused) != show_bits(composed)) {
      ++failures;
      ADD_FAILURE() << "fused_product_sum(" << show_bits(a) << ", " << show_bits(b) << ", "
                    << show_bits(c) << ") gave " << show_bits(fused) << ", expected "
                    << show_bits(composed);
    }
    if (show_bits(sum) != show_bits(composed_sum)) {
      ++failures;
      ADD_FAILURE() << "extended_sum(" << show_bits(a) << ", " << show_bits(d) << ") gave "
                    << show_bits(sum) << ", expected " << show_bits(composed_sum);
    }
  }
}

// The double rounding is real. With a = 0x3F8E31C1 and b = 0x336671F6, a x b is
// 2^-24 + 118 x 2^-71: 1 + a x b lies just above the binary32 tie 1 + 2^-24, so a single rounding
// would give 1 + 2^-23; rounded to 64 bits first it is the tie itself, which goes to the even 1.
// With a = 0x3F92FDB4 and b = 0x335EECD8, a x b is 2^-24 - 2^-66: (1 + 2^-23) + a x b lies just
// below the tie 1 + 3 x 2^-24, a single rounding would give 1 + 2^-23, the two give 1 + 2^-22.
TEST(ExtendedFused, rounds_twice) {
  struct Case {
    std::uint32_t a, b, c;  // bits of the operands of a x b + c
    // The product the case is built on, checked before the sum. In the first row 0x76 is 118, and
    // its lowest bit weighs 2^(16 - 63 - 24) = 2^-71. In the last row the significand is 2^22
    // short of 2^64, and 2^(22 - 63 - 25) = 2^-66.
    Extended exact_product;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0x3F8E'31C1u, 0x3366'71F6u, 0x3F80'0000u, ext(0x8000'0000'0076'0000u, -24), 0x3F80'0000u},
      {0xBF8E'31C1u, 0x3366'71F6u, 0xBF80'0000u, ext(0x8000'0000'0076'0000u, -24, true),
       0xBF80'0000u},
      {0x3F92'FDB4u, 0x335E'ECD8u, 0x3F80'0001u, ext(0xFFFF'FFFF'FFC0'0000u, -25), 0x3F80'0002u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show_bits(std::bit_cast<float>(c.a)));
    const float a = std::bit_cast<float>(c.a);
    const float b = std::bit_cast<float>(c.b);
    // If the product were not the one stated, the sum would not sit beside the tie, and the check
    // below would say nothing about rounding twice.
    EXPECT_EQ(show(console::product(a, b)), show(c.exact_product));
    EXPECT_EQ(show_bits(console::fused_product_sum(a, b, std::bit_cast<float>(c.c))),
              show_bits(std::bit_cast<float>(c.expected)));
  }
}

// The portable 64 x 64 -> 128 product against the compiler's 128-bit integer.
TEST(ExtendedWide, portable_product_matches) {
#if defined(__SIZEOF_INT128__)
  // The marker keeps GCC and Clang from warning about a type outside the standard when pedantic
  // warnings are on.
  __extension__ using Unsigned128 = unsigned __int128;
  std::mt19937_64 random(12345);
  // Values around 2^32, 2^63 and 2^64, where a product put together from 32-bit halves has its
  // carries. Every ordered pair is tried.
  const std::uint64_t special[] = {
      0,        1,   2,       0xFFFF'FFFFu,           0x1'0000'0000u,        ones,
      ones - 1, top, top | 1, 0xFFFF'FFFF'0000'0000u, 0x0000'0000'FFFF'FFFFu};
  // Checks two things at once: the portable product against the built-in 128-bit type, and
  // multiply_wide, in whichever form this build uses, against the portable one.
  auto check = [](std::uint64_t a, std::uint64_t b) {
    const Unsigned128 full = static_cast<Unsigned128>(a) * b;
    const console::detail::Wide wide = console::detail::multiply_wide_portable(a, b);
    const console::detail::Wide used = console::detail::multiply_wide(a, b);
    return wide.high == static_cast<std::uint64_t>(full >> 64) &&
           wide.low == static_cast<std::uint64_t>(full) && used.high == wide.high &&
           used.low == wide.low;
  };
  for (const std::uint64_t a : special) {
    for (const std::uint64_t b : special) EXPECT_TRUE(check(a, b)) << a << " x " << b;
  }
  int failures = 0;
  for (int i = 0; i < 300000 && failures < 10; ++i) {
    const std::uint64_t a = random();
    // The random shift spreads b over many bit lengths; unshifted, half of the values would have
    // bit 63 set and small factors would hardly occur.
    const std::uint64_t b = random() >> (random() % 64);
    if (!check(a, b)) {
      ++failures;
      ADD_FAILURE() << a << " x " << b;
    }
  }
#else
  GTEST_SKIP() << "no 128-bit integer to compare with";
#endif
}

// ---------------------------------------------------------------------------------------------
// Cross-check against long double

constexpr bool long_double_is_extended = std::numeric_limits<long double>::digits == 64;

// Exact where long double has a 64-bit significand, as long as the result stays in its normal
// exponent range: the integer significand converts without rounding, and ldexp only moves the
// exponent. For ext(top, 0) this is 2^63 x 2^-63 = 1.
long double to_long_double(const Extended& x) {
  const long double magnitude =
      std::ldexp(static_cast<long double>(x.significand), x.exponent - 63);
  return x.negative ? -magnitude : magnitude;
}

Extended from_long_double(long double value) {
  const bool negative = std::signbit(value);
  // Zero has to leave here, with the sign taken by signbit: frexp returns exponent 0 for it, and
  // the last line would then produce exponent -1 instead of the 0 expected of a zero.
  if (value == 0) return ext(0, 0, negative);
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
  // The fraction times 2^64 lies in [2^63, 2^64), so it fits 64 bits and has bit 63 set. As the
  // fraction is half the significand's value in [1, 2), the exponent drops by one: 1 is 0.5 x 2^1
  // and gives (top, 0). The argument must be finite.
  return ext(static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 1, negative);
}

// Operands that reach the rounding boundaries: full random significands, sparse ones (a few set
// bits, whose sums and products land exactly on ties), and runs of ones (carries).
class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  // Each of the four shapes keeps bit 63 set, so the result is normalised and nonzero. That is
  // what lets the division test use these values as divisors without a check.
  std::uint64_t significand() {
    switch (random_() % 4) {
      case 0:
        return top | random_();
      case 1: {
        std::uint64_t s = top;
        const auto bits = random_() % 4;
        // Positions 0 to 62 only, so the leading bit is left alone; equal positions simply give
        // fewer set bits.
        for (std::uint64_t i = 0; i < bits; ++i) s |= std::uint64_t{1} << (random_() % 63);
        return s;
      }
      case 2:
        return ones << (random_() % 64);  // a run of ones from bit 63 down
      default:
        return ones - (random_() % 4);
    }
  }

  // Both exponent ends are included, and either sign is equally likely. Zeros do not occur here;
  // the hand-made tables cover them.
  Extended value(std::int32_t exponent_low, std::int32_t exponent_high) {
    const auto span = static_cast<std::uint64_t>(exponent_high - exponent_low + 1);
    return ext(significand(), exponent_low + static_cast<std::int32_t>(random_() % span),
               (random_() & 1) != 0);
  }

  // An operand whose bits below the other's last place are exactly one half of that place, or
  // one unit of its own last place either side of that. Shifts of 65 and 66 put the half place
  // one or two bits further down, where a difference with a power of two lands on a tie after
  // normalisation, with bits of the smaller operand lost below the 128-bit window.
  Extended tie_partner(const Extended& a) {
    // The number of binary places by which the result lies below a. From 64 on, no bit of it
    // reaches a's last place.
    const auto shift = static_cast<int>(1 + random_() % 66);
    std::uint64_t s = top | random_();
    if (shift < 64) {
      // Bits from shift upward line up with whole units of a's last place; those below are the
      // part to be rounded off. Only the top one of them is set, which is exactly half: with shift
      // 3 the low bits are 100. The test for shift < 64 also keeps the shift of a 64-bit value
      // within the defined range.
      const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
      s = (s & ~mask) | (std::uint64_t{1} << (shift - 1));
    } else {
      s = top;
    }
    const auto nudge = random_() % 3;
    if (nudge == 1) s += 1;
    if (nudge == 2) s -= 1;
    // A nudge can destroy the leading bit: top - 1 clears bit 63, and ones + 1 wraps to 0. Such a
    // result is replaced by a plain power of two, since the operations expect normalised operands.
    if ((s & top) == 0) s = top;
    return ext(s, a.exponent - shift, (random_() & 1) != 0);
  }

  std::uint64_t next() { return random_(); }

 private:
  std::mt19937_64 random_;
};

// One count shared by the checks of a test, so that its loop can stop early. It is read once per
// round, so a round with several checks may go slightly past ten.
struct Mismatch {
  int count = 0;
  bool enough() const { return count >= 10; }
};

// Silent when the two agree in sign, significand and exponent. Otherwise it reports both operands
// in full, enough to turn the failure into a hand-made case.
void expect_same(const char* operation, const Extended& a, const Extended& b,
                 const Extended& actual, const Extended& expected, Mismatch& mismatch) {
  if (show(actual) == show(expected)) return;
  ++mismatch.count;
  ADD_FAILURE() << operation << "(" << show(a) << ", " << show(b) << ") gave " << show(actual)
                << ", expected " << show(expected);
}

TEST(ExtendedCrossCheck, add_and_subtract) {
  // With another long double, such as one that is merely a binary64, the reference itself would
  // round at a different place, so the comparison is skipped rather than failed.
  if (!long_double_is_extended) GTEST_SKIP() << "long double has no 64-bit significand";
  OperandSource source(0xADD5'0001u);
  Mismatch mismatch;
  for (int i = 0; i < 400000 && !mismatch.enough(); ++i) {
    // Exponents up to 2000, plus the distance of at most 200 for b, stay far inside the range of
    // the 80-bit format, so neither overflow nor subnormals disturb the reference.
    Extended a = source.value(-2000, 2000);
    Extended b{};
    switch (i % 4) {
      case 0:
        // Distances up to 70 cover operands that overlap and those where the smaller one falls
        // just below the larger one's last place.
        b = source.value(a.exponent - 70, a.exponent + 70);
        break;
      case 1:
        // A power of two is the special case for subtraction: the difference drops into the next
        // lower binade, where the last place is half as large and a tie sits one bit further down.
        if (source.next() % 4 == 0) a.significand = top;
        b = source.tie_partner(a);
        break;
      case 2:  // near cancellation
        // Same exponent, opposite sign, and significands at most one unit apart, so the sum is
        // zero or a single last place, and the result has to be shifted up by 63 bits.
        b = ext(a.significand - (source.next() % 3) + 1, a.exponent, !a.negative);
        // If the neighbour wrapped around or lost its leading bit, b becomes a itself, and the
        // round adds a number to itself instead of cancelling it.
        if ((b.significand & top) == 0) b = a;
        break;
      default:
        b = source.value(a.exponent - 200, a.exponent + 200);
        break;
    }
    const long double x = to_long_double(a);
    const long double y = to_long_double(b);
    expect_same("add", a, b, console::add(a, b), from_long_double(x + y), mismatch);
    // The sum must not depend on which operand is the larger one or comes first.
    expect_same("add", b, a, console::add(b, a), from_long_double(y + x), mismatch);
    expect_same("subtract", a, b, console::subtract(a, b), from_long_double(x - y), mismatch);
  }
}

TEST(ExtendedCrossCheck, multiply) {
  if (!long_double_is_extended) GTEST_SKIP() << "long double has no 64-bit significand";
  OperandSource source(0x3117'0002u);
  Mismatch mismatch;
  for (int i = 0; i < 400000 && !mismatch.enough(); ++i) {
    // Products then have exponents within about 8001 of zero, well inside the range of the 80-bit
    // format, so the processor rounds the significand once and nothing else.
    const Extended a = source.value(-4000, 4000);
    const Extended b = source.value(-4000, 4000);
    const long double expected = to_long_double(a) * to_long_double(b);
    expect_same("multiply", a, b, console::multiply(a, b), from_long_double(expected), mismatch);
  }
}

TEST(ExtendedCrossCheck, divide) {
  if (!long_double_is_extended) GTEST_SKIP() << "long double has no 64-bit significand";
  OperandSource source(0xD1F1'0003u);
  Mismatch mismatch;
  for (int i = 0; i < 300000 && !mismatch.enough(); ++i) {
    const Extended a = source.value(-4000, 4000);
    Extended b = source.value(-4000, 4000);
    if (i % 3 == 0) {
      // A dividend that is a near multiple of the divisor: quotients close to representable.
      const Extended m = source.value(-3, 3);
      // The product is itself rounded, so p / b is m or a value very close to it. Such quotients
      // leave a remainder of zero or nearly zero, which random operands hardly ever do.
      const Extended p = console::multiply(b, m);
      const Extended q = console::divide(p, b);
      expect_same("divide", p, b, q, from_long_double(to_long_double(p) / to_long_double(b)),
                  mismatch);
      continue;
    }
    expect_same("divide", a, b, console::divide(a, b),
                from_long_double(to_long_double(a) / to_long_double(b)), mismatch);
  }
}

TEST(ExtendedCrossCheck, product_of_floats) {
  if (!long_double_is_extended) GTEST_SKIP() << "long double has no 64-bit significand";
  std::mt19937_64 random(0xF10A'0004u);
  int failures = 0;
  for (int i = 0; i < 300000 && failures < 10; ++i) {
    std::uint32_t a_bits = static_cast<std::uint32_t>(random());
    std::uint32_t b_bits = static_cast<std::uint32_t>(random());
    if (i % 5 == 0) a_bits &= 0x807F'FFFFu;  // a subnormal (or zero) factor
    // Clearing bit 30 turns field 255 into 127, so an infinity or a NaN becomes a finite value of
    // magnitude in [1, 2) with the same sign and fraction. The other fields stay as drawn.
    if (((a_bits >> 23) & 0xFF) == 0xFF) a_bits &= 0xBFFF'FFFFu;
    if (((b_bits >> 23) & 0xFF) == 0xFF) b_bits &= 0xBFFF'FFFFu;
    const float a = std::bit_cast<float>(a_bits);
    const float b = std::bit_cast<float>(b_bits);
    // Two 24-bit significands give at most 48 bits, so the long double product is exact and
    // console::product has to match it without any rounding.
    const Extended expected =
        from_long_double(static_cast<long double>(a) * static_cast<long double>(b));
    const Extended actual = console::product(a, b);
    if (show(actual) != show(expected)) {
      ++failures;
      ADD_FAILURE() << show_bits(a) << " x " << show_bits(b) << " gave " << show(actual);
    }
    // The same operand also checks the plain widening, including the subnormals forced in every
    // fifth round.
    const Extended from = Extended::from_float(a);
    if (show(from) != show(from_long_double(static_cast<long double>(a)))) {
      ++failures;
      ADD_FAILURE() << "from_float " << show_bits(a) << " gave " << show(from);
    }
  }
}

TEST(ExtendedCrossCheck, from_double_and_uint64) {
  if (!long_double_is_extended) GTEST_SKIP() << "long double has no 64-bit significand";
  std::mt19937_64 random(0xD0B1'0005u);
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 10; ++i) {
    std::uint64_t bits = random();
    if (i % 5 == 0) bits &= 0x800F'FFFF'FFFF'FFFFu;  // subnormal
    // As for binary32: field 2047 becomes 1023, which moves infinities and NaNs into [1, 2).
    if (((bits >> 52) & 0x7FF) == 0x7FF) bits &= 0xBFFF'FFFF'FFFF'FFFFu;
    const double d = std::bit_cast<double>(bits);
    // Widening is exact here, since 53 bits fit into 64 and even 2^-1074 is a normal number in the
    // 80-bit format.
    if (show(Extended::from_double(d)) != show(from_long_double(static_cast<long double>(d)))) {
      ++failures;
      ADD_FAILURE() << "from_double " << show_bits(d);
    }
    // The shift varies the position of the leading bit, and with it the distance the conversion
    // must normalise over.
    const std::uint64_t n = random() >> (random() % 64);
    if (show(Extended::from_uint64(n)) != show(from_long_double(static_cast<long double>(n)))) {
      ++failures;
      ADD_FAILURE() << "from_uint64 " << n;
    }
  }
}

TEST(ExtendedCrossCheck, compare_magnitude) {
  if (!long_double_is_extended) GTEST_SKIP() << "long double has no 64-bit significand";
  OperandSource source(0xC0A7'0006u);
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 10; ++i) {
    const Extended a = source.value(-50, 50);
    // Even rounds draw independent values, where the exponents mostly settle the order. Odd rounds
    // take the same exponent and a significand at most one unit away, so the last bit decides or
    // the two are equal.
    const Extended b = (i % 2 == 0) ? source.value(-50, 50)
                                    : ext(a.significand - (source.next() % 3) + 1, a.exponent,
                                          (source.next() & 1) != 0);
    // A neighbour that wrapped to 0 or fell below top is not normalised, so the comparison is not
    // defined for it by these tests, and the round is dropped.
    if ((b.significand & top) == 0) continue;
    const long double x = std::fabs(to_long_double(a));
    const long double y = std::fabs(to_long_double(b));
    const int expected = x < y ? -1 : (x > y ? 1 : 0);
    if (console::compare_magnitude(a, b) != expected) {
      ++failures;
      ADD_FAILURE() << show(a) << " vs " << show(b);
    }
  }
}

// Values that round to binary32 and binary64 near their ties, near overflow and through the
// subnormal range.
Extended rounding_operand(OperandSource& source, int kept_bits, std::int32_t exponent_low,
                          std::int32_t exponent_high) {
  Extended x = source.value(exponent_low, exponent_high);
  // Half of the operands remain as drawn; the others are moved onto or right beside a tie.
  if (source.next() % 2 == 0) {
    // Put the dropped bits at exactly one half, or one unit either side of it. Below the normal
    // range fewer bits are kept; aim at a random count of kept bits there.
    const auto kept = static_cast<int>(1 + source.next() % static_cast<std::uint64_t>(kept_bits));
    // At least 11 and at most 63 for the counts used here, so the shifts below are defined. With
    // 24 bits kept, 40 are dropped and the half is bit 39, the same bit as in the binary32 tie
    // rows above.
    const int dropped = 64 - kept;
    const std::uint64_t mask = (std::uint64_t{1} << dropped) - 1;
    std::uint64_t s = (x.significand & ~mask) | (std::uint64_t{1} << (dropped - 1));
    // Zero leaves the exact tie; one and two put the value a single unit of the 64-bit significand
    // above or below it, which must turn the rounding the other way.
    const auto nudge = source.next() % 3;
    if (nudge == 1) s += 1;
    if (nudge == 2) s -= 1;
    if ((s & top) == 0) s = top;
    x.significand = s;
  }
  return x;
}

TEST(ExtendedCrossCheck, to_float) {
  if (!long_double_is_extended) GTEST_SKIP() << "long double has no 64-bit significand";
  OperandSource source(0x0F1A'0007u);
  int failures = 0;
  for (int i = 0; i < 400000 && failures < 10; ++i) {
    Extended x{};
    switch (i % 3) {
      case 0:
        x = rounding_operand(source, 24, -126, 127);
        break;
      case 1:
        // At exponent 128 every value overflows; at 127 only those that round past the largest
        // finite value do; the lower exponents must stay finite.
        x = rounding_operand(source, 24, 125, 128);  // near overflow
        break;
      default:
        // Reaches from below 2^-150, where the result is zero, through the subnormals to just
        // above the smallest normal 2^-126, so the step between the two ranges is crossed as well.
        x = rounding_operand(source, 24, -152, -124);  // subnormal range
        break;
    }
    const long double exact = to_long_double(x);
    // The cast rounds the exact value once, to nearest even in the default rounding mode, and
    // turns an overflow into an infinity.
    const float expected = static_cast<float>(exact);
    const console::RoundedFloat r = console::to_float(x);
    // The operand is finite, so an infinite expected value can only come from overflow, and isinf
    // serves as the reference for the flag.
    if (show_bits(r.value) != show_bits(expected) || r.overflow != std::isinf(expected)) {
      ++failures;
      ADD_FAILURE() << show(x) << " gave " << show_bits(r.value) << ", expected "
                    << show_bits(expected);
    }
  }
}

TEST(ExtendedCrossCheck, to_double) {
  if (!long_double_is_extended) GTEST_SKIP() << "long double has no 64-bit significand";
  OperandSource source(0x0D0B'0008u);
  int failures = 0;
  for (int i = 0; i < 400000 && failures < 10; ++i) {
    Extended x{};
    switch (i % 3) {
      case 0:
        // The full normal range of binary64 with up to 53 bits kept; a count of exactly 53 puts
        // the half at bit 10, and smaller counts give values that are mostly exact or far from a
        // tie.
        x = rounding_operand(source, 53, -1022, 1023);
        break;
      case 1:
        x = rounding_operand(source, 53, 1021, 1024);  // near overflow
        break;
      default:
        // From below half the smallest subnormal, 2^-1075, up past the smallest normal, 2^-1022.
        x = rounding_operand(source, 53, -1077, -1020);  // subnormal range
        break;
    }
    const long double exact = to_long_double(x);
    const double expected = static_cast<double>(exact);
    const console::RoundedDouble r = console::to_double(x);
    if (show_bits(r.value) != show_bits(expected) || r.overflow != std::isinf(expected)) {
      ++failures;
      ADD_FAILURE() << show(x) << " gave " << show_bits(r.value) << ", expected "
                    << show_bits(expected);
    }
  }
}

}  // namespace
