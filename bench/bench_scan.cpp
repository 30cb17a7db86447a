// The sum check and the viewer on a generated program of a million blocks:
// the scan, the split into list texts, "Визуально" until the viewer is shown,
// and the viewer's draw-the-rest button over all blocks.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QToolButton>
#include <string>

#include "bench_support.h"
#include "ui/form2.h"

using namespace stankopis;

namespace {

constexpr int kBlocks = 1'000'000;

// About 28 bytes a block: a walk in X and Y, Z now and then.
const std::string& Program() {
  static const std::string text = bench::GeneratedProgram(kBlocks, bench::Shape::Walk);
  return text;
}

void BM_Scan(benchmark::State& state) {
  const std::string& text = Program();
  core::BlockTable table;
  core::ScanSums sums;
  for (auto _ : state) {
    auto out = core::ScanCoordinates(text, table, sums);
    benchmark::DoNotOptimize(out.listing.data());
  }
  state.counters["blocks"] = table.BlockCount;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Split(benchmark::State& state) {
  const std::string& text = Program();
  core::BlockTable table;
  for (auto _ : state) {
    core::SplitBlockTexts(text, table);
    benchmark::DoNotOptimize(table.BlockText.data());
  }
  state.counters["entries"] = static_cast<double>(table.BlockText.size());
}
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond)->Iterations(5);

using bench::Editor;

Editor& TheEditor() {
  static Editor editor(Program(), QStringLiteral("generated.nc"));
  return editor;
}

// Tool button 5 from a closed viewer: scan, listing appended, split, viewer
// loaded, shown and painted.
void BM_ShowViewer(benchmark::State& state) {
  Editor& editor = TheEditor();
  for (auto _ : state) {
    state.PauseTiming();
    editor.form.SetResultText("");
    if (editor.form.Viewer()) editor.form.Viewer()->Command1[1]->click();
    QApplication::processEvents();
    state.ResumeTiming();
    editor.form.Dispatch(5);
    QApplication::processEvents();
  }
  state.counters["blocks"] = editor.table.BlockCount;
}
BENCHMARK(BM_ShowViewer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DrawRest(benchmark::State& state) {
  Editor& editor = TheEditor();
  if (!editor.form.Viewer()) editor.form.Dispatch(5);
  ui::Form2* viewer = editor.form.Viewer();
  for (auto _ : state) {
    state.PauseTiming();
    viewer->Command2[0]->click();
    QApplication::processEvents();
    state.ResumeTiming();
    viewer->Command2[3]->click();
    QApplication::processEvents();
  }
  state.counters["drawn"] = viewer->NextBlock - 1;
}
BENCHMARK(BM_DrawRest)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return stankopis::bench::RunWithApplication(argc, argv); }
