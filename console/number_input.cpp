#include "console/number_input.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

#include "console/runtime_error.h"

namespace console {

namespace {

// ---------------------------------------------------------------------------------------------
// The power table, built at compile time with exact integer arithmetic.

// An exact unsigned integer of up to 48 x 32 bits, enough for 10^448 (1489 bits) and for twice
// it during the division below. Only what the table generator needs; every loop runs over the
// limbs in use, which keeps the compile-time evaluation short.
struct TableInteger {
  std::array<std::uint32_t, 48> limbs{};  // least significant first; zero from `size` on
  std::size_t size = 0;                   // limbs in use: the top one is nonzero

  static constexpr TableInteger power_of_two(int bit) {
    TableInteger result;
    result.size = static_cast<std::size_t>(bit / 32) + 1;
    result.limbs[result.size - 1] = std::uint32_t{1} << (bit % 32);
    return result;
  }
  constexpr bool bit(int index) const {
    if (index < 0) return false;
    return ((limbs[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1u) != 0;
  }
  constexpr bool any_bit_below(int index) const {
    if (index <= 0) return false;
    const auto whole = static_cast<std::size_t>(index / 32);
    for (std::size_t i = 0; i < whole; ++i) {
      if (limbs[i] != 0) return true;
    }
    const auto part = static_cast<unsigned>(index % 32);
    return part != 0 && (limbs[whole] & ((std::uint32_t{1} << part) - 1)) != 0;
  }
  constexpr int bit_length() const {
    if (size == 0) return 0;
    return static_cast<int>((size - 1) * 32 + std::bit_width(limbs[size - 1]));
  }
  constexpr void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t product = std::uint64_t{limbs[i]} * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs[size++] = static_cast<std::uint32_t>(carry);
  }
  constexpr void double_it() {
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint32_t next_carry = limbs[i] >> 31;
      limbs[i] = (limbs[i] << 1) | carry;
      carry = next_carry;
    }
    if (carry != 0) limbs[size++] = carry;
  }
  constexpr int compare(const TableInteger& other) const {
    if (size != other.size) return size < other.size ? -1 : 1;
    for (std::size_t i = size; i-- > 0;) {
      if (limbs[i] != other.limbs[i]) return limbs[i] < other.limbs[i] ? -1 : 1;
    }
    return 0;
  }
  constexpr void subtract(const TableInteger& other) {  // *this >= other
    std::uint32_t borrow = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t taken = std::uint64_t{other.limbs[i]} + borrow;
      borrow = limbs[i] < taken ? 1u : 0u;
      limbs[i] = static_cast<std::uint32_t>(limbs[i] - taken);
    }
    while (size != 0 && limbs[size - 1] == 0) --size;
  }
};

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

// A positive integer rounded to 64 significant bits, nearest, ties to even.
constexpr detail::PowerOfTen round_integer(const TableInteger& value) {
  const int length = value.bit_length();
  std::uint64_t significand = 0;
  for (int i = 1; i <= 64; ++i)
    significand = (significand << 1) | (value.bit(length - i) ? 1u : 0u);
  std::int32_t exponent = length - 1;
  const bool round_bit = value.bit(length - 65);
  const bool sticky = value.any_bit_below(length - 65);
  if (round_bit && (sticky || (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {
      significand = top_bit;
      ++exponent;
    }
  }
  return detail::PowerOfTen{significand, exponent};
}

// 1 / value rounded to 64 significant bits, nearest, ties to even; value > 1 and no power of
// two. With 2^(L-1) < value < 2^L, the reciprocal lies in (2^-L, 2^(1-L)), so the 64 quotient
// bits of 2^(L+63) / value form the significand and -L is the exponent of its top bit.
constexpr detail::PowerOfTen round_reciprocal(const TableInteger& value) {
  const int length = value.bit_length();
  // Long division, one quotient bit per step. The first L bits of the dividend 2^(L+63) leave
  // the remainder 2^(L-1), below the divisor; 64 more steps give the quotient.
  TableInteger remainder = TableInteger::power_of_two(length - 1);
  std::uint64_t quotient = 0;
  for (int step = 0; step < 64; ++step) {
    remainder.double_it();
    quotient <<= 1;
    if (remainder.compare(value) >= 0) {
      remainder.subtract(value);
      quotient |= 1;
    }
  }
  assert((quotient & top_bit) != 0);
  std::int32_t exponent = -length;
  remainder.double_it();  // compare 2 x remainder with the divisor
  const int against_half = remainder.compare(value);
  if (against_half > 0 || (against_half == 0 && (quotient & 1) != 0)) {
    ++quotient;
    if (quotient == 0) {
      quotient = top_bit;
      ++exponent;
    }
  }
  return detail::PowerOfTen{quotient, exponent};
}

constexpr int table_exponent(int entry) {
  const int k = entry / 7;
  const int d = entry % 7 + 1;
  return d * (k == 0 ? 1 : k == 1 ? 8 : 64);
}

constexpr detail::PowerTable make_power_table() {
  detail::PowerTable table{};
  // The exponents rise with the entry index, so each power grows from the one before.
  TableInteger power = TableInteger::power_of_two(0);
  int reached = 0;  // power is 10^reached
  for (int entry = 0; entry < detail::power_table_size; ++entry) {
    for (; reached + 8 <= table_exponent(entry); reached += 8) power.multiply(100'000'000);
    for (; reached < table_exponent(entry); ++reached) power.multiply(10);
    table.positive[static_cast<std::size_t>(entry)] = round_integer(power);
    table.negative[static_cast<std::size_t>(entry)] = round_reciprocal(power);
  }
  return table;
}

// The scaling factors for every octal digit of a decimal exponent. Each entry follows from its
// exponent alone, so the table is computed rather than written out; the test recomputes it.
constexpr detail::PowerTable power_table_data = make_power_table();

static_assert(power_table_data.positive[0].significand == 0xA000'0000'0000'0000u);  // 10^1
static_assert(power_table_data.positive[0].exponent == 3);
static_assert(power_table_data.negative[0].significand == 0xCCCC'CCCC'CCCC'CCCDu);  // 10^-1
static_assert(power_table_data.negative[0].exponent == -4);
static_assert(power_table_data.positive[8].significand == 0x8E1B'C9BF'0400'0000u);  // 10^16
static_assert(power_table_data.positive[8].exponent == 53);

// 2^1024 - 2^970, the midpoint between the largest finite binary64 and 2^1024: a scaled
// decimal at or above it is out of range.
constexpr Extended decimal_overflow_threshold{0xFFFF'FFFF'FFFF'FC00u, 1023, false};

// The limits of E; beyond them every M gives an overflow or a zero anyway.
constexpr std::int64_t smallest_exponent = -346;
constexpr std::int64_t largest_exponent = 314;
constexpr int significant_digits = 18;                    // digits kept in M
constexpr std::uint64_t largest_exponent_digits = 32767;  // typed exponents saturate here
constexpr std::uint64_t integer_saturation = std::uint64_t{1} << 32;  // beyond every fit

// ---------------------------------------------------------------------------------------------
// Lexing.

// The byte at `index`, with the end of the line read as the terminating zero byte.
unsigned char byte_at(std::string_view line, std::size_t index) {
  return index < line.size() ? static_cast<unsigned char>(line[index]) : 0;
}

std::size_t skip_blanks(std::string_view line, std::size_t index) {
  while (byte_at(line, index) == ' ') ++index;
  return index;
}

bool is_decimal_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The value of a digit of the radix forms, or 16 for a byte that is no digit at all.
unsigned radix_digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A') + 10u;
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a') + 10u;
  return 16;
}

std::uint64_t saturated_append(std::uint64_t value, unsigned radix, unsigned digit,
                               std::uint64_t limit) {
  if (value >= limit) return limit;
  const std::uint64_t next = value * radix + digit;  // value < 2^32: no wrap
  return next < limit ? next : limit;
}

// What the radix form reads.
struct RadixToken {
  bool negative = false;        // "-" after the prefix
  bool any_digit = false;       // at least one digit: integer syntax
  std::uint64_t magnitude = 0;  // N, saturated at 2^32
  std::size_t end = 0;          // index after the last digit (or the prefix or sign)
};

// Reads &H..., &O... or &... from `start`, the index of the "&". Nothing is skipped inside.
RadixToken lex_radix(std::string_view line, std::size_t start) {
  assert(byte_at(line, start) == '&');
  RadixToken token;
  std::size_t at = start + 1;
  unsigned radix = 8;
  const unsigned char prefix = byte_at(line, at);
  if (prefix == 'H' || prefix == 'h') {
    radix = 16;
    ++at;
  } else if (prefix == 'O' || prefix == 'o') {
    ++at;
  }
  const unsigned char sign = byte_at(line, at);
  if (sign == '+' || sign == '-') {
    token.negative = sign == '-';
    ++at;
  }
  for (unsigned digit = radix_digit_value(byte_at(line, at)); digit < radix;
       digit = radix_digit_value(byte_at(line, ++at))) {
    token.any_digit = true;
    token.magnitude = saturated_append(token.magnitude, radix, digit, integer_saturation);
  }
  token.end = at;
  return token;
}

// A number read, before its suffix and the rounding to binary32.
struct NumberRead {
  Extended value;       // the binary64 value of the number, exactly
  bool integer_syntax;  // for the suffix rules
  bool fits_16_bits;
  bool fits_32_bits;
  std::size_t end;  // index after the number
};

// The radix form's value. The digits give N, read as the 32-bit two's complement pattern of N
// or -N; without a following "&" suffix a pattern whose upper half is zero is read as a 16-bit
// integer (&HFFFF is -1, &HFFFF& is 65535).
//
// N of 2^32 or more has no 32-bit pattern. Such a number reads as 2^32 (-2^32 with "-"): it
// stays beyond every integer of the 32-bit forms instead of wrapping to a small or negative
// one, it fits neither suffix, and it is well inside binary32, so it raises nothing by itself.
NumberRead read_radix(std::string_view line, std::size_t start) {
  const RadixToken token = lex_radix(line, start);
  NumberRead number{};
  number.integer_syntax = token.any_digit;
  number.end = token.end;
  if (token.magnitude >= integer_saturation) {
    number.value = Extended::from_uint64(integer_saturation);
    number.value.negative = token.negative;
    return number;
  }
  const auto magnitude = static_cast<std::uint32_t>(token.magnitude);
  const std::uint32_t pattern = token.negative ? 0u - magnitude : magnitude;
  const bool long_suffix = byte_at(line, token.end) == '&';
  std::int64_t value = 0;
  if (!long_suffix && (pattern >> 16) == 0) {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(pattern));
  } else {
    value = static_cast<std::int32_t>(pattern);
  }
  number.fits_32_bits = token.negative ? magnitude <= 0x8000'0000u : magnitude < 0x8000'0000u;
  number.fits_16_bits = value >= -32768 && value <= 32767;
  number.value = Extended::from_uint64(static_cast<std::uint64_t>(value < 0 ? -value : value));
  number.value.negative = value < 0;
  return number;
}

// The decimal form's value, steps: the zero mantissa, the limits of E, the scaling, the
// overflow threshold, the rounding to binary64 and the sign.
NumberRead read_decimal(std::string_view line, std::size_t start) {
  const detail::DecimalToken token = detail::lex_decimal(line, start);
  NumberRead number{};
  number.integer_syntax = token.integer_syntax;
  number.end = token.end;
  const std::uint64_t limit_32 = token.negative ? 0x8000'0000u : 0x7FFF'FFFFu;
  const std::uint64_t limit_16 = token.negative ? 0x8000u : 0x7FFFu;
  number.fits_32_bits = token.integer_magnitude <= limit_32;
  number.fits_16_bits = token.integer_magnitude <= limit_16;
  if (token.all_zero) {
    number.value = Extended::from_uint64(0);  // +0 whatever the sign
    return number;
  }
  std::int64_t e = token.exponent;
  if (e < smallest_exponent) e = smallest_exponent;
  if (e > largest_exponent) e = largest_exponent;
  const Extended scaled = detail::scale_decimal(token.mantissa, static_cast<int>(e));
  if (compare_magnitude(scaled, decimal_overflow_threshold) >= 0) {
    raise_error(ErrorNumber::overflow, ErrorSite::decimal_overflow);
  }
  const RoundedDouble rounded = to_double(scaled);
  assert(!rounded.overflow);
  number.value = Extended::from_double(rounded.value);  // exact
  number.value.negative = token.negative;               // the sign after the rounding
  return number;
}

// --- The decimal form's lexer, step by step --------------------------------------------------

// Where the decimal lexer stands in the line.
struct DecimalLexer {
  std::string_view line;
  std::size_t at;   // the next byte sought: behind the spaces after the last byte taken
  std::size_t end;  // behind the last byte taken: where the number ends so far

  unsigned char next() const { return byte_at(line, at); }

  // Takes the byte at `at`: the number now ends behind it, and the next byte is sought behind
  // the spaces that follow.
  void take() {
    end = at + 1;
    at = skip_blanks(line, at + 1);
  }
};

// Step 1: the sign; true when it is "-".
bool lex_sign(DecimalLexer& lexer) {
  const unsigned char c = lexer.next();
  if (c != '+' && c != '-') return false;
  lexer.take();
  return c == '-';
}

// What the mantissa's digits and point were, beyond the token's own fields.
struct MantissaShape {
  bool any_digit = false;                // at least one digit
  bool point = false;                    // a point was read among the digits
  std::int64_t digits_before_point = 0;  // digits before the point (all, without one)
  std::int64_t leading_zeros = 0;        // zeros before the first nonzero digit, on both sides
  int kept = 0;                          // significant digits kept in M, at most 18
};

// One digit of the mantissa: into M while fewer than 18 significant digits are kept (later ones
// are dropped, not rounded), and into the integer value of the suffix rules.
void add_mantissa_digit(detail::DecimalToken& token, MantissaShape& shape, unsigned digit) {
  shape.any_digit = true;
  if (!shape.point) ++shape.digits_before_point;
  if (token.all_zero && digit == 0) {
    ++shape.leading_zeros;
  } else {
    token.all_zero = false;
    if (shape.kept < significant_digits) {
      token.mantissa = token.mantissa * 10 + digit;
      ++shape.kept;
    }
  }
  token.integer_magnitude =
      saturated_append(token.integer_magnitude, 10, digit, integer_saturation);
}

// Step 2: the mantissa. A second point ends it; it belongs to it only when no digit came before
// it ("1.2.3" leaves ".3", ".." is read whole).
MantissaShape lex_mantissa(DecimalLexer& lexer, detail::DecimalToken& token) {
  MantissaShape shape;
  for (;;) {
    const unsigned char c = lexer.next();
    if (is_decimal_digit(c)) {
      add_mantissa_digit(token, shape, static_cast<unsigned>(c - '0'));
      lexer.take();
    } else if (c == '.' && !shape.point) {
      shape.point = true;
      lexer.take();
    } else if (c == '.' && !shape.any_digit) {
      lexer.take();
      return shape;
    } else {
      return shape;
    }
  }
}

// The exponent as typed.
struct TypedExponent {
  bool letter = false;       // an exponent letter was read
  bool negative = false;     // its sign was "-"
  std::uint64_t digits = 0;  // its digits, saturated at 32767
};

// Step 3: the exponent, its digits possibly missing. A sign without the letter is no exponent
// and is left for what follows ("1+2").
TypedExponent lex_exponent(DecimalLexer& lexer) {
  TypedExponent exponent;
  unsigned char c = lexer.next();
  if (c != 'E' && c != 'e' && c != 'D' && c != 'd') return exponent;
  exponent.letter = true;
  lexer.take();
  c = lexer.next();
  if (c == '+' || c == '-') {
    exponent.negative = c == '-';
    lexer.take();
  }
  for (c = lexer.next(); is_decimal_digit(c); c = lexer.next()) {
    exponent.digits = saturated_append(exponent.digits, 10, static_cast<unsigned>(c - '0'),
                                       largest_exponent_digits);
    lexer.take();
  }
  return exponent;
}

// Step 4: E, with M x 10^E the typed value, computed in a wide integer. A typed exponent near the
// 32767 limit plus the digit counts would not fit 16 bits; it is limited to -346..314 only by
// the caller.
std::int64_t decimal_exponent(const MantissaShape& mantissa, const TypedExponent& exponent) {
  const auto typed = static_cast<std::int64_t>(exponent.digits);
  return (exponent.negative ? -typed : typed) + mantissa.digits_before_point -
         mantissa.leading_zeros - significant_digits;
}

}  // namespace

namespace detail {

const PowerTable& power_table() { return power_table_data; }

int power_table_exponent(int entry) {
  assert(entry >= 0 && entry < power_table_size);
  return table_exponent(entry);
}

DecimalToken lex_decimal(std::string_view line, std::size_t start) {
  DecimalLexer lexer{line, skip_blanks(line, start), start};
  DecimalToken token;
  token.negative = lex_sign(lexer);
  const MantissaShape mantissa = lex_mantissa(lexer, token);
  const TypedExponent exponent = lex_exponent(lexer);
  token.end = lexer.end;
  token.integer_syntax = mantissa.any_digit && !mantissa.point && !exponent.letter;
  if (token.all_zero) {
    token.mantissa = 0;
    return token;
  }
  for (int kept = mantissa.kept; kept < significant_digits; ++kept) token.mantissa *= 10;
  token.exponent = decimal_exponent(mantissa, exponent);
  return token;
}

Extended scale_decimal(std::uint64_t m, int e) {
  assert(m != 0 && e >= smallest_exponent && e <= largest_exponent);
  const auto& factors = e < 0 ? power_table_data.negative : power_table_data.positive;
  Extended x = Extended::from_uint64(m);
  unsigned magnitude = static_cast<unsigned>(e < 0 ? -e : e);
  for (std::size_t k = 0; magnitude != 0; ++k, magnitude /= 8) {
    assert(k < 3);
    const unsigned d = magnitude % 8;
    if (d == 0) continue;
    const PowerOfTen& factor = factors[7 * k + d - 1];
    x = multiply(x, Extended{factor.significand, factor.exponent, false});
  }
  return x;
}

}  // namespace detail

ParseResult parse_number(std::string_view line, std::size_t index) {
  assert(index <= line.size());
  // Step 1: the spaces before the number; step 2: the number in one of its forms.
  const std::size_t start = skip_blanks(line, index);
  NumberRead number =
      byte_at(line, start) == '&' ? read_radix(line, start) : read_decimal(line, start);

  // Step 3: the type suffix, right after the number.
  switch (byte_at(line, number.end)) {
    case '#':
    case '!':
      ++number.end;
      break;
    case '%':
      if (!number.integer_syntax || !number.fits_16_bits) {
        raise_error(ErrorNumber::type_mismatch, ErrorSite::suffix_integer);
      }
      ++number.end;
      break;
    case '&':
      if (!number.integer_syntax || !number.fits_32_bits) {
        raise_error(ErrorNumber::type_mismatch, ErrorSite::suffix_long);
      }
      ++number.end;
      break;
    default:
      break;
  }

  // Step 4: binary32, with its own overflow threshold.
  const RoundedFloat rounded = to_float(number.value);
  if (rounded.overflow) raise_error(ErrorNumber::overflow, ErrorSite::single_overflow);

  // Step 5: the spaces after the number.
  return ParseResult{rounded.value, skip_blanks(line, number.end)};
}

}  // namespace console
