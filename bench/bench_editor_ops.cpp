// The operations as the user meets them: a click on a tool button of the
// main window holding 1,000,000 blocks, until the result pane is shown.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "bench_support.h"
#include "scripted_services.h"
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
  stankopis::bench::RawLoads(state, result, editor.Pane("resultPane")->size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result.size()));
}
BENCHMARK(BM_RawLoadOfTheResult)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tools that ask first or open a window, answered by script so that
// nothing waits for a person: the sum check (its report confirmed), the
// viewer (the sum, the split and its window), insertion (lines 5 and
// 500,000 ticked, from the run button), search and replace ("X" by "Q") and
// scaling by 100 (from the panel's OK). The panels are opened untimed.
struct AskingEditor {
  QTemporaryDir dir;
  stankopis::ui::testing::ScriptedServices services;
  stankopis::core::BlockTable table;
  stankopis::ui::MainWindow form{services, table};
  AskingEditor() {
    const QString path = dir.filePath(QStringLiteral("generated.nc"));
    const std::string program =
        stankopis::bench::GeneratedProgram(1'000'000, stankopis::bench::Shape::Straight);
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(program.data(), static_cast<std::streamsize>(program.size()));
    form.OpenProgramFile(path);
    form.show();
    QCoreApplication::processEvents();
  }
  template <typename T>
  T* Find(const char* name) const {
    return form.findChild<T*>(QString::fromLatin1(name));
  }
};

AskingEditor& TheAskingEditor() {
  static AskingEditor& editor = *new AskingEditor;  // as TheEditor
  return editor;
}

// Opens what the tool asks through, untimed; the returned call runs it.
std::function<void()> PrepareAskingTool(AskingEditor& editor, stankopis::ui::Tool tool) {
  using stankopis::ui::Tool;
  auto* button = editor.form.findChild<QToolButton*>(stankopis::ui::ToolButtonName(tool));
  switch (tool) {
    case Tool::SumCheck:
    case Tool::Viewer:
      // The listing goes behind what the result pane holds: a program's result.
      editor.form.findChild<stankopis::ui::ProgramPane*>(QStringLiteral("resultPane"))
          ->SetUtf8(editor.form.findChild<stankopis::ui::ProgramPane*>(QStringLiteral("sourcePane"))->Utf8());
      return [&editor, button, tool] {
        if (tool == Tool::Viewer)
          return stankopis::bench::ShowViewerWithItsListing(
              *button, *editor.Find<stankopis::ui::ProgramPane>("resultPane"));
        editor.services.AnswerMessage(stankopis::ui::MessageAnswer::Ok);
        button->click();
      };
    case Tool::SearchReplace:
      return [&editor, button] {
        editor.services.AnswerInput(QStringLiteral("X"));
        editor.services.AnswerInput(QStringLiteral("Q"));
        button->click();
      };
    case Tool::Insertion: {
      button->click();
      QCoreApplication::processEvents();
      QAbstractItemModel* lines = editor.Find<QListView>("lineList")->model();
      for (int row : {4, 499'999}) lines->setData(lines->index(row, 0), Qt::Checked, Qt::CheckStateRole);
      editor.Find<QLineEdit>("beforeBox")->setText(QStringLiteral("M0"));
      editor.Find<QLineEdit>("afterBox")->setText(QStringLiteral("M1"));
      auto* run =
          editor.Find<QWidget>("insertionPanel")->findChild<QPushButton*>(QStringLiteral("runButton"));
      return [run] { run->click(); };
    }
    default: {
      button->click();
      QCoreApplication::processEvents();
      editor.Find<QLineEdit>("divisorBox")->setText(QStringLiteral("100"));
      auto* ok = editor.Find<QWidget>("divisorPanel")->findChild<QPushButton*>(QStringLiteral("okButton"));
      return [ok] { ok->click(); };
    }
  }
}

void BM_AskingTool(benchmark::State& state) {
  AskingEditor& editor = TheAskingEditor();
  const auto tool = static_cast<stankopis::ui::Tool>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::function<void()> run = PrepareAskingTool(editor, tool);
    state.ResumeTiming();
    run();
    QCoreApplication::processEvents();  // the result pane painted
  }
  const auto* result = editor.form.findChild<stankopis::ui::ProgramPane*>(QStringLiteral("resultPane"));
  state.counters["result_MB"] = static_cast<double>(result->Utf8().size()) / 1e6;
  if (!editor.services.AllAnswersUsed() || !editor.services.unexpected.isEmpty())
    state.SkipWithError("the tool asked something else");
}
// 4 the sum check, 5 the viewer, 6 insertion, 7 search and replace, 8 scaling
void AskingTools(benchmark::internal::Benchmark* b) {
  b->Arg(4)->Arg(5)->Arg(6)->Arg(7)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_AskingTool)->Apply(AskingTools);

void BM_RawLoadOfTheAskingResult(benchmark::State& state) {
  AskingEditor& editor = TheAskingEditor();
  PrepareAskingTool(editor, static_cast<stankopis::ui::Tool>(state.range(0)))();
  QCoreApplication::processEvents();
  const auto* pane = editor.form.findChild<stankopis::ui::ProgramPane*>(QStringLiteral("resultPane"));
  const std::string result(pane->Utf8());
  stankopis::bench::RawLoads(state, result, pane->size());
}
BENCHMARK(BM_RawLoadOfTheAskingResult)->Apply(AskingTools);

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
