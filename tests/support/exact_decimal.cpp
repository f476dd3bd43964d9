#include "tests/support/exact_decimal.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace exact {

// ---------------------------------------------------------------------------------------------
// BigInteger

BigInteger::BigInteger(std::uint64_t value) {
  while (value != 0) {
    limbs_.push_back(static_cast<std::uint32_t>(value));
    value >>= 32;
  }
}

void BigInteger::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

BigInteger BigInteger::power(std::uint32_t base, unsigned exponent) {
  BigInteger result(1);
  BigInteger square(base);
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1u) != 0) result = result * square;
    if (exponent > 1) square = square * square;
  }
  return result;
}

BigInteger BigInteger::power_of_two(std::int64_t exponent) {
  assert(exponent >= 0);
  return BigInteger(1).shifted_left(exponent);
}

std::int64_t BigInteger::bit_length() const {
  if (limbs_.empty()) return 0;
  std::int64_t length = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
  for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++length;
  return length;
}

std::uint64_t BigInteger::low_word() const {
  std::uint64_t result = 0;
  if (!limbs_.empty()) result = limbs_[0];
  if (limbs_.size() > 1) result |= std::uint64_t{limbs_[1]} << 32;
  return result;
}

void BigInteger::multiply_add(std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (auto& limb : limbs_) {
    const std::uint64_t cell = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(cell);
    carry = cell >> 32;
  }
  if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  trim();
}

BigInteger BigInteger::operator+(const BigInteger& other) const {
  BigInteger result;
  const std::size_t size = std::max(limbs_.size(), other.limbs_.size());
  result.limbs_.resize(size + 1);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t a = i < limbs_.size() ? limbs_[i] : 0;
    const std::uint64_t b = i < other.limbs_.size() ? other.limbs_[i] : 0;
    const std::uint64_t sum = a + b + carry;
    result.limbs_[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
  result.limbs_[size] = static_cast<std::uint32_t>(carry);
  result.trim();
  return result;
}

BigInteger BigInteger::operator-(const BigInteger& other) const {
  assert(compare(other, *this) <= 0);
  BigInteger result = *this;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < result.limbs_.size(); ++i) {
    const std::int64_t b = i < other.limbs_.size() ? other.limbs_[i] : 0;
    std::int64_t difference = std::int64_t{result.limbs_[i]} - b - borrow;
    borrow = difference < 0 ? 1 : 0;
    if (difference < 0) difference += std::int64_t{1} << 32;
    result.limbs_[i] = static_cast<std::uint32_t>(difference);
  }
  result.trim();
  return result;
}

BigInteger BigInteger::operator*(const BigInteger& other) const {
  if (is_zero() || other.is_zero()) return BigInteger();
  BigInteger result;
  result.limbs_.assign(limbs_.size() + other.limbs_.size(), 0);
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
      const std::uint64_t cell =
          std::uint64_t{limbs_[i]} * other.limbs_[j] + result.limbs_[i + j] + carry;
      result.limbs_[i + j] = static_cast<std::uint32_t>(cell);
      carry = cell >> 32;
    }
    result.limbs_[i + other.limbs_.size()] = static_cast<std::uint32_t>(carry);
  }
  result.trim();
  return result;
}

BigInteger BigInteger::shifted_left(std::int64_t bits) const {
  assert(bits >= 0);
  if (is_zero()) return BigInteger();
  const auto whole = static_cast<std::size_t>(bits / 32);
  const auto part = static_cast<unsigned>(bits % 32);
  BigInteger result;
  result.limbs_.assign(whole + limbs_.size() + 1, 0);
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    const std::uint64_t moved = std::uint64_t{limbs_[i]} << part;
    result.limbs_[whole + i] |= static_cast<std::uint32_t>(moved);
    result.limbs_[whole + i + 1] |= static_cast<std::uint32_t>(moved >> 32);
  }
  result.trim();
  return result;
}

BigInteger BigInteger::shifted_right(std::int64_t bits) const {
  assert(bits >= 0);
  const auto whole = static_cast<std::size_t>(bits / 32);
  const auto part = static_cast<unsigned>(bits % 32);
  if (whole >= limbs_.size()) return BigInteger();
  BigInteger result;
  result.limbs_.assign(limbs_.size() - whole, 0);
  for (std::size_t i = 0; i < result.limbs_.size(); ++i) {
    std::uint64_t window = limbs_[whole + i];
    if (whole + i + 1 < limbs_.size()) window |= std::uint64_t{limbs_[whole + i + 1]} << 32;
    result.limbs_[i] = static_cast<std::uint32_t>(window >> part);
  }
  result.trim();
  return result;
}

