// Opening a program of 1,000,000 blocks into the source pane through the real
// reader and pane, as "Открыть..." does. Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>

#include "bench_support.h"
#include "core/text/code_page.h"
#include "files/program_file.h"
#include "ui/program_pane.h"

namespace {

using stankopis::bench::PeakKilobytes;

void BM_OpenIntoPane(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + QStringLiteral("/big.nc")).toStdString();
  // The generated text is freed when the lambda returns and only its size is kept, so it does not
  // sit in memory beside the loaded program.
  const std::size_t size = [&] {
    const std::string bytes =
        stankopis::bench::GeneratedProgram(1'000'000, stankopis::bench::Shape::Straight);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes.size();
  }();
  stankopis::ui::ProgramPane pane;
  pane.resize(320, 600);
  pane.show();
  // The empty pane is painted before timing starts, so its first showing is not charged to the
  // load.
  QCoreApplication::processEvents();
  // This peak already includes generating the program, so peak_growth_MB counts only what rises
  // above that mark.
  const long before = PeakKilobytes();
  for (auto _ : state) {
    // Reading from disk is inside the loop, so the time covers the file, the pane's conversion and
    // the painting.
    const auto read = stankopis::files::ReadProgramFile(path);
    pane.Set1251(read.program.text);
    QCoreApplication::processEvents();  // shown
    benchmark::DoNotOptimize(pane.Utf8().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(PeakKilobytes()) / 1024.0;
  state.counters["peak_growth_MB"] = static_cast<double>(PeakKilobytes() - before) / 1024.0;
}
BENCHMARK(BM_OpenIntoPane)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening as the editor does (read, line rules, colouring, line numbers, the
// labels) beside a bare QScintilla load of the same text, in one run.
const QString& EditorProgramFile() {
  // The directory is static because its destructor deletes the file; it lasts to the end of the
  // process. The program is written once, on the first call, and both benchmarks below share it.
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString name = dir.filePath(QStringLiteral("big.nc"));
    const std::string bytes =
        stankopis::bench::GeneratedProgram(1'000'000, stankopis::bench::Shape::Straight);
    std::ofstream(name.toStdString(), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return name;
  }();
  return path;
}

// From the second pass on, the window already holds the program, so replacing the earlier text is
// part of the time.
void BM_OpenInEditor(benchmark::State& state) {
  const QString& path = EditorProgramFile();
  stankopis::ui::QtServices services;
  stankopis::core::BlockTable table;
  stankopis::ui::MainWindow window(services, table);
  window.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    window.OpenProgramFile(path);
    QCoreApplication::processEvents();  // shown
  }
  const double fileMb = static_cast<double>(QFileInfo(path).size()) / 1e6;
  state.counters["file_MB"] = fileMb;
  // The peak belongs to the whole process, including benchmarks run earlier and the making of the
  // file. Run this one alone with a filter to keep the others out of the figure.
  state.counters["peak_per_file"] = static_cast<double>(PeakKilobytes()) / 1024.0 / fileMb;
}
BENCHMARK(BM_OpenInEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading and conversion to UTF-8 are done before RawLoads gets the state, so they stay out of its
// loads. The size matches the pane in BM_OpenIntoPane, so both show the same area.
void BM_RawLoadOfTheProgram(benchmark::State& state) {
  const auto read = stankopis::files::ReadProgramFile(EditorProgramFile().toStdString());
  const std::string utf8 = stankopis::core::Utf8From1251(read.program.text);
  stankopis::bench::RawLoads(state, utf8, QSize(320, 600));
}
BENCHMARK(BM_RawLoadOfTheProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Panes and windows need an application object before they are made, so the run goes through the
// helper.
int main(int argc, char** argv) { return stankopis::bench::RunWithApplication(argc, argv); }
