// Number output: the characters of a single-precision value on the text screen.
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
// The item written is that text and one trailing blank, placed by the fit rule.
//
// Picture format: set_picture("L-125####.# min") makes the picture active; the next number item
// writes the literal characters before the numeric field, the field, and the literal characters
// behind it, all without the fit rule. The field "####.#" rounds half up at its last decimal and
// right-aligns in six characters ("  12.3", "   0.0", "-999.9", "1000.0"); a value too wide for
// it is shown whole behind the overflow marker "%" ("%38770.6").
//
// Nothing is allocated per item: every text is built in a small fixed buffer, and set_picture
// keeps its copy of the picture in a fixed buffer of max_picture_length bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text_screen.h"

namespace console {

// A value as decimal digits: value = (-1 if negative) x digits x 10^exponent, the digits read as
// an integer. Zero is the single digit 0 with exponent 0 and not negative; any other value has 1
// to 16 digits, the first not 0 and the last not 0.
struct DecimalForm {
  static constexpr int max_digits = 16;

  bool negative = false;                       // below zero (never for zero)
  std::uint8_t count = 1;                      // n: number of digits, 1..16
  std::array<std::uint8_t, max_digits> digits{};  // digit values 0..9, most significant first
  std::int16_t exponent = 0;                   // e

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
  void push(char c);                   // appends one character; the text stays within capacity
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

// `value` laid out in `field`: rounded half up to d decimals; right-aligned in B positions before
// the point with "0" before the point when there is a blank to spare; when the digits and the
// sign need more than B positions, "%" comes first and the field grows.
//   format_field(12.25f, {4, true, 1})   -> "  12.3"
//   format_field(-0.04f, {4, true, 1})   -> "  -0.0"
//   format_field(-999.95f, {4, true, 1}) -> "%-1000.0"
NumberText format_field(float value, FieldShape field);

// --- The picture state ---------------------------------------------------------------------

// Pictures are short constant texts (15 bytes in the calculator); set_picture keeps its copy in a
// fixed buffer of this many bytes. A longer picture raises runtime error 5.
inline constexpr std::size_t max_picture_length = 255;

// The longest numeric field a picture may hold, its point counted; a number written with a
// longer field raises runtime error 5.
inline constexpr int max_field_length = 24;

// Keeps a copy of `picture` and makes it active, with the scan at its start and no field
// pending. Writes nothing.
void set_picture(Text picture);

// Makes the picture inactive. Writes nothing.
void drop_picture();

// Whether number items are laid out by a picture.
bool picture_active();

// Scans the active picture from the scan position: every literal character goes to the screen
// through put_char; the scan stops behind the first numeric field, which becomes the pending
// field, or at the end of the picture, where the scan position returns to the start and no field
// is pending.
void scan_picture();

// Writes one number item with its ending: in free format (the text and a blank, placed by the fit
// rule) or, while a picture is active, by the picture (no fit rule). Ending the line writes the
// line end and drops the picture. A picture without a numeric field, or whose field is longer
// than max_field_length, raises runtime error 5 after the literal characters scanned so far have
// been written.
void print_number(float value, Ending ending);

// Puts the picture state back to its state at program start, for tests.
void reset_number_output_for_test();

}  // namespace console
