#include "calculator/tape_model.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "console/float_bits.h"
#include "console/runtime_error.h"

namespace calculator {

namespace {

// A ratio or a tape speed must be a positive finite number (NaN fails the comparison too).
void check_deck_figure(float figure) {
  if (!(figure > 0.0f && figure <= std::numeric_limits<float>::max())) {
    console::raise_error(console::illegal_function_call, console::ErrorSite::deck_figure);
  }
}

// x rounded to binary32; error 6 at `site` beyond its range.
float binary32_or_overflow(const console::Extended& x, console::ErrorSite site) {
  const console::RoundedFloat rounded = console::to_float(x);
  if (rounded.overflow) console::raise_error(console::overflow, site);
  return rounded.value;
}

// The largest revolution count, so the most turns a page winds.
constexpr std::int32_t max_turns = std::numeric_limits<std::int16_t>::max();

// The wound lengths of one winding group by turn count, as far as pages have needed them.
// Winding n turns is winding n - 1 turns and one more, so the lengths are extended from the kept
// winding and no turn is wound twice. Zero throughout is the state before the first page: no
// turn kept, lengths[0] = +0, and the winding is started when the first turn is wound, so the
// whole state is zero-initialised storage and costs nothing at start-up.
struct KeptLengths {
  Winding winding;                            // after the last kept turn
  std::array<float, max_turns + 1u> lengths;  // [n]: the wound length after n turns
};

// The one winding state of the model: the kept lengths of each group of the table, in group order.
std::array<KeptLengths, winding_group_count> kept_lengths;

// The kept lengths of a group of the table, or nullptr for a group of other lengths (its number
// alone does not make it the table's group).
KeptLengths* kept_lengths_of(const WindingGroup& group) {
  if (group.number < 1 || group.number > winding_group_count) return nullptr;
  const WindingGroup& row = winding_groups[group.number - 1u];
  const auto same = [](float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  };
  if (!same(group.start_diameter, row.start_diameter) || !same(group.growth, row.growth) ||
      !same(group.first_turn_extra, row.first_turn_extra)) {
    return nullptr;
  }
  return &kept_lengths[group.number - 1u];
}

// The one turn of wind_turn, inline so that the loops below keep the winding in registers.
inline void wind_next_turn(const WindingGroup& group, Winding& winding) {
  assert(winding.turns < max_turns);
  ++winding.turns;
  winding.wound = console::fused_product_sum(winding.diameter, circle_factor, winding.wound);
  winding.diameter = console::extended_sum(winding.diameter, group.growth);
  if (winding.turns == 1) {
    winding.diameter = console::extended_sum(winding.diameter, group.first_turn_extra);
  }
}

}  // namespace

const WindingGroup& group_of(const CassetteRow& row) {
  assert(row.group >= 1 && row.group <= winding_group_count);
  return winding_groups[row.group - 1u];
}

float scale_reading(float reading) { return scale_reading(reading, Deck{}); }

bool group_shown(const WindingGroup& group, float reading) {
  return !group.limit.has_value() || reading < *group.limit;
}

bool row_shown(const CassetteRow& row, float reading) {
  if (!group_shown(group_of(row), reading)) return false;
  return !row.show_limit.has_value() || reading < *row.show_limit;
}

std::int16_t revolution_count(float scaled) {
  const console::Binary32 fields = console::binary32_fields(scaled);
  // From 2^16 in magnitude on (and for the infinities and NaN) no count fits.
  if (fields.biased() >= 127 + 16) {
    console::raise_error(console::overflow, console::ErrorSite::revolution_count);
  }
  // |scaled| = significand x 2^lsb_exponent with lsb_exponent at most -8 here, so the magnitude
  // stays below 2^16; below one half the count is 0.
  const auto magnitude = static_cast<std::int32_t>(
      console::shift_right_even(fields.significand(), -std::int64_t{fields.lsb_exponent()}));
  const std::int32_t count = fields.negative() ? -magnitude : magnitude;
  if (count < -32768 || count > 32767) {
    console::raise_error(console::overflow, console::ErrorSite::revolution_count);
  }
  return static_cast<std::int16_t>(count);
}

Winding start_winding(const WindingGroup& group) { return Winding{0, group.start_diameter, 0.0f}; }

void wind_turn(const WindingGroup& group, Winding& winding) { wind_next_turn(group, winding); }

float wind_turns(const WindingGroup& group, std::int32_t turns) {
  assert(turns <= max_turns);
  Winding winding = start_winding(group);
  while (winding.turns < turns) wind_next_turn(group, winding);
  return winding.wound;
}

float wind_group(const WindingGroup& group, float scaled) {
  const std::int16_t turns = revolution_count(scaled);
  if (turns < 1) return 0.0f;
  KeptLengths* kept = kept_lengths_of(group);
  if (kept == nullptr) return wind_turns(group, turns);
  if (turns > kept->winding.turns) {
    // Carry on from the last turn any page has wound.
    Winding winding = kept->winding.turns == 0 ? start_winding(group) : kept->winding;
    while (winding.turns < turns) {
      wind_next_turn(group, winding);
      kept->lengths[static_cast<std::size_t>(winding.turns)] = winding.wound;
    }
    kept->winding = winding;
  }
  return kept->lengths[static_cast<std::size_t>(turns)];
}

std::int32_t kept_turns(const WindingGroup& group) {
  const KeptLengths* kept = kept_lengths_of(group);
  return kept == nullptr ? 0 : kept->winding.turns;
}

void reset_kept_lengths_for_test() {
  for (KeptLengths& kept : kept_lengths) kept.winding.turns = 0;
}

console::Extended minutes_quotient(float wound) { return minutes_quotient(wound, Deck{}); }

float minutes_run(float wound) { return minutes_run(wound, Deck{}); }

float minutes_remaining(float capacity, float wound) {
  return minutes_remaining(capacity, wound, Deck{});
}

const TapeSpeed* tape_speed_named(std::string_view name) {
  for (const TapeSpeed& speed : tape_speeds) {
    if (speed.name == name) return &speed;
  }
  return nullptr;
}

float length_per_minute_at(float mm_per_second) {
  check_deck_figure(mm_per_second);
  return binary32_or_overflow(console::product(mm_per_second, 60.0f),
                              console::ErrorSite::deck_figure);
}

void check_deck(const Deck& deck) {
  check_deck_figure(deck.ratio);
  check_deck_figure(deck.length_per_minute);
}

float scale_reading(float reading, const Deck& deck) {
  check_deck_figure(deck.ratio);
  if (!console::binary32_fields(reading).is_finite()) {
    console::raise_error(console::overflow, console::ErrorSite::scale_reading);
  }
  const console::RoundedFloat scaled = console::to_float(console::product(reading, deck.ratio));
  if (scaled.overflow) console::raise_error(console::overflow, console::ErrorSite::scale_reading);
  return scaled.value;
}

console::Extended minutes_quotient(float wound, const Deck& deck) {
  check_deck_figure(deck.length_per_minute);
  return console::divide(console::Extended::from_float(wound),
                         console::Extended::from_float(deck.length_per_minute));
}

float minutes_figure(const console::Extended& minutes) {
  return binary32_or_overflow(minutes, console::ErrorSite::minutes);
}

float minutes_run(float wound, const Deck& deck) {
  return minutes_figure(minutes_quotient(wound, deck));
}

float minutes_remaining(float capacity, float wound, const Deck& deck) {
  return minutes_figure(
      console::subtract(console::Extended::from_float(capacity), minutes_quotient(wound, deck)));
}

float capacity_minutes(const CassetteRow& row, const Deck& deck) {
  check_deck_figure(deck.length_per_minute);
  const console::Extended capacity =
      console::divide(console::product(row.capacity, length_per_minute),
                      console::Extended::from_float(deck.length_per_minute));
  return minutes_figure(capacity);
}

RowMinutes minutes_at(const CassetteRow& row, float reading, const Deck& deck) {
  const float wound = wind_group(group_of(row), scale_reading(reading, deck));
  return RowMinutes{minutes_run(wound, deck),
                    minutes_remaining(capacity_minutes(row, deck), wound, deck)};
}

}  // namespace calculator
