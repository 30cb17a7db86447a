#include <QApplication>

#include "app/startup_options.h"
#include "core/coordinate_scan.h"
#include "ui/main_window.h"
#include "ui/qt_services.h"
#include "ui/qt_translation.h"

int main(int argc, char* argv[]) {
  if (const auto status = stankopis::app::AnswerInfoRequest(argc, argv)) return *status;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Станкопис"));
  stankopis::ui::InstallQtRussianTranslation(app);
  stankopis::ui::QtServices services;
  stankopis::core::BlockTable blockTable;
  stankopis::ui::MainWindow window(services, blockTable);
  window.show();
  return QApplication::exec();
}
