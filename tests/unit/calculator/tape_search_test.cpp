// The searches of the tape-time model against its forward figures: the minutes never decrease
// over the whole range, where to stop and where a time is left for every cassette and thousands
// of times, spans, the fit behind a reading, and the calibration of the ratio.
#include "calculator/tape_search.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calculator/tape_model.h"
#include "console/extended.h"
#include "console/runtime_error.h"
#include "tests/support/screen.h"

namespace {

using calculator::CalibrationPoint;
using calculator::CassetteRow;
using calculator::Deck;
using calculator::Placement;
using calculator::WindingGroup;
using test_support::error_of;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

const CassetteRow& row_labelled(std::string_view label) {
  for (const CassetteRow& row : calculator::cassette_rows) {
    if (row.label == label) return row;
  }
  ADD_FAILURE() << "no row " << label;
  return calculator::cassette_rows[0];
}

float run_at(const CassetteRow& row, float reading, const Deck& deck = {}) {
  return calculator::minutes_at(row, reading, deck).run;
}

float remaining_at(const CassetteRow& row, float reading, const Deck& deck = {}) {
  return calculator::minutes_at(row, reading, deck).remaining;
}

void expect_error(const std::optional<console::RuntimeError>& error, int number,
                  console::ErrorSite site) {
  ASSERT_TRUE(error.has_value()) << "no error raised";
  EXPECT_EQ(error->number, number);
  EXPECT_EQ(error->site, site);
}

// Times spread over 0..capacity from a fixed-seed generator, with the ends and times that are
// exactly a minutes figure of the model (and the binary32 just above one), where an off-by-one
// reading would show.
std::vector<float> times_up_to(const CassetteRow& row, const Deck& deck, int count,
                               std::uint32_t seed) {
  const float capacity = calculator::capacity_minutes(row, deck);
  std::mt19937 random(seed);
  std::vector<float> times{0.0f, capacity, std::nextafter(capacity, 0.0f)};
  for (int i = 0; i < count; ++i) {
    const float fraction = static_cast<float>(random() % (1u << 24)) / 16777216.0f;
    times.push_back(fraction * capacity);
  }
  for (float reading = 1.0f; reading < 2000.0f; reading += 97.0f) {
    const calculator::RowMinutes figures = calculator::minutes_at(row, reading, deck);
    for (const float time : {figures.run, figures.remaining}) {
      if (time < 0.0f || time > capacity) continue;
      times.push_back(time);
      times.push_back(std::nextafter(time, capacity));
    }
  }
  return times;
}

// --- The figures never decrease ------------------------------------------------------------

// Every count of every group, 0 to 32767, and every whole reading, 0 to 29788, with the model's
// own wound lengths (which it keeps by count, so asking for every count is cheap), and the same
// lengths wound from the start at every 997th count and the last.
TEST(TapeSearchMonotone, minutes_never_decrease_over_the_whole_range) {
  const Deck deck{};
  const float last_reading = calculator::last_whole_reading(deck);
  ASSERT_EQ(last_reading, 29788.0f);
  std::vector<std::int32_t> count_of_reading;
  for (std::int32_t r = 0; r <= 29788; ++r) {
    const std::int32_t count =
        calculator::revolution_count(calculator::scale_reading(static_cast<float>(r)));
    if (r > 0) {
      ASSERT_GE(count, count_of_reading.back()) << "reading " << r;
      ASSERT_LE(count, count_of_reading.back() + 2) << "reading " << r;
    }
    count_of_reading.push_back(count);
  }
  ASSERT_EQ(count_of_reading.back(), 32767);

  for (const WindingGroup& group : calculator::winding_groups) {
    SCOPED_TRACE("group " + std::to_string(group.number));
    std::vector<float> wound_by_count;
    for (std::int32_t count = 0; count <= 32767; ++count) {
      wound_by_count.push_back(calculator::wind_group(group, static_cast<float>(count)));
    }
    std::vector<std::int32_t> samples{32767};
    for (std::int32_t count = 0; count < 32767; count += 997) samples.push_back(count);
    for (const std::int32_t count : samples) {
      ASSERT_EQ(bits(calculator::wind_turns(group, count)),
                bits(wound_by_count[static_cast<std::size_t>(count)]))
          << "count " << count;
    }

    // Strictly growing with the count: every turn adds more than the wound length's rounding.
    for (std::size_t count = 1; count < wound_by_count.size(); ++count) {
      ASSERT_GT(wound_by_count[count], wound_by_count[count - 1]) << "count " << count;
      ASSERT_GT(calculator::minutes_run(wound_by_count[count]),
                calculator::minutes_run(wound_by_count[count - 1]))
          << "count " << count;
    }
    // So by whole reading, for each cassette of the group, the minutes run never decrease and
    // the minutes remaining never increase.
    for (const CassetteRow& row : calculator::cassette_rows) {
      if (row.group != group.number) continue;
      for (std::size_t r = 1; r < count_of_reading.size(); ++r) {
        const float before = wound_by_count[static_cast<std::size_t>(count_of_reading[r - 1])];
        const float after = wound_by_count[static_cast<std::size_t>(count_of_reading[r])];
        ASSERT_LE(calculator::minutes_run(before), calculator::minutes_run(after))
            << row.label << " at " << r;
        ASSERT_GE(calculator::minutes_remaining(row.capacity, before),
                  calculator::minutes_remaining(row.capacity, after))
            << row.label << " at " << r;
      }
    }
  }
}

// --- Where to stop, where a time is left ----------------------------------------------------

// The search's promise at one time: a whole reading at which the figure has reached the time,
// with the reading one lower short of it, or 0.
testing::AssertionResult search_holds(const CassetteRow& row, float time, const Deck& deck,
                                      bool left) {
  const calculator::ReadingFound found =
      left ? calculator::reading_left(row, time, deck) : calculator::reading_at(row, time, deck);
  if (found.placement != Placement::found) return testing::AssertionFailure() << "not found";
  if (found.reading != std::floor(found.reading)) {
    return testing::AssertionFailure() << "not whole: " << found.reading;
  }
  // Reached: minutes run >= time, or minutes remaining <= time.
  const auto reached = [&](float reading) {
    const calculator::RowMinutes figures = calculator::minutes_at(row, reading, deck);
    return left ? figures.remaining <= time : figures.run >= time;
  };
  if (!reached(found.reading)) {
    return testing::AssertionFailure() << "not reached at " << found.reading;
  }
  if (found.reading > 0.0f && reached(found.reading - 1.0f)) {
    return testing::AssertionFailure() << "already reached before " << found.reading;
  }
  return testing::AssertionSuccess();
}

// For every cassette and 2,000 random times (and the special ones of times_up_to): the reading
// found has minutes run >= the time and the reading one lower has less, or it is 0; the same for
// the minutes remaining.
TEST(TapeSearchProperties, every_cassette_against_the_forward_figures) {
  const Deck deck{};
  std::uint32_t seed = 1;
  for (const bool left : {false, true}) {
    for (const CassetteRow& row : calculator::cassette_rows) {
      for (const float time : times_up_to(row, deck, 2000, seed++)) {
        ASSERT_TRUE(search_holds(row, time, deck, left))
            << row.label << (left ? " left " : " at ") << time;
      }
    }
  }
}

// Another recorder: its own ratio and an NTSC speed, whose capacities are other minutes.
TEST(TapeSearchProperties, searches_with_another_deck) {
  const Deck decks[] = {
      {0.9f, calculator::length_per_minute_at(calculator::tape_speeds[2].mm_per_second)},
      {1.25f, calculator::length_per_minute_at(calculator::tape_speeds[3].mm_per_second)},
  };
  std::uint32_t seed = 201;
  for (const Deck& deck : decks) {
    for (const CassetteRow& row : calculator::cassette_rows) {
      for (const float time : times_up_to(row, deck, 200, seed++)) {
        for (const bool left : {false, true}) {
          ASSERT_TRUE(search_holds(row, time, deck, left))
              << row.label << " ratio " << deck.ratio << (left ? " left " : " at ") << time;
        }
      }
    }
  }
}

// The bisection from a guess, on a plain threshold: every answer from every guess, including no
// answer at all, and the number of evaluations a good guess needs.
TEST(TapeSearchBisection, from_any_guess) {
  struct Case {
    std::int32_t last;
    std::int32_t answer;  // last + 1: none holds
  };
  const Case cases[] = {{0, 0},     {0, 1},     {1, 0},         {1, 1},
                        {1, 2},     {100, 0},   {100, 37},      {100, 100},
                        {100, 101}, {32767, 1}, {32767, 20000}, {32767, 32768}};
  for (const auto& c : cases) {
    for (const std::int32_t guess : {-5, 0, 1, c.answer - 3, c.answer - 1, c.answer, c.answer + 1,
                                     c.answer + 9, c.last, c.last + 7}) {
      SCOPED_TRACE(std::to_string(c.last) + " " + std::to_string(c.answer) + " from " +
                   std::to_string(guess));
      int evaluations = 0;
      const auto holds = [&](std::int32_t n) {
        EXPECT_GE(n, 0);
        EXPECT_LE(n, c.last);
        ++evaluations;
        return n >= c.answer;
      };
      EXPECT_EQ(calculator::detail::first_count_holding(c.last, guess, holds), c.answer);
      if (guess == c.answer && c.answer > 0 && c.answer <= c.last) {
        EXPECT_EQ(evaluations, 2);  // the guess and the one below
      }
    }
  }
}

TEST(TapeSearchEdges, readings_found_and_times_that_do_not_fit) {
  const Deck standard{};
  // 2^24 readings at 0.0001 turns each give 1678 turns: about 236 minutes on an L-960.
  const Deck tiny_ratio{0.0001f, calculator::length_per_minute};
  const float l960_top = run_at(row_labelled("L-960"), 16777216.0f, tiny_ratio);
  ASSERT_GT(l960_top, 200.0f);
  ASSERT_LT(l960_top, 250.0f);
  struct Case {
    const char* label;
    bool left;  // reading_left, else reading_at
    float minutes;
    Deck deck;
    Placement placement;
    float reading;
  };
  const Case cases[] = {
      {"L-750", false, 90.0f, standard, Placement::found, 707.0f},
      {"L-750", false, 0.0f, standard, Placement::found, 0.0f},
      {"L-125", false, 30.0f, standard, Placement::found, 176.0f},  // the end of the tape
      {"L-125", false, std::nextafter(30.0f, 31.0f), standard, Placement::beyond_capacity, 0.0f},
      {"L-125", false, 90.0f, standard, Placement::beyond_capacity, 0.0f},
      {"L-125", true, 30.0f, standard, Placement::found, 0.0f},
      {"L-125", true, 0.0f, standard, Placement::found, 176.0f},
      {"L-125", true, 30.5f, standard, Placement::beyond_capacity, 0.0f},
      {"L-960", false, 1.0e30f, standard, Placement::beyond_capacity, 0.0f},
      {"L-960", false, std::nextafter(l960_top, 300.0f), tiny_ratio, Placement::beyond_counter,
       0.0f},
      {"L-960", true, 0.0f, tiny_ratio, Placement::beyond_counter, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.left ? " left " : " at ") + std::to_string(c.minutes));
    const CassetteRow& row = row_labelled(c.label);
    const calculator::ReadingFound found = c.left ? calculator::reading_left(row, c.minutes, c.deck)
                                                  : calculator::reading_at(row, c.minutes, c.deck);
    EXPECT_EQ(found.placement, c.placement);
    EXPECT_EQ(found.reading, c.reading);
  }
  // The most that the last reading gives is still found (at the first reading with its count).
  EXPECT_TRUE(search_holds(row_labelled("L-960"), l960_top, tiny_ratio, false));
}

