// Number output: the characters of a single-precision value, as pure formatting.
//
// Digits in, bytes out: nothing here touches the screen, the picture state or any other global,
// so every layout can be made without a screen (the print items of console/print_items put the
// results on it).
//
// Conversion runs in two steps. to_decimal gives the exact value rounded to 16 significant
// digits, as digits and a decimal exponent; the layouts (free format, a picture's numeric field)
// round that form once more, each in its own way, and place the digits. Nothing rounds the value
// directly to fewer digits.
//
// Free format, for a number item without a picture: a sign position ("-" or a blank), then fixed
// notation while the value, rounded to 7 digits, needs at most 7 digits before and 7 after the
// point, else scientific notation with a two-digit exponent:
//   format_free(235.5f)      -> " 235.5"
//   format_free(0.1f)        -> " .1"            (no "0" before the point)
//   format_free(12345678.0f) -> " 1.234568E+07"
//
// Picture format: a numeric field of a picture ("####.#" in "L-125####.# min", found by
// find_field) rounds half up at its last decimal and right-aligns in its positions
// ("  12.3", "   0.0", "-999.9", "1000.0"); a value too wide for it is shown whole behind the
// overflow marker "%" ("%38770.6"):
//   format_field(value, find_field("####.#", 0).shape)
//
// Nothing is allocated: every text is built in a small fixed buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// A value as decimal digits: value = (-1 if negative) x digits x 10^exponent, the digits read as
// an integer. Zero is the single digit 0 with exponent 0 and not negative; any other value has 1
// to 16 digits, the first not 0 and the last not 0.
struct DecimalForm {
  static constexpr int max_digits = 16;

  bool negative = false;                          // below zero (never for zero)
  std::uint8_t count = 1;                         // n: number of digits, 1..16
  std::array<std::uint8_t, max_digits> digits{};  // digit values 0..9, most significant first
  std::int16_t exponent = 0;                      // e

  bool is_zero() const { return count == 1 && digits[0] == 0; }
  int before_point() const { return count + exponent; }  // p = n + e
};

// The exact value of `value` rounded to 16 significant digits, a remainder of one half or more
// of the last digit rounding up; trailing zeros removed. Negative zero gives zero. `value` is
// finite. Computed exactly with integer arithmetic on the significand and exponent:
//   to_decimal(0.1f) -> digits 1000000014901161, exponent -16  (0.100000001490116119384765625)
//   to_decimal(512.00006103515625f) -> 5120000610351563, exponent -13  (the 17th digit is a 5)
DecimalForm to_decimal(float value);

// Keeps the first k digits of `form` (k >= 0), rounding half up on the first dropped digit alone,
// and removes trailing zeros. k >= n leaves the form unchanged; k = 0 gives the digit 1 at
// exponent e + n when the first digit is 5 to 9 and zero otherwise. The sign stays as it is,
// also when the result is zero.
//   round_digits(9999500122070312e-13, 4) -> 1e3
DecimalForm round_digits(const DecimalForm& form, int k);

// A short text built in a fixed buffer.
struct NumberText {
  static constexpr std::size_t capacity = 80;

  std::array<char, capacity> chars{};  // the characters, ASCII
  std::uint8_t length = 0;             // how many of them are used

  std::string_view view() const { return {chars.data(), length}; }
  void push(char c);  // appends one character; the text stays within capacity
};

// The free-format text of `value`: the sign position and the number, at most 13 characters.
// Zero gives " 0".
NumberText format_free(float value);

// A numeric field of a picture: "####.#" has 4 positions before the point, a point, 1 after it.
struct FieldShape {
  std::uint8_t before = 1;  // B: positions before the point, at least 1
  bool point = false;       // the field has a decimal point
  std::uint8_t after = 0;   // d: positions after the point (0 without a point)

  int length() const { return before + (point ? 1 : 0) + after; }  // characters, point counted
};

// The longest numeric field that format_field lays out, its point counted; a picture with a
// longer field is refused by the print items.
inline constexpr int max_field_length = 24;

// `value` laid out in `field` (field.length() <= max_field_length): rounded half up to d
// decimals; right-aligned in B positions before the point with "0" before the point when there
// is a blank to spare; when the digits and the sign need more than B positions, "%" comes first
// and the field grows.
//   format_field(12.25f, {4, true, 1})   -> "  12.3"
//   format_field(-0.04f, {4, true, 1})   -> "  -0.0"
//   format_field(-999.95f, {4, true, 1}) -> "%-1000.0"
NumberText format_field(float value, FieldShape field);

// A numeric field found in a picture, and where it stands in the picture text.
struct PictureField {
  std::size_t start = 0;  // index of its first "#"; the picture's length when there is none
  std::size_t end = 0;    // index behind it
  int length = 0;         // its characters, the point counted (0 when there is none)
  FieldShape shape;       // its shape; meaningful while length is 1..max_field_length

  bool found() const { return length > 0; }
};

// The first numeric field of `picture` at or after index `from` (at most picture.size()): one or
// more "#", then optionally "." and zero or more "#". Every other character is literal, blanks,
// "-" and a "." not behind a "#" included.
//   find_field("L-125####.# min", 0) -> start 5, end 11, shape {4, true, 1}
//   find_field("L-125####.# min", 11) -> none: start and end 15
//   find_field("#.", 0) -> start 0, end 2, shape {1, true, 0}
PictureField find_field(std::string_view picture, std::size_t from);

}  // namespace console
