#include "cli/number_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "cli/reading.h"
#include "console/number_output.h"
#include "console/runtime_error.h"

namespace cli {

namespace {

// The digits of `form` as a decimal: plain while the point lies at most 4 places before the
// first digit or 10 behind it, else with an exponent.
std::string decimal_text(const console::DecimalForm& form) {
  std::string digits;
  for (std::size_t i = 0; i < form.count; ++i) digits += static_cast<char>('0' + form.digits[i]);
  const int point = form.before_point();
  const auto count = static_cast<int>(form.count);
  std::string text = form.negative ? "-" : "";
  if (point > 10 || point < -4) {
    text += digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    const int exponent = point - 1;
    return text + (exponent < 0 ? "E-" : "E+") +
           std::to_string(exponent < 0 ? -exponent : exponent);
  }
  if (point <= 0) return text + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  if (point >= count) {
    return text + digits + std::string(static_cast<std::size_t>(point - count), '0');
  }
  const auto split = static_cast<std::size_t>(point);
  return text + digits.substr(0, split) + "." + digits.substr(split);
}

}  // namespace

std::optional<float> number_value(std::string_view text) {
  try {
    return parse_reading(text);
  } catch (const console::RuntimeError&) {
    return std::nullopt;
  }
}

std::string number_text(float value) {
  const console::DecimalForm exact = console::to_decimal(value);
  for (int digits = 1; digits <= 9; ++digits) {
    const std::string text = decimal_text(console::round_digits(exact, digits));
    const std::optional<float> back = number_value(text);
    if (back && std::bit_cast<std::uint32_t>(*back) == std::bit_cast<std::uint32_t>(value)) {
      return text;
    }
  }
  return decimal_text(exact);  // 16 digits always read back
}

}  // namespace cli
