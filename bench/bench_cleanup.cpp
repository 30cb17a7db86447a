// The clean-up operations on a program of 1,000,000 blocks (about 44 MB).
// bench/cli_vs_unix.sh writes the same program for the batch tool's timing.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "core/plus_spaces.h"
#include "core/renumbering.h"
#include "core/zero_removal.h"

namespace {

using namespace stankopis;
using namespace stankopis::core;

const std::string& Program() {
  static const std::string program = bench::GeneratedProgram(1'000'000, bench::Shape::Mixed);
  return program;
}

template <typename Operation>
void Measure(benchmark::State& state, Operation operation) {
  const std::string& text = Program();
  for (auto _ : state) {
    std::string result = operation(text, nullptr);
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_RemoveZeros(benchmark::State& state) { Measure(state, RemoveZeros); }
void BM_RenumberBlocks(benchmark::State& state) { Measure(state, RenumberBlocks); }
void BM_RemovePlusSigns(benchmark::State& state) {
  Measure(state, [](std::string_view text, ProgressObserver*) { return RemovePlusSigns(text); });
}
void BM_InsertSpaces(benchmark::State& state) { Measure(state, InsertSpaces); }

BENCHMARK(BM_RemoveZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenumberBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemovePlusSigns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertSpaces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