TEST(TapeSearchEdges, last_whole_reading) {
  struct Case {
    float ratio;
    float last;
  };
  const Case cases[] = {
      {calculator::reading_factor, 29788.0f},  // 29788 x 1.1 = 32766.8; 29789 gives 32767.9
      {2.0f, 16383.0f},                        // 16384 x 2 = 32768 has no count
      {32767.0f, 1.0f},
      {32768.0f, 0.0f},
      {0.0001f, 16777216.0f},  // capped where whole numbers end in binary32
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    const float last = calculator::last_whole_reading(Deck{c.ratio, calculator::length_per_minute});
    EXPECT_EQ(last, c.last);
  }
}

TEST(TapeSearchEdges, times_and_decks_that_are_errors) {
  const CassetteRow& row = row_labelled("L-750");
  const float bad_times[] = {-1.0f, -std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
  for (const float time : bad_times) {
    SCOPED_TRACE(time);
    expect_error(error_of([&] { calculator::reading_at(row, time, Deck{}); }), 5,
                 console::ErrorSite::search_minutes);
    expect_error(error_of([&] { calculator::reading_left(row, time, Deck{}); }), 5,
                 console::ErrorSite::search_minutes);
    expect_error(error_of([&] { calculator::fits_after(row, 100.0f, time, Deck{}); }), 5,
                 console::ErrorSite::search_minutes);
  }
  // -0 is a time like 0.
  EXPECT_EQ(calculator::reading_at(row, -0.0f, Deck{}).reading, 0.0f);
  const Deck bad_decks[] = {{0.0f, calculator::length_per_minute}, {1.1f, -1.0f}};
  for (const Deck& deck : bad_decks) {
    expect_error(error_of([&] { calculator::reading_at(row, 10.0f, deck); }), 5,
                 console::ErrorSite::deck_figure);
    expect_error(error_of([&] { calculator::last_whole_reading(deck); }), 5,
                 console::ErrorSite::deck_figure);
  }
}

// --- Spans and the fit behind a reading ----------------------------------------------------

TEST(TapeSearchSpan, between_two_readings) {
  struct Case {
    const char* label;
    float from;
    float to;
  };
  const Case cases[] = {
      {"L-960", 1210.0f, 1875.0f}, {"L-750", 0.0f, 700.0f}, {"L-125", 100.0f, 100.0f},
      {"L-250", 235.5f, 395.9f},   {"L-830", -5.0f, 12.0f}, {"L-960", 29000.0f, 29788.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.from) + ".." + std::to_string(c.to));
    const CassetteRow& row = row_labelled(c.label);
    const float forward = calculator::span_minutes(row, c.from, c.to, Deck{});
    const float backward = calculator::span_minutes(row, c.to, c.from, Deck{});
    // Rounding the exact difference is symmetric, so B before A gives exactly the negative span
    // (and an empty span is +0 both ways).
    EXPECT_EQ(bits(backward), forward == 0.0f ? bits(0.0f) : bits(-forward));
    EXPECT_GE(forward, 0.0f);
    // Formed from the unrounded quotients, the span lies within two units in the last place of
    // the later figure from the difference of the two rounded minutes run.
    const double run_from = run_at(row, c.from);
    const float run_to = run_at(row, c.to);
    const double unit = std::nextafter(run_to, INFINITY) - run_to;
    EXPECT_LE(std::fabs(forward - (run_to - run_from)), 2.0 * unit);
    if (c.from <= 0.4f) {
      EXPECT_EQ(bits(forward), bits(run_to));  // from no turn at all
    }
    if (c.from == c.to) {
      EXPECT_EQ(bits(forward), bits(0.0f));
    }
  }
}

