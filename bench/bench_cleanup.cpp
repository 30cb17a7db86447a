// The clean-up operations on a program of 1,000,000 blocks (about 44 MB).
// bench/cli_vs_unix.sh writes the same program for the batch tool's timing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/plus_spaces.h"
#include "core/renumbering.h"
#include "core/zero_removal.h"

namespace {

using namespace stankopis::core;

const std::string& Program() {
  static const std::string program = [] {
    std::string text;
    text.reserve(46'000'000);
    char line[96];
    for (int i = 1; i <= 1'000'000; ++i) {
      const int x = i * 37 % 100000, y = i * 91 % 1000000;
      const int length = std::snprintf(line, sizeof line, "N%04d G0%d X%c%03d.%03d Y%c%04d.%03d Z%d.%d F%04d\r\n",
                                        i * 10, i % 4 == 0 ? 0 : 1, i % 3 == 0 ? '-' : '+', x / 1000, x % 1000,
                                        i % 2 == 0 ? '+' : '-', y / 1000, y % 1000, i % 7 / 5, i % 7 % 5,
                                        100 + i % 5 * 50);
      text.append(line, static_cast<std::size_t>(length));
    }
    return text;
  }();
  return program;
}

template <typename Operation>
void Measure(benchmark::State& state, Operation operation) {
  const std::string& text = Program();
  for (auto _ : state) {
    ProgressStrip strip;
    std::string result = operation(text, strip);
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_RemoveZeros(benchmark::State& state) { Measure(state, RemoveZeros); }
void BM_RenumberBlocks(benchmark::State& state) { Measure(state, RenumberBlocks); }
void BM_RemovePlusSigns(benchmark::State& state) {
  Measure(state, [](std::string_view text, ProgressStrip&) { return RemovePlusSigns(text); });
}
void BM_InsertSpaces(benchmark::State& state) { Measure(state, InsertSpaces); }

BENCHMARK(BM_RemoveZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenumberBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemovePlusSigns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertSpaces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
