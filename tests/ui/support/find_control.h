#pragma once
// A window's control by its objectName, as a test reaches it through the
// widget tree rather than through the window's members.

#include <QWidget>
#include <QtGlobal>

namespace stankopis::ui::testing {

// Aborts the test when the control is missing or of another type: every
// caller would otherwise dereference a null pointer.
template <typename Control>
Control* FindControl(const QWidget& window, const char* objectName) {
  auto* control = window.findChild<Control*>(QLatin1String(objectName));
  if (!control) qFatal("no control \"%s\" of the expected type", objectName);
  return control;
}

}  // namespace stankopis::ui::testing