TEST(TapeSearchFits, behind_a_reading) {
  const CassetteRow& l960 = row_labelled("L-960");
  const float remaining_1400 = remaining_at(l960, 1400.0f);  // 40.5949974
  struct Case {
    float reading;
    float minutes;
    bool fits;
  };
  const Case cases[] = {
      {1400.0f, 40.0f, true},
      {1400.0f, remaining_1400, true},  // exactly what remains: nothing left over
      {1400.0f, std::nextafter(remaining_1400, 50.0f), false},
      {1400.0f, 41.0f, false},
      {0.0f, 250.0f, true},
      {0.0f, 250.5f, false},
      {2000.0f, 0.0f, false},  // past the end of the tape: not even nothing fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.reading) + " " + std::to_string(c.minutes));
    const calculator::Fit fit = calculator::fits_after(l960, c.reading, c.minutes, Deck{});
    const float remaining = remaining_at(l960, c.reading);
    EXPECT_EQ(fit.fits, c.fits);
    EXPECT_EQ(bits(fit.remaining), bits(remaining));
    EXPECT_EQ(bits(fit.left_over), bits(remaining - c.minutes));  // exact, then one rounding
    EXPECT_EQ(fit.fits, fit.left_over >= 0.0f);
  }
}

// --- Calibration ---------------------------------------------------------------------------

