// Number output: the 16-digit decimal form against an exact reference, round_digits, free
// format, picture fields, and number items on the in-memory screen (the fit rule for free format,
// none for pictures, the row layout of the result page, the picture errors).
#include "console/number_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/print_items.h"
#include "console/runtime_error.h"
#include "console/text_screen.h"
#include "tests/support/screen.h"

namespace {

using test_support::error_of;
using test_support::whole_row;

using console::DecimalForm;
using console::Ending;
using console::ErrorSite;
using console::FieldShape;
using console::RuntimeError;
using test_support::row_text;
using test_support::screen_dump;
using test_support::TestScreen;

constexpr FieldShape minutes_field{4, true, 1};  // "####.#"

std::string repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

std::string digits_of(const DecimalForm& form) {
  std::string digits;
  for (int i = 0; i < form.count; ++i)
    digits.push_back(static_cast<char>('0' + form.digits[static_cast<std::size_t>(i)]));
  return digits;
}

DecimalForm make_form(const std::string& digits, int exponent, bool negative = false) {
  DecimalForm form;
  form.negative = negative;
  form.count = static_cast<std::uint8_t>(digits.size());
  for (std::size_t i = 0; i < digits.size(); ++i)
    form.digits[i] = static_cast<std::uint8_t>(digits[i] - '0');
  form.exponent = static_cast<std::int16_t>(exponent);
  return form;
}

// --- An exact reference for to_decimal ----------------------------------------------------------
//
// The exact value of a binary32, decoded through binary64 (frexp, which is exact for it), as a
// decimal digit string: m x 2^q is m x 2^q for q >= 0, and m x 5^-q x 10^q otherwise, the
// products carried out digit by digit. Then rounding half up at 16 significant digits by
// comparing the dropped tail with one half, and decimal string increment.

// Digits least significant first, times `factor` (digit x factor + carry stays in 64 bits).
void multiply_digits(std::vector<std::uint8_t>& digits, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (auto& d : digits) {
    const std::uint64_t product = d * factor + carry;
    d = static_cast<std::uint8_t>(product % 10);
    carry = product / 10;
  }
  for (; carry != 0; carry /= 10) digits.push_back(static_cast<std::uint8_t>(carry % 10));
}

struct ReferenceDecimal {
  std::string digits;  // "0" for zero
  int exponent = 0;
  bool negative = false;
  std::string tail;  // the digits dropped by the rounding to 16 digits ("" when none)
};

ReferenceDecimal reference_decimal(float value) {
  ReferenceDecimal result;
  if (value == 0.0f) {
    result.digits = "0";
    return result;
  }
  result.negative = value < 0.0f;
  int binary_exponent = 0;
  const double fraction = std::frexp(std::fabs(static_cast<double>(value)), &binary_exponent);
  auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int q = binary_exponent - 53;
  while (m % 2 == 0) {
    m /= 2;
    ++q;
  }
  std::vector<std::uint8_t> digits;
  for (std::uint64_t rest = m; rest != 0; rest /= 10)
    digits.push_back(static_cast<std::uint8_t>(rest % 10));
  int exponent = 0;
  if (q >= 0) {
    for (int left = q; left > 0; left -= 20)
      multiply_digits(digits, std::uint64_t{1} << std::min(left, 20));
  } else {
    for (int left = -q; left > 0; left -= 9) {
      std::uint64_t factor = 1;
      for (int i = 0; i < std::min(left, 9); ++i) factor *= 5;
      multiply_digits(digits, factor);
    }
    exponent = q;
  }
  std::string all;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it)
    all.push_back(static_cast<char>('0' + *it));

  std::string kept = all.substr(0, 16);
  if (all.size() > 16) {
    result.tail = all.substr(16);
    exponent += static_cast<int>(all.size()) - 16;
    const std::string half = "5" + repeat('0', static_cast<int>(result.tail.size()) - 1);
    if (result.tail >= half) {  // same length: string order is numeric order
      int i = 15;
      while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
        kept[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++kept[static_cast<std::size_t>(i)];
      } else {
        kept = "1" + kept;
      }
    }
  }
  while (kept.size() > 1 && kept.back() == '0') {
    kept.pop_back();
    ++exponent;
  }
  result.digits = kept;
  result.exponent = exponent;
  return result;
}

