#pragma once
// Generated programs, peak memory and the Qt main shared by the benchmarks.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/operations/coordinate_scan.h"
#include "ui/main_window.h"
#include "ui/memory_reuse.h"
#include "ui/program_pane.h"
#include "ui/qt_services.h"

namespace stankopis::bench {

enum class Shape {
  // "N0000010 G01 X+001.001 Y-0001.50 Z0.0 F0100": same words on every block.
  Straight,
  // G00 and G01, signed X and Y, Z and feed changing from block to block.
  Mixed,
  // Mixed with arc centres I and J, which scaling also rewrites.
  MixedWithArcs,
  // "%", "O0001", then a walk in X and Y, Z every tenth block, "M30", "%".
  Walk,
};

inline std::string GeneratedProgram(int blocks, Shape shape) {
  const bool walk = shape == Shape::Walk;
  std::string text = walk ? "%\r\nO0001\r\n" : "";
  text.reserve(static_cast<std::size_t>(blocks) * 56 + 32);
  unsigned seed = 12345;
  char line[112];
  for (int i = 1; i <= blocks; ++i) {
    int n = 0;
    if (shape == Shape::Straight) {
      n = std::snprintf(line, sizeof line, "N%07d G01 X+%03d.%03d Y-%04d.50 Z0.0 F0100\r\n", i * 10, i % 1000,
                        i % 997, i % 5000);
    } else if (walk) {
      seed = seed * 1103515245u + 12345u;
      const int x = static_cast<int>(seed >> 8) % 20001 - 10000;
      const int y = static_cast<int>(seed >> 4) % 20001 - 10000;
      const char* z = i % 10 != 0 ? "" : i % 20 == 0 ? " Z-1.5" : " Z1.5";
      n = std::snprintf(line, sizeof line, "N%d G01 X%s%d.%d Y%s%d.%d%s\r\n", i, x < 0 ? "-" : "",
                        std::abs(x) / 1000, std::abs(x) % 1000, y < 0 ? "-" : "", std::abs(y) / 100,
                        std::abs(y) % 100, z);
    } else {
      const int x = i * 37 % 100000, y = i * 91 % 1000000;
      n = std::snprintf(line, sizeof line, "N%04d G0%d X%c%03d.%03d Y%c%04d.%03d Z%d.%d", i * 10,
                        i % 4 == 0 ? 0 : 1, i % 3 == 0 ? '-' : '+', x / 1000, x % 1000,
                        i % 2 == 0 ? '+' : '-', y / 1000, y % 1000, i % 7 / 5, i % 7 % 5);
      if (shape == Shape::MixedWithArcs)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " I%d J-%d", i % 50, i % 30);
      n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " F%04d\r\n", 100 + i % 5 * 50);
    }
    text.append(line, static_cast<std::size_t>(n));
  }
  if (walk) text += "M30\r\n%";
  return text;
}

inline long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The main window over the real services, holding a program opened from a
// file and shown.
struct Editor {
  QTemporaryDir dir;
  ui::QtServices services;
  core::BlockTable table;
  ui::MainWindow form{services, table};
  Editor(const std::string& program, const QString& fileName) {
    const QString path = dir.filePath(fileName);
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(program.data(), static_cast<std::streamsize>(program.size()));
    form.OpenProgramFile(path);
    form.show();
    QApplication::processEvents();
  }
  QToolButton* Button(ui::Tool tool) const { return form.findChild<QToolButton*>(ui::ToolButtonName(tool)); }
  ui::ProgramPane* Pane(const char* name) const {
    return form.findChild<ui::ProgramPane*>(QString::fromLatin1(name));
  }
};

// "Визуально" clicked, and events handled until the sum check's listing,
// which follows the viewer's first picture, has joined the result pane.
inline void ShowViewerWithItsListing(QToolButton& viewerButton, ui::ProgramPane& resultPane) {
  bool listed = false;
  const QMetaObject::Connection changed =
      QObject::connect(&resultPane, &QsciScintilla::textChanged, [&listed] { listed = true; });
  viewerButton.click();
  QElapsedTimer waited;
  waited.start();
  while (!listed && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QObject::disconnect(changed);
}

// The block the viewer's frame label shows: after draw-the-rest, how many it drew.
inline int ShownBlock(const QWidget& viewer) {
  const auto* label = viewer.findChild<QLabel*>(QStringLiteral("blockNumberLabel"));
  return label ? label->text().toInt() : 0;
}

// The floor an editor's load is measured against: utf8 loaded as bytes into
// a bare QScintilla of the given size, and shown, once per iteration.
inline void RawLoads(benchmark::State& state, const std::string& utf8, QSize size) {
  QsciScintilla bare;
  bare.setUtf8(true);
  bare.resize(size);
  bare.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    bare.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()),
                       utf8.data());
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(bare.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  }
}

// Widgets need a QApplication around the benchmarks.
inline int RunWithApplication(int argc, char** argv) {
  ui::ReuseLargeAllocations();  // as the editor does
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace stankopis::bench
