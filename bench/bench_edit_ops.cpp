// Search and replace, line insertion and coordinate scaling on a program of
// 1,000,000 blocks (about 44 MB).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/line_insertion.h"
#include "core/scaling.h"
#include "core/search_replace.h"

namespace {

using namespace stankopis::core;

const std::string& Program() {
  static const std::string program = [] {
    std::string text;
    text.reserve(46'000'000);
    char line[112];
    for (int i = 1; i <= 1'000'000; ++i) {
      const int x = i * 37 % 100000, y = i * 91 % 1000000;
      const int length = std::snprintf(line, sizeof line, "N%04d G0%d X%c%03d.%03d Y%c%04d.%03d Z%d.%d I%d J-%d F%04d\r\n",
                                        i * 10, i % 4 == 0 ? 0 : 1, i % 3 == 0 ? '-' : '+', x / 1000, x % 1000,
                                        i % 2 == 0 ? '+' : '-', y / 1000, y % 1000, i % 7 / 5, i % 7 % 5, i % 50,
                                        i % 30, 100 + i % 5 * 50);
      text.append(line, static_cast<std::size_t>(length));
    }
    return text;
  }();
  return program;
}

void Finish(benchmark::State& state, const std::string& result) {
  benchmark::DoNotOptimize(result.data());
  benchmark::ClobberMemory();
  state.counters["result_MB"] = static_cast<double>(result.size()) / 1e6;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Program().size()));
}

void BM_ReplaceAll(benchmark::State& state) {
  const std::string& text = Program();
  const std::string replacement = UpperCase1251("g1");
  for (auto _ : state) Finish(state, ReplaceAll(text, "g01", replacement));
  SetBytes(state);
}

void BM_SplitInsertionLines(benchmark::State& state) {
  const std::string& text = Program();
  for (auto _ : state) {
    ProgressStrip strip;
    std::vector<std::string> lines = SplitInsertionLines(text, strip);
    benchmark::DoNotOptimize(lines.data());
  }
  SetBytes(state);
}

void BM_InsertLinesEveryTenth(benchmark::State& state) {
  ProgressStrip split;
  const std::vector<std::string> lines = SplitInsertionLines(Program(), split);
  std::vector<bool> ticks(lines.size());
  for (std::size_t i = 0; i < ticks.size(); i += 10) ticks[i] = true;
  for (auto _ : state) {
    ProgressStrip strip;
    Finish(state, InsertLines(lines, ticks, "M00", "G04 P1", strip));
  }
  SetBytes(state);
}

void BM_ScaleCoordinates(benchmark::State& state, const char* divisorText) {
  const std::string& text = Program();
  const float divisor = DivisorValue(divisorText);
  for (auto _ : state) {
    ProgressStrip strip;
    Finish(state, ScaleCoordinates(text, divisor, strip));
  }
  SetBytes(state);
}

BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitInsertionLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertLinesEveryTenth)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScaleCoordinates, by_100, "100")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScaleCoordinates, by_0_001, ".001")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
