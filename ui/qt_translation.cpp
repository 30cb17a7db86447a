/*
 * Loads Qt's Russian texts from Qt's own translations directory and installs them; the translator
 * is a child of the application, which deletes it.
 */
#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace stankopis::ui {

bool InstallQtRussianTranslation(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace stankopis::ui
