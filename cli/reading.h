// One counter reading on the command line: the typed text to a binary32, a cassette named by the
// user, and the figures of the result page for the reading.
//
// The figures are the page's own: the same scaled reading, the same winding of each group, the
// same minutes run and remaining, so every figure printed from them is the one the page shows.
//
//   parse_reading("1,5")  -> 1.5           (a decimal comma reads as the point)
//   parse_reading("12 x") -> nothing       (not exactly one number)
//   parse_reading("1E39") -> runtime error 6, as the interactive input raises it
//   parse_time("1:30") -> 90, parse_time("90,5") -> 90.5, parse_time("1:75") -> nothing
//   cassette_named("l750") -> the row of L-750
//   figures_for(100.0f, {}) -> the seven rows of the page, L-125 with 16.6355457 and 13.3644543
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "calculator/tape_model.h"
#include "console/line_editor.h"

namespace cli {

// The most bytes a reading may have: as many as the calculator's input line holds. A longer text
// is no reading, whatever it holds.
inline constexpr std::size_t longest_reading = console::max_line_length;

// The number in `text` when the whole text is exactly one number in the program's number syntax,
// a decimal comma counting as the decimal point; nothing for text that is no number, holds more
// than one, or is empty or blank. Raises runtime error 6 (a value beyond binary32) or 13 (a type
// suffix that does not fit) as the conversion of a typed line does.
std::optional<float> parse_reading(std::string_view text);

// A time in minutes: minutes as a reading is written ("90", "90.5", "90,5"), or hours and minutes
// "H:MM" ("1:30", "0:05": one to five digits of hours, two of minutes below 60). Nothing for a
// negative time or any other text, also for a number beyond binary32 (which parse_reading raises
// as an error). A time of -0 is 0.
std::optional<float> parse_time(std::string_view text);

// The index in calculator::cassette_rows of the cassette that `name` names: its label ("L-750"),
// in either case and with or without the hyphen ("l750", "L750"), or its length alone ("750").
// Nothing when no cassette has that name.
std::optional<std::size_t> cassette_named(std::string_view name);

// One cassette's figures for a reading.
struct CassetteFigures {
  std::size_t row = 0;          // index in calculator::cassette_rows
  float minutes_run = 0;        // as the page computes it
  float minutes_remaining = 0;  // as the page computes it; below zero past the tape's end

  bool past_end() const { return minutes_remaining < 0.0f; }
};

// The figures for `reading` with `deck` (Deck{}: the page's own figures, bit for bit). With no
// cassettes chosen: the rows the result page shows, in its order (which rows is decided by the
// reading alone, as on the page). Otherwise the chosen cassettes (indices in
// calculator::cassette_rows) in the order given, each computed also where the page would leave it
// out. Raises runtime error 6 where the page does: a reading whose scaled reading or revolution
// count overflows; and where a deck's minutes go beyond binary32.
std::vector<CassetteFigures> figures_for(float reading, std::span<const std::size_t> cassettes,
                                         const calculator::Deck& deck = {});

}  // namespace cli
