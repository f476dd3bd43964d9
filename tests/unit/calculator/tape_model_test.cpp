// The tape-time model: its tables, the scaled reading, the revolution count with its tie rule and
// its limits, the winding of each group and the minutes, against worked examples given as
// nine-digit decimals (which name one binary32 each).
#include "calculator/tape_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/runtime_error.h"
#include "tests/support/long_double_winding.h"

namespace {

using calculator::CassetteRow;
using calculator::WindingGroup;

// The binary32 a decimal names; strtof rounds correctly, so nine significant digits give back
// the one binary32 they were printed from.
float decimal(const char* text) {
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  EXPECT_EQ(*end, '\0') << text;
  return value;
}

std::string bits_of(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "%08x (%.9g)", std::bit_cast<std::uint32_t>(value),
                static_cast<double>(value));
  return text;
}

const CassetteRow& row_labelled(std::string_view label) {
  for (const CassetteRow& row : calculator::cassette_rows) {
    if (row.label == label) return row;
  }
  ADD_FAILURE() << "no row " << label;
  return calculator::cassette_rows[0];
}

// The runtime error raised by `body`, if any.
template <class Body>
std::optional<console::RuntimeError> raised(Body&& body) {
  try {
    body();
  } catch (const console::RuntimeError& error) {
    return error;
  }
  return std::nullopt;
}

void expect_overflow(const std::optional<console::RuntimeError>& error, console::ErrorSite site) {
  ASSERT_TRUE(error.has_value()) << "no error raised";
  EXPECT_EQ(error->number, 6);
  EXPECT_EQ(error->site, site);
}

TEST(TapeModelTables, lengths_are_the_nearest_binary32) {
  struct Case {
    const char* decimal;
    float stored;
  };
  const auto& g = calculator::winding_groups;
  // clang-format off
  const Case cases[] = {
      {"1.1", calculator::reading_factor},
      {"3.1415", calculator::circle_factor},
      {"1123.7999", calculator::length_per_minute},
      {"51.9", g[0].start_diameter},   {"0.04", g[0].growth},   {"0.02", g[0].first_turn_extra},
      {"30.1", g[1].start_diameter},   {"0.04", g[1].growth},   {"0.06", g[1].first_turn_extra},
      {"30.1", g[2].start_diameter},   {"0.029", g[2].growth},  {"0.071", g[2].first_turn_extra},
      {"30.1", g[3].start_diameter},   {"0.0254", g[3].growth}, {"0.074", g[3].first_turn_extra},
      {"30.1", g[4].start_diameter},   {"0.024", g[4].growth},  {"0.076", g[4].first_turn_extra},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decimal);
    EXPECT_EQ(bits_of(c.stored), bits_of(decimal(c.decimal)));
  }
  // The two constants that are easily mistaken for their neighbours.
  EXPECT_NE(bits_of(calculator::circle_factor), bits_of(std::bit_cast<float>(0x40490FDBu)));
  EXPECT_EQ(bits_of(calculator::length_per_minute), bits_of(std::bit_cast<float>(0x448C7999u)));
}

