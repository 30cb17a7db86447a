// Search and replace, line insertion and coordinate scaling on a program of
// 1,000,000 blocks (about 54 MB); a quarter of it shows that time grows
// linearly with the text.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "core/operations/line_insertion.h"
#include "core/operations/operation_catalogue.h"
#include "core/operations/scaling.h"
#include "core/text/code_page.h"

namespace {

using namespace stankopis;
using namespace stankopis::core;

// The first call generates both texts, whichever size is asked for; any count other than 250,000
// gets the full one. The benchmarks call this before their timed loops, so generation is not
// measured.
const std::string& Program(std::int64_t blocks) {
  static const std::string quarter = bench::GeneratedProgram(250'000, bench::Shape::MixedWithArcs);
  static const std::string full = bench::GeneratedProgram(1'000'000, bench::Shape::MixedWithArcs);
  return blocks == 250'000 ? quarter : full;
}

// Makes the result observable, so that the compiler cannot drop the work that produced it. The
// counter is overwritten on each pass and ends with the size of the last result.
void Finish(benchmark::State& state, const std::string& result) {
  benchmark::DoNotOptimize(result.data());
  benchmark::ClobberMemory();
  state.counters["result_MB"] = static_cast<double>(result.size()) / 1e6;
}

// Throughput is counted over the input program, even where the result is longer. Call it after the
// loop, when the iteration count is final.
void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Program(state.range(0)).size()));
}

void BM_ReplaceAll(benchmark::State& state) {
  const std::string& text = Program(state.range(0));
  OperationInputs inputs;
  inputs.searchText = "g01";
  inputs.replacementText = "g1";
  for (auto _ : state) Finish(state, RunOperation(OperationId::SearchReplace, text, inputs).text);
  SetBytes(state);
}

void BM_SplitInsertionLines(benchmark::State& state) {
  const std::string& text = Program(state.range(0));
  for (auto _ : state) {
    // The vector dies at the end of each pass, so freeing the lines is timed along with splitting
    // them.
    std::vector<std::string> lines = SplitInsertionLines(text);
    benchmark::DoNotOptimize(lines.data());
  }
  SetBytes(state);
}

void BM_InsertLinesEveryTenth(benchmark::State& state) {
  // Split once, untimed: this benchmark measures the insertion alone.
  const std::vector<std::string> lines = SplitInsertionLines(Program(state.range(0)));
  OperationInputs inputs;
  for (std::size_t i = 0; i < lines.size(); i += 10) inputs.ticked.Tick(i);
  inputs.beforeText = "M00";
  inputs.afterText = "G04 P1";
  // Only a pointer is stored, so the vector must outlive every run below. The program reaches the
  // operation this way, and its text argument stays empty.
  inputs.insertionLines = &lines;
  for (auto _ : state) {
    Finish(state, RunOperation(OperationId::InsertLines, {}, inputs).text);
  }
  SetBytes(state);
}

void BM_ScaleCoordinates(benchmark::State& state, const char* divisorText) {
  const std::string& text = Program(state.range(0));
  OperationInputs inputs;
  inputs.divisorText = divisorText;
  for (auto _ : state) {
    Finish(state, RunOperation(OperationId::Scale, text, inputs).text);
  }
  SetBytes(state);
}

// The argument is the block count that Program() looks up, so the second time should be near four
// times the first.
BENCHMARK(BM_ReplaceAll)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitInsertionLines)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertLinesEveryTenth)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScaleCoordinates, by_100, "100")
    ->Arg(250'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
// A divisor below one enlarges the numbers: 1.5 divided by .001 is 1500.
BENCHMARK_CAPTURE(BM_ScaleCoordinates, by_0_001, ".001")
    ->Arg(250'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
// Not a power of ten: each number is divided and rounded.
BENCHMARK_CAPTURE(BM_ScaleCoordinates, by_25_4, "25.4")
    ->Arg(250'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
