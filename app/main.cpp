/*
 * Answers an information request first and otherwise shows the editor window, with the program
 * named in argv if there is one; the Qt event loop's result becomes the exit status.
 */
#include <QApplication>
#include <cstdio>

#include "app/startup_options.h"
#include "core/operations/coordinate_scan.h"
#include "ui/main_window.h"
#include "ui/memory_reuse.h"
#include "ui/qt_services.h"
#include "ui/qt_translation.h"

int main(int argc, char* argv[]) {
  if (const auto status = stankopis::app::AnswerInfoRequest(argc, argv)) return *status;
  stankopis::ui::ReuseLargeAllocations();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Станкопис"));
  stankopis::ui::InstallQtRussianTranslation(app);
  // The services and the table are declared before the window, so they are destroyed after it.
  stankopis::ui::QtServices services;
  stankopis::core::BlockTable blockTable;
  // QApplication has by now removed the options it knows from argv, so "-platform offscreen" is
  // not taken for a program file.
  const stankopis::app::FileRequest request = stankopis::app::FindFileRequest(argc, argv);
  if (!request.error.empty()) {
    std::fprintf(stderr, "stankopis: %s (справка: stankopis --help)\n", request.error.c_str());
    return 2;
  }
  stankopis::ui::MainWindow window(services, blockTable);
  window.KeepPlacementIn(&services.Settings());
  window.show();
  // A file that cannot be read is reported as the open dialog reports it; the window stays.
  if (request.file) window.OpenProgramFile(*request.file);
  return QApplication::exec();
}
