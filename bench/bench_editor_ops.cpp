// The operations as the user meets them: a click on a tool button of the
// main window holding 1,000,000 blocks, until the result pane is shown.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QToolButton>

#include "bench_support.h"
#include "ui/program_pane.h"

namespace {

using stankopis::bench::Editor;

Editor& TheEditor() {
  static Editor editor(stankopis::bench::GeneratedProgram(1'000'000, stankopis::bench::Shape::Straight),
                       QStringLiteral("generated.nc"));
  return editor;
}

void BM_ToolButton(benchmark::State& state) {
  Editor& editor = TheEditor();
  QToolButton* button = editor.Button(static_cast<stankopis::ui::Tool>(state.range(0)));
  for (auto _ : state) {
    button->click();
    QCoreApplication::processEvents();  // the result pane painted
    benchmark::DoNotOptimize(editor.Pane("resultPane")->Utf8().size());
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * editor.Pane("sourcePane")->Utf8().size()));
}
// 0 zeros, 1 renumbering, 2 plus signs, 3 spaces
BENCHMARK(BM_ToolButton)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return stankopis::bench::RunWithApplication(argc, argv); }
