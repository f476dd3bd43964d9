#include "cli/recorder_values.h"

#include "cli/number_text.h"

namespace cli {

namespace {

// The table's speed of that name, blanks around it and the letters' case aside.
const calculator::TapeSpeed* tape_speed_named(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return nullptr;
  std::string name(text.substr(first, text.find_last_not_of(" \t") - first + 1));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return calculator::tape_speed_named(name);
}

// The speed with that figure and name: its length per minute computed here, once.
Speed speed_of(float mm_per_second, std::string_view name) {
  return Speed{mm_per_second, calculator::length_per_minute_at(mm_per_second), name};
}

}  // namespace

Speed speed_at(float mm_per_second) {
  // A figure that is a speed of the table is that speed, and carries its name.
  for (const calculator::TapeSpeed& speed : calculator::tape_speeds) {
    if (speed.mm_per_second == mm_per_second) return speed_of(mm_per_second, speed.name);
  }
  return speed_of(mm_per_second, {});
}

const Speed& default_speed() {
  static const Speed speed = speed_at(calculator::tape_speeds.front().mm_per_second);
  return speed;
}

std::optional<Speed> parse_speed(std::string_view text) {
  if (const calculator::TapeSpeed* speed = tape_speed_named(text)) {
    return speed_of(speed->mm_per_second, speed->name);
  }
  const std::optional<float> figure = number_value(text);
  if (!figure || !calculator::speed_range.holds(*figure)) return std::nullopt;
  return speed_at(*figure);
}

std::string speed_text(const Speed& speed) {
  return speed.name.empty() ? number_text(speed.mm_per_second) : std::string(speed.name);
}

std::optional<float> parse_ratio(std::string_view text) {
  const std::optional<float> ratio = number_value(text);
  if (!ratio || !calculator::ratio_range.holds(*ratio)) return std::nullopt;
  return ratio;
}

std::string range_text(const calculator::FigureRange& range) {
  return number_text(range.lowest) + " bis " + number_text(range.highest);
}

Settings overlay(const Settings& base, const Settings& over) {
  return Settings{over.ratio ? over.ratio : base.ratio, over.speed ? over.speed : base.speed};
}

calculator::Deck deck_of(const Settings& settings) {
  calculator::Deck deck{};
  if (settings.ratio) deck.ratio = *settings.ratio;
  if (settings.speed) deck.length_per_minute = settings.speed->length_per_minute;
  return deck;
}

}  // namespace cli
