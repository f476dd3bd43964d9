#include "calculator/tape_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "console/extended.h"
#include "console/runtime_error.h"

namespace calculator {

namespace {

using console::Extended;
using detail::first_count_holding;
using detail::first_holding;

constexpr std::int32_t largest_count = 32767;
// Above 2^24 not every whole number is a binary32.
constexpr std::int32_t largest_whole_reading = 1 << 24;
constexpr float count_limit = 32767.5f;  // a scaled reading from here on has no 16-bit count

void check_minutes(float minutes) {
  if (!(minutes >= 0.0f && minutes <= std::numeric_limits<float>::max())) {
    console::raise_error(console::illegal_function_call, console::ErrorSite::search_minutes);
  }
}

// Whether reading x ratio (both positive or zero) gives a count that fits in 16 bits.
bool count_fits(float reading, float ratio) {
  return console::to_float(console::product(reading, ratio)).value < count_limit;
}

// A smooth approximation of the wound length after n turns: 3.1415 x (n x start diameter +
// (n - 1) x first-turn extra + n (n - 1) / 2 x growth), the sum of the turns' diameters without
// their roundings. Only a starting point for a search.
Extended approximate_wound(const WindingGroup& group, std::int32_t n) {
  if (n < 1) return Extended{};
  const auto turns = static_cast<std::uint64_t>(n);
  const Extended diameters =
      console::add(console::add(console::multiply(Extended::from_uint64(turns),
                                                  Extended::from_float(group.start_diameter)),
                                console::multiply(Extended::from_uint64(turns - 1),
                                                  Extended::from_float(group.first_turn_extra))),
                   console::multiply(Extended::from_uint64(turns * (turns - 1) / 2),
                                     Extended::from_float(group.growth)));
  return console::multiply(diameters, Extended::from_float(circle_factor));
}

// The count at which the approximation reaches `wound` (not negative). Over the counts that a
// cassette's capacity needs, this is the count the exact winding needs or one next to it.
std::int32_t count_guess(const WindingGroup& group, std::int32_t last, const Extended& wound) {
  return first_holding(std::int32_t{0}, last, [&](std::int32_t n) {
    return console::compare_magnitude(approximate_wound(group, n), wound) >= 0;
  });
}

float wound_after(const WindingGroup& group, std::int32_t count) {
  return wind_group(group, static_cast<float>(count));  // a whole scaled reading is its count
}

std::int32_t count_at(float reading, const Deck& deck) {
  return revolution_count(scale_reading(reading, deck));
}

// The one search behind reading_at and reading_left: the smallest whole reading at which `holds`
// is true for the wound length of the row's group, starting from the count at which the winding
// reaches about `wound_wanted`.
template <class Holds>
ReadingFound first_reading(const CassetteRow& row, const Deck& deck, const Extended& wound_wanted,
                           Holds&& holds) {
  const WindingGroup& group = group_of(row);
  const float last_reading = last_whole_reading(deck);
  const std::int32_t last = count_at(last_reading, deck);
  const std::int32_t count =
      first_count_holding(last, count_guess(group, last, wound_wanted),
                          [&](std::int32_t n) { return holds(wound_after(group, n)); });
  if (count > last) return ReadingFound{Placement::beyond_counter, 0.0f};
  const std::int32_t reading =
      first_holding(std::int32_t{0}, static_cast<std::int32_t>(last_reading),
                    [&](std::int32_t r) { return count_at(static_cast<float>(r), deck) >= count; });
  return ReadingFound{Placement::found, static_cast<float>(reading)};
}

}  // namespace

float last_whole_reading(const Deck& deck) {
  check_deck(deck);
  const std::int32_t beyond =
      first_holding(std::int32_t{0}, largest_whole_reading,
                    [&](std::int32_t r) { return !count_fits(static_cast<float>(r), deck.ratio); });
  return static_cast<float>(beyond - 1);
}

ReadingFound reading_at(const CassetteRow& row, float minutes, const Deck& deck) {
  check_minutes(minutes);
  check_deck(deck);
  if (minutes > capacity_minutes(row, deck)) return ReadingFound{Placement::beyond_capacity, 0.0f};
  const Extended wanted = console::multiply(Extended::from_float(minutes),
                                            Extended::from_float(deck.length_per_minute));
  return first_reading(row, deck, wanted,
                       [&](float wound) { return minutes_run(wound, deck) >= minutes; });
}

ReadingFound reading_left(const CassetteRow& row, float minutes, const Deck& deck) {
  check_minutes(minutes);
  check_deck(deck);
  const float capacity = capacity_minutes(row, deck);
  if (minutes > capacity) return ReadingFound{Placement::beyond_capacity, 0.0f};
  const Extended wanted = console::multiply(
      console::subtract(Extended::from_float(capacity), Extended::from_float(minutes)),
      Extended::from_float(deck.length_per_minute));
  return first_reading(row, deck, wanted, [&](float wound) {
    return minutes_remaining(capacity, wound, deck) <= minutes;
  });
}

float span_minutes(const CassetteRow& row, float from, float to, const Deck& deck) {
  const WindingGroup& group = group_of(row);
  const Extended start = minutes_quotient(wind_group(group, scale_reading(from, deck)), deck);
  const Extended end = minutes_quotient(wind_group(group, scale_reading(to, deck)), deck);
  return minutes_figure(console::subtract(end, start));
}

Fit fits_after(const CassetteRow& row, float reading, float minutes, const Deck& deck) {
  check_minutes(minutes);
  const float remaining = minutes_at(row, reading, deck).remaining;
  const float left_over = minutes_figure(
      console::subtract(Extended::from_float(remaining), Extended::from_float(minutes)));
  return Fit{minutes <= remaining, remaining, left_over};
}

// --- Calibration ---------------------------------------------------------------------------

namespace {

using RatioBits = std::uint32_t;  // the bit pattern of a positive binary32 ratio

constexpr RatioBits smallest_ratio = 1;            // the smallest subnormal
constexpr RatioBits largest_ratio = 0x7F7F'FFFFu;  // the largest finite binary32

float ratio_of(RatioBits bits) { return std::bit_cast<float>(bits); }

// The minutes run of the row's group after each count, each computed once.
class MinutesByCount {
 public:
  MinutesByCount(const CassetteRow& row, float minute_length)
      : group_(group_of(row)), deck_{reading_factor, minute_length} {}

