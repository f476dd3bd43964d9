// Number input conversion: the number at the start of a typed line as a binary32 value.
//
// The syntax, in short:
//   decimal:  [sign] digits [. digits] [E|D [sign] digits] [suffix]   letters in either case;
//             spaces anywhere inside are skipped ("- 12 . 5" is -12.5, "1 E 3" is 1000)
//   radix:    &H hex digits, &O octal digits, & octal digits, each with an optional sign after
//             the prefix and nothing skipped inside ("&H1F" is 31, "&H-A" is -10, "&17" is 15)
//   suffix:   #, ! (any number), % (a 16-bit integer), & (a 32-bit integer), right after the
//             number with no space before it
//
// A decimal number is converted in two steps: the lexer yields the sign, the first 18
// significant digits as an integer M and a decimal exponent E with M x 10^E the typed value;
// then M is scaled by powers of ten in the extended type, one rounded factor per octal digit of
// |E|, and the result is rounded to binary64 and then to binary32.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/extended.h"

namespace console {

struct ParseResult {
  float value;       // the number as binary32
  std::size_t rest;  // index of the first byte after the number, its suffix and the spaces after
};

// Converts the number that starts at `index` of `line` (spaces before it are skipped).
// `line` holds the bytes of the input line without its terminating zero byte; the end of the
// view counts as that zero byte. index <= line.size(). rest lies in index..line.size(), and is
// line.size() when nothing but spaces follows the number.
//
// Text that is no number gives 0 with rest at that text: parse_number("abc", 0) -> {0, 0}.
// Raises runtime error 6 when the value is beyond binary32 (or beyond binary64 while scaling),
// and 13 when a "%" or "&" suffix does not fit the number; nothing else fails.
// Examples: "100" -> 0x42C80000, "1.2.3" -> {1.2, 3}, "12 !" -> {12, 3}, "&HFFFF" -> -1,
// "&HFFFF&" -> 65535, "1E39" -> error 6, "40000%" -> error 13.
ParseResult parse_number(std::string_view line, std::size_t index);

namespace detail {

// What the lexer reads of a decimal number. Scaling needs only negative, all_zero, mantissa
// and exponent; the suffix rules need the integer fields.
struct DecimalToken {
  bool negative = false;        // a leading "-" was read
  bool all_zero = true;         // the mantissa holds no digit other than 0 (or no digit at all)
  std::uint64_t mantissa = 0;   // M: the first 18 significant digits, filled up to 18 digits
  std::int64_t exponent = 0;    // E: M x 10^E is the typed value, before the -346..314 limit
  bool integer_syntax = false;  // at least one digit, and neither a point nor an exponent letter
  std::uint64_t integer_magnitude = 0;  // the digits as a whole number, saturated at 2^32
  std::size_t end = 0;  // index after the last byte of the number (spaces after excluded)
};

// Reads a decimal number from `start`, the first non-blank byte. Never fails: text that is no
// number gives all_zero with end == start.
DecimalToken lex_decimal(std::string_view line, std::size_t start);

// A power of ten rounded to a 64-bit significand: significand x 2^(exponent - 63).
struct PowerOfTen {
  std::uint64_t significand;  // bit 63 set
  std::int32_t exponent;      // binary exponent of bit 63
};

// The scaling factors: for k = 0, 1, 2 and d = 1..7, entry 7k + d - 1 is 10^(d x 8^k) in
// `positive` and 10^-(d x 8^k) in `negative`, each rounded to nearest, ties to even.
inline constexpr int power_table_size = 21;
struct PowerTable {
  std::array<PowerOfTen, power_table_size> positive;
  std::array<PowerOfTen, power_table_size> negative;
};
const PowerTable& power_table();
int power_table_exponent(int entry);  // d x 8^k of an entry; 0 <= entry < power_table_size

// M x 10^E in the extended type: one rounded multiplication per nonzero octal digit of |E|,
// least significant first. m != 0; -346 <= e <= 314.
Extended scale_decimal(std::uint64_t m, int e);

}  // namespace detail

}  // namespace console
