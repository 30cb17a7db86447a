#pragma once
// Per-test windows over scripted services, and the checks a test ends with.
// Test classes derive from these next to QObject, so the test functions keep
// using services, table and form directly.

#include <QTest>
#include <memory>

#include "core/coordinate_scan.h"
#include "support/scripted_services.h"
#include "ui/form1.h"

namespace stankopis::ui::testing {

template <typename Window>
struct WindowFixture {
  std::unique_ptr<ScriptedServices> services;
  std::unique_ptr<core::BlockTable> table;
  std::unique_ptr<Window> form;

  void CreateWindow() {
    services = std::make_unique<ScriptedServices>();
    table = std::make_unique<core::BlockTable>();
    form = std::make_unique<Window>(*services, *table);
  }

  // The window goes first, so calls made while it closes are counted too.
  void DestroyAndCheckCalls() {
    form.reset();
    QVERIFY2(services->unexpected.isEmpty(), qPrintable(services->unexpected.join(QLatin1Char('\n'))));
  }
};

// The main window shown on screen, closing without the exit question.
struct EditorFixture : WindowFixture<Form1> {
  // Last in init(): a failed check returns early.
  void ShowEditor();
  // In cleanup(): also fails on scripted answers left over and on any modal
  // window that slipped past the services.
  void CloseAndCheck();
  // Esc to the focused control, as a key press reaches it.
  void PressEsc();
};

}  // namespace stankopis::ui::testing
