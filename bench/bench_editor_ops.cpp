// The operations as the user meets them: a click on a tool button of the
// main window holding 1,000,000 blocks, until the result pane is shown.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QToolButton>

#include "bench_support.h"
#include "ui/program_pane.h"

#include <Qsci/qsciscintilla.h>

namespace {

using stankopis::bench::Editor;

Editor& TheEditor() {
  // Left to the end of the process: its widgets cannot outlive the application.
  static Editor& editor =
      *new Editor(stankopis::bench::GeneratedProgram(1'000'000, stankopis::bench::Shape::Straight),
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

// The floor for each button beside it: the same result text loaded into a bare
// QScintilla of the result pane's size, as bytes, and shown.
void BM_RawLoadOfTheResult(benchmark::State& state) {
  Editor& editor = TheEditor();
  editor.Button(static_cast<stankopis::ui::Tool>(state.range(0)))->click();
  QCoreApplication::processEvents();
  const std::string result(editor.Pane("resultPane")->Utf8());
  QsciScintilla bare;
  bare.setUtf8(true);
  bare.resize(editor.Pane("resultPane")->size());
  bare.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    bare.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(result.size()),
                       result.data());
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(bare.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result.size()));
}
BENCHMARK(BM_RawLoadOfTheResult)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The insertion panel listing every line of the million-line program, from the
// click until the list is shown; the panel is closed again untimed.
void BM_InsertionPanelListing(benchmark::State& state) {
  Editor& editor = TheEditor();
  QToolButton* button = editor.Button(stankopis::ui::Tool::Insertion);
  auto* cancel = editor.form.findChild<QWidget*>(QStringLiteral("insertionPanel"))
                     ->findChild<QPushButton*>(QStringLiteral("cancelButton"));
  for (auto _ : state) {
    button->click();
    QCoreApplication::processEvents();
    state.PauseTiming();
    cancel->click();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertionPanelListing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return stankopis::bench::RunWithApplication(argc, argv); }
