#include <QApplication>

#include "app/startup_options.h"
#include "core/coordinate_scan.h"
#include "ui/form1.h"
#include "ui/qt_services.h"

int main(int argc, char* argv[]) {
  if (const auto status = stankopis::app::AnswerInfoRequest(argc, argv)) return *status;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Станкопис"));
  stankopis::ui::QtServices services;
  stankopis::core::BlockTable blockTable;
  stankopis::ui::Form1 form(services, blockTable);
  form.show();
  return QApplication::exec();
}
