// The clean-up operations on a program of 1,000,000 blocks (about 44 MB).
// bench/cli_vs_unix.sh writes the same program for the batch tool's timing.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "core/operations/operation_catalogue.h"

namespace {

using namespace stankopis;
using namespace stankopis::core;

const std::string& Program() {
  static const std::string program = bench::GeneratedProgram(1'000'000, bench::Shape::Mixed);
  return program;
}

// The whole-text run of the window: the operation's stage over one piece.
void Measure(benchmark::State& state, OperationId id) {
  const std::string& text = Program();
  for (auto _ : state) {
    std::string result = RunOperation(id, text, {}).text;
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_RemoveZeros(benchmark::State& state) { Measure(state, OperationId::RemoveZeros); }
void BM_RenumberBlocks(benchmark::State& state) { Measure(state, OperationId::Renumber); }
void BM_RemovePlusSigns(benchmark::State& state) { Measure(state, OperationId::RemovePlus); }
void BM_InsertSpaces(benchmark::State& state) { Measure(state, OperationId::InsertSpaces); }

BENCHMARK(BM_RemoveZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenumberBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemovePlusSigns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertSpaces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