// Checks to_decimal against the reference for one value; counts the exact halves seen.
struct DecimalCheck {
  int checked = 0;
  int exact_halves = 0;  // values whose exact expansion has 17 digits, the last a 5
  int failures = 0;

  void operator()(float value) {
    ++checked;
    const ReferenceDecimal expected = reference_decimal(value);
    if (expected.tail == "5") ++exact_halves;
    const DecimalForm form = console::to_decimal(value);
    if (digits_of(form) == expected.digits && form.exponent == expected.exponent &&
        form.negative == expected.negative)
      return;
    if (++failures <= 10) {
      ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint32_t>(value) << std::dec
                    << ": got " << (form.negative ? "-" : "") << digits_of(form) << "e"
                    << form.exponent << ", expected " << (expected.negative ? "-" : "")
                    << expected.digits << "e" << expected.exponent;
    }
  }
};

TEST(NumberOutputDecimal, reference_rows) {
  struct Case {
    std::uint32_t bits;
    const char* digits;
    int exponent;
    bool negative;
  };
  // clang-format off
  const Case cases[] = {
      {0x00000000, "0", 0, false},                  // zero
      {0x80000000, "0", 0, false},                  // negative zero is zero
      {0x3F800000, "1", 0, false},                  // 1
      {0xC0A00000, "5", 0, true},                   // -5
      {0x3DCCCCCD, "1000000014901161", -16, false}, // 0.1 = 0.100000001490116119384765625
      {0x44000001, "5120000610351563", -13, false}, // 512.00006103515625: an exact half, up
      {0x44000003, "5120001831054688", -13, false}, // 512.00018310546875: an exact half, up
      {0x3F7FFFFF, "9999999403953552", -16, false}, // 0.999999940395355224609375
      {0x4B7FFFFF, "16777215", 0, false},           // 2^24 - 1
      {0x7F7FFFFF, "3402823466385289", 23, false},  // the largest finite
      {0x00000001, "1401298464324817", -60, false}, // the smallest subnormal
      {0x00800000, "1175494350822288", -53, false}, // the smallest normal
      {0x461C4000, "1", 4, false},                  // 10000
      {0x4C3EBC20, "5", 7, false},                  // 50000000: trailing zeros removed
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bits);
    const DecimalForm form = console::to_decimal(from_bits(c.bits));
    EXPECT_EQ(digits_of(form), c.digits);
    EXPECT_EQ(form.exponent, c.exponent);
    EXPECT_EQ(form.negative, c.negative);
    const ReferenceDecimal reference =
        reference_decimal(from_bits(c.bits));  // the reference agrees
    EXPECT_EQ(reference.digits, c.digits);
    EXPECT_EQ(reference.exponent, c.exponent);
  }
}

TEST(NumberOutputDecimal, dense_ranges_match_the_exact_reference) {
  struct Range {
    const char* name;
    std::uint32_t first, count;
  };
  const std::uint32_t one = 0x3F800000;
  const std::uint32_t ten_to_minus_7 = std::bit_cast<std::uint32_t>(1e-7f);
  const Range ranges[] = {
      {"around 1.0", one - 40000, 80000},
      {"around 1e-7", ten_to_minus_7 - 40000, 80000},
      {"near the largest finite", 0x7F7FFFFF - 50000, 50001},
      {"512 to 512.5: 17 digits ending in 5", 0x44000000, 65536},
      {"smallest subnormals", 0x00000001, 20000},
      {"around 38770 minutes", std::bit_cast<std::uint32_t>(38770.5625f) - 20000, 40000},
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.name);
    DecimalCheck check;
    for (std::uint32_t i = 0; i < r.count; ++i) {
      check(from_bits(r.first + i));
      check(-from_bits(r.first + i));
    }
    EXPECT_EQ(check.failures, 0);
    if (r.first == 0x44000000) {
      EXPECT_EQ(check.exact_halves, 65536);  // every odd significand, both signs
    }
  }
}

