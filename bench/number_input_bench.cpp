// parse_number on the typical shapes of a counter reading.
#include <benchmark/benchmark.h>

#include <string_view>

#include "console/number_input.h"

namespace {

void parse(benchmark::State& state, std::string_view line) {
  for (auto _ : state) {
    const console::ParseResult result = console::parse_number(line, 0);
    benchmark::DoNotOptimize(result);
  }
}

BENCHMARK_CAPTURE(parse, integer, std::string_view("100"));
BENCHMARK_CAPTURE(parse, fraction, std::string_view("235.5"));
BENCHMARK_CAPTURE(parse, exponent, std::string_view("1E3"));
BENCHMARK_CAPTURE(parse, hexadecimal, std::string_view("&H1F"));
BENCHMARK_CAPTURE(parse, long_mantissa, std::string_view("1234567890.123456789012345E-300"));

}  // namespace
