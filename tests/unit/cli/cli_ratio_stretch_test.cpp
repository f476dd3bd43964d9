// The ratio a calibration shows: the shortest decimal inside the stretch of equally good ratios,
// on worked examples and on random calibrations, where it must lie inside the stretch and give
// every point the same minutes as the full ratio; and the stretch rounded outward.
#include "cli/ratio_stretch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calculator/tape_model.h"
#include "calculator/tape_search.h"
#include "cli/number_text.h"
#include "cli/recorder_values.h"

namespace {

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

float read(const std::string& text) {
  const std::optional<float> value = cli::parse_ratio(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(0.0f);
}

TEST(RatioStretch, shortest_ratio_examples) {
  struct Case {
    float lowest, middle, highest;
    const char* shortest;
  };
  const Case cases[] = {
      {1.0604546f, 1.0606439f, 1.0608333f, "1.0606"},         // the middle rounded
      {1.0525f, 1.0533333f, 1.0541667f, "1.053"},             // one point on L-750
      {1.1f, 1.1f, 1.1f, "1.1"},                              // a stretch of one ratio
      {1.0606439f, 1.0606439f, 1.0606439f, "1.0606439"},      // ... which keeps all its digits
      {0.99996f, 0.99999f, 1.00004f, "1"},                    // across a power of ten
      {1.23449f, 1.2345f, 1.23499f, "1.2345"},                // the middle is the shortest
      {1.0500001f, 1.0500002f, 1.0500004f, "1.0500002"},      // nothing shorter inside
      {1.0496f, 1.0499f, 1.05f, "1.05"},                      // the upper end
      {1.05f, 1.0501f, 1.0504f, "1.05"},                      // the lower end
      {0.00012345f, 0.00012346f, 0.00012349f, "0.00012346"},  // no 7th decimal inside
      {120.4f, 123.4f, 130.2f, "130"},                        // the first above the lower end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortest);
    EXPECT_EQ(cli::number_text(cli::shortest_ratio(c.lowest, c.middle, c.highest)), c.shortest);
  }
}

TEST(RatioStretch, rounded_stretch_examples) {
  struct Case {
    float lowest, highest;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {1.0604546f, 1.0608333f, "1.0604", "1.0609"},
      {1.0525f, 1.0541667f, "1.052", "1.055"},  // an exact end is still rounded on the grid
      {0.99996f, 1.00004f, "0.99996", "1.00004"},
      {1.1f, 1.1000001f, "1.1", "1.1000001"},  // neighbours: every digit tells them apart
      {0.5f, 3.0f, "0", "3"},                  // the lower end rounds to nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const cli::RoundedStretch stretch = cli::rounded_stretch(c.lowest, c.highest);
    EXPECT_EQ(stretch.from, c.from);
    EXPECT_EQ(stretch.to, c.to);
  }
}

// Random calibrations, with a fixed seed: points measured on a recorder of some ratio, with the
// errors of a stopwatch. The shortest ratio lies inside the stretch, is no longer than the full
// one, and gives each point the same minutes; the rounded stretch holds the whole stretch.
TEST(RatioStretch, shortest_ratio_of_random_calibrations) {
  std::mt19937 random(20240301);
  const auto uniform = [&](float low, float high) {
    return low + (high - low) * static_cast<float>(random() % 1000001) / 1000000.0f;
  };
  for (int i = 0; i < 1000; ++i) {
    const std::size_t row_index = random() % calculator::cassette_row_count;
    const calculator::CassetteRow& row = calculator::cassette_rows[row_index];
    const calculator::Deck recorder{uniform(0.9f, 1.3f), calculator::length_per_minute};
    std::vector<calculator::CalibrationPoint> points;
    const std::size_t count = 1 + random() % 3;
    for (std::size_t p = 0; p < count; ++p) {
      const float reading = uniform(50.0f, 1500.0f);
      const float minutes = calculator::minutes_at(row, reading, recorder).run;
      points.push_back({reading, std::max(0.0f, minutes + uniform(-1.5f, 1.5f))});
    }
    SCOPED_TRACE(std::string(row.label) + " #" + std::to_string(i));
    const calculator::Calibration found =
        calculator::calibrate(row, points, calculator::length_per_minute);
    const float shortest = cli::shortest_ratio(found.lowest, found.ratio, found.highest);
    ASSERT_GE(shortest, found.lowest);
    ASSERT_LE(shortest, found.highest);
    EXPECT_EQ(bits(read(cli::number_text(shortest))), bits(shortest));
    EXPECT_LE(cli::number_text(shortest).size(), cli::number_text(found.ratio).size());
    for (const calculator::CalibrationPoint& point : points) {
      const calculator::Deck full{found.ratio, calculator::length_per_minute};
      const calculator::Deck short_deck{shortest, calculator::length_per_minute};
      ASSERT_EQ(bits(calculator::minutes_at(row, point.reading, short_deck).run),
                bits(calculator::minutes_at(row, point.reading, full).run));
    }
    if (found.lowest < found.highest) {
      const cli::RoundedStretch stretch = cli::rounded_stretch(found.lowest, found.highest);
      EXPECT_LE(read(stretch.from == "0" ? "1E-45" : stretch.from), found.lowest);
      EXPECT_GE(read(stretch.to), found.highest);
      EXPECT_NE(stretch.from, stretch.to);
    }
  }
}

}  // namespace
