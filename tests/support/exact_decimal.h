// A slow, exact reference for the number input conversion, for tests only.
//
// It carries out the conversion steps with arbitrary-size integers: the lexing over the line
// with its spaces removed, M and E from the digit string, the power table recomputed from its
// exponents, every product rounded to 64 bits, the rounding to binary64 and to binary32 by one
// generic rounding routine. It shares no code with the console run-time (no extended type, no
// power table, no lexer), so a fault in either shows as a difference. It needs nothing but the
// standard library, so the fuzzer can link it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exact {

// An unsigned integer of any size.
class BigInteger {
 public:
  BigInteger() = default;
  explicit BigInteger(std::uint64_t value);

  static BigInteger power(std::uint32_t base, unsigned exponent);  // base^exponent
  static BigInteger power_of_two(std::int64_t exponent);           // exponent >= 0

  bool is_zero() const { return limbs_.empty(); }
  std::int64_t bit_length() const;  // 0 for zero
  bool odd() const { return !limbs_.empty() && (limbs_[0] & 1u) != 0; }
  std::uint64_t low_word() const;  // the value modulo 2^64

  void multiply_add(std::uint32_t factor, std::uint32_t addend);  // *this = *this x factor + addend
  BigInteger operator+(const BigInteger& other) const;
  BigInteger operator-(const BigInteger& other) const;  // *this >= other
  BigInteger operator*(const BigInteger& other) const;
  BigInteger shifted_left(std::int64_t bits) const;   // bits >= 0
  BigInteger shifted_right(std::int64_t bits) const;  // bits >= 0, truncating

  friend int compare(const BigInteger& a, const BigInteger& b);  // -1, 0, 1
  friend bool operator<(const BigInteger& a, const BigInteger& b) { return compare(a, b) < 0; }
  friend bool operator<=(const BigInteger& a, const BigInteger& b) { return compare(a, b) <= 0; }
  friend bool operator==(const BigInteger& a, const BigInteger& b) { return compare(a, b) == 0; }

 private:
  void trim();
  std::vector<std::uint32_t> limbs_;  // least significant first, no zero on top
};

// A nonnegative binary number: integer x 2^lsb.
struct Binary {
  BigInteger integer;
  std::int64_t lsb = 0;
};

// x rounded to `precision` significant bits, nearest, ties to even, with no bit below 2^min_lsb
// (the subnormal range of a format). The result's integer may have precision + 1 bits when the
// rounding carried into the next power of two.
inline constexpr std::int64_t no_lower_limit = INT64_MIN / 4;
Binary round_to_bits(const Binary& x, std::int64_t precision, std::int64_t min_lsb);

// 10^decimal_exponent (decimal_exponent != 0) rounded to a 64-bit significand: the value is
// significand x 2^(exponent - 63), bit 63 of significand set.
struct PowerEntry {
  std::uint64_t significand;
  std::int32_t exponent;
};
PowerEntry power_of_ten(int decimal_exponent);

// M x 10^E (M != 0, -346 <= E <= 314) scaled as the conversion does it: one factor of the power
// table per nonzero octal digit of |E|, least significant first, each product rounded to 64
// bits. The result is significand x 2^(exponent - 63), bit 63 of significand set.
struct Scaled {
  std::uint64_t significand;
  std::int64_t exponent;
};
Scaled scale_decimal(std::uint64_t m, int e);

// The outcome of one conversion: a binary32 and the rest index, or a runtime error.
struct Outcome {
  std::uint8_t error = 0;  // 0: no error; otherwise 6 or 13
  std::uint32_t bits = 0;  // the binary32 bit pattern (when error == 0)
  std::size_t rest = 0;    // the rest index (when error == 0)
};
Outcome convert(std::string_view line, std::size_t index);

std::string describe(const Outcome& outcome);  // for test messages

}  // namespace exact
