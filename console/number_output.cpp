#include "console/number_output.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "console/float_bits.h"

namespace console {

namespace {

// --- Exact decimal expansion ---------------------------------------------------------------

// An unsigned integer in base 10^9, least significant limb first, big enough for every binary32
// significand times 2^104 (at most 39 digits) or times 5^149 (at most 112 digits).
class DecimalInteger {
 public:
  static constexpr int max_limbs = 13;
  static constexpr std::uint32_t base = 1'000'000'000;

  explicit DecimalInteger(std::uint32_t value) {
    limbs_[0] = value % base;
    limbs_[1] = value / base;
    size_ = limbs_[1] != 0 ? 2 : 1;
  }

  // *this *= factor, for 1 <= factor < 2^32: every limb times factor plus carry stays below
  // 10^9 * 2^32 + 2^32 < 2^64.
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product % base);
      carry = product / base;
    }
    while (carry != 0) {
      assert(size_ < max_limbs);
      limbs_[size_++] = static_cast<std::uint32_t>(carry % base);
      carry /= base;
    }
  }

  // *this *= 2^count and *this *= 5^count, in steps whose factor fits 32 bits.
  void multiply_by_power_of_two(int count) {
    for (; count >= 31; count -= 31) multiply(std::uint32_t{1} << 31);
    if (count > 0) multiply(std::uint32_t{1} << count);
  }
  void multiply_by_power_of_five(int count) {
    constexpr std::uint32_t five_13 = 1'220'703'125;  // 5^13, the largest power of five below 2^32
    for (; count >= 13; count -= 13) multiply(five_13);
    std::uint32_t rest = 1;
    for (; count > 0; --count) rest *= 5;
    if (rest > 1) multiply(rest);
  }

  // Writes the decimal digits, most significant first, without leading zeros; returns how many.
  int digits(std::uint8_t* out) const {
    int count = 0;
    std::uint32_t top = limbs_[size_ - 1];
    std::uint8_t first[9];
    int first_count = 0;
    do {
      first[first_count++] = static_cast<std::uint8_t>(top % 10);
      top /= 10;
    } while (top != 0);
    while (first_count > 0) out[count++] = first[--first_count];
    for (int i = size_ - 2; i >= 0; --i) {
      std::uint32_t limb = limbs_[i];
      for (int j = 8; j >= 0; --j) {
        out[count + j] = static_cast<std::uint8_t>(limb % 10);
        limb /= 10;
      }
      count += 9;
    }
    return count;
  }

  static constexpr int max_digits = max_limbs * 9;

 private:
  std::uint32_t limbs_[max_limbs] = {};
  int size_ = 1;
};

// Drops trailing zeros of a non-zero form, raising the exponent by their number.
void strip_trailing_zeros(DecimalForm& form) {
  while (form.count > 1 && form.digits[form.count - 1u] == 0) {
    --form.count;
    ++form.exponent;
  }
}

DecimalForm zero_form(bool negative) {
  DecimalForm zero;
  zero.negative = negative;
  return zero;
}

}  // namespace

void NumberText::push(char c) {
  assert(length < capacity);
  chars[length++] = c;
}

// --- Decimal forms -------------------------------------------------------------------------

DecimalForm to_decimal(float value) {
  const Binary32 fields = binary32_fields(value);
  const bool negative = fields.negative();
  assert(fields.is_finite() && "to_decimal needs a finite value");
  if (fields.is_zero()) return zero_form(false);

  // The magnitude is significand x 2^binary_exponent exactly.
  std::uint32_t significand = fields.significand();
  int binary_exponent = fields.lsb_exponent();
  const int trailing = std::countr_zero(significand);
  significand >>= trailing;
  binary_exponent += trailing;

  // Step 1: all decimal digits of the exact value. With a negative binary exponent,
  // s x 2^-k = (s x 5^k) x 10^-k.
  DecimalInteger exact(significand);
  int decimal_exponent = 0;
  if (binary_exponent >= 0) {
    exact.multiply_by_power_of_two(binary_exponent);
  } else {
    exact.multiply_by_power_of_five(-binary_exponent);
    decimal_exponent = binary_exponent;
  }
  std::uint8_t all[DecimalInteger::max_digits];
  const int count = exact.digits(all);

  // Step 2: 16 significant digits, half up: the remainder is one half or more of the last kept
  // digit exactly when the first dropped digit is 5 or more.
  DecimalForm form;
  form.negative = negative;
  const int kept = std::min(count, DecimalForm::max_digits);
  std::copy(all, all + kept, form.digits.begin());
  form.count = static_cast<std::uint8_t>(kept);
  form.exponent = static_cast<std::int16_t>(decimal_exponent + (count - kept));
  if (count > kept && all[kept] >= 5) {
    int i = kept - 1;
    while (i >= 0 && form.digits[static_cast<std::size_t>(i)] == 9) {
      form.digits[static_cast<std::size_t>(i)] = 0;
      --i;
    }
    if (i >= 0) {
      ++form.digits[static_cast<std::size_t>(i)];
    } else {  // 9999999999999999.5 and above: 10^16 x 10^e
      form.digits[0] = 1;
      form.count = 1;
      form.exponent = static_cast<std::int16_t>(form.exponent + kept);
    }
  }
  strip_trailing_zeros(form);
  return form;
}

