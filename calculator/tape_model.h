// The tape-time model: from one counter reading to the minutes run and remaining per cassette.
//
// The counter counts turns of the take-up reel. The reading times 1.1 is the scaled reading; the
// scaled reading rounded to a whole number is the revolution count. Tape is wound turn by turn
// onto a hub whose diameter grows after every turn; the wound length divided by the length per
// minute gives minutes. Cassettes that share hub and tape thickness form a winding group and share
// one wound length.
//
// Arithmetic: every value kept here is a binary32. Each step is carried out in the extended type
// (64-bit significand, round to nearest even); a value is rounded to binary32 only where it is
// stored (scaled reading, wound length, winding diameter) or handed out (minutes). Products of two
// binary32 are exact. Comparisons are exact binary32 comparisons against the counter reading,
// never the scaled reading; -0 equals 0. No minutes value is clamped.
//
// How the result page uses it, for one counter reading (for_each_page_row walks the rows):
//
//   const float scaled = scale_reading(reading);            // may raise error 6
//   for_each_page_row(reading, scaled, [](std::size_t row, float wound) {  // wind_group may raise
//   6
//     minutes_run(wound);  minutes_remaining(cassette_rows[row].capacity, wound);
//   });
//
// Example: reading 100 gives the scaled reading 110 and 110 turns; for L-125 (group 1) the
// wound length is 18695.0254, the minutes run 16.6355457 and the minutes remaining 13.3644543.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/extended.h"

