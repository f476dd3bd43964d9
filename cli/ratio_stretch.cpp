#include "cli/ratio_stretch.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>

#include "cli/number_text.h"
#include "cli/reading.h"
#include "console/number_output.h"
#include "console/runtime_error.h"

namespace cli {

namespace {

// A positive decimal units x 10^exponent, exact.
struct Decimal {
  std::uint64_t units;
  int exponent;
};

// The shortest decimal that reads back as `value` (number_text), exactly: rounding it down reads
// back as at most `value` and rounding it up as at least `value`, and its digits are the ones a
// person sees. number_text writes digits, perhaps a point, perhaps "E+n" or "E-n".
Decimal decimal_of(float value) {
  const std::string text = number_text(value);
  Decimal decimal{0, 0};
  bool after_point = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      after_point = true;
    } else if (c == 'E') {
      const bool negative = text[i + 1] == '-';
      const int exponent = std::stoi(text.substr(i + 2));
      decimal.exponent += negative ? -exponent : exponent;
      break;
    } else {
      decimal.units = decimal.units * 10 + static_cast<std::uint64_t>(c - '0');
      if (after_point) --decimal.exponent;
    }
  }
  return decimal;
}

enum class Rounding : std::uint8_t { down, up, nearest };

// `value` on the grid of 10^exponent; half a step rounds up. 10^19 exceeds 64 bits, so beyond
// 18 places every digit falls away.
Decimal on_grid(const Decimal& value, int exponent, Rounding rounding) {
  if (exponent <= value.exponent) return value;
  const int places = exponent - value.exponent;
  std::uint64_t step = 1;
  for (int i = 0; i < std::min(places, 18); ++i) step *= 10;
  std::uint64_t units = places > 18 ? 0 : value.units / step;
  const std::uint64_t rest = places > 18 ? value.units : value.units % step;
  switch (rounding) {
    case Rounding::down:
      break;
    case Rounding::up:
      units += rest > 0 ? 1 : 0;
      break;
    case Rounding::nearest:
      units += places <= 18 && rest >= step - rest ? 1 : 0;
      break;
  }
  return {units, exponent};
}

// The binary32 that the decimal reads as, through the program's number input; nothing for zero
// and for a decimal beyond binary32.
std::optional<float> read_back(const Decimal& value) {
  if (value.units == 0) return std::nullopt;
  try {
    return parse_reading(std::to_string(value.units) + "E" + std::to_string(value.exponent));
  } catch (const console::RuntimeError&) {  // beyond binary32
    return std::nullopt;
  }
}

// The place of the first digit of `value`: n for a value in [10^n, 10^(n+1)).
int leading_place(float value) { return console::to_decimal(value).before_point() - 1; }

}  // namespace

float shortest_ratio(float lowest, float middle, float highest) {
  assert(lowest > 0.0f && lowest <= middle && middle <= highest);
  const Decimal low = decimal_of(lowest);
  const Decimal mid = decimal_of(middle);
  const Decimal high = decimal_of(highest);
  const auto inside = [&](const Decimal& candidate) -> std::optional<float> {
    const std::optional<float> back = read_back(candidate);
    if (back && *back >= lowest && *back <= highest) return back;
    return std::nullopt;
  };
  // From the coarsest grid on which the stretch can hold a point to the exact digits, which read
  // back as the ends themselves. On each grid the points inside the stretch lie side by side:
  // the one nearest the middle is the middle rounded, or else the first above the lower end or
  // the last below the upper end.
  const int finest = std::min({low.exponent, mid.exponent, high.exponent});
  for (int exponent = leading_place(highest) + 1; exponent >= finest; --exponent) {
    for (const Decimal& candidate :
         {on_grid(mid, exponent, Rounding::nearest), on_grid(low, exponent, Rounding::up),
          on_grid(high, exponent, Rounding::down)}) {
      if (const std::optional<float> ratio = inside(candidate)) return *ratio;
    }
  }
  return middle;
}

RoundedStretch rounded_stretch(float lowest, float highest) {
  assert(lowest > 0.0f && lowest < highest);
  // The width is the difference of two binary32 values of one stretch: it only chooses the
  // decimal place; the ends are rounded from their exact values.
  const int exponent = leading_place(highest - lowest);
  const auto shown = [&](float end, Rounding rounding) {
    const std::optional<float> back = read_back(on_grid(decimal_of(end), exponent, rounding));
    return back ? number_text(*back) : std::string("0");
  };
  return {shown(lowest, Rounding::down), shown(highest, Rounding::up)};
}

}  // namespace cli
