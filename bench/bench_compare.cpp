// Comparing two 1,000,000-block programs: the core comparison, and in the
// window from the click on "Сравнить с файлом…" (the dialog answered by
// script) to the marks, the status line and the painted panes.
// Run with QT_QPA_PLATFORM=offscreen; `bench_compare --write FOLDER` writes
// the three pairs as left0.nc, right0.nc … for bench/compare_vs_diff.sh.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <fstream>
#include <random>
#include <string_view>

#include "bench_support.h"
#include "core/compare/line_compare.h"
#include "scripted_services.h"

namespace {

namespace bench = stankopis::bench;
namespace core = stankopis::core;

constexpr int kBlocks = 1'000'000;

// The program with 100 blocks, evenly spread, written otherwise.
std::string WithDifferences(const std::string& program) {
  std::string changed;
  changed.reserve(program.size() + 4096);
  std::size_t start = 0;
  for (int line = 0; start < program.size(); ++line) {
    const std::size_t end = program.find("\r\n", start);
    const std::size_t next = end == std::string::npos ? program.size() : end + 2;
    if (line % (kBlocks / 100) == kBlocks / 200)
      changed += "G01 X1.234 Y5.678\r\n";
    else
      changed.append(program, start, next - start);
    start = next;
  }
  return changed;
}

// Short random moves that repeat often, in another order on each side: many
// lines shared, little in common, the case the work limit is for.
std::string RandomMoves(unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  char line[48];
  for (int i = 0; i < kBlocks; ++i) {
    const int n = std::snprintf(line, sizeof line, "G01 X%u Y%u\r\n", static_cast<unsigned>(random() % 100),
                                static_cast<unsigned>(random() % 100));
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

struct Pair {
  std::string left, right;
};

// 0: 100 differences; 1: unrelated programs of other shapes; 2: unrelated random moves.
const Pair& Programs(int which) {
  static Pair pairs[3];
  Pair& pair = pairs[which];
  if (pair.left.empty()) {
    pair.left = which == 2 ? RandomMoves(1) : bench::GeneratedProgram(kBlocks, bench::Shape::Walk);
    pair.right = which == 0   ? WithDifferences(pair.left)
                 : which == 1 ? bench::GeneratedProgram(kBlocks, bench::Shape::Mixed)
                              : RandomMoves(2);
  }
  return pair;
}

void BM_CompareLines(benchmark::State& state) {
  const Pair& pair = Programs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const core::LineComparison comparison = core::CompareLines(pair.left, pair.right, {});
    state.counters["differences"] = static_cast<double>(comparison.differences.size());
    state.counters["limited"] = comparison.limited;
  }
}
BENCHMARK(BM_CompareLines)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompareLinesIgnoringAll(benchmark::State& state) {
  const Pair& pair = Programs(0);
  const core::CompareIgnore all{true, true, true, true, true};
  for (auto _ : state)
    benchmark::DoNotOptimize(core::CompareLines(pair.left, pair.right, all).differences.size());
}
BENCHMARK(BM_CompareLinesIgnoringAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompareInTheWindow(benchmark::State& state) {
  const Pair& pair = Programs(static_cast<int>(state.range(0)));
  QTemporaryDir dir;
  const QString leftPath = dir.filePath(QStringLiteral("left.nc")),
                rightPath = dir.filePath(QStringLiteral("right.nc"));
  std::ofstream(leftPath.toStdString(), std::ios::binary)
      .write(pair.left.data(), static_cast<std::streamsize>(pair.left.size()));
  std::ofstream(rightPath.toStdString(), std::ios::binary)
      .write(pair.right.data(), static_cast<std::streamsize>(pair.right.size()));
  stankopis::ui::testing::ScriptedServices services;
  stankopis::core::BlockTable table;
  stankopis::ui::MainWindow form{services, table};
  form.OpenProgramFile(leftPath);
  form.show();
  QCoreApplication::processEvents();
  auto* compare = form.findChild<QAction*>(QStringLiteral("compareAction"));
  auto* status = form.findChild<QLabel*>(QStringLiteral("changedLinesLabel"));
  auto* close = form.findChild<QPushButton*>(QStringLiteral("closeCompareButton"));
  for (auto _ : state) {
    services.ChooseFile(rightPath);
    if (state.range(0) == 2) services.AnswerMessage(stankopis::ui::MessageAnswer::Ok);  // the limit's message
    compare->trigger();
    QCoreApplication::processEvents();  // marks and panes painted
    state.PauseTiming();
    state.SetLabel(status->text().toStdString());
    close->click();
    QCoreApplication::processEvents();
    services.messages.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CompareInTheWindow)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write") {
    for (int which = 0; which < 3; ++which) {
      const Pair& pair = Programs(which);
      const std::string folder = argv[2], number = std::to_string(which);
      std::ofstream(folder + "/left" + number + ".nc", std::ios::binary)
          .write(pair.left.data(), static_cast<std::streamsize>(pair.left.size()));
      std::ofstream(folder + "/right" + number + ".nc", std::ios::binary)
          .write(pair.right.data(), static_cast<std::streamsize>(pair.right.size()));
    }
    return 0;
  }
  return bench::RunWithApplication(argc, argv);
}