// The calibration's promises, checked from the outside: the residuals are the model's minutes at
// the returned ratio minus the measured ones; every ratio of the stretch gives the same minutes,
// and the ratios just outside it do not.
void expect_consistent(const CassetteRow& row, const std::vector<CalibrationPoint>& points,
                       const calculator::Calibration& result, float minute_length) {
  ASSERT_EQ(result.residuals.size(), points.size());
  EXPECT_LE(result.lowest, result.ratio);
  EXPECT_LE(result.ratio, result.highest);
  const auto runs = [&](float ratio) {
    std::vector<std::uint32_t> figures;
    for (const CalibrationPoint& point : points) {
      figures.push_back(bits(run_at(row, point.reading, Deck{ratio, minute_length})));
    }
    return figures;
  };
  const std::vector<std::uint32_t> at_ratio = runs(result.ratio);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float expected = std::bit_cast<float>(at_ratio[i]) - points[i].minutes;
    EXPECT_EQ(bits(result.residuals[i]), bits(expected)) << "point " << i;
  }
  EXPECT_EQ(runs(result.lowest), at_ratio);
  EXPECT_EQ(runs(result.highest), at_ratio);
  // Just outside: other minutes, or no ratio a recorder can have.
  EXPECT_TRUE(calculator::ratio_range.holds(result.lowest));
  EXPECT_TRUE(calculator::ratio_range.holds(result.highest));
  const auto differs = [&](float ratio) {
    if (!calculator::ratio_range.holds(ratio)) return true;
    return runs(ratio) != at_ratio;
  };
  EXPECT_TRUE(differs(std::nextafter(result.lowest, 0.0f)));
  EXPECT_TRUE(differs(std::nextafter(result.highest, INFINITY)));
}

