// The values of one's own recorder on the command line: its ratio and its tape speed as the
// options and the settings file give them, what a run takes from them (the Deck of the model), and
// how they are written again.
//
//   parse_speed("Beta2") -> Speed{20, 1200, "beta2"}    parse_speed("25") -> Speed{25, 1500, ""}
//   speed_text(*parse_speed("20")) -> "beta2"           parse_ratio("1,1035") -> 1.1035f
//   deck_of(Settings{1.2f, parse_speed("beta2")}) -> Deck{1.2f, 1200}
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calculator/tape_model.h"

namespace cli {

// A tape speed, parsed once into what every use of it needs: its figure, the length of tape per
// minute the model computes with, and its name when it is one of calculator::tape_speeds (also
// when it was given as that speed's figure, "20" being beta2).
struct Speed {
  float mm_per_second = 0.0f;
  float length_per_minute = 0.0f;  // calculator::length_per_minute_at(mm_per_second)
  std::string_view name;           // the table's name, or empty for another speed

  bool operator==(const Speed&) const = default;
};

// The speed without a setting: the model's own, the first of calculator::tape_speeds (pal).
const Speed& default_speed();

// A tape speed: a name of calculator::tape_speeds in any case ("pal", "Beta2") or a number of
// mm/s within calculator::speed_range ("18.73", "13,33"); std::nullopt otherwise ("1e-30").
std::optional<Speed> parse_speed(std::string_view text);

// The speed of `mm_per_second`, which lies within calculator::speed_range.
Speed speed_at(float mm_per_second);

// A speed as the messages and the settings file write it: its name, or its figure (number_text).
std::string speed_text(const Speed& speed);

// A ratio: one number within calculator::ratio_range ("1.1", "1,1035", "&H2"); std::nullopt
// otherwise ("0.01", "1E-45", "0").
std::optional<float> parse_ratio(std::string_view text);

// A range as the messages name it: "0.1 bis 10".
std::string range_text(const calculator::FigureRange& range);

// What the settings file (or the options) set; nothing set means the model's own figure.
struct Settings {
  std::optional<float> ratio;  // turns per counter unit, within calculator::ratio_range
  std::optional<Speed> speed;  // the tape speed

  bool operator==(const Settings&) const = default;
};

// The settings of `over` where it sets them, else those of `base`: options over the file.
Settings overlay(const Settings& base, const Settings& over);

// The deck the settings describe: Deck{} where nothing is set.
calculator::Deck deck_of(const Settings& settings);

}  // namespace cli
