#include <QApplication>

#include "core/coordinate_scan.h"
#include "ui/form1.h"
#include "ui/qt_services.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Станкопис"));
  stankopis::ui::QtServices services;
  stankopis::core::BlockTable blockTable;
  stankopis::ui::Form1 form(services, blockTable);
  form.show();
  return QApplication::exec();
}
