// The cost of the searches in the tape model: where to stop on an L-960 for times spread over
// its capacity, and calibrations from consistent points and from contradictory ones (the worst
// case: the stretch of ratios to sweep spans many counts). Each search asks wind_group for a few
// counts, which the model keeps once wound.
#include <benchmark/benchmark.h>

#include <vector>

#include "calculator/tape_search.h"

namespace {

const calculator::CassetteRow& l960 = calculator::cassette_rows[6];
const calculator::CassetteRow& l750 = calculator::cassette_rows[4];

void BM_ReadingAt(benchmark::State& state) {
  const calculator::Deck deck{};
  float time = 0.0f;
  for (auto _ : state) {
    time = time >= 249.0f ? 0.5f : time + 7.3f;
    benchmark::DoNotOptimize(calculator::reading_at(l960, time, deck));
  }
}
BENCHMARK(BM_ReadingAt)->Unit(benchmark::kMicrosecond);

void calibrate(benchmark::State& state, const std::vector<calculator::CalibrationPoint>& points) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(calculator::calibrate(l750, points, calculator::length_per_minute));
  }
}

void BM_CalibrateConsistent(benchmark::State& state) {
  calibrate(state, {{300.0f, 31.2f}, {800.0f, 92.0f}, {1200.0f, 151.7f}});
}
BENCHMARK(BM_CalibrateConsistent)->Unit(benchmark::kMillisecond);

void BM_CalibrateContradictory(benchmark::State& state) {
  calibrate(state, {{100.0f, 190.0f}, {1500.0f, 10.0f}});
}
BENCHMARK(BM_CalibrateContradictory)->Unit(benchmark::kMillisecond);

}  // namespace