namespace calculator {

// A binary32 by its bits: every constant of the model is fixed by its exact bit pattern.
constexpr float binary32(std::uint32_t bits) { return std::bit_cast<float>(bits); }

inline constexpr float reading_factor = binary32(0x3F8C'CCCDu);  // 1.1
// 3.1415, deliberately not the binary32 of pi (0x40490FDB).
inline constexpr float circle_factor = binary32(0x4049'0E56u);
// 1123.7999 = 1123.79992675781, one unit in the last place below the binary32 of 1123.8
// (0x448C799A); the divisor from wound length to minutes.
inline constexpr float length_per_minute = binary32(0x448C'7999u);

// One winding group: a hub and a tape thickness shared by some cassettes.
struct WindingGroup {
  std::uint8_t number;         // 1..5, also the order of evaluation
  std::optional<float> limit;  // evaluated for counter readings below it; none: always
  float start_diameter;        // winding diameter of the first turn
  float growth;                // added to the winding diameter after every turn
  float first_turn_extra;      // added once more after the first turn
};

// One cassette length: a row of the result page.
struct CassetteRow {
  std::string_view label;           // "L-125" ...: also the literal start of the row's picture
  float capacity;                   // minutes of tape on the cassette
  std::optional<float> show_limit;  // shown for counter readings below it; none: with its group
  std::uint8_t group;               // number of its winding group
};

// A winding group from the bits of its three lengths.
constexpr WindingGroup group_row(std::uint8_t number, std::optional<float> limit,
                                 std::uint32_t start_diameter, std::uint32_t growth,
                                 std::uint32_t first_turn_extra) {
  return WindingGroup{number, limit, binary32(start_diameter), binary32(growth),
                      binary32(first_turn_extra)};
}

// Winding groups in the order in which they are evaluated. Each length is the binary32 nearest
// to the decimal in the comment (a test converts the decimals again and compares).
// clang-format off
inline constexpr auto winding_groups = std::to_array<WindingGroup>({
    // number, limit, bits of: start diameter, growth per turn, first-turn extra
    group_row(1, 396.0f, 0x424F999Au, 0x3D23D70Au, 0x3CA3D70Au),        // 51.9  0.04    0.02
    group_row(2, 886.0f, 0x41F0CCCDu, 0x3D23D70Au, 0x3D75C28Fu),        // 30.1  0.04    0.06
    group_row(3, 1286.0f, 0x41F0CCCDu, 0x3CED9168u, 0x3D916873u),       // 30.1  0.029   0.071
    group_row(4, 1441.0f, 0x41F0CCCDu, 0x3CD013A9u, 0x3D978D50u),       // 30.1  0.0254  0.074
    group_row(5, std::nullopt, 0x41F0CCCDu, 0x3CC49BA6u, 0x3D9BA5E3u),  // 30.1  0.024   0.076
});
// clang-format on
inline constexpr std::size_t winding_group_count = winding_groups.size();

// The cassette table in display order: one row per cassette length of the result page. The main
// loop's row pictures follow it row by row (it checks that each starts with the row's label).
// clang-format off
inline constexpr auto cassette_rows = std::to_array<CassetteRow>({
    {"L-125",  30.0f,  236.0f,       1},  // L-125
    {"L-250",  65.0f,  std::nullopt, 1},  // L-250
    {"L-370",  95.0f,  726.0f,       2},  // L-370
    {"L-500",  130.0f, std::nullopt, 2},  // L-500
    {"L-750",  195.0f, std::nullopt, 3},  // L-750
    {"L-830",  215.0f, std::nullopt, 4},  // L-830
    {"L-960",  250.0f, std::nullopt, 5},  // L-960
});
// clang-format on
inline constexpr std::size_t cassette_row_count = cassette_rows.size();

// Every group's number is its place in the table, and every row names an existing group, with
// the rows of a group following each other in group order.
static_assert([] {
  for (std::size_t i = 0; i < winding_group_count; ++i) {
    if (winding_groups[i].number != i + 1) return false;
  }
  for (std::size_t i = 0; i < cassette_row_count; ++i) {
    const auto group = cassette_rows[i].group;
    if (group < 1 || group > winding_group_count) return false;
    if (i > 0 && group < cassette_rows[i - 1].group) return false;
  }
  return true;
}());

// The winding group a cassette row belongs to.
const WindingGroup& group_of(const CassetteRow& row);

// binary32(reading x 1.1), the product exact before its one rounding. Raises runtime error 6 at
// ErrorSite::scale_reading when the result lies beyond the binary32 range (readings beyond
// 3.09347575E+38 in magnitude), and for a reading that is not finite.
// Example: 100 -> 110 (the exact 110.0000015 rounds down); 235 -> 258.5 exactly.
float scale_reading(float reading);

// Whether a winding group is evaluated for this counter reading: always for a group without a
// limit, otherwise when the reading is strictly below the limit. Example: group 1 for 395.9 yes,
// for 396 no.
bool group_shown(const WindingGroup& group, float reading);

// Whether a cassette row is shown for this counter reading: its group is evaluated and, where the
// row has a show limit, the reading is strictly below it. Example: L-125 for 235.9 yes, 236 no.
bool row_shown(const CassetteRow& row, float reading);

// Which rows the result page shows for `reading`, in its order, each with its group's wound
// length: the winding groups in table order, of them those the reading evaluates (group_shown),
// and in each group its rows in table order that the reading shows (row_shown). Calls
// show(row, wound) per row, `row` the index in cassette_rows and `wound` wind_group(group,
// scaled). Each group is wound just before its rows are shown, so that a page written row by row
// meets an error of wind_group where the page has always met it. The calculator's page and the
// command line's figures of a reading both take their rows from here.
// Example: reading 300 -> L-250, L-370, L-500, L-750, L-830, L-960 (L-125 only below 236).
template <typename Show>
void for_each_page_row(float reading, float scaled, Show&& show);

// The scaled reading rounded to the nearest integer, ties to even (258.5 -> 258, 259.5 -> 260,
// -5.5 -> -6, 0.5 -> 0), from the bits of the binary32 alone. Raises runtime error 6 at
// ErrorSite::revolution_count when the integer lies outside -32768..32767 (32767.498046875 ->
// 32767, 32767.501953125 -> error, -32768.5 -> -32768), and for an infinity or NaN.
std::int16_t revolution_count(float scaled);

// The winding of one group after some turns: all that the next turn needs, since every turn
// rounds both the wound length and the diameter to binary32.
struct Winding {
  std::int32_t turns;  // turns wound so far, 0..32767; wider than the count, so it never wraps
  float diameter;      // winding diameter of the next turn
  float wound;         // wound length so far
};

// The winding before its first turn: the start diameter, nothing wound.
Winding start_winding(const WindingGroup& group);

// Winds turn number winding.turns + 1: the wound length becomes binary32(diameter x 3.1415 +
// wound length), the sum formed at 64 bits and rounded twice (to 64 bits, then to binary32); then
// the diameter becomes binary32(diameter + growth), after the first turn binary32 of that plus the
// first-turn extra. Example: group 1 winds its first three turns at 51.9, 51.96 and 52.0.
void wind_turn(const WindingGroup& group, Winding& winding);

// The wound length after `turns` turns (none when below 1), wound turn by turn from the start:
// the reference for what wind_group looks up. Example: group 5, 32767 turns -> 43570356.
float wind_turns(const WindingGroup& group, std::int32_t turns);

// The wound length of a winding group for a scaled reading: wind_turns(group,
// revolution_count(scaled)). Raises error 6 from revolution_count before anything else. The
// lengths of the five groups of the table are kept by turn count as far as a page has needed them,
// so a page winds only the turns that no earlier page has wound, and none at all when an earlier
// page went as far; any other group is wound turn by turn.
float wind_group(const WindingGroup& group, float scaled);

// How many turns of a group the kept lengths reach (0 for a group not in the table).
std::int32_t kept_turns(const WindingGroup& group);

// Forgets the kept lengths, so that a test or a benchmark starts as the program does.
void reset_kept_lengths_for_test();

// q = wound length / 1123.7999 in extended precision, shared by both minutes of a row.
console::Extended minutes_quotient(float wound);

// binary32(q). Example: 18695.0254 -> 16.6355457.
float minutes_run(float wound);

// binary32(capacity - q), from the extended q, not from the rounded minutes run.
// Example: capacity 30, wound 18695.0254 -> 13.3644543; it goes below zero past the capacity.
float minutes_remaining(float capacity, float wound);

// --- One's own recorder ----------------------------------------------------------------------
//
// Recorders differ from the model's: the gear between the take-up reel and the counter gives
// another number of turns per counter unit, and NTSC recorders run their tape at other speeds.
// A Deck carries those two figures. The wound length does not depend on either: the ratio only
// changes the scaled reading, the length per minute only the minutes. Deck{} holds the model's
// constants, and each fixed form above is its deck form with Deck{} (it delegates to it), so the
// result page's figures are those of Deck{}.

// A recorder as the model sees it.
struct Deck {
  float ratio = reading_factor;                             // turns per counter unit: 1.1
  float length_per_minute = calculator::length_per_minute;  // of tape, per minute: 1123.7999
};

// The tape speeds a recorder may run at, in mm per second; a length per minute is binary32(speed
// x 60), the product exact. That gives the model's own constant for PAL: binary32(18.73) is
// 18.7299995 (0x4195D70A), times 60 exactly 1123.79997253..., which rounds to 1123.7999
// (0x448C7999), one unit in the last place below the binary32 of 1123.8 (0x448C799A).
struct TapeSpeed {
  std::string_view name;  // as the options and the settings file name it
  float mm_per_second;    // the binary32 nearest to the decimal in the comment
};
inline constexpr std::size_t tape_speed_count = 4;
inline constexpr std::array<TapeSpeed, tape_speed_count> tape_speeds{{
    {"pal", binary32(0x4195'D70Au)},    // 18.73: PAL recorders, the model's own speed
    {"beta1", binary32(0x4220'0000u)},  // 40: NTSC, Beta I
    {"beta2", binary32(0x41A0'0000u)},  // 20: NTSC, Beta II
    {"beta3", binary32(0x4155'47AEu)},  // 13.33: NTSC, Beta III
}};
static_assert(tape_speeds.size() == tape_speed_count);

// The figures a real recorder can have, both ends included: an option, a settings file or a
// calibration that gives a ratio or a speed outside them is refused.
//   ratio_range  0.1 to 10 turns per counter unit: from a counter that counts ten times per turn
//                of the take-up reel to one that counts once in ten turns, a factor of about ten
//                on either side of the model's 1.1. Then every cassette ends before reading 17500
//                (L-960 at 0.1), which bounds a table that runs to the end of its cassettes.
//   speed_range  5 to 100 mm/s: well around the Beta speeds (13.33 to 40), from below the
//                slowest long-play speed of home video tape to beyond the fastest cassette
//                formats. Then a minutes figure has at most 6 digits before its point, and every
//                line of the command line's text fits 80 columns.
struct FigureRange {
  float lowest;
  float highest;

  constexpr bool holds(float value) const { return value >= lowest && value <= highest; }
};
inline constexpr FigureRange ratio_range{binary32(0x3DCC'CCCDu) /* 0.1 */, 10.0f};
inline constexpr FigureRange speed_range{5.0f, 100.0f};
static_assert(ratio_range.holds(reading_factor));
static_assert([] {
  for (const TapeSpeed& speed : tape_speeds) {
    if (!speed_range.holds(speed.mm_per_second)) return false;
  }
  return true;
}());

// The speed of that name ("pal", "beta1", "beta2", "beta3", in lower case), or nullptr.
const TapeSpeed* tape_speed_named(std::string_view name);

// binary32(mm_per_second x 60), the product exact before its one rounding. Raises runtime error 5
// at ErrorSite::deck_figure for a speed that is not a positive finite number, and error 6 at the
// same site when the length is beyond the binary32 range.
// Examples: 18.73 -> 1123.7999 (0x448C7999), 40 -> 2400, 13.33 -> 799.799988 (0x4447F333).
float length_per_minute_at(float mm_per_second);

// Raises runtime error 5 at ErrorSite::deck_figure unless the deck's ratio and length per minute
// are positive finite numbers; every deck form below checks its figure so.
void check_deck(const Deck& deck);

// binary32(reading x deck.ratio), as scale_reading. Raises runtime error 5 at
// ErrorSite::deck_figure when the ratio is not a positive finite number.
float scale_reading(float reading, const Deck& deck);

// q = wound / deck.length_per_minute in extended precision. Raises runtime error 5 at
// ErrorSite::deck_figure when the length per minute is not a positive finite number.
console::Extended minutes_quotient(float wound, const Deck& deck);

// A minutes value formed in extended precision, rounded to binary32. Raises runtime error 6 at
// ErrorSite::minutes when it is beyond the binary32 range (only a length per minute far below any
// tape speed comes near it).
float minutes_figure(const console::Extended& minutes);

// binary32(q); error 6 as minutes_figure.
float minutes_run(float wound, const Deck& deck);

// binary32(capacity - q) with `capacity` in the deck's minutes (capacity_minutes); error 6 as
// minutes_figure.
float minutes_remaining(float capacity, float wound, const Deck& deck);

// A cassette's capacity in the deck's minutes: binary32(capacity x 1123.7999 / length per
// minute), the product exact, the quotient rounded to 64 bits and then to binary32. With the
// model's length per minute the quotient is exactly the capacity. Error 6 as minutes_figure.
// Example: L-750 (195 minutes) at beta2 (1200 per minute) -> 182.617493 (0x43369E14).
float capacity_minutes(const CassetteRow& row, const Deck& deck);

// The two figures of a cassette row at one counter reading.
struct RowMinutes {
  float run;        // minutes run
  float remaining;  // minutes remaining; below zero past the end of the tape
};

// The figures of `row` at `reading` with `deck`: scale_reading, wind_group of the row's group,
// minutes_run and minutes_remaining against capacity_minutes. Computed whether or not the result
// page would show the row. Raises what those raise.
// Example: L-125 at 100 with Deck{} -> {16.6355457, 13.3644543}.
RowMinutes minutes_at(const CassetteRow& row, float reading, const Deck& deck);

template <typename Show>
void for_each_page_row(float reading, float scaled, Show&& show) {
  for (const WindingGroup& group : winding_groups) {
    if (!group_shown(group, reading)) continue;
    const float wound = wind_group(group, scaled);
    for (std::size_t row = 0; row < cassette_row_count; ++row) {
      if (cassette_rows[row].group == group.number && row_shown(cassette_rows[row], reading)) {
        show(row, wound);
      }
    }
  }
}

}  // namespace calculator
