#include "calculator/tape_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <utility>

#include "console/extended.h"
#include "console/runtime_error.h"

namespace calculator {

namespace {

using console::Extended;
using detail::first_count_holding;
using detail::first_holding;
using detail::first_holding_near;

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

// --- Exact sums of squares ---
//
// Every binary32 is a whole multiple of 2^-149 below 2^128, so a residual (the difference of two
// binary32) is a whole number of 2^-149 below 2^278, its square a whole number of 2^-298 below
// 2^556, and a sum of up to 2^84 such squares a whole number below 2^640: 20 limbs of 32 bits,
// the least significant first. Exact sums do not depend on the order of their terms, so the
// sweep can take a term out and put another in.
constexpr std::size_t exact_limbs = 20;
using ExactSquare = std::array<std::uint32_t, exact_limbs>;
constexpr std::size_t residual_limbs = 9;  // 288 bits hold a residual's 2^278

// A binary32 that is finite and not negative, times 2^149, as a whole number.
ExactSquare scaled_whole(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t exponent = bits >> 23;
  std::uint64_t significand = bits & 0x7F'FFFFu;
  std::uint32_t shift = 0;
  if (exponent != 0) {
    significand |= 0x80'0000u;
    shift = exponent - 1;
  }
  ExactSquare whole{};
  const std::uint64_t shifted = significand << (shift % 32);
  whole[shift / 32] = static_cast<std::uint32_t>(shifted);
  whole[shift / 32 + 1] = static_cast<std::uint32_t>(shifted >> 32);
  return whole;
}

// -1, 0 or 1 as a is below, equal to or above b.
int compare(const ExactSquare& a, const ExactSquare& b) {
  for (std::size_t i = exact_limbs; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

void add_to(ExactSquare& sum, const ExactSquare& term) {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < exact_limbs; ++i) {
    carry += std::uint64_t{sum[i]} + term[i];
    sum[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
}

// sum - term; term is at most sum.
void subtract_from(ExactSquare& sum, const ExactSquare& term) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < exact_limbs; ++i) {
    const std::uint64_t taken = std::uint64_t{term[i]} + borrow;
    borrow = sum[i] < taken ? 1 : 0;
    sum[i] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) * borrow + sum[i] - taken);
  }
}

// (run - measured)^2 x 2^298, exactly; both finite and not negative.
ExactSquare residual_square(float run, float measured) {
  ExactSquare difference = scaled_whole(std::max(run, measured));
  subtract_from(difference, scaled_whole(std::min(run, measured)));
  ExactSquare square{};
  for (std::size_t i = 0; i < residual_limbs; ++i) {
    if (difference[i] == 0) continue;
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < residual_limbs; ++j) {
      carry += std::uint64_t{difference[i]} * difference[j] + square[i + j];
      square[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    square[i + residual_limbs] = static_cast<std::uint32_t>(carry);
  }
  return square;
}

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

  // Steps 3 and 4: the stretches from low to high, swept upwards. A stretch starts at a ratio at
  // which some point's count grows; each point's next such ratio waits in a queue, so only the
  // points whose count changes are looked at, and the sum of squares is kept up to date by
  // taking out a point's old square and putting in its new one, which is exact because the sum
  // is. The first stretch with the least sum is taken. Once a point lies above its time by a
  // square as large as the least sum so far, no later stretch can do better (that residual only
  // grows), so the sweep ends there; for contradictory points that saves most of it.
  const std::size_t count = points.size();
  std::vector<std::int32_t> counts(count);       // per point, its count in the current stretch
  std::vector<std::int32_t> last_counts(count);  // per point, its count at high
  std::vector<ExactSquare> squares(count);       // per point, its current square
  ExactSquare sum{};
  std::optional<ExactSquare> largest_above;  // the largest square of a positive residual
  const auto take = [&](std::size_t i, std::int32_t new_count) {
    const CalibrationPoint& point = points[i];
    counts[i] = new_count;
    const float run = minutes_by_count(new_count);
    squares[i] = residual_square(run, point.minutes);
    if (run > point.minutes && (!largest_above || compare(squares[i], *largest_above) > 0)) {
      largest_above = squares[i];
    }
  };
  using Change = std::pair<RatioBits, std::size_t>;  // the ratio at which a point's count grows
  std::priority_queue<Change, std::vector<Change>, std::greater<>> changes;
  const auto queue_next_change = [&](std::size_t i, RatioBits from) {
    if (counts[i] >= last_counts[i]) return;
    // The count grows where the scaled reading reaches count + 1/2: that ratio is the guess.
    const double guess = (counts[i] + 0.5) / static_cast<double>(points[i].reading);
    const RatioBits guess_bits = std::bit_cast<RatioBits>(static_cast<float>(
        std::min(guess, static_cast<double>(std::numeric_limits<float>::max()))));
    changes.emplace(
        first_holding_near(from + 1, high, guess_bits,
                           [&](RatioBits ratio) { return count_of(points[i], ratio) > counts[i]; }),
        i);
  };
  for (std::size_t i = 0; i < count; ++i) {
    last_counts[i] = count_of(points[i], high);
    take(i, count_of(points[i], low));
    add_to(sum, squares[i]);
    queue_next_change(i, low);
  }
  RatioBits best = low;
  ExactSquare best_sum = sum;
  while (!changes.empty() && !(largest_above && compare(*largest_above, best_sum) >= 0)) {
    const RatioBits start = changes.top().first;
    while (!changes.empty() && changes.top().first == start) {
      const std::size_t i = changes.top().second;
      changes.pop();
      subtract_from(sum, squares[i]);
      take(i, count_of(points[i], start));
      add_to(sum, squares[i]);
      queue_next_change(i, start);
    }
    if (compare(sum, best_sum) < 0) {
      best = start;
      best_sum = sum;
    }
  }
  // The whole stretch of ratios with the counts of the best one, which may reach beyond
  // low..high: from the last change of some point's count up to just before the next one.
  RatioBits lowest = smallest_ratio;
  RatioBits highest = top;
  for (const CalibrationPoint& point : points) {
    const std::int32_t best_count = count_of(point, best);
    const auto count_reached = [&](std::int32_t wanted) {
      return first_holding(smallest_ratio, top,
                           [&](RatioBits ratio) { return count_of(point, ratio) >= wanted; });
    };
    lowest = std::max(lowest, count_reached(best_count));
    highest = std::min(highest, count_reached(best_count + 1) - 1);
  }

  // Of the stretch only the ratios a recorder can have. None of them: the points fit no
  // recorder; all of them: the points tell nothing about the ratio (a reading so small that no
  // ratio of the range winds a turn).
  const auto range_lowest = std::bit_cast<RatioBits>(ratio_range.lowest);
  const auto range_highest = std::bit_cast<RatioBits>(ratio_range.highest);
  const bool whole_range = lowest <= range_lowest && highest >= range_highest;
  lowest = std::max(lowest, range_lowest);
  highest = std::min(highest, range_highest);
  if (lowest > highest || whole_range) {
    console::raise_error(console::illegal_function_call, console::ErrorSite::calibration_ratio);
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
