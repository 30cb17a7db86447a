#include "support/editor_fixture.h"

#include <QApplication>

namespace stankopis::ui::testing {

void EditorFixture::ShowEditor() {
  CreateWindow();
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void EditorFixture::CloseAndCheck() {
  form->ExitConfirmed = true;
  form.reset();
  QVERIFY2(services->unexpected.isEmpty(), qPrintable(services->unexpected.join(QLatin1Char('\n'))));
  QVERIFY2(services->AllAnswersUsed(), "scripted answers left over");
  QVERIFY2(ModalWindowsSeen().isEmpty(), qPrintable(ModalWindowsSeen().join(',')));
}

void EditorFixture::PressEsc() {
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != form.get()) target = form.get();
  QTest::keyPress(target, Qt::Key_Escape);
  QTest::keyRelease(target, Qt::Key_Escape);
}

}  // namespace stankopis::ui::testing