// The worked examples: every reading through the whole model, compared bit for bit.
TEST(TapeModelWorkedExamples, whole_model) {
  struct Case {
    float reading;
    std::string_view label;
    int count;
    const char* wound;
    const char* run;
    const char* remaining;
  };
  const Case cases[] = {
      {100.0f, "L-125", 110, "18695.0254", "16.6355457", "13.3644543"},
      {100.0f, "L-250", 110, "18695.0254", "16.6355457", "48.3644524"},
      {100.0f, "L-370", 110, "11175.4004", "9.94429684", "85.0557022"},
      {100.0f, "L-500", 110, "11175.4004", "9.94429684", "120.055702"},
      {100.0f, "L-750", 110, "10971.9707", "9.76327801", "185.236725"},
      {100.0f, "L-830", 110, "10905.2100", "9.70387173", "205.296127"},
      {100.0f, "L-960", 110, "10879.5312", "9.68102169", "240.318985"},
      {235.0f, "L-125", 258, "46247.5664", "41.1528473", "-11.1528473"},
      {235.0f, "L-960", 258, "26957.1582", "23.9875069", "226.012497"},
      {1400.0f, "L-830", 1540, "240531.406", "214.034012", "0.965988696"},
      {1400.0f, "L-960", 1540, "235329.328", "209.404999", "40.5949974"},
      {2000.0f, "L-960", 2200, "390922.000", "347.857300", "-97.8572922"},
      // The end of the count's range: only L-960, 32767 turns.
      {29788.634765625f, "L-960", 32767, "43570356", "38770.5625", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.reading) + " " + std::string(c.label));
    const CassetteRow& row = row_labelled(c.label);
    ASSERT_TRUE(calculator::row_shown(row, c.reading));
    const float scaled = calculator::scale_reading(c.reading);
    EXPECT_EQ(calculator::revolution_count(scaled), c.count);
    const float wound = calculator::wind_group(calculator::group_of(row), scaled);
    EXPECT_EQ(bits_of(wound), bits_of(decimal(c.wound)));
    EXPECT_EQ(bits_of(calculator::minutes_run(wound)), bits_of(decimal(c.run)));
    if (c.remaining != nullptr) {
      EXPECT_EQ(bits_of(calculator::minutes_remaining(row.capacity, wound)),
                bits_of(decimal(c.remaining)));
    }
  }
}

// The minutes remaining come from the unrounded quotient: binary32(65 - q), which differs from
// binary32(65 - binary32(q)) for the L-250 example.
TEST(TapeModelMinutes, remaining_from_the_extended_quotient) {
  const float wound = decimal("18695.0254");
  const float run = calculator::minutes_run(wound);
  const console::Extended difference =
      console::subtract(console::Extended::from_float(65.0f), console::Extended::from_float(run));
  const float from_rounded = console::to_float(difference).value;
  EXPECT_EQ(bits_of(calculator::minutes_remaining(65.0f, wound)), bits_of(decimal("48.3644524")));
  EXPECT_NE(bits_of(from_rounded), bits_of(decimal("48.3644524")));
}