double sum_of_squares(const CassetteRow& row, const std::vector<CalibrationPoint>& points,
                      float ratio, float minute_length) {
  double sum = 0.0;
  for (const CalibrationPoint& point : points) {
    const double residual =
        static_cast<double>(run_at(row, point.reading, Deck{ratio, minute_length})) -
        static_cast<double>(point.minutes);
    sum += residual * residual;
  }
  return sum;
}

TEST(TapeCalibration, recovers_a_known_ratio) {
  struct Case {
    const char* label;
    float ratio;
    std::vector<float> readings;
    float minute_length;
  };
  const float pal = calculator::length_per_minute;
  const float beta2 = calculator::length_per_minute_at(20.0f);
  const Case cases[] = {
      {"L-750", 1.1f, {200.0f, 800.0f, 1500.0f}, pal},
      {"L-750", 1.0537f, {150.0f, 900.0f, 1100.0f, 1250.0f}, pal},
      {"L-960", 0.95f, {1000.0f}, pal},
      {"L-125", 1.21f, {50.0f, 120.0f}, pal},
      {"L-500", 1.1732f, {333.0f, 777.0f}, beta2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.ratio));
    const CassetteRow& row = row_labelled(c.label);
    std::vector<CalibrationPoint> points;
    for (const float reading : c.readings) {
      points.push_back({reading, run_at(row, reading, Deck{c.ratio, c.minute_length})});
    }
    const calculator::Calibration result = calculator::calibrate(row, points, c.minute_length);
    expect_consistent(row, points, result, c.minute_length);
    // The model cannot tell the ratios of one stretch apart; the known one is among them, and
    // every point fits exactly.
    EXPECT_LE(result.lowest, c.ratio);
    EXPECT_GE(result.highest, c.ratio);
    for (const float residual : result.residuals) EXPECT_EQ(bits(residual), bits(0.0f));
  }
}