int compare(const BigInteger& a, const BigInteger& b) {
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  for (std::size_t i = a.limbs_.size(); i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Rounding

Binary round_to_bits(const Binary& x, std::int64_t precision, std::int64_t min_lsb) {
  if (x.integer.is_zero()) return Binary{BigInteger(), std::max(x.lsb, min_lsb)};
  const std::int64_t wanted_lsb = std::max(x.lsb + x.integer.bit_length() - precision, min_lsb);
  const std::int64_t shift = wanted_lsb - x.lsb;
  if (shift <= 0) return x;  // already exact at that precision
  BigInteger kept = x.integer.shifted_right(shift);
  const BigInteger dropped = x.integer - kept.shifted_left(shift);
  const int against_half = compare(dropped.shifted_left(1), BigInteger::power_of_two(shift));
  if (against_half > 0 || (against_half == 0 && kept.odd())) kept = kept + BigInteger(1);
  return Binary{kept, wanted_lsb};
}

namespace {

// The binary exponent of the top bit of a nonzero value.
std::int64_t top_exponent(const Binary& x) { return x.lsb + x.integer.bit_length() - 1; }

// The bit pattern of a binary32 that holds x exactly (x already rounded to 24 bits and in range).
std::uint32_t binary32_bits(const Binary& x, bool negative) {
  const std::uint32_t sign = negative ? 0x8000'0000u : 0u;
  if (x.integer.is_zero()) return sign;
  const std::int64_t top = top_exponent(x);
  assert(top < 128);
  if (top < -126) {  // subnormal: units of 2^-149
    assert(x.lsb >= -149);
    return sign | static_cast<std::uint32_t>(x.integer.shifted_left(x.lsb + 149).low_word());
  }
  // Normal: 24 bits from the top bit down.
  const std::int64_t shift = x.lsb - (top - 23);
  const BigInteger integer =
      shift >= 0 ? x.integer.shifted_left(shift) : x.integer.shifted_right(-shift);
  const auto fraction = static_cast<std::uint32_t>(integer.low_word() & 0x7F'FFFFu);
  return sign | (static_cast<std::uint32_t>(top + 127) << 23) | fraction;
}

// ---------------------------------------------------------------------------------------------
// The lexing, over the non-blank bytes of the line and their positions.

struct Compact {
  std::string bytes;                  // the bytes from the start of the number on, blanks removed
  std::vector<std::size_t> position;  // each one's index in the line
  char at(std::size_t i) const { return i < bytes.size() ? bytes[i] : '\0'; }
};

bool digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_spaces(std::string_view line, std::size_t index) {
  while (index < line.size() && line[index] == ' ') ++index;
  return index;
}

// What a number is, once read.
struct Reading {
  Binary magnitude;  // the binary64 value's magnitude, or the radix integer's
  bool negative = false;
  bool integer_syntax = false;
  bool fits_16 = false;
  bool fits_32 = false;
  std::size_t end = 0;
  std::uint8_t error = 0;  // an overflow while reading
};

const BigInteger& two_to_32() {
  static const BigInteger value = BigInteger::power_of_two(32);
  return value;
}

// "-2147483648".."2147483647" and "-32768".."32767", of a sign and a digit count.
void set_integer_fits(Reading& reading, const BigInteger& magnitude) {
  static const BigInteger limit_32 = BigInteger::power_of_two(31);
  static const BigInteger limit_16 = BigInteger::power_of_two(15);
  if (reading.negative) {
    reading.fits_32 = magnitude <= limit_32;
    reading.fits_16 = magnitude <= limit_16;
  } else {
    reading.fits_32 = magnitude < limit_32;
    reading.fits_16 = magnitude < limit_16;
  }
}

BigInteger from_digits(const std::string& digits) {
  BigInteger value;
  for (const char c : digits) value.multiply_add(10, static_cast<std::uint32_t>(c - '0'));
  return value;
}

// The scaling: one factor per nonzero octal digit of |E|, each product rounded to 64 bits.
Binary scaled(const BigInteger& m, std::int64_t e) {
  Binary x{m, 0};
  const std::int64_t magnitude = e < 0 ? -e : e;
  std::int64_t place = 1;
  for (std::int64_t rest = magnitude; rest != 0; rest /= 8, place *= 8) {
    const std::int64_t d = rest % 8;
    if (d == 0) continue;
    const PowerEntry factor = power_of_ten(static_cast<int>(e < 0 ? -d * place : d * place));
    x = round_to_bits(
        Binary{x.integer * BigInteger(factor.significand), x.lsb + factor.exponent - 63}, 64,
        no_lower_limit);
  }
  return x;
}

Reading read_decimal(std::string_view line, std::size_t start) {
  Compact text;
  for (std::size_t i = start; i < line.size(); ++i) {
    if (line[i] == ' ') continue;
    text.bytes.push_back(line[i]);
    text.position.push_back(i);
  }
  Reading reading;
  std::size_t i = 0;
  if (text.at(i) == '+' || text.at(i) == '-') reading.negative = text.at(i++) == '-';

  std::string digits;                        // every mantissa digit, in order
  std::size_t point_at = std::string::npos;  // digits before the point, when there is one
  for (;; ++i) {
    const char c = text.at(i);
    if (digit(c)) {
      digits.push_back(c);
    } else if (c == '.' && point_at == std::string::npos) {
      point_at = digits.size();
    } else if (c == '.' && digits.empty()) {
      ++i;  // a second point with no digit before it belongs to the mantissa, and ends it
      break;
    } else {
      break;
    }
  }

  bool letter = false;
  std::int64_t typed_exponent = 0;
  if (std::string_view("EeDd").find(text.at(i)) != std::string_view::npos && text.at(i) != '\0') {
    letter = true;
    ++i;
    bool minus = false;
    if (text.at(i) == '+' || text.at(i) == '-') minus = text.at(i++) == '-';
    std::string exponent_digits;
    while (digit(text.at(i))) exponent_digits.push_back(text.at(i++));
    const BigInteger typed = from_digits(exponent_digits);
    typed_exponent =
        typed <= BigInteger(32767) ? static_cast<std::int64_t>(typed.low_word()) : 32767;
    if (minus) typed_exponent = -typed_exponent;
  }
  reading.end = i == 0 ? start : text.position[i - 1] + 1;
  reading.integer_syntax = !digits.empty() && point_at == std::string::npos && !letter;
  set_integer_fits(reading, from_digits(digits));

  const std::size_t first_nonzero = digits.find_first_not_of('0');
  if (first_nonzero == std::string::npos) {
    reading.negative = false;  // +0 whatever the sign
    return reading;
  }
  std::string significant = digits.substr(first_nonzero, 18);
  significant.resize(18, '0');
  const std::int64_t before_point =
      static_cast<std::int64_t>(point_at == std::string::npos ? digits.size() : point_at);
  std::int64_t e = typed_exponent + before_point - static_cast<std::int64_t>(first_nonzero) - 18;
  e = std::clamp<std::int64_t>(e, -346, 314);

  const Binary x = scaled(from_digits(significant), e);
  // To binary64: beyond its range when the rounding reaches 2^1024.
  const Binary rounded = round_to_bits(x, 53, -1074);
  if (!rounded.integer.is_zero() && top_exponent(rounded) >= 1024) {
    reading.error = 6;
    return reading;
  }
  reading.magnitude = rounded;
  return reading;
}

unsigned radix_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 99;
}

Reading read_radix(std::string_view line, std::size_t start) {
  const auto at = [&](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
  std::size_t i = start + 1;
  unsigned radix = 8;
  if (at(i) == 'H' || at(i) == 'h') {
    radix = 16;
    ++i;
  } else if (at(i) == 'O' || at(i) == 'o') {
    ++i;
  }
  Reading reading;
  if (at(i) == '+' || at(i) == '-') reading.negative = at(i++) == '-';
  BigInteger n;
  bool any = false;
  for (; radix_value(at(i)) < radix; ++i) {
    n.multiply_add(radix, radix_value(at(i)));
    any = true;
  }
  reading.end = i;
  reading.integer_syntax = any;
  if (two_to_32() <= n) {  // no 32-bit pattern: the value saturates at 2^32
    reading.magnitude = Binary{two_to_32(), 0};
    return reading;
  }
  const std::uint64_t typed = n.low_word();
  const std::uint64_t pattern =
      reading.negative ? ((std::uint64_t{1} << 32) - typed) & 0xFFFF'FFFFu : typed;
  const std::int64_t as_32 = pattern >= 0x8000'0000u
                                 ? static_cast<std::int64_t>(pattern) - (std::int64_t{1} << 32)
                                 : static_cast<std::int64_t>(pattern);
  std::int64_t value = as_32;
  if (at(i) != '&' && pattern < 0x1'0000u) {
    value = pattern >= 0x8000u ? static_cast<std::int64_t>(pattern) - 0x1'0000
                               : static_cast<std::int64_t>(pattern);
  }
  reading.fits_32 = reading.negative ? typed <= 0x8000'0000u : typed < 0x8000'0000u;
  reading.fits_16 = -32768 <= value && value <= 32767;
  reading.negative = value < 0;
  reading.magnitude = Binary{BigInteger(static_cast<std::uint64_t>(value < 0 ? -value : value)), 0};
  return reading;
}

}  // namespace

PowerEntry power_of_ten(int decimal_exponent) {
  assert(decimal_exponent != 0);
  static std::map<int, PowerEntry> cache;
  if (const auto found = cache.find(decimal_exponent); found != cache.end()) return found->second;
  const BigInteger power = BigInteger::power(10, static_cast<unsigned>(std::abs(decimal_exponent)));
  PowerEntry entry{};
  if (decimal_exponent > 0) {
    Binary rounded = round_to_bits(Binary{power, 0}, 64, no_lower_limit);
    // To exactly 64 bits: an exact small power is widened, a carry into bit 64 taken back.
    const std::int64_t widen = 64 - rounded.integer.bit_length();
    if (widen > 0) rounded = Binary{rounded.integer.shifted_left(widen), rounded.lsb - widen};
    if (widen < 0) rounded = Binary{rounded.integer.shifted_right(-widen), rounded.lsb - widen};
    entry = PowerEntry{rounded.integer.low_word(), static_cast<std::int32_t>(rounded.lsb + 63)};
  } else {
    // The largest q with q x 10^n <= 2^k, for the k that puts q's top bit at 2^63, found bit by
    // bit from the top; then the remainder decides the rounding.
    const std::int64_t k = power.bit_length() + 63;
    const BigInteger dividend = BigInteger::power_of_two(k);
    std::uint64_t q = 0;
    for (int bit = 63; bit >= 0; --bit) {
      const std::uint64_t candidate = q | (std::uint64_t{1} << bit);
      if (power * BigInteger(candidate) <= dividend) q = candidate;
    }
    const BigInteger remainder = dividend - power * BigInteger(q);
    const int against_half = compare(remainder.shifted_left(1), power);
    std::int64_t exponent = 63 - k;
    if (against_half > 0 || (against_half == 0 && (q & 1) != 0)) {
      ++q;
      if (q == 0) {
        q = std::uint64_t{1} << 63;
        ++exponent;
      }
    }
    entry = PowerEntry{q, static_cast<std::int32_t>(exponent)};
  }
  cache.emplace(decimal_exponent, entry);
  return entry;
}

Scaled scale_decimal(std::uint64_t m, int e) {
  assert(m != 0 && e >= -346 && e <= 314);
  Binary x = scaled(BigInteger(m), e);
  // To exactly 64 bits (M itself may be shorter, a carry may make 65).
  const std::int64_t widen = 64 - x.integer.bit_length();
  if (widen > 0) x = Binary{x.integer.shifted_left(widen), x.lsb - widen};
  if (widen < 0) x = Binary{x.integer.shifted_right(-widen), x.lsb - widen};
  return Scaled{x.integer.low_word(), x.lsb + 63};
}

Outcome convert(std::string_view line, std::size_t index) {
  const std::size_t start = skip_spaces(line, index);
  const Reading reading = start < line.size() && line[start] == '&' ? read_radix(line, start)
                                                                    : read_decimal(line, start);
  if (reading.error != 0) return Outcome{reading.error, 0, 0};
  std::size_t end = reading.end;
  const char suffix = end < line.size() ? line[end] : '\0';
  if (suffix == '#' || suffix == '!') {
    ++end;
  } else if (suffix == '%' || suffix == '&') {
    const bool fits = suffix == '%' ? reading.fits_16 : reading.fits_32;
    if (!reading.integer_syntax || !fits) return Outcome{13, 0, 0};
    ++end;
  }
  const Binary single = round_to_bits(reading.magnitude, 24, -149);
  if (!single.integer.is_zero() && top_exponent(single) >= 128) return Outcome{6, 0, 0};
  return Outcome{0, binary32_bits(single, reading.negative), skip_spaces(line, end)};
}

std::string describe(const Outcome& outcome) {
  char text[64];
  if (outcome.error != 0) {
    std::snprintf(text, sizeof text, "error %u", unsigned{outcome.error});
  } else {
    std::snprintf(text, sizeof text, "0x%08X rest %zu", outcome.bits, outcome.rest);
  }
  return text;
}

}  // namespace exact
