// Reading the moves of the 1,000,000-block program, one thread, in the
// pieces the batch tool reads. Compare with `taskset -c 0 cat FILE > OUT` on
// the same program (the bound is 6 times that).

#include <benchmark/benchmark.h>

#include <string_view>

#include "bench_support.h"
#include "core/moves/program_moves.h"

namespace {

namespace core = stankopis::core;
using stankopis::bench::Shape;

class CountingSink : public core::MoveSink {
 public:
  void OnMove(const core::Move& move) override {
    ++moves;
    sum += move.end[0];
  }
  void OnUnread(const core::UnreadLine&) override { ++unread; }
  long moves = 0, unread = 0;
  double sum = 0.0;
};

void BM_ReadMoves(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const std::string program = stankopis::bench::GeneratedProgram(1'000'000, shape);
  constexpr std::size_t kPiece = 1 << 20;
  long moves = 0;
  for (auto _ : state) {
    CountingSink sink;
    core::MoveReader reader(core::ControlDialect{}, sink);
    for (std::size_t at = 0; at < program.size(); at += kPiece)
      reader.Feed(std::string_view(program).substr(at, kPiece));
    reader.Finish();
    benchmark::DoNotOptimize(sink.sum);
    moves = sink.moves;
  }
  state.counters["moves"] = static_cast<double>(moves);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.size()));
}
BENCHMARK(BM_ReadMoves)
    ->Arg(static_cast<int>(Shape::Straight))
    ->Arg(static_cast<int>(Shape::Mixed))
    ->Arg(static_cast<int>(Shape::MixedWithArcs))
    ->Arg(static_cast<int>(Shape::Walk))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
