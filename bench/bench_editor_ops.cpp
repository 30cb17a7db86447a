// The operations as the user meets them: a click on a tool button of the
// main window holding 1,000,000 blocks, until the result pane is shown.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QToolButton>
#include <cstdio>

#include "core/coordinate_scan.h"
#include "ui/form1.h"
#include "ui/program_pane.h"
#include "ui/qt_services.h"

namespace {

std::string GeneratedProgram(int blocks) {
  std::string text;
  text.reserve(static_cast<std::size_t>(blocks) * 46);
  char line[96];
  for (int i = 1; i <= blocks; ++i) {
    const int n = std::snprintf(line, sizeof line, "N%07d G01 X+%03d.%03d Y-%04d.50 Z0.0 F0100\r\n", i * 10,
                                i % 1000, i % 997, i % 5000);
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

struct Editor {
  stankopis::ui::QtServices services;
  stankopis::core::BlockTable table;
  stankopis::ui::Form1 form{services, table};
  Editor() {
    form.SetSourceText(GeneratedProgram(1'000'000));
    form.OpenedFile = QStringLiteral("/tmp/generated.nc");
    form.show();
    QCoreApplication::processEvents();
  }
};

Editor& TheEditor() {
  static Editor editor;
  return editor;
}

void BM_ToolButton(benchmark::State& state) {
  Editor& editor = TheEditor();
  const auto index = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    editor.form.Command1[index]->click();
    QCoreApplication::processEvents();  // the result pane painted
    benchmark::DoNotOptimize(editor.form.Text3->Utf8().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * editor.form.Text2->Utf8().size()));
}
// 0 zeros, 1 renumbering, 2 plus signs, 3 spaces
BENCHMARK(BM_ToolButton)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
