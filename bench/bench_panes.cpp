// The panes with colouring, line numbers and changed-line marks on a program
// of 1,000,000 blocks: opening beside a plain pane as it was before, a jump
// far down, marking the changed lines, and resizing a large window holding
// the program in both panes. Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>

#include "bench_support.h"
#include "core/operations/operation_catalogue.h"
#include "core/text/code_page.h"
#include "files/program_file.h"
#include "ui/changed_lines.h"
#include "ui/program_pane.h"

namespace {

using stankopis::bench::PeakKilobytes;
namespace core = stankopis::core;
namespace ui = stankopis::ui;

const std::string& Program() {
  static const std::string program =
      stankopis::bench::GeneratedProgram(1'000'000, stankopis::bench::Shape::Straight);
  return program;
}

const std::string& ProgramFile() {
  static QTemporaryDir dir;
  static const std::string path = [] {
    const std::string name = (dir.path() + QStringLiteral("/big.nc")).toStdString();
    std::ofstream(name, std::ios::binary)
        .write(Program().data(), static_cast<std::streamsize>(Program().size()));
    return name;
  }();
  return path;
}

// The pane as it was before colouring: no lexer, no margins, no current line.
void MakePlain(QsciScintilla& pane) {
  pane.setLexer(nullptr);
  for (int margin = 0; margin < 3; ++margin) pane.setMarginWidth(margin, 0);
  pane.setCaretLineVisible(false);
}

// 0: plain, as before; 1: coloured with line numbers.
void BM_OpenIntoPane(benchmark::State& state) {
  const std::string& path = ProgramFile();
  ui::ProgramPane pane;
  if (state.range(0) == 0) MakePlain(pane);
  pane.resize(640, 900);
  pane.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    const auto read = stankopis::files::ReadProgramFile(path);
    pane.Set1251(read.program.text);
    QCoreApplication::processEvents();  // shown
    benchmark::DoNotOptimize(pane.Utf8().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Program().size()));
}
BENCHMARK(BM_OpenIntoPane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// A jump to line 900,000 styles only the lines shown there.
void BM_JumpToLine(benchmark::State& state) {
  ui::ProgramPane pane;
  pane.resize(640, 900);
  pane.show();
  pane.SetUtf8(core::Utf8From1251(Program()));
  QCoreApplication::processEvents();
  long line = 900'000;
  for (auto _ : state) {
    pane.GoToLine(line);
    QCoreApplication::processEvents();
    line = line == 900'000 ? 100'000 : 900'000;
  }
}
BENCHMARK(BM_JumpToLine)->Unit(benchmark::kMillisecond)->Iterations(10);

// Every one of the million lines changed: the most marks there can be.
void BM_MarkChangedLines(benchmark::State& state) {
  ui::ProgramPane source, result;
  source.SetUtf8(core::Utf8From1251(Program()));
  result.SetUtf8(core::Utf8From1251(core::RunOperation(core::OperationId::RemovePlus, Program(), {}).text));
  result.show();
  QCoreApplication::processEvents();
  std::size_t marked = 0;
  for (auto _ : state) {
    const ui::ChangedLines changed =
        ui::FindChangedLines(source.Utf8(), result.Utf8(), ui::ResultKind::LineKeeping);
    result.SetChangedLines(changed.lines);
    QCoreApplication::processEvents();
    marked = changed.lines.size();
  }
  state.counters["marked"] = static_cast<double>(marked);
}
BENCHMARK(BM_MarkChangedLines)->Unit(benchmark::kMillisecond)->Iterations(5);

// The comparison alone, without the marks.
void BM_FindChangedLines(benchmark::State& state) {
  const std::string source = core::Utf8From1251(Program());
  const std::string result =
      core::Utf8From1251(core::RunOperation(core::OperationId::RemovePlus, Program(), {}).text);
  for (auto _ : state)
    benchmark::DoNotOptimize(ui::FindChangedLines(source, result, ui::ResultKind::LineKeeping).lines.size());
}
BENCHMARK(BM_FindChangedLines)->Unit(benchmark::kMillisecond)->Iterations(5);

// A large window with the program in both panes, resized step by step. Run
// it alone (--benchmark_filter=Resize) for the peak: nothing but the file is
// made before the window opens it.
void BM_ResizeLargeWindow(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.nc"));
  double fileMb = 0;
  {
    const std::string program =
        stankopis::bench::GeneratedProgram(1'000'000, stankopis::bench::Shape::Straight);
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(program.data(), static_cast<std::streamsize>(program.size()));
    fileMb = static_cast<double>(program.size()) / 1e6;
  }
  ui::QtServices services;
  core::BlockTable table;
  ui::MainWindow form(services, table);
  form.OpenProgramFile(path);
  form.show();
  QCoreApplication::processEvents();
  state.counters["peak_opened_MB"] = static_cast<double>(PeakKilobytes()) / 1024.0;
  auto* plus = form.findChild<QToolButton*>(ui::ToolButtonName(ui::Tool::RemovePlus));
  plus->click();  // the result pane holds a million lines too, all marked
  QCoreApplication::processEvents();
  state.counters["peak_result_MB"] = static_cast<double>(PeakKilobytes()) / 1024.0;
  // Applied and run again: the source pane's undo history holds the program
  // as opened, and the result pane a result once more.
  form.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
  plus->click();
  QCoreApplication::processEvents();
  state.counters["peak_applied_MB"] = static_cast<double>(PeakKilobytes()) / 1024.0;
  form.resize(1600, 1150);
  QCoreApplication::processEvents();
  int step = 0;
  for (auto _ : state) {
    form.resize(1600 - step % 20 * 10, 1150 - step % 20 * 8);
    QCoreApplication::processEvents();  // laid out and painted
    ++step;
  }
  state.counters["file_MB"] = fileMb;
  state.counters["peak_MB"] = static_cast<double>(PeakKilobytes()) / 1024.0;
  state.counters["peak_per_file"] = static_cast<double>(PeakKilobytes()) / 1024.0 / fileMb;
}
BENCHMARK(BM_ResizeLargeWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return stankopis::bench::RunWithApplication(argc, argv); }
