// The sum check and the viewer on a generated program of a million blocks:
// the scan, the split into list texts, "Визуально" until the viewer is shown,
// and the viewer's draw-the-rest button over all blocks.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QToolButton>
#include <string>

#include "bench_support.h"
#include "ui/viewer_window.h"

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
    editor.Pane("resultPane")->SetUtf8({});
    if (editor.form.Viewer())
      editor.form.Viewer()->findChild<QPushButton*>(QStringLiteral("exitButton"))->click();
    QApplication::processEvents();
    state.ResumeTiming();
    editor.Button(ui::Tool::Viewer)->click();
    QApplication::processEvents();
  }
  state.counters["blocks"] = editor.table.BlockCount;
}
BENCHMARK(BM_ShowViewer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DrawRest(benchmark::State& state) {
  Editor& editor = TheEditor();
  if (!editor.form.Viewer()) editor.Button(ui::Tool::Viewer)->click();
  ui::ViewerWindow* viewer = editor.form.Viewer();
  auto* resetButton = viewer->findChild<QToolButton*>(QStringLiteral("resetButton"));
  auto* drawRestButton = viewer->findChild<QToolButton*>(QStringLiteral("drawRestButton"));
  for (auto _ : state) {
    state.PauseTiming();
    resetButton->click();
    QApplication::processEvents();
    state.ResumeTiming();
    drawRestButton->click();
    QApplication::processEvents();
  }
  state.counters["drawn"] = viewer->NextBlock() - 1;
}
BENCHMARK(BM_DrawRest)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return stankopis::bench::RunWithApplication(argc, argv); }
