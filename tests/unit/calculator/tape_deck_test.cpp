// The tape-time model with one's own recorder: the model's constants as the defaults, with the
// result page's figures bit for bit; other ratios and tape speeds against the formula computed
// here with exact integers; the speed table; the figures that are errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/tape_model.h"
#include "console/runtime_error.h"
#include "tests/support/exact_decimal.h"
#include "tests/support/screen.h"

namespace {

using calculator::CassetteRow;
using calculator::Deck;
using exact::BigInteger;
using exact::Binary;
using test_support::error_of;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// --- Exact reference: values as integer x 2^lsb, with a sign where one is needed ------------

// The exact value of a finite binary32 that is not negative.
Binary exact_value(float value) {
  const std::uint32_t pattern = bits(value);
  const std::uint32_t field = pattern >> 23;
  const std::uint32_t fraction = pattern & 0x7F'FFFFu;
  if (field == 0) return Binary{BigInteger(fraction), -149};
  return Binary{BigInteger(fraction | 0x80'0000u), static_cast<std::int64_t>(field) - 150};
}

Binary exact_product(const Binary& a, const Binary& b) {
  return Binary{a.integer * b.integer, a.lsb + b.lsb};
}

// a / b rounded to `precision` bits, nearest, ties to even: enough quotient bits by long
// division, and one more bit that is set when a remainder is left, so that the rounding sees
// whether the dropped part is below, at or above one half.
Binary rounded_quotient(const Binary& a, const Binary& b, std::int64_t precision) {
  const std::int64_t shift =
      std::max<std::int64_t>(0, precision + 2 + b.integer.bit_length() - a.integer.bit_length());
  BigInteger rest = a.integer.shifted_left(shift);
  BigInteger quotient;
  for (std::int64_t i = rest.bit_length() - b.integer.bit_length(); i >= 0; --i) {
    const BigInteger part = b.integer.shifted_left(i);
    if (part <= rest) {
      rest = rest - part;
      quotient = quotient + BigInteger::power_of_two(i);
    }
  }
  const Binary wide{quotient.shifted_left(1) + BigInteger(rest.is_zero() ? 0 : 1),
                    a.lsb - shift - b.lsb - 1};
  return exact::round_to_bits(wide, precision, exact::no_lower_limit);
}

// x rounded to binary32 (x within the normal range).
float binary32_of(const Binary& x) {
  const Binary rounded = exact::round_to_bits(x, 24, -149);
  return std::ldexp(static_cast<float>(rounded.integer.low_word()), static_cast<int>(rounded.lsb));
}

// binary32(binary64-ish(a - b)): the exact difference rounded to 64 bits, then to binary32.
float difference_rounded_twice(const Binary& a, const Binary& b) {
  const std::int64_t lsb = std::min(a.lsb, b.lsb);
  const BigInteger x = a.integer.shifted_left(a.lsb - lsb);
  const BigInteger y = b.integer.shifted_left(b.lsb - lsb);
  const bool negative = x < y;
  const Binary magnitude{negative ? y - x : x - y, lsb};
  const float rounded = binary32_of(exact::round_to_bits(magnitude, 64, exact::no_lower_limit));
  return negative ? -rounded : rounded;
}

// --- The defaults are the model's constants -------------------------------------------------

float decimal(const char* text) { return std::strtof(text, nullptr); }

TEST(TapeDeckDefaults, constants_and_speed_table) {
  EXPECT_EQ(bits(Deck{}.ratio), 0x3F8C'CCCDu);
  EXPECT_EQ(bits(Deck{}.length_per_minute), 0x448C'7999u);
  struct Case {
    std::string_view name;
    const char* mm_per_second;
    std::uint32_t length_per_minute;
  };
  const Case cases[] = {
      {"pal", "18.73", 0x448C'7999u},    // the model's 1123.7999, not 1123.8 (0x448C799A)
      {"beta1", "40", 0x4516'0000u},     // 2400
      {"beta2", "20", 0x4496'0000u},     // 1200
      {"beta3", "13.33", 0x4447'F333u},  // 799.799988
  };
  ASSERT_EQ(std::size(cases), calculator::tape_speeds.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.name));
    const calculator::TapeSpeed& speed = calculator::tape_speeds[i];
    EXPECT_EQ(speed.name, c.name);
    EXPECT_EQ(bits(speed.mm_per_second), bits(decimal(c.mm_per_second)));
    EXPECT_EQ(calculator::tape_speed_named(c.name), &speed);
    EXPECT_EQ(bits(calculator::length_per_minute_at(speed.mm_per_second)), c.length_per_minute);
  }
  for (const std::string_view name : {"", "PAL", "beta", "beta4", "ntsc", "pal "}) {
    EXPECT_EQ(calculator::tape_speed_named(name), nullptr) << name;
  }
  for (const CassetteRow& row : calculator::cassette_rows) {
    EXPECT_EQ(bits(calculator::capacity_minutes(row, Deck{})), bits(row.capacity)) << row.label;
  }
}

// With the defaults, and with the deck that "pal" and the ratio 1.1 build, every figure is the
// result page's: the fixed forms for every row at the readings that border the row limits and
// at random readings, the fixed form's errors included.
TEST(TapeDeckDefaults, figures_equal_the_fixed_forms) {
  const Deck decks[] = {
      Deck{},
      Deck{decimal("1.1"), calculator::length_per_minute_at(decimal("18.73"))},
  };
  std::vector<float> readings{235.9f,  236.0f,  395.9f,           396.0f,          725.9f,
                              726.0f,  885.9f,  886.0f,           1285.9f,         1286.0f,
                              1440.9f, 1441.0f, 29788.634765625f, 29788.63671875f, 0.4f,
                              -5.0f,   0.0f,    235.0f,           3.1e38f,         -3.1e38f};
  std::mt19937 random(14);
  for (int i = 0; i < 2000; ++i) {
    readings.push_back(static_cast<float>(random() % 20000000u) / 10000.0f);  // 0 .. 2000
  }
  for (int i = 0; i < 10000; ++i) {
    readings.push_back(static_cast<float>(random() % 30000000u) / 1000.0f);  // 0 .. 30000
  }
  for (const Deck& deck : decks) {
    for (const float reading : readings) {
      SCOPED_TRACE(reading);
      for (const CassetteRow& row : calculator::cassette_rows) {
        calculator::RowMinutes fixed{};
        const auto fixed_error = error_of([&] {
          const float wound =
              calculator::wind_group(calculator::group_of(row), calculator::scale_reading(reading));
          fixed = {calculator::minutes_run(wound),
                   calculator::minutes_remaining(row.capacity, wound)};
        });
        calculator::RowMinutes with_deck{};
        const auto deck_error =
            error_of([&] { with_deck = calculator::minutes_at(row, reading, deck); });
        ASSERT_EQ(fixed_error.has_value(), deck_error.has_value()) << row.label;
        if (fixed_error) {
          EXPECT_EQ(fixed_error->number, deck_error->number);
          EXPECT_EQ(fixed_error->site, deck_error->site);
          continue;
        }
        ASSERT_EQ(bits(with_deck.run), bits(fixed.run)) << row.label;
        ASSERT_EQ(bits(with_deck.remaining), bits(fixed.remaining)) << row.label;
      }
    }
  }
}

// --- Other ratios and speeds ----------------------------------------------------------------

// The figures with another deck against the formula computed with exact integers: length per
// minute binary32(mm/s x 60); scaled reading binary32(reading x ratio); q the wound length
// divided by the length per minute, rounded to 64 bits; minutes run binary32(q); capacity
// binary32(capacity x 1123.7999 / length per minute rounded to 64 bits); minutes remaining
// binary32(capacity - q rounded to 64 bits). The wound length is the model's: it does not
// depend on the speed.
TEST(TapeDeckSpeeds, other_speeds_and_ratios_follow_the_formula) {
  const float speeds[] = {40.0f,           20.0f,           decimal("13.33"),
                          decimal("9.5"),  decimal("0.25"), decimal("333.3"),
                          decimal("18.72")};
  const float ratios[] = {decimal("1.1"), decimal("0.97"), decimal("1.0537")};
  const float readings[] = {1.0f, 100.0f, 235.0f, 700.5f, 1400.0f, 2000.0f, 12345.6f, 29000.0f};
  const Binary sixty = exact_value(60.0f);
  const Binary pal_length = exact_value(calculator::length_per_minute);
  for (const float speed : speeds) {
    const float length = binary32_of(exact_product(exact_value(speed), sixty));
    ASSERT_EQ(bits(calculator::length_per_minute_at(speed)), bits(length)) << speed;
    const Binary exact_length = exact_value(length);
    for (const float ratio : ratios) {
      const Deck deck{ratio, calculator::length_per_minute_at(speed)};
      for (const float reading : readings) {
        SCOPED_TRACE(std::to_string(speed) + " mm/s, ratio " + std::to_string(ratio) + ", " +
                     std::to_string(reading));
        const float scaled = binary32_of(exact_product(exact_value(reading), exact_value(ratio)));
        ASSERT_EQ(bits(calculator::scale_reading(reading, deck)), bits(scaled));
        for (const CassetteRow& row : calculator::cassette_rows) {
          const float wound = calculator::wind_group(calculator::group_of(row), scaled);
          const Binary q = rounded_quotient(exact_value(wound), exact_length, 64);
          const float capacity = binary32_of(rounded_quotient(
              exact_product(exact_value(row.capacity), pal_length), exact_length, 64));
          const calculator::RowMinutes figures = calculator::minutes_at(row, reading, deck);
          EXPECT_EQ(bits(calculator::capacity_minutes(row, deck)), bits(capacity)) << row.label;
          EXPECT_EQ(bits(figures.run), bits(binary32_of(q))) << row.label;
          EXPECT_EQ(bits(figures.remaining),
                    bits(difference_rounded_twice(exact_value(capacity), q)))
              << row.label;
        }
      }
    }
  }
}

// The reference itself on the model's worked example: 18695.0254 / 1123.7999 -> 16.6355457.
TEST(TapeDeckSpeeds, reference_reproduces_the_worked_example) {
  const Binary q = rounded_quotient(exact_value(decimal("18695.0254")),
                                    exact_value(calculator::length_per_minute), 64);
  EXPECT_EQ(bits(binary32_of(q)), bits(decimal("16.6355457")));
  EXPECT_EQ(bits(difference_rounded_twice(exact_value(30.0f), q)), bits(decimal("13.3644543")));
}

// --- Figures that are errors ----------------------------------------------------------------

TEST(TapeDeckErrors, ratios_speeds_and_minutes_out_of_range) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float pal = calculator::length_per_minute;
  const CassetteRow& l960 = calculator::cassette_rows[6];
  struct Case {
    const char* what;
    std::function<void()> body;
    int number;
    console::ErrorSite site;
  };
  using console::ErrorSite;
  const Case cases[] = {
      {"ratio 0",
       [&] {
         calculator::scale_reading(100.0f, Deck{0.0f, pal});
       },
       5, ErrorSite::deck_figure},
      {"ratio -1.1",
       [&] {
         calculator::scale_reading(100.0f, Deck{-1.1f, pal});
       },
       5, ErrorSite::deck_figure},
      {"ratio NaN",
       [&] {
         calculator::minutes_at(l960, 100.0f, Deck{nan, pal});
       },
       5, ErrorSite::deck_figure},
      {"ratio infinite",
       [&] {
         calculator::minutes_at(l960, 100.0f, Deck{inf, pal});
       },
       5, ErrorSite::deck_figure},
      {"length 0",
       [&] {
         calculator::minutes_run(1000.0f, Deck{1.1f, 0.0f});
       },
       5, ErrorSite::deck_figure},
      {"length -0",
       [&] {
         calculator::capacity_minutes(l960, Deck{1.1f, -0.0f});
       },
       5, ErrorSite::deck_figure},
      {"speed 0", [&] { calculator::length_per_minute_at(0.0f); }, 5, ErrorSite::deck_figure},
      {"speed -40", [&] { calculator::length_per_minute_at(-40.0f); }, 5, ErrorSite::deck_figure},
      {"speed NaN", [&] { calculator::length_per_minute_at(nan); }, 5, ErrorSite::deck_figure},
      {"speed 1E37", [&] { calculator::length_per_minute_at(1.0e37f); }, 6, ErrorSite::deck_figure},
      // A length per minute far below any tape's: minutes beyond binary32.
      {"minutes run",
       [&] {
         calculator::minutes_run(4.0e7f, Deck{1.1f, 1.0e-40f});
       },
       6, ErrorSite::minutes},
      {"capacity",
       [&] {
         calculator::capacity_minutes(l960, Deck{1.1f, 1.0e-40f});
       },
       6, ErrorSite::minutes},
      // The ratio scales past the 16-bit count, or past binary32.
      {"count",
       [&] {
         calculator::minutes_at(l960, 10000.0f, Deck{4.0f, pal});
       },
       6, ErrorSite::revolution_count},
      {"scaled",
       [&] {
         calculator::scale_reading(1.0e30f, Deck{1.0e9f, pal});
       },
       6, ErrorSite::scale_reading},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto error = error_of(c.body);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, c.number);
    EXPECT_EQ(error->site, c.site);
  }
  // A tiny ratio or a subnormal speed is a figure like any other.
  EXPECT_GT(calculator::scale_reading(100.0f, Deck{1.0e-30f, pal}), 0.0f);
  EXPECT_GT(calculator::length_per_minute_at(std::numeric_limits<float>::denorm_min()), 0.0f);
}

}  // namespace
