// The calibration's cost as its points grow: 100, 200, 400 and 1000 points measured on an L-750,
// spread over its tape, each off the model's minutes by up to a minute either way (as a stopwatch
// and a counter read by eye give them). The points disagree a little, as real ones do, so the
// stretch of ratios to weigh spans many counts of every point.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "calculator/tape_search.h"

namespace {

const calculator::CassetteRow& l750 = calculator::cassette_rows[4];

// `count` points at readings from 20 to 1180, their minutes those of a deck with K = 1.06 plus a
// fixed pseudo-random offset in -1..1 minute (the same points on every run).
std::vector<calculator::CalibrationPoint> measured_points(std::int64_t count) {
  const calculator::Deck deck{1.06f, calculator::length_per_minute};
  std::uint32_t state = 12345u;
  std::vector<calculator::CalibrationPoint> points;
  for (std::int64_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;  // a linear congruential generator
    const float offset = static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    const float reading = 20.0f + static_cast<float>(i) * (1160.0f / static_cast<float>(count - 1));
    const float run = calculator::minutes_at(l750, reading, deck).run + offset;
    points.push_back({reading, run > 0.0f ? run : 0.0f});
  }
  return points;
}

void BM_CalibratePoints(benchmark::State& state) {
  const std::vector<calculator::CalibrationPoint> points = measured_points(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(calculator::calibrate(l750, points, calculator::length_per_minute));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CalibratePoints)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
