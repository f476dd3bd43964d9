#include "cli/reading.h"

#include <array>
#include <cstdint>
#include <string>

#include "calculator/tape_model.h"
#include "console/number_input.h"
#include "console/runtime_error.h"

namespace cli {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether `text`, which the conversion has read as one number with nothing left over, has a
// digit in it. The conversion also reads text without a digit ("", "-", ".", "E5", "&H") as the
// number 0; on the command line that is no reading. In the decimal form the digits that count
// are those of the mantissa, before the exponent letter; in the radix form every digit of its
// radix behind the prefix.
bool has_digit(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  if (text[start] == '&') {
    std::size_t i = start + 1;
    if (i < text.size() && (text[i] == 'H' || text[i] == 'h' || text[i] == 'O' || text[i] == 'o')) {
      ++i;
    }
    for (; i < text.size(); ++i) {
      if (is_hex_digit(text[i])) return true;
    }
    return false;
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') return false;
    if (is_digit(c)) return true;
  }
  return false;
}

}  // namespace

std::optional<float> parse_reading(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == ',') c = '.';
  }
  if (!has_digit(line)) return std::nullopt;
  const console::ParseResult result = console::parse_number(line, 0);
  if (result.rest != line.size()) return std::nullopt;
  return result.value;
}

std::optional<float> parse_time(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view hours = text.substr(0, colon);
    const std::string_view minutes = text.substr(colon + 1);
    const auto all_digits = [](std::string_view digits) {
      for (const char c : digits) {
        if (!is_digit(c)) return false;
      }
      return true;
    };
    if (hours.empty() || hours.size() > 5 || minutes.size() != 2 || !all_digits(hours) ||
        !all_digits(minutes) || minutes[0] > '5') {
      return std::nullopt;
    }
    std::int32_t total = 0;  // at most 99999 x 60 + 59, a whole number that binary32 holds
    for (const char c : hours) total = total * 10 + (c - '0');
    total = total * 60 + (minutes[0] - '0') * 10 + (minutes[1] - '0');
    return static_cast<float>(total);
  }
  std::optional<float> minutes;
  try {
    minutes = parse_reading(text);
  } catch (const console::RuntimeError&) {  // beyond binary32, or a suffix that does not fit
    return std::nullopt;
  }
  if (!minutes || !(*minutes >= 0.0f)) return std::nullopt;
  return *minutes == 0.0f ? 0.0f : *minutes;
}

std::optional<std::size_t> cassette_named(std::string_view name) {
  std::string_view length = name;
  if (!length.empty() && (length.front() == 'L' || length.front() == 'l')) {
    length.remove_prefix(1);
    if (!length.empty() && length.front() == '-') length.remove_prefix(1);
  }
  if (length.empty()) return std::nullopt;
  for (std::size_t row = 0; row < calculator::cassette_rows.size(); ++row) {
    if (calculator::cassette_rows[row].label.substr(2) == length) return row;
  }
  return std::nullopt;
}

std::vector<CassetteFigures> figures_for(float reading, std::span<const std::size_t> cassettes,
                                         const calculator::Deck& deck) {
  using calculator::cassette_rows;
  const float scaled = calculator::scale_reading(reading, deck);
  std::vector<CassetteFigures> figures;
  auto add = [&](std::size_t row, float wound) {
    const float capacity = calculator::capacity_minutes(cassette_rows[row], deck);
    figures.push_back({row, calculator::minutes_run(wound, deck),
                       calculator::minutes_remaining(capacity, wound, deck)});
  };

  if (cassettes.empty()) {  // the page's rows
    calculator::for_each_page_row(reading, scaled, add);
    return figures;
  }

  // Each group wound once, however many of its cassettes are named.
  std::array<std::optional<float>, calculator::winding_group_count> wound_by_group;
  for (const std::size_t row : cassettes) {
    const calculator::WindingGroup& group = calculator::group_of(cassette_rows[row]);
    std::optional<float>& wound = wound_by_group[group.number - 1u];
    if (!wound) wound = calculator::wind_group(group, scaled);
    add(row, *wound);
  }
  return figures;
}

}  // namespace cli