// Noisy or contradictory points: the residuals are the actual differences, and no ratio on a fine
// grid around the answer has a smaller sum of squares.
TEST(TapeCalibration, noisy_points_least_squares) {
  const float pal = calculator::length_per_minute;
  struct Case {
    const char* label;
    std::vector<CalibrationPoint> points;
  };
  const Case cases[] = {
      {"L-750", {{300.0f, 31.2f}, {800.0f, 92.0f}, {1200.0f, 151.7f}}},
      {"L-960", {{100.0f, 10.0f}, {1000.0f, 125.0f}, {1000.0f, 127.0f}}},  // one reading twice
      {"L-750", {{1000.0f, 90.0f}}},                    // one point: the nearest count
      {"L-830", {{400.0f, 100.0f}, {1300.0f, 50.0f}}},  // contradictory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.points[0].reading));
    const CassetteRow& row = row_labelled(c.label);
    const calculator::Calibration result = calculator::calibrate(row, c.points, pal);
    expect_consistent(row, c.points, result, pal);
    const double best = sum_of_squares(row, c.points, result.ratio, pal);
    for (int step = -1000; step <= 1000; ++step) {
      const float ratio = result.ratio * std::exp2(static_cast<float>(step) / 500.0f);
      ASSERT_LE(best, sum_of_squares(row, c.points, ratio, pal)) << "ratio " << ratio;
    }
  }
}

// Many points, each off by up to a minute, as a stopwatch and a counter read by eye give them:
// no stretch near the answer (every ratio at which some point's count changes, within 3 % of K)
// has a smaller sum of squares. Those are the stretches the sweep steps through one change at a
// time, so a sum that went wrong on the way shows here.
TEST(TapeCalibration, many_points_no_nearby_stretch_is_better) {
  const float pal = calculator::length_per_minute;
  const CassetteRow& row = row_labelled("L-960");
  std::mt19937 random(25);
  std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
  std::vector<CalibrationPoint> points;
  for (int i = 0; i < 60; ++i) {
    const float reading = 25.0f + 27.0f * static_cast<float>(i);
    points.push_back(
        {reading, std::max(0.0f, run_at(row, reading, Deck{0.97f, pal}) + offset(random))});
  }
  const calculator::Calibration result = calculator::calibrate(row, points, pal);
  expect_consistent(row, points, result, pal);
  const double best = sum_of_squares(row, points, result.ratio, pal);
  const auto count_at = [&](float reading, std::uint32_t ratio) {
    return calculator::revolution_count(
        calculator::scale_reading(reading, Deck{std::bit_cast<float>(ratio), pal}));
  };
  const std::uint32_t from = bits(result.ratio * 0.97f);
  const std::uint32_t to = bits(result.ratio * 1.03f);
  int stretches = 0;
  for (const CalibrationPoint& point : points) {
    for (int count = count_at(point.reading, from) + 1; count <= count_at(point.reading, to);
         ++count) {
      std::uint32_t below = from;  // its count is less than `count`
      std::uint32_t above = to;    // its count is at least `count`
      while (above - below > 1) {
        const std::uint32_t middle = below + (above - below) / 2;
        (count_at(point.reading, middle) >= count ? above : below) = middle;
      }
      ++stretches;
      ASSERT_LE(best, sum_of_squares(row, points, std::bit_cast<float>(above), pal))
          << "ratio " << std::bit_cast<float>(above);
    }
  }
  EXPECT_GT(stretches, 1000);
}

