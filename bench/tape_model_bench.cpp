// The cost of one worst-case winding: the reading 29788.634765625 evaluates group 5 only, with
// 32767 turns. The exact model (integer arithmetic in the extended type) is measured beside the
// same steps in the machine's native long double, which is what a build relying on the hardware
// would do; BM_ExactModelAgainstLongDouble times both alternately and reports their ratio. The
// exact model winds turn by turn every time (wind_turns), not from the lengths that wind_group
// keeps, so that the winding itself is what is measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "calculator/tape_model.h"
#include "tests/support/long_double_winding.h"

namespace {

constexpr float worst_reading = 29788.634765625f;  // 32767 turns
const calculator::WindingGroup& worst_group = calculator::winding_groups[4];
constexpr float worst_capacity = 250.0f;  // L-960

struct Minutes {
  float run;
  float remaining;
};

Minutes exact_model(float reading) {
  const float scaled = calculator::scale_reading(reading);
  const float wound = calculator::wind_turns(worst_group, calculator::revolution_count(scaled));
  return Minutes{calculator::minutes_run(wound),
                 calculator::minutes_remaining(worst_capacity, wound)};
}

// The same steps in long double: each step rounded by the hardware, each stored value by the
// conversion to float. Only a yardstick; its results are not relied on.
Minutes long_double_model(float reading) {
  const auto scaled =
      static_cast<float>(static_cast<long double>(reading) * calculator::reading_factor);
  const auto turns = static_cast<int>(std::nearbyint(scaled));
  const float wound = test_support::long_double_wind(worst_group, turns);
  const test_support::LongDoubleMinutes minutes =
      test_support::long_double_minutes(wound, worst_capacity);
  return Minutes{minutes.run, minutes.remaining};
}

// One model for the worst-case reading, evaluated over and over.
void run_model(benchmark::State& state, Minutes (*model)(float)) {
  float reading = worst_reading;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reading);
    Minutes minutes = model(reading);
    benchmark::DoNotOptimize(minutes);
  }
  state.counters["turns"] = 32767;
}

void BM_ExactModel(benchmark::State& state) { run_model(state, exact_model); }
BENCHMARK(BM_ExactModel)->Unit(benchmark::kMicrosecond);

void BM_LongDoubleBaseline(benchmark::State& state) { run_model(state, long_double_model); }
BENCHMARK(BM_LongDoubleBaseline)->Unit(benchmark::kMicrosecond);

// Both models in one run, interleaved so that both see the same machine state; the counters give
// the mean time of each per evaluation and the ratio exact / long double (target: at most 4).
void BM_ExactModelAgainstLongDouble(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  float reading = worst_reading;
  Clock::duration exact{};
  Clock::duration native{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(reading);
    const auto start = Clock::now();
    Minutes a = exact_model(reading);
    benchmark::DoNotOptimize(a);
    const auto middle = Clock::now();
    Minutes b = long_double_model(reading);
    benchmark::DoNotOptimize(b);
    const auto end = Clock::now();
    exact += middle - start;
    native += end - middle;
  }
  const auto iterations = static_cast<double>(state.iterations());
  const double exact_us = std::chrono::duration<double, std::micro>(exact).count() / iterations;
  const double native_us = std::chrono::duration<double, std::micro>(native).count() / iterations;
  state.counters["exact_us"] = exact_us;
  state.counters["long_double_us"] = native_us;
  state.counters["ratio"] = exact_us / native_us;
}
BENCHMARK(BM_ExactModelAgainstLongDouble)->Unit(benchmark::kMicrosecond);

}  // namespace