TEST(NumberOutputDecimal, random_sample_matches_the_exact_reference) {
  std::mt19937 random(20240517);
  std::uniform_int_distribution<std::uint32_t> any_bits;
  DecimalCheck check;
  while (check.checked < 300000) {
    const std::uint32_t bits = any_bits(random);
    if ((bits & 0x7F800000) == 0x7F800000) continue;  // not finite
    check(from_bits(bits));
  }
  EXPECT_EQ(check.failures, 0);
  std::printf("random sample: %d values, %d exact halves\n", check.checked, check.exact_halves);
}

// --- round_digits ------------------------------------------------------------------------------

TEST(NumberOutputRound, keeps_k_digits_half_up_on_the_first_dropped_digit) {
  struct Case {
    const char* digits;
    int exponent;
    int k;
    const char* result;
    int result_exponent;
  };
  // clang-format off
  const Case cases[] = {
      {"1234", -2, 4, "1234", -2},          // k = n: unchanged
      {"1234", -2, 9, "1234", -2},          // k > n: unchanged
      {"1234", -2, 3, "123", -1},           // 4 dropped
      {"1235", -2, 3, "124", -1},           // 5 rounds up
      {"12349999", -6, 4, "1235", -2},      // ... 9s behind do not matter
      {"12344999", -6, 4, "1234", -2},      // only the first dropped digit is looked at
      {"1295", 0, 3, "13", 2},              // carry, then trailing zeros removed
      {"9995", -3, 3, "1", 1},              // all kept digits 9: 10^3 x 10^-2
      {"9999500122070312", -13, 4, "1", 3}, // 999.95...: 1000
      {"95", -1, 1, "1", 1},
      {"5", -1, 0, "1", 0},                 // k = 0: 1 at e + n when the first digit is 5-9
      {"49", -3, 0, "0", 0},                // else zero
      {"9", 4, 0, "1", 5},
      {"1000000014901161", -16, 7, "1", -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.digits << "e" << c.exponent << " k " << c.k);
    const DecimalForm form = console::round_digits(make_form(c.digits, c.exponent, true), c.k);
    EXPECT_EQ(digits_of(form), c.result);
    EXPECT_EQ(form.exponent, c.result_exponent);
    EXPECT_TRUE(form.negative);  // the sign stays, also on zero
  }
}

// --- Free format -------------------------------------------------------------------------------

