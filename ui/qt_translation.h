#pragma once

class QCoreApplication;

namespace stankopis::ui {

// Qt's own Russian texts for its dialogs (Да/Нет/Отмена, the file dialog),
// whatever the system's language. False when the translation is not
// installed; the dialogs then stay in English.
bool InstallQtRussianTranslation(QCoreApplication& application);

}  // namespace stankopis::ui