DecimalForm round_digits(const DecimalForm& form, int k) {
  assert(k >= 0);
  if (k >= form.count) return form;
  const int dropped = form.count - k;
  const bool round_up = form.digits[static_cast<std::size_t>(k)] >= 5;
  if (k == 0) {
    if (!round_up) return zero_form(form.negative);
    DecimalForm one;
    one.negative = form.negative;
    one.digits[0] = 1;
    one.exponent = static_cast<std::int16_t>(form.exponent + form.count);
    return one;
  }
  DecimalForm result = form;
  result.count = static_cast<std::uint8_t>(k);
  result.exponent = static_cast<std::int16_t>(form.exponent + dropped);
  if (round_up) {
    int i = k - 1;
    while (i >= 0 && result.digits[static_cast<std::size_t>(i)] == 9) {
      result.digits[static_cast<std::size_t>(i)] = 0;
      --i;
    }
    if (i >= 0) {
      ++result.digits[static_cast<std::size_t>(i)];
    } else {  // all kept digits 9: 10^k x 10^e
      result.digits[0] = 1;
      result.count = 1;
      result.exponent = static_cast<std::int16_t>(result.exponent + k);
    }
  }
  std::fill(result.digits.begin() + result.count, result.digits.end(), std::uint8_t{0});
  strip_trailing_zeros(result);
  return result;
}

// --- Free format ---------------------------------------------------------------------------

NumberText format_free(float value) {
  const DecimalForm form = round_digits(to_decimal(value), 7);
  const int n = form.count;
  const int e = form.exponent;
  const int p = form.before_point();
  auto digit = [&](int i) {
    return static_cast<char>('0' + form.digits[static_cast<std::size_t>(i)]);
  };

  NumberText text;
  text.push(form.negative ? '-' : ' ');
  if (form.is_zero()) {
    text.push('0');
  } else if (p <= 7 && e >= -7) {  // fixed notation
    if (e >= 0) {
      for (int i = 0; i < n; ++i) text.push(digit(i));
      for (int i = 0; i < e; ++i) text.push('0');
    } else if (p > 0) {
      for (int i = 0; i < p; ++i) text.push(digit(i));
      text.push('.');
      for (int i = p; i < n; ++i) text.push(digit(i));
    } else {
      text.push('.');
      for (int i = 0; i < -p; ++i) text.push('0');
      for (int i = 0; i < n; ++i) text.push(digit(i));
    }
  } else {  // scientific notation
    text.push(digit(0));
    if (n > 1) {
      text.push('.');
      for (int i = 1; i < n; ++i) text.push(digit(i));
    }
    const int x = p - 1;
    text.push('E');
    text.push(x < 0 ? '-' : '+');
    const int magnitude = x < 0 ? -x : x;
    assert(magnitude < 100);
    text.push(static_cast<char>('0' + magnitude / 10));
    text.push(static_cast<char>('0' + magnitude % 10));
  }
  return text;
}

// --- Picture fields ------------------------------------------------------------------------

NumberText format_field(float value, FieldShape field) {
  assert(field.before >= 1 && field.length() <= max_field_length);
  // Step 1: the 16-digit form; the sign is taken now, before rounding.
  const DecimalForm exact = to_decimal(value);
  const bool negative = exact.negative;
  const int d = field.point ? field.after : 0;

  // Step 2: half up at the last decimal place; a value below a tenth of it shows as zero.
  const int keep = exact.before_point() + d;
  DecimalForm form = keep >= 0 ? round_digits(exact, keep) : zero_form(negative);
  const bool zero = form.is_zero();
  const int p = zero ? 0 : form.before_point();
  const int n = zero ? 0 : form.count;
  auto digit_at = [&](int i) {  // digit i of the rounded value, 0 past its end
    return static_cast<char>(i < n ? '0' + form.digits[static_cast<std::size_t>(i)] : '0');
  };

  // Steps 3 to 5: the positions before the point.
  const int before = std::max(p, 0);
  const int needed = before + (negative ? 1 : 0);
  NumberText text;
  if (needed <= field.before) {
    int blanks = field.before - needed;
    const bool zero_before_point = before == 0 && blanks > 0;
    if (zero_before_point) --blanks;
    for (int i = 0; i < blanks; ++i) text.push(' ');
    if (negative) text.push('-');
    if (zero_before_point) text.push('0');
  } else {
    text.push('%');
    if (negative) text.push('-');
  }
  for (int i = 0; i < before; ++i) text.push(digit_at(i));

  // Step 6: the point and exactly d digits after it.
  if (field.point) {
    text.push('.');
    for (int j = 0; j < d; ++j) {
      const int i = p + j;  // index of the digit for decimal place j + 1
      text.push(i < 0 ? '0' : digit_at(i));
    }
  }
  return text;
}

// --- Picture fields in a picture text -------------------------------------------------------

PictureField find_field(std::string_view picture, std::size_t from) {
  assert(from <= picture.size());
  const std::size_t size = picture.size();
  PictureField field;
  field.start = from;
  while (field.start < size && picture[field.start] != '#') ++field.start;
  std::size_t i = field.start;
  int before = 0;
  int after = 0;
  bool point = false;
  while (i < size && picture[i] == '#') {
    ++before;
    ++i;
  }
  if (before > 0 && i < size && picture[i] == '.') {
    point = true;
    ++i;
    while (i < size && picture[i] == '#') {
      ++after;
      ++i;
    }
  }
  field.end = i;
  field.length = before + (point ? 1 : 0) + after;
  if (field.found() && field.length <= max_field_length) {
    field.shape =
        FieldShape{static_cast<std::uint8_t>(before), point, static_cast<std::uint8_t>(after)};
  }
  return field;
}

}  // namespace console