TEST(NumberOutputFree, items_of_the_free_format) {
  struct Case {
    float value;
    const char* item;  // the text and its trailing blank, as written
  };
  const Case cases[] = {
      {100.0f, " 100 "},
      {1.0f, " 1 "},
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {-5.0f, "-5 "},
      {0.1f, " .1 "},
      {-0.5f, "-.5 "},
      {235.5f, " 235.5 "},
      {1234.567f, " 1234.567 "},
      {1234567.0f, " 1234567 "},
      {1234567.5f, " 1234568 "},
      {12345678.0f, " 1.234568E+07 "},
      {10000000.0f, " 1E+07 "},
      {0.1234567f, " .1234567 "},
      {0.01234567f, " 1.234567E-02 "},
      {0.00001f, " .00001 "},
      {0.0000001f, " .0000001 "},
      {0.00000015f, " 1.5E-07 "},
      {0.00000001f, " 1E-08 "},
      {2.0f / 3.0f, " .6666667 "},
      {3.4E+38f, " 3.4E+38 "},
      {-3.4028235E+38f, "-3.402823E+38 "},
      {1.0E-45f, " 1.401298E-45 "},   // the smallest subnormal
      {99999.99609375f, " 100000 "},  // 7 digits round up with a carry through all of them
      {1234.0f, " 1234 "},
      {0.4f, " .4 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const std::string item = c.item;
    EXPECT_EQ(std::string(console::format_free(c.value).view()) + " ", item);
    TestScreen t;
    console::print_number(c.value, Ending::stay);
    EXPECT_EQ(row_text(t.display, 1), whole_row(item));
    EXPECT_EQ(console::screen().column, 1 + static_cast<int>(item.size()));
  }
}

TEST(NumberOutputFree, counter_reading_line) {
  struct Case {
    float value;
    const char* line;
  };
  const Case cases[] = {{1234.0f, "Z\x84hlwerkstand: 1234 "}, {0.4f, "Z\x84hlwerkstand: .4 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TestScreen t;
    console::print_text("Z\x84hlwerkstand:", Ending::stay);
    console::print_number(c.value, Ending::end_line);
    EXPECT_EQ(row_text(t.display, 1), whole_row(c.line));
    EXPECT_EQ(console::screen().row, 2);
    EXPECT_EQ(console::screen().column, 1);
  }
}

TEST(NumberOutputFree, item_of_14_characters_moves_to_the_next_line_as_a_whole) {
  TestScreen t;
  console::set_position(1, 68);  // room 13
  console::print_number(12345678.0f, Ending::stay);
  EXPECT_EQ(row_text(t.display, 1), repeat(' ', 80));
  EXPECT_EQ(row_text(t.display, 2), whole_row(" 1.234568E+07 "));
}

// --- Picture fields ----------------------------------------------------------------------------

TEST(NumberOutputField, minutes_field) {
  struct Case {
    float value;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {0.0f, "   0.0"},
      {-0.0f, "   0.0"},
      {0.04f, "   0.0"},
      {0.05f, "   0.1"},   // stored a little above 0.05
      {-0.04f, "  -0.0"},
      {-0.001f, "  -0.0"},
      {0.95f, "   0.9"},   // stored as 0.949999988...
      {8.25f, "   8.3"},   // an exact half
      {12.25f, "  12.3"},
      {12.35f, "  12.4"},
      {29.96f, "  30.0"},
      {-3.14f, "  -3.1"},
      {999.95f, "1000.0"},  // stored a little above
      {9999.9f, "9999.9"},
      {-999.9f, "-999.9"},
      {-999.95f, "%-1000.0"},
      {9999.96f, "%10000.0"},
      {12345.6f, "%12345.6"},
      {-9999.9f, "%-9999.9"},
      {38770.5625f, "%38770.6"},
      {-38520.5625f, "%-38520.6"},
      {1e-30f, "   0.0"},   // far below a tenth of the last place
      {-1e-30f, "  -0.0"},
      {0.5f, "   0.5"},
      {-0.96f, "  -1.0"},
      {41.2f, "  41.2"},
      {-11.2f, " -11.2"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(console::format_field(c.value, minutes_field).view(), c.text);
    TestScreen t;  // the field alone as a picture
    console::set_picture("####.#");
    console::print_number(c.value, Ending::stay);
    EXPECT_EQ(row_text(t.display, 1), whole_row(c.text));
  }
}

TEST(NumberOutputField, other_field_shapes) {
  struct Case {
    float value;
    FieldShape field;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {12.5f, {3, false, 0}, " 13"},       // no point: rounded to a whole number
      {12.5f, {2, true, 0}, "13."},        // a point and no decimals
      {0.25f, {1, true, 2}, "0.25"},
      {-0.25f, {1, true, 2}, "-.25"},      // no blank to spare: no "0"
      {0.004f, {2, true, 3}, " 0.004"},
      {0.0004f, {2, true, 3}, " 0.000"},
      {0.0005f, {2, true, 3}, " 0.001"},   // stored as 0.000500000024...
      {3.14159f, {1, true, 4}, "3.1416"},
      {-7.0f, {1, false, 0}, "%-7"},
      {123.0f, {1, false, 0}, "%123"},
      {1e10f, {2, true, 1}, "%10000000000.0"},  // wider than four more: shown whole
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(console::format_field(c.value, c.field).view(), c.text);
  }
}

// The field against printf: away from the ties of the last decimal the 16-digit form and the
// exact value round alike, so the text is printf's "%6.1f" (or "%" and "%.1f" when too wide).
TEST(NumberOutputField, matches_printf_away_from_ties) {
  std::mt19937 random(777);
  std::uniform_real_distribution<float> minutes(-40000.0f, 40000.0f);
  std::uniform_real_distribution<float> small(-2.0f, 2.0f);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    const float value = i % 2 == 0 ? minutes(random) : small(random);
    const double tenths = static_cast<double>(value) * 10.0;
    const double fraction = tenths - std::floor(tenths);
    if (value == 0.0f || std::fabs(fraction - 0.5) < 1e-6) continue;
    char expected[40];
    std::snprintf(expected, sizeof expected, "%6.1f", static_cast<double>(value));
    std::string want = expected;
    if (want.size() > 6) want = "%" + want;
    const std::string got{console::format_field(value, minutes_field).view()};
    if (got != want) {
      ADD_FAILURE() << "value " << value << ": got \"" << got << "\", expected \"" << want << "\"";
      break;
    }
    ++checked;
  }
  EXPECT_GT(checked, 190000);
}

// The numeric field of a picture text, found without any screen, as a front end without one
// would lay out its figures.
TEST(NumberOutputField, found_in_a_picture_text) {
  struct Case {
    const char* picture;
    std::size_t from;
    std::size_t start, end;  // where the field stands; both the picture's length for none
    FieldShape shape;
  };
  // clang-format off
  const Case cases[] = {
      {"L-125####.# min", 0, 5, 11, minutes_field},
      {"L-125####.# min", 11, 15, 15, {}},     // behind the field: none
      {"####.#", 0, 0, 6, minutes_field},
      {"#x##y", 1, 2, 4, {2, false, 0}},      // the second field
      {"##.!", 0, 0, 3, {2, true, 0}},        // a point without positions behind it
      {".#.", 0, 1, 3, {1, true, 0}},         // a point in front of the field is literal
      {"L-. min", 0, 7, 7, {}},              // no "#": all literal
      {"", 0, 0, 0, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << " from " << c.from);
    const console::PictureField field = console::find_field(c.picture, c.from);
    EXPECT_EQ(field.start, c.start);
    EXPECT_EQ(field.end, c.end);
    EXPECT_EQ(field.found(), c.end > c.start);
    if (!field.found()) continue;
    EXPECT_EQ(field.length, c.shape.length());
    EXPECT_EQ(field.shape.before, c.shape.before);
    EXPECT_EQ(field.shape.point, c.shape.point);
    EXPECT_EQ(field.shape.after, c.shape.after);
  }
  EXPECT_EQ(console::format_field(38770.5625f, console::find_field("####.#", 0).shape).view(),
            "%38770.6");
}

// --- Pictures on the screen --------------------------------------------------------------------

// One cassette row of the result page, as the calculator writes it.
void cassette_row(const char* picture, float minutes_run, float minutes_left) {
  console::set_picture(picture);
  console::print_number(minutes_run, Ending::stay);
  console::finish_statement();
  console::set_picture("     ####.# min");
  console::print_number(minutes_left, Ending::end_line);
}

TEST(NumberOutputPicture, rows_of_the_result_page) {
  struct Case {
    const char* picture;
    float run, left;
    const char* row;
  };
  const Case cases[] = {
      {"L-125####.# min", 12.3f, 17.7f, "L-125  12.3 min       17.7 min"},
      {"L-125####.# min", 41.2f, -11.2f, "L-125  41.2 min      -11.2 min"},
      {"L-960####.# min", 38770.5625f, -38520.5625f, "L-960%38770.6 min     %-38520.6 min"},
      {"L-500####.# min", 0.0f, 999.95f, "L-500   0.0 min     1000.0 min"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    TestScreen t;
    console::set_position(5, 1);
    console::set_picture(c.picture);
    console::print_number(c.run, Ending::stay);
    // Behind the first " min", nothing else written yet.
    const std::string row = c.row;
    const std::size_t first_min = row.find(" min") + 4;
    EXPECT_EQ(console::screen().column, static_cast<int>(first_min) + 1);
    EXPECT_EQ(row_text(t.display, 5), whole_row(row.substr(0, first_min)));
    console::finish_statement();
    EXPECT_FALSE(console::picture_active());
    console::set_picture("     ####.# min");
    console::print_number(c.left, Ending::end_line);
    EXPECT_EQ(row_text(t.display, 5), whole_row(row)) << screen_dump(t.display);
    EXPECT_EQ(console::screen().row, 6);
    EXPECT_EQ(console::screen().column, 1);
    EXPECT_FALSE(console::picture_active());  // ending the line drops the picture
  }
}

TEST(NumberOutputPicture, picture_items_wrap_without_the_fit_rule) {
  TestScreen t;
  console::set_position(3, 70);
  cassette_row("L-125####.# min", 12.3f, 17.7f);
  const std::string row = "L-125  12.3 min       17.7 min";
  EXPECT_EQ(row_text(t.display, 3).substr(69), row.substr(0, 11));
  EXPECT_EQ(row_text(t.display, 4), whole_row(row.substr(11)));
  EXPECT_EQ(console::screen().row, 5);
}

TEST(NumberOutputPicture, scanning_the_picture) {
  struct Case {
    const char* name;
    const char* picture;
    std::vector<float> values;  // written staying on the line, one statement
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {"a second number starts the picture again", "A#B", {1.0f, 2.0f}, "A1BA2B"},
      {"two fields share the picture", "#x##y", {1.0f, 22.0f, 3.0f}, "1x22y3x"},
      {"a field at the very end", "ab##", {5.0f}, "ab 5"},
      {"a point without positions behind it", "##.!", {7.5f}, " 8.!"},
      {"a point that starts no field is literal", ".#", {3.0f}, ".3"},
      {"code page 437 literals", "\x84\x9A#", {9.0f}, "\x84\x9A" "9"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t;
    console::set_picture(c.picture);
    for (const float value : c.values) console::print_number(value, Ending::stay);
    EXPECT_EQ(row_text(t.display, 1), whole_row(c.text));
  }
}

TEST(NumberOutputPicture, set_picture_replaces_the_picture_and_restarts_the_scan) {
  TestScreen t;
  console::set_picture("A#B#C");
  console::print_number(1.0f, Ending::stay);  // "A1B", the second field pending
  console::set_picture("x#y");
  console::print_number(2.0f, Ending::stay);
  EXPECT_EQ(row_text(t.display, 1), whole_row("A1Bx2y"));
}

TEST(NumberOutputPicture, the_picture_is_a_copy) {
  TestScreen t;
  std::string picture = "P##";
  console::set_picture(picture);
  picture = "Q##";
  console::print_number(42.0f, Ending::stay);
  EXPECT_EQ(row_text(t.display, 1), whole_row("P42"));
}

TEST(NumberOutputPicture, after_the_line_end_numbers_are_free_format_again) {
  TestScreen t;
  console::set_picture("##");
  console::print_number(3.0f, Ending::end_line);
  console::print_number(3.0f, Ending::stay);
  EXPECT_EQ(row_text(t.display, 1), whole_row(" 3"));
  EXPECT_EQ(row_text(t.display, 2), whole_row(" 3 "));
}

TEST(NumberOutputPicture, broken_pictures_raise_their_errors_after_the_literals) {
  struct Case {
    const char* name;
    std::string picture;
    std::uint8_t number;
    ErrorSite site;
    std::string written;  // what reached the screen first
  };
  const Case cases[] = {
      {"no field", "abc", 5, ErrorSite::picture_without_field, "abc"},
      {"the empty picture", "", 5, ErrorSite::picture_without_field, ""},
      {"a field of 25 characters", "x" + repeat('#', 23) + ".#", 5,
       ErrorSite::picture_field_too_long, "x"},
      {"25 positions", "yz" + repeat('#', 25), 5, ErrorSite::picture_field_too_long, "yz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen t;
    console::set_picture(c.picture);
    const auto error = error_of([] { console::print_number(1.0f, Ending::stay); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, c.number);
    EXPECT_EQ(error->site, c.site);
    EXPECT_EQ(row_text(t.display, 1), whole_row(c.written));
  }
}

TEST(NumberOutputPicture, a_field_of_24_characters_is_allowed) {
  TestScreen t;
  console::set_picture(repeat('#', 22) + ".#");
  console::print_number(-1.25f, Ending::stay);
  EXPECT_EQ(row_text(t.display, 1), whole_row(repeat(' ', 20) + "-1.3"));
}

TEST(NumberOutputPicture, picture_longer_than_its_buffer_raises_error_5) {
  TestScreen t;
  console::set_picture(repeat('#', 1) +
                       repeat('-', static_cast<int>(console::max_picture_length) - 1));
  console::print_number(1.0f, Ending::stay);
  EXPECT_EQ(t.display.cell(1, 1).character, '1');
  const auto error = error_of(
      [] { console::set_picture(repeat('-', static_cast<int>(console::max_picture_length) + 1)); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, 5);
  EXPECT_EQ(error->site, ErrorSite::picture_too_long);
}

}  // namespace
