// The sum check and the viewer on a generated program of a million blocks:
// the scan, the split into list texts, "Визуально" until the viewer is shown,
// and the viewer's draw-the-rest button over all blocks.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/coordinate_scan.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/qt_services.h"

using namespace stankopis;

namespace {

constexpr int kBlocks = 1'000'000;

// About 35 bytes a block: a walk in X and Y with three decimals, Z now and then.
const std::string& Program() {
  static const std::string text = [] {
    std::string t = "%\r\nO0001\r\n";
    t.reserve(40'000'000);
    unsigned seed = 12345;
    for (int i = 1; i <= kBlocks; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int x = static_cast<int>(seed >> 8) % 20001 - 10000;
      const int y = static_cast<int>(seed >> 4) % 20001 - 10000;
      t += 'N';
      t += std::to_string(i);
      t += x < 0 ? " G01 X-" : " G01 X";
      t += std::to_string(std::abs(x) / 1000);
      t += '.';
      t += std::to_string(std::abs(x) % 1000);
      t += y < 0 ? " Y-" : " Y";
      t += std::to_string(std::abs(y) / 100);
      t += '.';
      t += std::to_string(std::abs(y) % 100);
      if (i % 10 == 0) t += (i % 20 == 0) ? " Z-1.5" : " Z1.5";
      t += "\r\n";
    }
    t += "M30\r\n%";
    return t;
  }();
  return text;
}

void BM_Scan(benchmark::State& state) {
  const std::string& text = Program();
  core::BlockTable table;
  core::ScanSums sums;
  for (auto _ : state) {
    core::ProgressStrip strip;
    auto out = core::ScanCoordinates(text, table, sums, strip);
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
    core::ProgressStrip strip;
    core::SplitBlockTexts(text, table, strip);
    benchmark::DoNotOptimize(table.BlockText.data());
  }
  state.counters["entries"] = static_cast<double>(table.BlockText.size());
}
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Editor {
  ui::QtServices services;
  core::BlockTable table;
  ui::Form1 form{services, table};
  Editor() {
    form.OpenedFile = QStringLiteral("generated.nc");
    form.SetSourceText(Program());
    form.show();
    QApplication::processEvents();
  }
};

Editor& TheEditor() {
  static Editor editor;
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

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
