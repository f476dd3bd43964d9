// The time of one result page, in-process on the in-memory platform with redirected standard
// input and output (as when readings are piped through the program): from the accepted line to
// the last byte of the page and the next prompt. A session of one page is measured beside a
// session that ends at once; their difference is the page.
#include <benchmark/benchmark.h>

#include <string>

#include "calculator/main_loop.h"
#include "console/program.h"
#include "console/text_screen.h"
#include "platform/memory_display.h"
#include "platform/memory_keyboard.h"
#include "platform/memory_system.h"

namespace {

void run_session(benchmark::State& state, const std::string& input) {
  std::size_t bytes = 0;
  for (auto _ : state) {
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
    bytes = system.stdout_bytes.size();
  }
  state.counters["bytes_written"] = static_cast<double>(bytes);
}

// The largest reading the calculator accepts: 32767 turns of group 5, the row L-960 alone.
void BM_WorstCasePage(benchmark::State& state) { run_session(state, "29788.634765625\r\n0\r\n"); }

// A low reading: all five groups, 110 turns each, all seven rows.
void BM_SmallPage(benchmark::State& state) { run_session(state, "100\r\n0\r\n"); }

// No page at all: start, banner, prompt, 0, end.
void BM_NoPage(benchmark::State& state) { run_session(state, "0\r\n"); }

BENCHMARK(BM_WorstCasePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoPage)->Unit(benchmark::kMicrosecond);

}  // namespace
