// Linearity: every catalogue operation, the scan, the reader, the editor's
// open and the viewer's draw-all on 1, 2, 4 and 8 times the program
// (1,000,000 blocks each step). Each time divided by the first gives the
// growth; it should stay near the size ratio. Run with QT_QPA_PLATFORM=offscreen;
// bench/linear_table.sh prints the growths.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <map>

#include "bench_support.h"
#include "core/operations/coordinate_scan.h"
#include "core/operations/operation_catalogue.h"
#include "core/text/program_reader.h"
#include "ui/viewer_window.h"

namespace {

namespace core = stankopis::core;
// Blocks in one step; the arguments 1, 2, 4 and 8 multiply it, up to 8,000,000 blocks.
constexpr int kStep = 1'000'000;

// The least of several runs: the machine's other work only ever adds time,
// and it would otherwise show as a growth that is not the code's.
void Repeated(benchmark::internal::Benchmark* b) {
  // Each repetition calls the benchmark function anew, with its setup, and times a single pass.
  // The library's own aggregates stay beside "min", and the console shows the aggregates without
  // the separate runs.
  b->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(5)
      ->ComputeStatistics("min",
                          [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->DisplayAggregatesOnly(true);
}

// Generates each size on first use and keeps it to the end of the process. A std::map never moves
// its elements, so a reference returned earlier stays valid when another size is added.
const std::string& Program(int times) {
  static std::map<int, std::string> programs;
  auto& program = programs[times];
  if (program.empty())
    program = stankopis::bench::GeneratedProgram(kStep * times, stankopis::bench::Shape::Straight);
  return program;
}

// The first argument picks the row of the catalogue, the second the size of the program. One set
// of inputs is filled in for whichever operation is picked.
void BM_Operation(benchmark::State& state) {
  const core::OperationEntry& entry = core::kOperations[state.range(0)];
  const std::string& program = Program(static_cast<int>(state.range(1)));
  core::OperationInputs inputs;
  inputs.searchText = "X";
  inputs.replacementText = "x";
  inputs.beforeText = "M00";
  for (std::size_t line = 0; line < static_cast<std::size_t>(kStep * state.range(1)); line += 7)
    inputs.ticked.Tick(line);
  inputs.divisorText = "100";
  for (auto _ : state) benchmark::DoNotOptimize(core::RunOperation(entry.id, program, inputs).text.size());
  // The benchmark's name carries only the row number; the label tells which operation it was.
  state.SetLabel(std::string(entry.toolName));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.size()));
}
// Pairs every row with every size. The dense range includes its upper end, hence the -1; a row
// added to the catalogue is measured without a change here.
BENCHMARK(BM_Operation)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(core::kOperations)) - 1, 1),
                   {1, 2, 4, 8}})
    ->Apply(Repeated);

void BM_Scan(benchmark::State& state) {
  const std::string& program = Program(static_cast<int>(state.range(0)));
  // With one pass per repetition, every timed scan starts from fresh sums.
  core::ScanSums sums;
  for (auto _ : state) benchmark::DoNotOptimize(core::ScanCoordinates(program, sums).listing.size());
}
BENCHMARK(BM_Scan)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Apply(Repeated);

void BM_ReadProgram(benchmark::State& state) {
  const std::string& program = Program(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(core::ParseProgram(program).text.size());
}
BENCHMARK(BM_ReadProgram)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Apply(Repeated);

void BM_OpenInEditor(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.nc"));
  const std::string& program = Program(static_cast<int>(state.range(0)));
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // window opens it.
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(program.data(), static_cast<std::streamsize>(program.size()));
  stankopis::ui::QtServices services;
  core::BlockTable table;
  stankopis::ui::MainWindow window(services, table);
  window.show();
  // Showing the empty window is finished here, before timing starts; the events handled inside the
  // loop belong to the opened program and are timed.
  QCoreApplication::processEvents();
  for (auto _ : state) {
    window.OpenProgramFile(path);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_OpenInEditor)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Apply(Repeated);

// The viewer's draw-the-rest over every block of a walk, from the first view.
void BM_ViewerDrawAll(benchmark::State& state) {
  // Generated for each run and freed with it, unlike the texts Program() keeps.
  const std::string program = stankopis::bench::GeneratedProgram(kStep * static_cast<int>(state.range(0)),
                                                                 stankopis::bench::Shape::Walk);
  stankopis::bench::Editor editor(program, QStringLiteral("walk.nc"));
  // The viewer has to be open before its window and buttons can be looked up below.
  stankopis::bench::ShowViewerWithItsListing(*editor.Button(stankopis::ui::Tool::Viewer),
                                             *editor.Pane("resultPane"));
  stankopis::ui::ViewerWindow* viewer = editor.form.Viewer();
  auto* resetButton = viewer->findChild<QToolButton*>(QStringLiteral("resetButton"));
  auto* drawRestButton = viewer->findChild<QToolButton*>(QStringLiteral("drawRestButton"));
  for (auto _ : state) {
    // Going back to the first view is untimed, so each pass draws from the same starting point.
    state.PauseTiming();
    resetButton->click();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    drawRestButton->click();
    QCoreApplication::processEvents();
  }
  // Tells how far the drawing got; it should grow with the size, or the times do not compare equal
  // work.
  state.counters["drawn"] = stankopis::bench::ShownBlock(*viewer);
}
BENCHMARK(BM_ViewerDrawAll)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Apply(Repeated);

}  // namespace

// The benchmarks here create widgets, which need a running application, so the plain
// BENCHMARK_MAIN would not do.
int main(int argc, char** argv) { return stankopis::bench::RunWithApplication(argc, argv); }
