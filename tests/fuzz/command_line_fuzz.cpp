// Arbitrary bytes as a command line: the arguments are the pieces between NUL bytes (at most 64).
// Checks, beside no crash and no sanitizer report: the parse is a function of its arguments (the
// same Command twice); a usage error has a fault and its message is one line of well-formed UTF-8
// without control characters; a request of figures holds only what its options promise (known
// cassettes, a step above zero, points with a reading above zero, K and speed a recorder can
// have); and each argument, read by the value parsers on their own, gives a time, a table number,
// a cassette, a speed or a ratio that reads back from its own text as the same value.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "calculator/tape_model.h"
#include "cli/number_text.h"
#include "cli/reading.h"
#include "cli/recorder_values.h"
#include "cli/settings.h"
#include "cli/table.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

constexpr const char* harness = "command_line_fuzz";
constexpr std::size_t most_arguments = 64;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

void check_value_parsers(std::string_view text) {
  if (const std::optional<float> time = cli::parse_time(text)) {
    if (!(*time >= 0.0f && std::isfinite(*time)) || bits(*time) == 0x8000'0000u) {
      fuzz::fail(harness, "a time that is negative, -0 or not finite", text);
    }
  }
  if (const std::optional<cli::TableNumber> number = cli::parse_table_number(text)) {
    if (number->decimals < 0 || number->decimals > cli::table_max_decimals) {
      fuzz::fail(harness, "a table number with too many decimals", text);
    }
    const cli::TableGrid grid(cli::TableRange{*number, *number, cli::TableNumber{1, 0}});
    const std::optional<std::string> shown = grid.reading(0);
    if (!shown || cli::parse_table_number(*shown) != number) {
      fuzz::fail(harness, "a table number that does not read back from its line", text);
    }
  }
  if (const std::optional<std::size_t> row = cli::cassette_named(text)) {
    if (*row >= calculator::cassette_row_count ||
        cli::cassette_named(calculator::cassette_rows[*row].label) != row) {
      fuzz::fail(harness, "a cassette that its label does not name", text);
    }
  }
  if (const std::optional<cli::Speed> speed = cli::parse_speed(text)) {
    const std::optional<cli::Speed> back = cli::parse_speed(cli::speed_text(*speed));
    if (!calculator::speed_range.holds(speed->mm_per_second) || !back || !(*back == *speed) ||
        bits(speed->length_per_minute) !=
            bits(calculator::length_per_minute_at(speed->mm_per_second))) {
      fuzz::fail(harness, "a speed outside the range or not read back", text);
    }
  }
  if (const std::optional<float> ratio = cli::parse_ratio(text)) {
    const std::optional<float> back = cli::parse_ratio(cli::number_text(*ratio));
    if (!calculator::ratio_range.holds(*ratio) || !back || bits(*back) != bits(*ratio)) {
      fuzz::fail(harness, "a ratio outside the range or not read back", text);
    }
  }
}

void check_request(const cli::Request& request, std::string_view input) {
  for (const std::size_t row : request.cassettes) {
    if (row >= calculator::cassette_row_count) fuzz::fail(harness, "an unknown cassette", input);
  }
  if (request.range.step.units <= 0) fuzz::fail(harness, "a step not above zero", input);
  if (request.settings.ratio && !calculator::ratio_range.holds(*request.settings.ratio)) {
    fuzz::fail(harness, "a ratio outside the range", input);
  }
  if (request.settings.speed &&
      !calculator::speed_range.holds(request.settings.speed->mm_per_second)) {
    fuzz::fail(harness, "a speed outside the range", input);
  }
  using Mode = cli::Request::Mode;
  const bool search = request.mode == Mode::at || request.mode == Mode::left ||
                      request.mode == Mode::span || request.mode == Mode::fits ||
                      request.mode == Mode::calibrate;
  if (search) {
    if (request.cassettes.empty()) fuzz::fail(harness, "a search without a cassette", input);
    if (!(request.search.minutes >= 0.0f && std::isfinite(request.search.minutes))) {
      fuzz::fail(harness, "a search for a time that is no time", input);
    }
  }
  if (request.mode == Mode::calibrate) {
    if (request.search.points.empty() || request.cassettes.size() != 1) {
      fuzz::fail(harness, "a calibration without points or with several cassettes", input);
    }
    for (const cli::MeasuredPoint& point : request.search.points) {
      if (!(point.reading > 0.0f && std::isfinite(point.reading)) ||
          !(point.minutes >= 0.0f && std::isfinite(point.minutes))) {
        fuzz::fail(harness, "an unusable point", input);
      }
    }
  }
  if (request.mode == Mode::readings && request.readings.empty()) {
    fuzz::fail(harness, "figures without a reading", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> arguments;
  for (std::size_t start = 0; start <= input.size() && arguments.size() < most_arguments;) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    arguments.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (input.empty()) arguments.clear();

  const app::Command command = app::parse_command_line(arguments);
  if (!(app::parse_command_line(arguments) == command)) {
    fuzz::fail(harness, "two parses of the same arguments differ", input);
  }
  switch (command.action) {
    case app::Action::usage_error:
      if (command.fault == app::UsageFault::none) {
        fuzz::fail(harness, "a usage error without a fault", input);
      }
      if (!fuzz::one_message_line(app::usage_error_text(command))) {
        fuzz::fail(harness, "a usage message that is not one clean line", input);
      }
      break;
    case app::Action::print_figures:
      check_request(command.request, input);
      break;
    default:
      break;
  }
  for (const std::string_view argument : arguments) {
    check_value_parsers(argument);
    const std::size_t equals = argument.find('=');
    if (equals != std::string_view::npos) check_value_parsers(argument.substr(equals + 1));
  }
  return 0;
}
