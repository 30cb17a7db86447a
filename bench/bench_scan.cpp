// The sum check and the viewer on a generated program of a million blocks:
// the scan (incremental, and absolute with signs and blanks), the mode
// conversions, the starts of the listed lines, "Визуально" until the viewer is
// shown, the viewer's draw-the-rest button over all blocks (chords and arcs),
// and a zoom or pan step that redraws them all.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QToolButton>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "core/operations/operation_catalogue.h"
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
  core::ScanSums sums;
  for (auto _ : state) {
    auto out = core::ScanCoordinates(text, sums);
    benchmark::DoNotOptimize(out.listing.data());
  }
  state.counters["blocks"] = sums.countX;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Iterations(5);

// The window's "Сумма": the stage over the whole text, the listing without
// the report in front of it.
void BM_SumCheckRun(benchmark::State& state) {
  const std::string& text = Program();
  for (auto _ : state) {
    const core::OperationResult result = core::RunOperation(core::OperationId::SumCheck, text, {}, {});
    benchmark::DoNotOptimize(result.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SumCheckRun)->Unit(benchmark::kMillisecond)->Iterations(5);

// A conversion as the window runs it, from a control that starts in G91.
std::string Converted(core::OperationId id, const std::string& text) {
  return core::RunOperation(id, text, {}).text;
}

// The walk in absolute words, "X+1.5" and "Y -2" among them.
const std::string& AbsoluteProgram() {
  static const std::string text = [] {
    std::string absolute = "G90\r\n" + Converted(core::OperationId::ToAbsolute, Program());
    std::string out;
    out.reserve(absolute.size() + absolute.size() / 8);
    for (std::size_t i = 0; i < absolute.size(); ++i) {
      out += absolute[i];
      if (absolute[i] == 'X' && i + 1 < absolute.size() && absolute[i + 1] != '-') out += '+';
      if (absolute[i] == 'Y') out += ' ';
    }
    return out;
  }();
  return text;
}

void BM_ScanAbsoluteWithSigns(benchmark::State& state) {
  const std::string& text = AbsoluteProgram();
  core::ScanSums sums;
  for (auto _ : state) {
    auto out = core::ScanCoordinates(text, sums);
    benchmark::DoNotOptimize(out.listing.data());
  }
  state.counters["absolute blocks"] = static_cast<double>(sums.absoluteBlocks);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanAbsoluteWithSigns)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ToIncremental(benchmark::State& state) {
  const std::string& text = AbsoluteProgram();
  for (auto _ : state) {
    const std::string out = Converted(core::OperationId::ToIncremental, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ToIncremental)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ToAbsolute(benchmark::State& state) {
  const std::string& text = Program();
  for (auto _ : state) {
    const std::string out = Converted(core::OperationId::ToAbsolute, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ToAbsolute)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListedLines(benchmark::State& state) {
  const std::string& text = Program();
  std::size_t lines = 0;
  for (auto _ : state) {
    const std::vector<std::size_t> starts = core::ListedLineStarts(text);
    lines = starts.size();
    benchmark::DoNotOptimize(starts.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ListedLines)->Unit(benchmark::kMillisecond)->Iterations(5);

using bench::Editor;

Editor& TheEditor() {
  // Left to the end of the process: its widgets cannot outlive the application.
  static Editor& editor = *new Editor(Program(), QStringLiteral("generated.nc"));
  return editor;
}

// Tool button 5 from a closed viewer: viewer loaded, shown and painted, then
// the scan's listing appended.
void BM_ShowViewer(benchmark::State& state) {
  Editor& editor = TheEditor();
  for (auto _ : state) {
    state.PauseTiming();
    editor.Pane("resultPane")->SetUtf8({});
    if (editor.form.Viewer())
      editor.form.Viewer()->findChild<QPushButton*>(QStringLiteral("exitButton"))->click();
    QApplication::processEvents();
    state.ResumeTiming();
    bench::ShowViewerWithItsListing(*editor.Button(ui::Tool::Viewer), *editor.Pane("resultPane"));
  }
  state.counters["blocks"] = editor.table.blockCount;
}
BENCHMARK(BM_ShowViewer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DrawRest(benchmark::State& state) {
  Editor& editor = TheEditor();
  if (!editor.form.Viewer())
    bench::ShowViewerWithItsListing(*editor.Button(ui::Tool::Viewer), *editor.Pane("resultPane"));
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
  state.counters["drawn"] = bench::ShownBlock(*viewer);
}
BENCHMARK(BM_DrawRest)->Unit(benchmark::kMillisecond)->Iterations(3);

ui::ViewerWindow& DrawnViewer(Editor& editor) {
  if (!editor.form.Viewer())
    bench::ShowViewerWithItsListing(*editor.Button(ui::Tool::Viewer), *editor.Pane("resultPane"));
  ui::ViewerWindow* viewer = editor.form.Viewer();
  viewer->findChild<QToolButton*>(QStringLiteral("resetButton"))->click();
  viewer->findChild<QToolButton*>(QStringLiteral("drawRestButton"))->click();
  QApplication::processEvents();
  return *viewer;
}

// One wheel notch in or out at the middle, every block drawn again.
void BM_ZoomStep(benchmark::State& state) {
  ui::ViewerWindow& viewer = DrawnViewer(TheEditor());
  double steps = 1;
  for (auto _ : state) {
    viewer.ZoomAt(QPointF(7000, 7000), steps);
    steps = -steps;
    QApplication::processEvents();
  }
  state.counters["drawn"] = bench::ShownBlock(viewer);
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_PanStep(benchmark::State& state) {
  ui::ViewerWindow& viewer = DrawnViewer(TheEditor());
  for (auto _ : state) {
    viewer.Pan(QPointF(150, -150));
    QApplication::processEvents();
  }
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond)->Iterations(6);

// The walk as half circles: each block a G02 or G03 about its chord's middle.
const std::string& ArcProgram() {
  static const std::string text = [] {
    std::string out = "%\r\nO0002\r\nG17\r\n";
    unsigned seed = 12345;
    char line[112];
    for (int i = 1; i <= kBlocks; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int x = static_cast<int>(seed >> 8) % 2001 - 1000;
      const int y = static_cast<int>(seed >> 4) % 2001 - 1000;
      const int n = std::snprintf(line, sizeof line, "N%d G0%d X%.2f Y%.2f I%.3f J%.3f\r\n", i, 2 + i % 2,
                                  x / 100.0, y / 100.0, x / 200.0, y / 200.0);
      out.append(line, static_cast<std::size_t>(n));
    }
    return out + "M30\r\n%";
  }();
  return text;
}

// Draw the rest on the arc program, with "Дуги" down (arcs) and up (chords).
void BM_DrawRestArcProgram(benchmark::State& state) {
  // Left to the end of the process, like the application it needs.
  static Editor& editor = *new Editor(ArcProgram(), QStringLiteral("arcs.nc"));
  if (!editor.form.Viewer())
    bench::ShowViewerWithItsListing(*editor.Button(ui::Tool::Viewer), *editor.Pane("resultPane"));
  ui::ViewerWindow* viewer = editor.form.Viewer();
  auto* arcs = viewer->findChild<QToolButton*>(QStringLiteral("arcsToggle"));
  arcs->setChecked(state.range(0) != 0);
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
  state.counters["arcs"] = static_cast<double>(editor.table.blockArcs.size());
  state.SetLabel(state.range(0) ? "arcs" : "chords");
}
BENCHMARK(BM_DrawRestArcProgram)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return stankopis::bench::RunWithApplication(argc, argv); }