  float operator()(std::int32_t count) {
    std::optional<float>& cell = cells_[static_cast<std::size_t>(std::max(count, 0))];
    if (!cell) cell = minutes_run(wound_after(group_, count), deck_);
    return *cell;
  }

 private:
  const WindingGroup& group_;
  Deck deck_;  // its length per minute
  std::vector<std::optional<float>> cells_ = std::vector<std::optional<float>>(largest_count + 1);
};

void check_point(const CalibrationPoint& point) {
  const float largest = std::numeric_limits<float>::max();
  if (!(point.reading > 0.0f && point.reading <= largest) ||
      !(point.minutes >= 0.0f && point.minutes <= largest)) {
    console::raise_error(console::illegal_function_call, console::ErrorSite::calibration_point);
  }
}

}  // namespace

Calibration calibrate(const CassetteRow& row, std::span<const CalibrationPoint> points,
                      float minute_length) {
  check_deck(Deck{reading_factor, minute_length});
  if (points.empty()) {
    console::raise_error(console::illegal_function_call, console::ErrorSite::calibration_point);
  }
  for (const CalibrationPoint& point : points) check_point(point);
  MinutesByCount minutes_by_count(row, minute_length);
  const auto count_of = [&](const CalibrationPoint& point, RatioBits ratio) {
    return count_at(point.reading, Deck{ratio_of(ratio), minute_length});
  };
  const auto run_at = [&](const CalibrationPoint& point, RatioBits ratio) {
    return minutes_by_count(count_of(point, ratio));
  };
  // The residual of a point, and the sum of the squared residuals, at one ratio.
  const auto residual_at = [&](const CalibrationPoint& point, RatioBits ratio) {
    return console::subtract(Extended::from_float(run_at(point, ratio)),
                             Extended::from_float(point.minutes));
  };

  // Step 1: the ratios for which every point's count fits.
  RatioBits top = largest_ratio;
  for (const CalibrationPoint& point : points) {
    const auto too_large = [&](RatioBits ratio) {
      return !count_fits(point.reading, ratio_of(ratio));
    };
    top = first_holding(smallest_ratio, top, too_large) - 1;
  }

  // Step 2: the least sum of squares lies from just below the first ratio at which some point
  // reaches its time up to the last ratio at which every point has passed it.
  RatioBits reached = top + 1;
  RatioBits passed = smallest_ratio;
  for (const CalibrationPoint& point : points) {
    reached = std::min(reached, first_holding(smallest_ratio, top, [&](RatioBits ratio) {
                         return run_at(point, ratio) >= point.minutes;
                       }));
    passed = std::max(passed, first_holding(smallest_ratio, top, [&](RatioBits ratio) {
                        return run_at(point, ratio) > point.minutes;
                      }));
  }
  const RatioBits low = std::max(reached - 1, smallest_ratio);
  const RatioBits high = std::min(passed, top);

  // Step 3: the ratios from low to high at which some point's count changes.
  std::vector<RatioBits> starts{low};
  for (const CalibrationPoint& point : points) {
    const std::int32_t last = count_of(point, high);
    for (std::int32_t count = count_of(point, low) + 1; count <= last; ++count) {
      starts.push_back(first_holding(
          low, high, [&](RatioBits ratio) { return count_of(point, ratio) >= count; }));
    }
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

  // Step 4: the first stretch with the least sum of squares. Once a point lies above its time
  // by a square as large as the least sum so far, no later stretch can do better (its residual
  // only grows), so the sweep ends there; for contradictory points that saves most of it.
  std::size_t best = 0;
  std::optional<Extended> best_sum;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    Extended sum{};
    std::optional<Extended> largest_above;  // the largest square of a positive residual
    for (const CalibrationPoint& point : points) {
      const Extended residual = residual_at(point, starts[i]);
      const Extended square = console::multiply(residual, residual);
      sum = console::add(sum, square);
      if (!residual.negative && !residual.is_zero() &&
          (!largest_above || console::compare_magnitude(square, *largest_above) > 0)) {
        largest_above = square;
      }
    }
    if (!best_sum || console::compare_magnitude(sum, *best_sum) < 0) {
      best = i;
      best_sum = sum;
    }
    if (largest_above && console::compare_magnitude(*largest_above, *best_sum) >= 0) break;
  }
  // The whole stretch of ratios with the counts of the best one, which may reach beyond
  // low..high: from the last change of some point's count up to just before the next one.
  RatioBits lowest = smallest_ratio;
  RatioBits highest = top;
  for (const CalibrationPoint& point : points) {
    const std::int32_t count = count_of(point, starts[best]);
    const auto count_reached = [&](std::int32_t wanted) {
      return first_holding(smallest_ratio, top,
                           [&](RatioBits ratio) { return count_of(point, ratio) >= wanted; });
    };
    lowest = std::max(lowest, count_reached(count));
    highest = std::min(highest, count_reached(count + 1) - 1);
  }

  // The middle of the stretch: (lowest + highest) / 2 lies between the two, and so does its
  // rounding to binary32.
  Calibration result;
  result.lowest = ratio_of(lowest);
  result.highest = ratio_of(highest);
  result.ratio =
      console::to_float(console::multiply(console::add(Extended::from_float(result.lowest),
                                                       Extended::from_float(result.highest)),
                                          Extended::from_float(0.5f)))
          .value;
  for (const CalibrationPoint& point : points) {
    result.residuals.push_back(
        minutes_figure(residual_at(point, std::bit_cast<RatioBits>(result.ratio))));
  }
  return result;
}

}  // namespace calculator