// One point fits exactly where some ratio winds a count with those minutes; otherwise its residual
// is the smaller of the two counts around the time.
TEST(TapeCalibration, one_point_fits_as_closely_as_the_counts_allow) {
  const CassetteRow& row = row_labelled("L-750");
  const float pal = calculator::length_per_minute;
  for (const float time : {60.0f, 90.0f, 90.1192474f, 133.3f, 194.9f}) {
    SCOPED_TRACE(time);
    const std::vector<CalibrationPoint> points{{1000.0f, time}};
    const calculator::Calibration result = calculator::calibrate(row, points, pal);
    expect_consistent(row, points, result, pal);
    const std::int32_t count =
        calculator::revolution_count(calculator::scale_reading(1000.0f, Deck{result.ratio, pal}));
    const WindingGroup& group = calculator::group_of(row);
    const float below =
        calculator::minutes_run(calculator::wind_group(group, static_cast<float>(count - 1)));
    const float above =
        calculator::minutes_run(calculator::wind_group(group, static_cast<float>(count + 1)));
    EXPECT_LE(std::fabs(result.residuals[0]), std::fabs(below - time));
    EXPECT_LE(std::fabs(result.residuals[0]), std::fabs(above - time));
  }
  // 90.1192474 is what 707 gives with 1.1 (777 turns): found exactly from a point at 707.
  const std::vector<CalibrationPoint> exact_point{{707.0f, 90.1192474f}};
  const calculator::Calibration result = calculator::calibrate(row, exact_point, pal);
  EXPECT_EQ(bits(result.residuals[0]), bits(0.0f));
  EXPECT_LE(result.lowest, 1.1f);
  EXPECT_GE(result.highest, 1.1f);
}

TEST(TapeCalibration, unusable_points_are_errors) {
  const CassetteRow& row = row_labelled("L-750");
  const float pal = calculator::length_per_minute;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<CalibrationPoint> cases[] = {
      {},
      {{0.0f, 10.0f}},
      {{-100.0f, 10.0f}},
      {{100.0f, -1.0f}},
      {{100.0f, nan}},
      {{nan, 10.0f}},
      {{100.0f, 10.0f}, {std::numeric_limits<float>::infinity(), 10.0f}},
  };
  for (const auto& points : cases) {
    SCOPED_TRACE(points.size());
    expect_error(error_of([&] { calculator::calibrate(row, points, pal); }), 5,
                 console::ErrorSite::calibration_point);
  }
  expect_error(error_of([&] {
                 calculator::calibrate(row, std::vector<CalibrationPoint>{{100.0f, 10.0f}}, 0.0f);
               }),
               5, console::ErrorSite::deck_figure);
}

// Points that fit best with a ratio no recorder has are an error; a best stretch that reaches
// beyond the range gives its part within it.
TEST(TapeCalibration, ratios_a_recorder_can_have) {
  const float pal = calculator::length_per_minute;
  struct Case {
    const char* label;
    std::vector<CalibrationPoint> points;
  };
  const Case beyond[] = {
      {"L-960", {{1e-45f, 200.0f}}},                  // K = 1.7E+38 before the range
      {"L-250", {{50.0f, 0.0f}}},                     // nothing run: not one turn
      {"L-750", {{1000.0f, 1.0f}}},                   // about 0.011 turns per unit
      {"L-750", {{10.0f, 190.0f}}},                   // about 130 turns per unit
      {"L-750", {{10.0f, 190.0f}, {20.0f, 191.0f}}},  // both far above
  };
  for (const auto& c : beyond) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.points[0].reading));
    expect_error(error_of([&] { calculator::calibrate(row_labelled(c.label), c.points, pal); }), 5,
                 console::ErrorSite::calibration_ratio);
  }
  // At reading 1 the ratios 9.5 to 10.5 all wind 10 turns: only 9.5 to 10 remain.
  const CassetteRow& row = row_labelled("L-750");
  const float ten_turns =
      calculator::minutes_run(calculator::wind_group(calculator::group_of(row), 10.0f));
  const std::vector<CalibrationPoint> points{{1.0f, ten_turns}};
  const calculator::Calibration result = calculator::calibrate(row, points, pal);
  expect_consistent(row, points, result, pal);
  EXPECT_EQ(bits(result.lowest), bits(9.5f));
  EXPECT_EQ(bits(result.highest), bits(10.0f));
  EXPECT_EQ(bits(result.residuals[0]), bits(0.0f));
}

}  // namespace