TEST(TapeModelMinutes, no_turns_leave_the_capacity) {
  // 0.4 scales to 0.44000003, -5 to -5.5: counts 0 and -6, no turn is wound.
  struct Case {
    float reading;
    const char* scaled;
    int count;
  };
  const Case cases[] = {
      {0.4f, "0.44000003", 0},
      {-5.0f, "-5.5", -6},
      {-29789.544921875f, "-32768.5", -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    const float scaled = calculator::scale_reading(c.reading);
    EXPECT_EQ(bits_of(scaled), bits_of(decimal(c.scaled)));
    EXPECT_EQ(calculator::revolution_count(scaled), c.count);
    for (const CassetteRow& row : calculator::cassette_rows) {
      SCOPED_TRACE(std::string(row.label));
      EXPECT_TRUE(calculator::row_shown(row, c.reading));
      const float wound = calculator::wind_group(calculator::group_of(row), scaled);
      EXPECT_EQ(bits_of(wound), bits_of(0.0f));
      EXPECT_EQ(bits_of(calculator::minutes_run(wound)), bits_of(0.0f));
      EXPECT_EQ(bits_of(calculator::minutes_remaining(row.capacity, wound)), bits_of(row.capacity));
    }
  }
}

// The first turns of group 1: the diameters 51.9, 51.96 and 52.0, each step rounded to binary32
// (so the second and third are one unit above the binary32 nearest to 51.96 and 52, and print as
// those decimals to seven digits), seen through the wound length after one, two and three turns.
TEST(TapeModelWinding, first_turns_of_group_one) {
  const WindingGroup& group = calculator::winding_groups[0];
  const float pi = calculator::circle_factor;
  const float d1 = decimal("51.9");
  const float d2 =
      console::extended_sum(console::extended_sum(d1, decimal("0.04")), decimal("0.02"));
  const float d3 = console::extended_sum(d2, decimal("0.04"));
  EXPECT_EQ(bits_of(d2), bits_of(std::bit_cast<float>(0x424FD70Bu)));
  EXPECT_EQ(bits_of(d3), bits_of(std::bit_cast<float>(0x42500001u)));
  char seven_digits[32];
  std::snprintf(seven_digits, sizeof seven_digits, "%.7g %.7g", static_cast<double>(d2),
                static_cast<double>(d3));
  EXPECT_STREQ(seven_digits, "51.96 52");
  const float w1 = console::fused_product_sum(d1, pi, 0.0f);
  const float w2 = console::fused_product_sum(d2, pi, w1);
  const float w3 = console::fused_product_sum(d3, pi, w2);
  struct Case {
    float scaled;
    float wound;
  };
  const Case cases[] = {{1.0f, w1}, {2.0f, w2}, {3.0f, w3}, {0.5f, 0.0f}, {1.5f, w2}, {2.5f, w2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scaled);
    EXPECT_EQ(bits_of(calculator::wind_group(group, c.scaled)), bits_of(c.wound));
  }
}

TEST(TapeModelRevolutionCount, rounds_ties_to_even) {
  struct Case {
    float scaled;
    int count;
  };
  const Case cases[] = {
      {258.5f, 258},
      {259.5f, 260},
      {-5.5f, -6},
      {-4.5f, -4},
      {0.5f, 0},
      {-0.5f, 0},
      {1.5f, 2},
      {2.5f, 2},
      {0.0f, 0},
      {-0.0f, 0},
      {std::nextafter(0.5f, 1.0f), 1},
      {std::nextafter(0.5f, 0.0f), 0},
      {std::nextafter(258.5f, 0.0f), 258},
      {std::nextafter(258.5f, 1000.0f), 259},
      {std::numeric_limits<float>::denorm_min(), 0},
      {-std::numeric_limits<float>::min(), 0},
      {110.000008f, 110},
      {111.100006f, 111},
      {std::nextafter(1.0f, 0.0f), 1},  // 0.99999994
      {32767.498046875f, 32767},
      {32766.5f, 32766},
      {-32767.5f, -32768},
      {-32768.5f, -32768},
      {-32768.0f, -32768},
      {32767.0f, 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(bits_of(c.scaled));
    EXPECT_EQ(calculator::revolution_count(c.scaled), c.count);
  }
}

TEST(TapeModelRevolutionCount, overflows_beyond_sixteen_bits) {
  const float cases[] = {
      32767.5f,          // ties to the even 32768
      32767.501953125f,  // the scaled reading of 29788.63671875
      32768.0f,
      -32768.50390625f,  // the scaled reading of -29789.546875
      -32769.0f,
      65535.996f,
      65536.0f,
      8388609.0f,
      1.0e10f,
      -3.4028235e38f,
      std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::quiet_NaN(),
  };
  for (const float scaled : cases) {
    SCOPED_TRACE(bits_of(scaled));
    expect_overflow(raised([&] { calculator::revolution_count(scaled); }),
                    console::ErrorSite::revolution_count);
  }
}

TEST(TapeModelScaledReading, examples_and_overflow) {
  struct Case {
    float reading;
    const char* scaled;  // nullptr: runtime error 6
  };
  const float largest = std::bit_cast<float>(0x7F68BA2Du);  // 3.09347575E+38
  const float beyond = std::bit_cast<float>(0x7F68BA2Eu);
  const Case cases[] = {
      {100.0f, "110"},  // 110.0000015 rounds down
      {101.0f, "111.100006"},
      {235.0f, "258.5"},
      {0.4f, "0.44000003"},
      {-5.0f, "-5.5"},
      {-0.0f, "-0"},
      {29788.634765625f, "32767.498046875"},
      {29788.63671875f, "32767.501953125"},
      {-29789.544921875f, "-32768.5"},
      {-29789.546875f, "-32768.50390625"},
      {std::numeric_limits<float>::denorm_min(), "1.40129846e-45"},  // 1.1 x 2^-149 rounds down
      {largest, "3.40282347e+38"},
      {-largest, "-3.40282347e+38"},
      {beyond, nullptr},
      {-beyond, nullptr},
      {3.1e38f, nullptr},
      {-3.1e38f, nullptr},
      {std::numeric_limits<float>::max(), nullptr},
      {std::numeric_limits<float>::infinity(), nullptr},
      {std::numeric_limits<float>::quiet_NaN(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(bits_of(c.reading));
    if (c.scaled == nullptr) {
      expect_overflow(raised([&] { calculator::scale_reading(c.reading); }),
                      console::ErrorSite::scale_reading);
    } else {
      EXPECT_EQ(bits_of(calculator::scale_reading(c.reading)), bits_of(decimal(c.scaled)));
    }
  }
}

// The count's error comes from the first group the reading evaluates.
TEST(TapeModelWinding, count_overflow_from_wind_group) {
  const float readings[] = {29788.63671875f, 30000.0f, -29789.546875f};
  for (const float reading : readings) {
    SCOPED_TRACE(bits_of(reading));
    const float scaled = calculator::scale_reading(reading);
    for (const WindingGroup& group : calculator::winding_groups) {
      const bool evaluated = calculator::group_shown(group, reading);
      EXPECT_EQ(evaluated, group.number == 5 || reading < 0.0f) << "group " << int{group.number};
      expect_overflow(raised([&] { calculator::wind_group(group, scaled); }),
                      console::ErrorSite::revolution_count);
    }
  }
}

TEST(TapeModelRows, shown_by_counter_reading) {
  // One letter per row of the table, L-125 to L-960: x shown, . not shown.
  struct Case {
    float reading;
    const char* rows;
    const char* groups;
  };
  const Case cases[] = {
      {-1.0e30f, "xxxxxxx", "xxxxx"},
      {-5.0f, "xxxxxxx", "xxxxx"},
      {-0.0f, "xxxxxxx", "xxxxx"},
      {100.0f, "xxxxxxx", "xxxxx"},
      {235.9f, "xxxxxxx", "xxxxx"},
      {236.0f, ".xxxxxx", "xxxxx"},
      {395.9f, ".xxxxxx", "xxxxx"},
      {396.0f, "..xxxxx", ".xxxx"},
      {725.9f, "..xxxxx", ".xxxx"},
      {726.0f, "...xxxx", ".xxxx"},
      {885.9f, "...xxxx", ".xxxx"},
      {886.0f, "....xxx", "..xxx"},
      {1285.9f, "....xxx", "..xxx"},
      {1286.0f, ".....xx", "...xx"},
      {1440.9f, ".....xx", "...xx"},
      {1441.0f, "......x", "....x"},
      {29788.634765625f, "......x", "....x"},
      {3.0e38f, "......x", "....x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(bits_of(c.reading));
    std::string rows;
    for (const CassetteRow& row : calculator::cassette_rows) {
      rows += calculator::row_shown(row, c.reading) ? 'x' : '.';
    }
    std::string groups;
    for (const WindingGroup& group : calculator::winding_groups) {
      groups += calculator::group_shown(group, c.reading) ? 'x' : '.';
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(groups, c.groups);
  }
}

// The page's rows as for_each_page_row walks them: the shown rows in display order, each with
// its own group's wound length (rows of one group share it, no group is wound for another's rows).
TEST(TapeModel, page_rows_are_the_shown_rows_with_their_groups_winding) {
  struct Case {
    float reading;
    const char* labels;
  };
  const Case cases[] = {
      {100.0f, "L-125 L-250 L-370 L-500 L-750 L-830 L-960"},
      {300.0f, "L-250 L-370 L-500 L-750 L-830 L-960"},
      {1000.0f, "L-750 L-830 L-960"},
      {1441.0f, "L-960"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    const float scaled = calculator::scale_reading(c.reading);
    std::string labels;
    calculator::for_each_page_row(c.reading, scaled, [&](std::size_t row, float wound) {
      const CassetteRow& cassette = calculator::cassette_rows[row];
      labels += (labels.empty() ? "" : " ") + std::string(cassette.label);
      EXPECT_EQ(bits_of(wound),
                bits_of(calculator::wind_group(calculator::group_of(cassette), scaled)));
    });
    EXPECT_EQ(labels, c.labels);
  }
}

// The kept wound lengths: each test starts from none kept, as the program does.
class TapeModelKeptLengths : public ::testing::Test {
 protected:
  void SetUp() override { calculator::reset_kept_lengths_for_test(); }
  void TearDown() override { calculator::reset_kept_lengths_for_test(); }
};

// Every count of every group, asked for in three orders from nothing kept: ascending (each page
// one turn more than the last), descending (the first page winds everything, the rest look up)
// and shuffled (pages carry on from wherever the last longest page stopped). Each answer must be
// the turn-by-turn winding's, bit for bit.
TEST_F(TapeModelKeptLengths, equal_the_turn_by_turn_winding_for_every_count) {
  constexpr int counts = 32768;  // 0..32767
  std::vector<int> ascending(counts);
  std::iota(ascending.begin(), ascending.end(), 0);
  std::vector<int> descending(ascending.rbegin(), ascending.rend());
  std::vector<int> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937{20240615});
  struct Order {
    const char* name;
    const std::vector<int>& counts;
  };
  const Order orders[] = {
      {"ascending", ascending}, {"descending", descending}, {"shuffled", shuffled}};

  for (const WindingGroup& group : calculator::winding_groups) {
    SCOPED_TRACE("group " + std::to_string(group.number));
    // The reference: one winding, turn by turn, its wound length noted after every turn.
    std::vector<std::uint32_t> reference(counts);
    calculator::Winding winding = calculator::start_winding(group);
    reference[0] = std::bit_cast<std::uint32_t>(winding.wound);
    while (winding.turns < counts - 1) {
      calculator::wind_turn(group, winding);
      reference[static_cast<std::size_t>(winding.turns)] =
          std::bit_cast<std::uint32_t>(winding.wound);
    }
    EXPECT_EQ(reference.back(), std::bit_cast<std::uint32_t>(calculator::wind_turns(group, 32767)));
    for (const Order& order : orders) {
      SCOPED_TRACE(order.name);
      calculator::reset_kept_lengths_for_test();
      int failures = 0;
      for (const int count : order.counts) {
        const float wound = calculator::wind_group(group, static_cast<float>(count));
        const std::uint32_t expected = reference[static_cast<std::size_t>(count)];
        if (std::bit_cast<std::uint32_t>(wound) != expected && ++failures <= 5) {
          ADD_FAILURE() << count << " turns: " << bits_of(wound) << " against "
                        << bits_of(std::bit_cast<float>(expected));
        }
      }
      EXPECT_EQ(failures, 0);
      EXPECT_EQ(calculator::kept_turns(group), 32767);
    }
  }
}

// A page winds only the turns beyond the longest earlier page of its group, and only its group's.
TEST_F(TapeModelKeptLengths, a_page_winds_only_turns_not_kept) {
  const WindingGroup& one = calculator::winding_groups[0];
  const WindingGroup& five = calculator::winding_groups[4];
  struct Case {
    const WindingGroup& group;
    float scaled;
    int kept_one;  // turns kept of group 1 afterwards
    int kept_five;
  };
  const Case cases[] = {
      {one, 0.4f, 0, 0},           {one, -5.5f, 0, 0},        {one, 110.0f, 110, 0},
      {one, 50.0f, 110, 0},        {one, 110.0f, 110, 0},     {one, 258.5f, 258, 0},
      {five, 1.0f, 258, 1},        {five, 2.0f, 258, 2},      {five, 32767.498046875f, 258, 32767},
      {five, 2200.0f, 258, 32767}, {one, 111.0f, 258, 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("group " + std::to_string(c.group.number) + ", " + bits_of(c.scaled));
    const float wound = calculator::wind_group(c.group, c.scaled);
    const int turns = calculator::revolution_count(c.scaled);
    EXPECT_EQ(bits_of(wound), bits_of(calculator::wind_turns(c.group, turns)));
    EXPECT_EQ(calculator::kept_turns(one), c.kept_one);
    EXPECT_EQ(calculator::kept_turns(five), c.kept_five);
  }
  calculator::reset_kept_lengths_for_test();
  for (const WindingGroup& group : calculator::winding_groups) {
    EXPECT_EQ(calculator::kept_turns(group), 0) << "group " << int{group.number};
  }
}

// A count that does not fit raises its error from the count, before anything is looked up or
// wound, whether nothing or everything is kept.
TEST_F(TapeModelKeptLengths, count_overflow_comes_first) {
  const float scaled[] = {32767.501953125f, -32768.50390625f, 1.0e10f};
  for (const bool all_kept : {false, true}) {
    calculator::reset_kept_lengths_for_test();
    if (all_kept) {
      for (const WindingGroup& group : calculator::winding_groups) {
        calculator::wind_group(group, 32767.0f);
      }
    }
    for (const float value : scaled) {
      SCOPED_TRACE(bits_of(value) + (all_kept ? ", all kept" : ", none kept"));
      for (const WindingGroup& group : calculator::winding_groups) {
        expect_overflow(raised([&] { calculator::wind_group(group, value); }),
                        console::ErrorSite::revolution_count);
        EXPECT_EQ(calculator::kept_turns(group), all_kept ? 32767 : 0);
      }
    }
  }
}

// Only the table's own groups are kept: a group with other lengths is wound turn by turn even
// under a table group's number, and never mixes with that group's kept lengths.
TEST_F(TapeModelKeptLengths, other_groups_are_wound_turn_by_turn) {
  const WindingGroup& five = calculator::winding_groups[4];
  WindingGroup thicker = five;
  thicker.growth = decimal("0.025");
  WindingGroup copy = five;
  copy.limit = 1000.0f;  // not a length: the winding is the same
  struct Case {
    const WindingGroup& group;
    float scaled;
    int kept_five;  // turns of group 5 kept afterwards
  };
  const Case cases[] = {
      {five, 2200.0f, 2200}, {thicker, 2200.0f, 2200}, {thicker, 2300.0f, 2200},
      {copy, 2300.0f, 2300}, {five, 2300.0f, 2300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(bits_of(c.group.growth) + ", " + bits_of(c.scaled));
    const int turns = calculator::revolution_count(c.scaled);
    EXPECT_EQ(bits_of(calculator::wind_group(c.group, c.scaled)),
              bits_of(calculator::wind_turns(c.group, turns)));
    EXPECT_EQ(calculator::kept_turns(c.group), &c.group == &thicker ? 0 : c.kept_five);
    EXPECT_EQ(calculator::kept_turns(five), c.kept_five);
  }
  EXPECT_NE(bits_of(calculator::wind_turns(thicker, 2200)),
            bits_of(calculator::wind_turns(five, 2200)));
}

// The whole winding against the same steps in native 80-bit long double, where that type has a
// 64-bit significand: each sum rounded to 64 bits by the hardware, then to binary32 by the store.
TEST(TapeModelWinding, matches_long_double_winding) {
  if (std::numeric_limits<long double>::digits != 64) {
    GTEST_SKIP() << "long double has no 64-bit significand";
  }
  int failures = 0;
  for (int count = 0; count <= 32767 && failures < 5; count += (count < 300 ? 1 : 997)) {
    for (const WindingGroup& group : calculator::winding_groups) {
      const float wound = test_support::long_double_wind(group, count);
      const test_support::LongDoubleMinutes minutes =
          test_support::long_double_minutes(wound, 250.0f);
      const float model = calculator::wind_group(group, static_cast<float>(count));
      if (bits_of(model) != bits_of(wound) ||
          bits_of(calculator::minutes_run(model)) != bits_of(minutes.run) ||
          bits_of(calculator::minutes_remaining(250.0f, model)) != bits_of(minutes.remaining)) {
        ++failures;
        ADD_FAILURE() << "group " << int{group.number} << ", " << count
                      << " turns: " << bits_of(model) << " against " << bits_of(wound);
      }
    }
  }
}

}  // namespace
