#include <QApplication>
#include <QSettings>

#include "core/coordinate_scan.h"
#include "ui/main_window.h"
#include "ui/qt_services.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Станкопис"));
  stankopis::ui::QtServices services;
  stankopis::core::BlockTable blockTable;
  QSettings settings(QStringLiteral("Stankopis"), QStringLiteral("Stankopis"));
  stankopis::ui::MainWindow window(services, blockTable);
  window.KeepPlacementIn(&settings);
  window.show();
  return QApplication::exec();
}
