// The time of one result page, in-process on the in-memory platform with redirected standard
// input and output (as when readings are piped through the program): from the accepted line to
// the last byte of the page and the next prompt. A session of one page is measured beside a
// session that ends at once; their difference is the page.
//
// The model keeps each group's wound lengths once a page has wound them, so a session after the
// first finds them kept, as every page after the first of a longer run does. BM_WorstCasePageFirst
// forgets them before every session: the worst case as the first page of the program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "calculator/main_loop.h"
#include "calculator/tape_model.h"
#include "console/program.h"
#include "console/text_screen.h"
#include "platform/memory/display.h"
#include "platform/memory/keyboard.h"
#include "platform/memory/system.h"

namespace {

// The largest reading the calculator accepts: 32767 turns of group 5, the row L-960 alone.
const std::string worst_case = "29788.634765625\r\n0\r\n";
// A low reading: all five groups, 110 turns each, all seven rows.
const std::string small_page = "100\r\n0\r\n";
// No page at all: start, banner, prompt, 0, end.
const std::string no_page = "0\r\n";

// One whole session on a fresh in-memory platform; gives the number of bytes written.
std::size_t session(const std::string& input) {
  platform::MemoryDisplay display;
  platform::MemoryKeyboard keyboard;
  platform::MemorySystem system;
  system.stdin_console = false;
  system.stdout_console = false;
  system.stdin_bytes = input;
  platform::install({&display, &keyboard, &system});
  console::reset_screen_for_test();
  const int code = console::start_program(calculator::run_calculator);
  benchmark::DoNotOptimize(code);
  return system.stdout_bytes.size();
}

void run_session(benchmark::State& state, const std::string& input, bool forget_lengths) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (forget_lengths) calculator::reset_kept_lengths_for_test();
    bytes = session(input);
  }
  state.counters["bytes_written"] = static_cast<double>(bytes);
}

void BM_WorstCasePage(benchmark::State& state) { run_session(state, worst_case, false); }
void BM_WorstCasePageFirst(benchmark::State& state) { run_session(state, worst_case, true); }
void BM_SmallPage(benchmark::State& state) { run_session(state, small_page, false); }
void BM_NoPage(benchmark::State& state) { run_session(state, no_page, false); }

BENCHMARK(BM_WorstCasePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstCasePageFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoPage)->Unit(benchmark::kMicrosecond);

// The worst-case page and the page for 100 side by side: the three sessions in turn, so that all
// see the same machine state. The counters give each page's mean time (its session less the
// session without a page) and the ratio worst case / page for 100 (target: at most 1.5).
void BM_WorstCaseAgainstSmallPage(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration worst{};
  Clock::duration small{};
  Clock::duration none{};
  for (auto _ : state) {
    const auto start = Clock::now();
    session(worst_case);
    const auto after_worst = Clock::now();
    session(small_page);
    const auto after_small = Clock::now();
    session(no_page);
    const auto end = Clock::now();
    worst += after_worst - start;
    small += after_small - after_worst;
    none += end - after_small;
  }
  const auto mean_us = [&](Clock::duration total) {
    return std::chrono::duration<double, std::micro>(total).count() /
           static_cast<double>(state.iterations());
  };
  const double worst_us = mean_us(worst) - mean_us(none);
  const double small_us = mean_us(small) - mean_us(none);
  state.counters["worst_page_us"] = worst_us;
  state.counters["small_page_us"] = small_us;
  state.counters["ratio"] = worst_us / small_us;
}
BENCHMARK(BM_WorstCaseAgainstSmallPage)->Unit(benchmark::kMicrosecond);

}  // namespace
