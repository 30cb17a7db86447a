// Opening a program of 1,000,000 blocks into the source pane through the real
// reader and pane, as "Открыть..." does. Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <fstream>

#include "bench_support.h"
#include "files/program_file.h"
#include "ui/program_pane.h"

namespace {

using stankopis::bench::PeakKilobytes;

void BM_OpenIntoPane(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + QStringLiteral("/big.nc")).toStdString();
  const std::size_t size = [&] {
    const std::string bytes =
        stankopis::bench::GeneratedProgram(1'000'000, stankopis::bench::Shape::Straight);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes.size();
  }();
  stankopis::ui::ProgramPane pane;
  pane.resize(320, 600);
  pane.show();
  QCoreApplication::processEvents();
  const long before = PeakKilobytes();
  for (auto _ : state) {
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

}  // namespace

int main(int argc, char** argv) { return stankopis::bench::RunWithApplication(argc, argv); }
