#include "console/number_input.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "console/runtime_error.h"
#include "tests/support/exact_decimal.h"

namespace {

using console::ErrorSite;

constexpr std::size_t line_end = SIZE_MAX;  // in a case: the rest is the end of the line

// One conversion, with a raised error caught.
struct Converted {
  std::uint8_t error = 0;  // 0: no error
  ErrorSite site{};
  std::uint32_t bits = 0;
  std::size_t rest = 0;
};

Converted convert(std::string_view line, std::size_t index = 0) {
  try {
    const console::ParseResult result = console::parse_number(line, index);
    return Converted{0, ErrorSite{}, std::bit_cast<std::uint32_t>(result.value), result.rest};
  } catch (const console::RuntimeError& error) {
    return Converted{error.number, error.site, 0, 0};
  }
}

struct ValueCase {
  std::string_view input;
  std::uint32_t bits;
  std::size_t rest = line_end;
};

void verify(const ValueCase& c) {
  SCOPED_TRACE(std::string("input \"") + std::string(c.input) + "\"");
  const Converted result = convert(c.input);
  ASSERT_EQ(result.error, 0) << "site 0x" << std::hex << static_cast<std::uint32_t>(result.site);
  EXPECT_EQ(result.bits, c.bits) << std::hex << "got 0x" << result.bits;
  EXPECT_EQ(result.rest, c.rest == line_end ? c.input.size() : c.rest);
}

struct ErrorCase {
  std::string_view input;
  std::uint8_t error;
  ErrorSite site;
};

void verify(const ErrorCase& c) {
  SCOPED_TRACE(std::string("input \"") + std::string(c.input) + "\"");
  const Converted result = convert(c.input);
  EXPECT_EQ(result.error, c.error) << std::hex << "value 0x" << result.bits;
  EXPECT_EQ(result.site, c.site);
}

// ---------------------------------------------------------------------------------------------

TEST(NumberInputDecimal, typical_readings) {
  // clang-format off
  const ValueCase cases[] = {
      {"100", 0x42C8'0000},           // 100
      {"235.5", 0x436B'8000},         // 235.5
      {"0.1", 0x3DCC'CCCD},           // 0.1
      {"1.1", 0x3F8C'CCCD},           // 1.1
      {"0.04", 0x3D23'D70A},          // 0.04
      {"2.5E-1", 0x3E80'0000},        // 0.25
      {"1E3", 0x447A'0000},           // 1000
      {"1D3", 0x447A'0000},           // the other exponent letter
      {"1e+3", 0x447A'0000},          // lower case, signed exponent
      {"1d-3", 0x3A83'126F},          // 0.001
      {"1 000", 0x447A'0000},         // spaces inside the digits
      {"1 E 3", 0x447A'0000},         // spaces around the letter
      {"1E", 0x3F80'0000},            // exponent without digits
      {"1E+", 0x3F80'0000},           // ... and with a sign only
      {"1E-", 0x3F80'0000},
      {".5", 0x3F00'0000},            // no digit before the point
      {"5.", 0x40A0'0000},            // none after it
      {"+7", 0x40E0'0000},            // a plus sign
      {"007.50", 0x40F0'0000},        // leading and trailing zeros
      {"0.000123", 0x3900'F990},      // 1.23E-4, zeros on both sides of the point
      {"-2.5", 0xC020'0000},
      {"   42", 0x4228'0000},         // blanks before
      {"42   ", 0x4228'0000},         // blanks after
      {" - 12 . 5 ", 0xC148'0000},    // blanks before, between and after the parts
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
}

// Rounding to binary32 where the decimal lies at or near a midpoint.
TEST(NumberInputDecimal, boundary_round_even) {
  // clang-format off
  const ValueCase cases[] = {
      {"123456789", 0x4CEB'79A3},    // 123456792
      {"16777216", 0x4B80'0000},
      {"16777217", 0x4B80'0000},     // a tie, to the even 16777216
      {"16777218", 0x4B80'0001},
      {"16777219", 0x4B80'0002},     // a tie, to the even 16777220
      {"3.4028235E38", 0x7F7F'FFFF}, // the largest binary32
      {"-3.4028235E38", 0xFF7F'FFFF},
      {"1.1754944E-38", 0x0080'0000},  // the smallest normal
      {"1E-45", 0x0000'0001},        // the smallest subnormal
      {"7E-46", 0x0000'0000},        // just below half of it
      {"7.1E-46", 0x0000'0001},      // just above half of it
      {"-7E-46", 0x8000'0000},       // a negative underflow keeps its sign
      {"1E-400", 0x0000'0000},       // below binary64
      {"-1E-400", 0x8000'0000},      // -0: the sign comes after the rounding
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
}

// The value goes to binary64 first and only then to binary32, and M keeps 18 digits: near a
// binary32 midpoint that gives other results than one rounding of the typed decimal would.
// The midpoint between 1 and its upper neighbour is 1 + 2^-24 = 1.000000059604644775390625;
// 2^128 - 2^103 = 3.40282356779733661637...E38 is the binary32 overflow threshold, and the
// binary64 step below it is 2^75 (about 3.8E22).
TEST(NumberInputDecimal, two_roundings_near_binary32_midpoints) {
  const ValueCase cases[] = {
      // above the midpoint by less than half a binary64 step: onto it, then to the even 1
      {"1.00000005960464478", 0x3F80'0000},
      // above it by more than half a binary64 step: up, as one rounding would go
      {"1.0000000596046449", 0x3F80'0001},
      // above it only in the digits after the 18th, which are dropped
      {"1.000000059604644775390625000001", 0x3F80'0000},
      // below the overflow threshold by more than half a binary64 step: the largest binary32
      {"3.4028235677973364E38", 0x7F7F'FFFF},
  };
  for (const auto& c : cases) verify(c);
  // Below the overflow threshold, but the binary64 rounding lands on it.
  const ErrorCase errors[] = {
      {"3.4028235677973366E38", 6, ErrorSite::single_overflow},
      {"-3.4028235677973366E38", 6, ErrorSite::single_overflow},
  };
  for (const auto& c : errors) verify(c);
}

// Every form of zero gives +0 and consumes what it typed.
TEST(NumberInputDecimal, zero_and_no_number) {
  // clang-format off
  const ValueCase cases[] = {
      {"", 0, 0},         // the empty line
      {"   ", 0},         // blanks only
      {"-", 0},           // a sign alone
      {"+", 0},
      {".", 0},           // a point alone
      {"..", 0},          // two points: the second belongs to the mantissa
      {"E5", 0},          // an exponent without mantissa
      {"-0", 0},          // +0 whatever the sign
      {"-0.0E5", 0},
      {"-000.000", 0},
      {"abc", 0, 0},      // no number: everything left over
      {"  abc", 0, 2},
      {"-x", 0, 1},       // the sign is read, the rest left
      {"!", 0},           // a suffix takes even an empty number
      {"-#", 0},
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
}

// Where a number ends and what is left over.
TEST(NumberInputDecimal, rest_after_the_number) {
  // clang-format off
  const ValueCase cases[] = {
      {"1.2.3", 0x3F99'999A, 3},  // 1.2; the second point and 3 left over
      {".5.", 0x3F00'0000, 2},     // a digit came before the second point
      {"..5", 0, 2},               // none did: both points read, the 5 left over
      {"1+2", 0x3F80'0000, 1},     // a sign after the mantissa is no exponent
      {"1 +2", 0x3F80'0000, 2},    // ... and the spaces before it are skipped
      {"1,5", 0x3F80'0000, 1},     // the comma is no point
      {"12 !", 0x4140'0000, 3},    // a suffix after a space is no suffix
      {"12 x", 0x4140'0000, 3},
      {"1E3 x", 0x447A'0000, 4},
      {"1E x", 0x3F80'0000, 3},    // the letter is read, its digits missing
      {"1E+ 1 0", 0x5015'02F9},    // 1E10: spaces inside the exponent digits
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
}

TEST(NumberInputDecimal, index_starts_the_search) {
  struct Case {
    std::string_view line;
    std::size_t index;
    std::uint32_t bits;
    std::size_t rest;
  };
  // clang-format off
  const Case cases[] = {
      {"xx 12", 2, 0x4140'0000, 5},
      {"1 2", 1, 0x4000'0000, 3},   // only "2" is read
      {"12", 2, 0, 2},              // at the end of the line
      {"ab  ", 2, 0, 4},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Converted result = convert(c.line, c.index);
    ASSERT_EQ(result.error, 0);
    EXPECT_EQ(result.bits, c.bits);
    EXPECT_EQ(result.rest, c.rest);
  }
}

TEST(NumberInputDecimal, overflow_errors) {
  // clang-format off
  const ErrorCase cases[] = {
      {"3.4028236E38", 6, ErrorSite::single_overflow},  // above the binary32 midpoint
      {"-3.4028236E38", 6, ErrorSite::single_overflow},
      {"1E39", 6, ErrorSite::single_overflow},
      {"1E308", 6, ErrorSite::single_overflow},         // fine for binary64, not for binary32
      {"1E+ 5 0", 6, ErrorSite::single_overflow},
      {"1E400", 6, ErrorSite::decimal_overflow},        // beyond binary64
      {"-1E400", 6, ErrorSite::decimal_overflow},
      {"1.8E308", 6, ErrorSite::decimal_overflow},
      {"1E99999", 6, ErrorSite::decimal_overflow},      // the exponent counts as 32767
      {"1E39#", 6, ErrorSite::single_overflow},         // a suffix changes nothing
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
}

// The largest binary64 and the overflow threshold: 1.7976931348623157E308 is below the
// threshold, 1.7976931348623159E308 above it (the midpoint is 1.797693134862315807...E308).
TEST(NumberInputDecimal, binary64_overflow_threshold) {
  EXPECT_EQ(convert("1.7976931348623157E308").site, ErrorSite::single_overflow);
  EXPECT_EQ(convert("1.7976931348623159E308").site, ErrorSite::decimal_overflow);
  EXPECT_EQ(convert("4.9E-324").bits, 0u);  // a binary64 subnormal: zero in binary32
  EXPECT_EQ(convert("-4.9E-324").bits, 0x8000'0000u);
}

// E is formed in a wide integer and limited to -346..314 afterwards. Formed in 16 bits, a typed
// exponent near the 32767 limit plus the digit counts would wrap to the other sign.
TEST(NumberInputDecimal, exponent_does_not_wrap) {
  const ErrorCase overflow{"10000000000000000000E32767", 6, ErrorSite::decimal_overflow};
  verify(overflow);
  verify(ValueCase{"0.0000000000000000001E-32767", 0});
  verify(ValueCase{"-0.0000000000000000001E-32767", 0x8000'0000});
  verify(ValueCase{"1E-99999", 0});
}

// More digits than M holds are dropped without rounding.
TEST(NumberInputDecimal, digits_beyond_eighteen_are_dropped) {
  // clang-format off
  const ValueCase cases[] = {
      {"1000000000000000000000000", 0x6753'C21C},  // 25 digits: 1E24
      {"16777217000000000000000001E-18", 0x4B80'0000},  // the 1 in the 26th digit is dropped
      {"0.00000000000000000000000000000000000000000000000000001234", 0},
      {"1234567890123456789012345E-30", 0x35A5'B36E},  // 1.2345678901234567E-6
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
}

// ---------------------------------------------------------------------------------------------

TEST(NumberInputRadix, forms_and_sixteen_bit_reading) {
  // clang-format off
  const ValueCase cases[] = {
      {"&H10", 0x4180'0000},          // 16
      {"&h1f", 0x41F8'0000},          // 31
      {"&HaBc", 0x452B'C000},         // 2748: digits in either case
      {"&O17", 0x4170'0000},          // 15
      {"&o17", 0x4170'0000},
      {"&17", 0x4170'0000},           // octal without a letter
      {"&18", 0x3F80'0000, 2},        // 8 is no octal digit
      {"&H-A", 0xC120'0000},          // -10
      {"&H+A", 0x4120'0000},
      {"&-7", 0xC0E0'0000},
      {"&H7FFF", 0x46FF'FE00},        // 32767
      {"&H8000", 0xC700'0000},        // -32768: the 16-bit reading
      {"&HFFFF", 0xBF80'0000},        // -1
      {"&O177777", 0xBF80'0000},      // -1
      {"&HFFFF&", 0x477F'FF00},       // 65535: no 16-bit reading before "&"
      {"&H10000", 0x4780'0000},       // 65536
      {"&HFFFFFFFF", 0xBF80'0000},    // -1: a 32-bit pattern
      {"&H80000000", 0xCF00'0000},    // -2147483648
      {"&H-1", 0xBF80'0000},
      {"&H-FFFF", 0xC77F'FF00},       // -65535: its pattern FFFF0001 has an upper half
      {"&H-FFFFFFFF", 0x3F80'0000},   // the pattern of -(2^32 - 1) is 1
      {"&H1000001", 0x4B80'0000},     // 16777217, rounded to even
      {"&H", 0, 2},                   // no digits: 0
      {"&", 0, 1},
      {"&H 1", 0, 3},                 // nothing is skipped inside
      {"& 1", 0, 2},
      {" &H10 ", 0x4180'0000},        // blanks before and after
      {"&H1G", 0x3F80'0000, 3},
      {"&H1.5", 0x3F80'0000, 3},
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
}

// Digits worth 2^32 or more have no 32-bit pattern; such a number reads as 2^32 (with its sign),
// fits no suffix and raises nothing by itself.
TEST(NumberInputRadix, beyond_thirty_two_bits) {
  // clang-format off
  const ValueCase cases[] = {
      {"&H100000000", 0x4F80'0000},   // 2^32
      {"&H100000005", 0x4F80'0000},   // not 5
      {"&H-100000000", 0xCF80'0000},
      {"&O40000000000", 0x4F80'0000},  // 2^32 in octal
      {"&HFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 0x4F80'0000},
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
  const ErrorCase errors[] = {
      {"&H100000005%", 13, ErrorSite::suffix_integer},
      {"&H100000005&", 13, ErrorSite::suffix_long},
  };
  for (const auto& c : errors) verify(c);
  const std::string long_digits = "&H" + std::string(253, 'F');
  verify(ValueCase{long_digits, 0x4F80'0000});
}

// ---------------------------------------------------------------------------------------------

TEST(NumberInputSuffix, taken_when_the_number_fits) {
  // clang-format off
  const ValueCase cases[] = {
      {"12!", 0x4140'0000},
      {"12#", 0x4140'0000},
      {"12.5#", 0x4148'0000},         // any number takes # and !
      {"1E3!", 0x447A'0000},
      {"12%", 0x4140'0000},
      {"32767%", 0x46FF'FE00},
      {"-32768%", 0xC700'0000},
      {"-0%", 0},
      {"1 2%", 0x4140'0000},          // spaces inside the digits
      {"000032767%", 0x46FF'FE00},    // leading zeros count for nothing
      {"2147483647&", 0x4F00'0000},
      {"-2147483648&", 0xCF00'0000},
      {"12%x", 0x4140'0000, 3},
      {"12% ", 0x4140'0000},
      {"12#!", 0x4140'0000, 3},       // one suffix only
      {"12 %", 0x4140'0000, 3},       // after a space: left over, no check
      {"5.5 %", 0x40B0'0000, 4},
      {"&HFFFF%", 0xBF80'0000},       // -1 after the 16-bit reading
      {"&H8000%", 0xC700'0000},
      {"&HFFFFFFFF%", 0xBF80'0000},   // V = -1
      {"&H7FFFFFFF&", 0x4F00'0000},
      {"&H-80000000&", 0xCF00'0000},
      {"&H-0&", 0},
      {"&17#", 0x4170'0000},
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
}

TEST(NumberInputSuffix, errors_when_it_does_not_fit) {
  // clang-format off
  const ErrorCase cases[] = {
      {"40000%", 13, ErrorSite::suffix_integer},
      {"32768%", 13, ErrorSite::suffix_integer},
      {"-32769%", 13, ErrorSite::suffix_integer},
      {"5.5%", 13, ErrorSite::suffix_integer},       // a point
      {"5.%", 13, ErrorSite::suffix_integer},
      {"1E2%", 13, ErrorSite::suffix_integer},       // an exponent letter
      {"1E%", 13, ErrorSite::suffix_integer},
      {"%", 13, ErrorSite::suffix_integer},          // no digit
      {"-%", 13, ErrorSite::suffix_integer},
      {"99999999999999999999999%", 13, ErrorSite::suffix_integer},
      {"3000000000&", 13, ErrorSite::suffix_long},
      {"2147483648&", 13, ErrorSite::suffix_long},
      {"-2147483649&", 13, ErrorSite::suffix_long},
      {"1.0&", 13, ErrorSite::suffix_long},
      {"-&", 13, ErrorSite::suffix_long},
      {"&H10000%", 13, ErrorSite::suffix_integer},   // 65536
      {"&H%", 13, ErrorSite::suffix_integer},        // no digit
      {"&&", 13, ErrorSite::suffix_long},
      {"&H80000000&", 13, ErrorSite::suffix_long},   // V has the other sign than typed
      {"&HFFFFFFFF&", 13, ErrorSite::suffix_long},
      {"&H-80000001&", 13, ErrorSite::suffix_long},
      {"1E400%", 6, ErrorSite::decimal_overflow},    // the scaling comes first
      // 1E40: the suffix comes before the binary32 overflow
      {"99999999999999999999999999999999999999999%", 13, ErrorSite::suffix_integer},
  };
  // clang-format on
  for (const auto& c : cases) verify(c);
}

// The keyboard input catches the conversion's errors through the error handler in force.
TEST(NumberInputErrors, reach_the_error_handler) {
  for (const std::string_view line : {"1E39", "40000%"}) {
    SCOPED_TRACE(line);
    std::uint8_t caught = 0;
    const bool completed = console::with_error_handler(
        [&] { console::parse_number(line, 0); }, [&](std::uint8_t number) { caught = number; });
    EXPECT_FALSE(completed);
    EXPECT_EQ(caught, line == "1E39" ? 6 : 13);
  }
}

// ---------------------------------------------------------------------------------------------

// M and E as the lexer forms them; E before its -346..314 limit.
TEST(NumberInputLexer, mantissa_and_exponent) {
  struct Case {
    std::string_view input;
    std::uint64_t mantissa;
    std::int64_t exponent;
    bool integer_syntax;
  };
  const Case cases[] = {
      {"0.5", 500000000000000000, -18, false},
      {"123.45", 123450000000000000, -15, false},
      {"1E3", 100000000000000000, -14, false},
      {"0.0012", 120000000000000000, -20, false},
      {"1234567890123456789012", 123456789012345678, 4, true},
      {"- 1 2 . 5", 125000000000000000, -16, false},
      {"10000000000000000000E32767", 100000000000000000, 32769, false},
      {"0.0000000000000000001E-32767", 100000000000000000, -32803, false},
      {"1E99999", 100000000000000000, 32750, false},
      {"1E-99999", 100000000000000000, -32784, false},
      {"42", 420000000000000000, -16, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto token = console::detail::lex_decimal(c.input, 0);
    EXPECT_FALSE(token.all_zero);
    EXPECT_EQ(token.mantissa, c.mantissa);
    EXPECT_EQ(token.exponent, c.exponent);
    EXPECT_EQ(token.integer_syntax, c.integer_syntax);
    EXPECT_EQ(token.end, c.input.size());
  }
}

// ---------------------------------------------------------------------------------------------

// The table entry by entry against the one the exact reference computes for the same exponent.
TEST(NumberInputPowerTable, recomputed_entry_by_entry) {
  const auto& table = console::detail::power_table();
  int entry = 0;
  for (const int place : {1, 8, 64}) {
    for (int d = 1; d <= 7; ++d, ++entry) {
      const int decimal = d * place;
      SCOPED_TRACE(decimal);
      ASSERT_EQ(console::detail::power_table_exponent(entry), decimal);
      const auto positive = exact::power_of_ten(decimal);
      const auto negative = exact::power_of_ten(-decimal);
      EXPECT_EQ(table.positive[static_cast<std::size_t>(entry)].significand, positive.significand);
      EXPECT_EQ(table.positive[static_cast<std::size_t>(entry)].exponent, positive.exponent);
      EXPECT_EQ(table.negative[static_cast<std::size_t>(entry)].significand, negative.significand);
      EXPECT_EQ(table.negative[static_cast<std::size_t>(entry)].exponent, negative.exponent);
    }
  }
}

// A few entries as known bit patterns, which also pin the reference down.
TEST(NumberInputPowerTable, known_entries) {
  struct Case {
    int decimal;
    std::uint64_t significand;
    std::int32_t exponent;
  };
  // clang-format off
  const Case cases[] = {
      {1, 0xA000'0000'0000'0000, 3},
      {-1, 0xCCCC'CCCC'CCCC'CCCD, -4},
      {16, 0x8E1B'C9BF'0400'0000, 53},
      {-2, 0xA3D7'0A3D'70A3'D70A, -7},
      {-8, 0xABCC'7711'8461'CEFD, -27},
      {64, 0xC278'1F49'FFCF'A6D5, 212},
      {320, 0x8184'2F29'F2CC'E376, 1063},
      {-320, 0xFD00'B897'4782'38D1, -1064},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decimal);
    const auto entry = exact::power_of_ten(c.decimal);
    EXPECT_EQ(entry.significand, c.significand);
    EXPECT_EQ(entry.exponent, c.exponent);
  }
}

// ---------------------------------------------------------------------------------------------
// Against the exact reference.

// Converts the line both ways and reports a difference; returns the reference's outcome.
exact::Outcome expect_same(std::string_view line, std::size_t index = 0) {
  const Converted got = convert(line, index);
  const exact::Outcome want = exact::convert(line, index);
  const bool same_value = want.error != 0 || (got.bits == want.bits && got.rest == want.rest);
  if (got.error != want.error || !same_value) {
    ADD_FAILURE() << "input \"" << line << "\" index " << index << ": got "
                  << exact::describe(exact::Outcome{got.error, got.bits, got.rest}) << ", want "
                  << exact::describe(want);
  }
  return want;
}

// The scaled value itself, all 64 bits, for random M of 18 digits and E across its range: the
// rounding of each product and the order of the factors show here long before they move a
// binary32.
TEST(NumberInputReference, scaling_in_sixty_four_bits) {
  std::mt19937_64 random(0x2F'44'90'0D);
  for (int i = 0; i < 100'000; ++i) {
    std::uint64_t m = 100'000'000'000'000'000 + random() % 900'000'000'000'000'000;
    if (i % 4 == 0) m = 1 + random() % 1000;  // short mantissas too
    const int e = -346 + static_cast<int>(random() % 661);
    const console::Extended got = console::detail::scale_decimal(m, e);
    const exact::Scaled want = exact::scale_decimal(m, e);
    if (got.significand != want.significand || got.exponent != want.exponent || got.negative) {
      ADD_FAILURE() << m << "E" << e << ": got 0x" << std::hex << got.significand << std::dec
                    << " exponent " << got.exponent << ", want 0x" << std::hex << want.significand
                    << std::dec << " exponent " << want.exponent;
      break;
    }
  }
}

// Random decimal numbers of up to 25 digits with exponents across the whole range, written in
// the forms the syntax allows.
std::string random_decimal(std::mt19937_64& random) {
  const auto pick = [&](std::uint64_t count) { return random() % count; };
  std::string text;
  if (pick(8) == 0) text += "  ";
  if (const auto sign = pick(4); sign == 1) text += '-';
  else if (sign == 2) text += '+';
  const auto digits = static_cast<int>(pick(26));
  const int point =
      pick(3) == 0 ? -1 : static_cast<int>(pick(static_cast<std::uint64_t>(digits) + 1));
  const auto zeros = pick(4) == 0 ? static_cast<int>(pick(30)) : 0;  // leading zeros
  const auto style = pick(4);  // 0: random digits, 1: runs of 9, 2: runs of 0, 3: mixed
  for (int i = 0; i < digits; ++i) {
    if (i == point) text += '.';
    char c = static_cast<char>('0' + pick(10));
    if (i < zeros) c = '0';
    else if (style == 1 && pick(4) != 0) c = '9';
    else if (style == 2 && i > 0 && pick(4) != 0) c = '0';
    text += c;
    if (pick(32) == 0) text += ' ';
  }
  if (point == digits) text += '.';
  if (pick(4) != 0) {
    text += "EeDd"[pick(4)];
    if (pick(16) == 0) text += ' ';
    if (const auto sign = pick(3); sign == 1) text += '-';
    else if (sign == 2) text += '+';
    // binary32, binary64 and saturating exponents, and some near the binary32 edges
    const std::uint64_t ranges[] = {60, 360, 100'000};
    const auto range = pick(4);
    const std::int64_t exponent = range < 3 ? static_cast<std::int64_t>(pick(ranges[range]))
                                            : 30 + static_cast<std::int64_t>(pick(30));
    if (pick(16) != 0) text += std::to_string(exponent);
  }
  switch (pick(16)) {
    case 0:
      text += '%';
      break;
    case 1:
      text += '&';
      break;
    case 2:
      text += '#';
      break;
    case 3:
      text += '!';
      break;
    case 4:
      text += " x";
      break;
    case 5:
      text += ".5";
      break;
    default:
      break;
  }
  return text;
}

TEST(NumberInputReference, random_decimal_numbers) {
  std::mt19937_64 random(0x5B'6C'2A'10);
  int nonzero = 0, errors = 0;
  for (int i = 0; i < 200'000; ++i) {
    const std::string line = random_decimal(random);
    const exact::Outcome want = expect_same(line);
    if (want.error != 0) ++errors;
    else if ((want.bits & 0x7FFF'FFFFu) != 0) ++nonzero;
    if (HasFailure()) break;  // one reported difference is enough
  }
  // The generator reaches both the values and the errors.
  EXPECT_GT(nonzero, 50'000);
  EXPECT_GT(errors, 20'000);
}

// Random lines from the bytes the syntax is made of, at random start indices.
TEST(NumberInputReference, random_lines_of_number_bytes) {
  constexpr std::string_view alphabet = " 0123456789.+-eEdD&HhOo%!#x,9";
  std::mt19937_64 random(0x71'09'3E'55);
  for (int i = 0; i < 200'000; ++i) {
    std::string line(random() % 24, ' ');
    for (auto& c : line) c = alphabet[random() % alphabet.size()];
    const std::size_t index = random() % 4 == 0 ? random() % (line.size() + 1) : 0;
    expect_same(line, index);
    if (HasFailure()) break;
  }
}

// For inputs of a few digits the conversion's steps give the binary32 nearest to the decimal;
// the C library's correctly rounded conversion cross-checks the whole road, the reference
// included.
TEST(NumberInputReference, short_inputs_round_to_nearest) {
  std::mt19937_64 random(0x0C'33'17'A2);
  for (int i = 0; i < 100'000; ++i) {
    std::string line(1, static_cast<char>('1' + random() % 9));
    for (auto digits = random() % 9; digits > 0; --digits) {
      line += static_cast<char>('0' + random() % 10);
    }
    line += "E" + std::to_string(-50 + static_cast<int>(random() % 88));  // up to 1E38
    const float nearest = std::strtof(line.c_str(), nullptr);
    if (!(nearest <= 3.4028235e38f)) continue;  // beyond binary32
    const Converted got = convert(line);
    ASSERT_EQ(got.error, 0) << line;
    ASSERT_EQ(got.bits, std::bit_cast<std::uint32_t>(nearest)) << line;
  }
}

// Inputs near the binary32 and binary64 edges, digit by digit.
TEST(NumberInputReference, near_the_edges) {
  const std::string_view stems[] = {"3.40282346",        "3.40282357", "1.17549435",
                                    "1.40129846",        "7.00649232", "1.79769313486231580",
                                    "2.4703282292062327"};
  const std::string_view exponents[] = {"E38", "E-38", "E-45", "E-46", "E308", "E-324"};
  for (const auto stem : stems) {
    for (const auto exponent : exponents) {
      for (char last = '0'; last <= '9'; ++last) {
        expect_same(std::string(stem) + last + std::string(exponent));
        expect_same("-" + std::string(stem) + last + "9999999" + std::string(exponent));
      }
    }
  }
}

}  // namespace
