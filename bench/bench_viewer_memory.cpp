// The viewer on a program of a million blocks, opened from a file as the
// user opens it: the time from "Визуально" until the viewer is painted
// against a raw load of the program's text, the time of its draw-the-rest
// button, and the peak memory of the process against the file's size. The
// peak is the process's, so the program is written by a run of its own first:
//   bench_viewer_memory --write FILE [blocks]   (numbered blocks, ~45 bytes a line)
//   QT_QPA_PLATFORM=offscreen bench_viewer_memory FILE

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "bench_support.h"
#include "core/text/code_page.h"
#include "files/program_file.h"
#include "ui/program_pane.h"
#include "ui/viewer_window.h"

namespace {

// The raw load the viewer's open is held to: the program's text as bytes into
// a bare QScintilla of the source pane's size, shown.
double RawLoadSeconds(const QString& path, QSize size) {
  using namespace stankopis;
  const std::string utf8 = core::Utf8From1251(files::ReadProgramFile(path.toStdString()).program.text);
  QsciScintilla bare;
  bare.setUtf8(true);
  bare.resize(size);
  bare.show();
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
  QApplication::processEvents();
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace stankopis;
  if (argc >= 3 && std::strcmp(argv[1], "--write") == 0) {
    const std::string program =
        bench::GeneratedProgram(argc > 3 ? std::atoi(argv[3]) : 1'000'000, bench::Shape::Straight);
    std::ofstream(argv[2], std::ios::binary)
        .write(program.data(), static_cast<std::streamsize>(program.size()));
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_viewer_memory [--write] FILE [blocks]\n");
    return 2;
  }
  ui::ReuseLargeAllocations();  // as the editor does
  QApplication app(argc, argv);
  const QString path = QString::fromLocal8Bit(argv[1]);
  const double fileMegabytes = static_cast<double>(QFileInfo(path).size()) / 1e6;
  ui::QtServices services;
  core::BlockTable table;
  ui::MainWindow form(services, table);
  form.OpenProgramFile(path);
  form.show();
  QApplication::processEvents();
  const long before = bench::PeakKilobytes();

  QElapsedTimer timer;
  timer.start();
  form.findChild<QToolButton*>(ui::ToolButtonName(ui::Tool::Viewer))->click();
  // The first picture, then the sum check's listing in the result pane
  // behind it: the click's whole work.
  double pictureSeconds = -1.0;
  QObject::connect(form.Viewer(), &ui::ViewerWindow::PictureShown, [&] {
    if (pictureSeconds < 0.0) pictureSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  });
  const auto* result = form.findChild<ui::ProgramPane*>(QStringLiteral("resultPane"));
  while ((pictureSeconds < 0.0 || result->IsEmpty()) && timer.elapsed() < 60'000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  const double openSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  ui::ViewerWindow* viewer = form.Viewer();
  timer.restart();
  viewer->findChild<QToolButton*>(QStringLiteral("drawRestButton"))->click();
  QApplication::processEvents();
  const double drawSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  const double peakMegabytes = static_cast<double>(bench::PeakKilobytes()) * 1024.0 / 1e6;
  // Last, so that its memory is not in the peak.
  const double loadSeconds =
      RawLoadSeconds(path, form.findChild<QWidget*>(QStringLiteral("sourcePane"))->size());
  std::printf(
      "blocks %d, file %.1f MB\nraw load %.3f s, first picture %.3f s = %.2f x the load, listing in %.3f s = "
      "%.2f x, draw-all %.2f s\npeak "
      "before the viewer %.0f MB "
      "= %.1f x the file, with it %.0f MB = %.1f x the file\n",
      bench::ShownBlock(*viewer), fileMegabytes, loadSeconds, pictureSeconds, pictureSeconds / loadSeconds,
      openSeconds, openSeconds / loadSeconds, drawSeconds, static_cast<double>(before) * 1024.0 / 1e6,
      static_cast<double>(before) * 1024.0 / 1e6 / fileMegabytes, peakMegabytes,
      peakMegabytes / fileMegabytes);
  std::fflush(stdout);
  std::_Exit(0);  // the widgets need not be taken down for the figures
}
