// The Qt side of the services: boxes are answered by a timer that finds the
// open box, so nothing waits for a person.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/scripted_services.h"
#include "ui/main_window.h"
#include "ui/qt_services.h"
#include "ui/qt_translation.h"

using namespace stankopis::ui;

namespace {

// Runs the action on the first modal window that appears.
void WhenModalOpens(std::function<void(QWidget*)> action) {
  // The timer has no parent and outlives this call, because the function returns before any box
  // exists. It fires later, inside the event loop that the blocking call under test runs.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    // Ticks that find no modal window do nothing and the polling goes on, so a box that is slow to
    // open is still caught.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before the action runs, so the action is called once even if it handles events
      // itself. Deletion is deferred because the timer is still emitting the signal that runs this
      // lambda, and the lambda holds the captured action.
      timer->stop();
      timer->deleteLater();
      action(modal);
    }
  });
  timer->start(10);
}

}  // namespace

// Each box test first arms WhenModalOpens and then makes the blocking service call; in the reverse
// order nothing would close the box. A QVERIFY or QCOMPARE inside the lambda returns from the
// lambda alone, so the tests mostly copy values into locals and compare them once the call has
// returned.
class QtServicesTest : public QObject {
  Q_OBJECT

 private slots:
  void messageShowsLineBreaksTitleAndDefault() {
    QtServices services;
    // The call below passes an empty title, and the box is then expected to carry the application
    // name.
    QApplication::setApplicationName(QStringLiteral("Станкопис"));
    QString text, title;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      text = box->text();
      title = box->windowTitle();
      // Converted to the standard button here, while the box is still open. The default is passed
      // below as a position counted from 1: 3 of Yes, No, Cancel gives Cancel.
      defaultButton = box->standardButton(box->defaultButton());
      // No is not the default button, so the answer checked below must come from the click and not
      // from the default.
      box->button(QMessageBox::No)->click();
    });
    const MessageAnswer answer = services.Message(QStringLiteral("11\rДеление\r\nна ноль"), {},
                                                  MessageIcon::Warning, MessageButtons::YesNoCancel, 3);
    QCOMPARE(answer, MessageAnswer::No);
    // A lone CR and a CR LF pair each become one newline, so the pair leaves no blank line.
    QCOMPARE(text, QStringLiteral("11\nДеление\nна ноль"));
    QCOMPARE(title, QStringLiteral("Станкопис"));
    QCOMPARE(defaultButton, QMessageBox::Cancel);
  }

  void messageBoxIsWideEnoughForItsTitle() {
    QtServices services;
    // A long title over the one-character text "0", so the text alone cannot account for the
    // width.
    const QString title = QStringLiteral("Контрольная сумма по всем координатам программы");
    int width = 0, needed = 0;
    WhenModalOpens([&](QWidget* modal) {
      width = modal->width();
      // Measured with the box's own font, since the room a title needs depends on it.
      needed = TitleRoomWidth(title, modal->font());
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    services.Message(QStringLiteral("0"), title, MessageIcon::Information, MessageButtons::Ok, 1);
    // Guards the next check: with a tiny needed width, any box would pass.
    QVERIFY(needed > 300);
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
  }

  void inputReturnsTheTextOrNothingWhenCancelled() {
    QtServices services;
    WhenModalOpens([](QWidget* modal) {
      auto* dialog = qobject_cast<QInputDialog*>(modal);
      QVERIFY(dialog);
      QCOMPARE(dialog->textValue(), QStringLiteral("G1"));
      QVERIFY(dialog->labelText().contains(QLatin1Char('\n')));
      // Differs from the initial "G1", so the result shows that the edited text is returned, not
      // the one passed in.
      dialog->setTextValue(QStringLiteral("G01"));
      dialog->accept();
    });
    QCOMPARE(services.Input(QStringLiteral("На что заменить:\r\r'G1'"), QStringLiteral("Замена"),
                            QStringLiteral("G1"), QPoint(5000, 0)),
             QStringLiteral("G01"));
    WhenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // Cancelling gives no value at all, even though the box held the initial text "X".
    QVERIFY(!services.Input(QStringLiteral("Что заменить?"), QStringLiteral("Замена"), QStringLiteral("X"),
                            QPoint(0, 0)));
  }

  void fileDialogListsNamesWithoutADotAndReportsCancel() {
    QTemporaryDir dir;
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(dir.path() + QStringLiteral("/O1000")).open(QIODevice::WriteOnly);
    QFile(dir.path() + QStringLiteral("/part.nc")).open(QIODevice::WriteOnly);
    QtServices services;
    FileDialogState state;
    state.fileName = dir.path() + QStringLiteral("/*.*");
    // With this set, rejecting the dialog is reported as FailureNumber::Cancelled.
    state.cancelError = true;
    QStringList filters;
    WhenModalOpens([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog);
      filters = dialog->nameFilters();
      QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
      QVERIFY(dialog->testOption(QFileDialog::HideNameFilterDetails));
      dialog->reject();
    });
    QCOMPARE(services.ShowFileDialog(state, FileDialogKind::Save),
             stankopis::files::FailureNumber::Cancelled);
    // Shown as "*.*", matching "*": names without a dot such as O1000 are listed.
    QCOMPARE(filters, QStringList{QStringLiteral("*.* (*)")});
    // A cancelled dialog leaves the caller's path and pattern as they were.
    QCOMPARE(state.fileName, dir.path() + QStringLiteral("/*.*"));
  }

  void fileDialogShowsTheFilterItIsGiven() {
    QtServices services;
    FileDialogState state;
    state.fileName = QDir::tempPath() + QStringLiteral("/picture.png");
    state.filter = QStringLiteral("Рисунки PNG (*.png)|*.png");
    state.cancelError = true;
    QStringList filters;
    QString directory;
    // Starts as true so that the check below fails unless the lambda has read the real option.
    bool detailsHidden = true;
    WhenModalOpens([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog);
      filters = dialog->nameFilters();
      directory = dialog->directory().absolutePath();
      detailsHidden = dialog->testOption(QFileDialog::HideNameFilterDetails);
      dialog->reject();
    });
    services.ShowFileDialog(state, FileDialogKind::Save);
    // The part before the bar is the caption and already names its pattern, so it appears once and
    // not doubled.
    QCOMPARE(filters, QStringList{QStringLiteral("Рисунки PNG (*.png)")});
    QVERIFY(!detailsHidden);
    QCOMPARE(directory, QDir(QDir::tempPath()).absolutePath());
  }

  // Messages and input boxes stand over the main window, wherever it is;
  // an input box is wide enough for its title.
  void boxesStandOverTheMainWindow() {
    QMainWindow window;
    window.setGeometry(300, 200, 700, 500);
    window.show();
    // The window must be on screen before its frame geometry is worth comparing with.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QtServices services;
    QPoint centre;
    int width = 0;
    const QString title = QStringLiteral("Переход к строке");
    WhenModalOpens([&](QWidget* modal) {
      centre = modal->frameGeometry().center();
      width = modal->width();
      qobject_cast<QDialog*>(modal)->reject();
    });
    services.Input(QStringLiteral("Номер строки (1 - 10):"), title, QStringLiteral("1"), QPoint(0, 0));
    // The distance is the sum of both offsets: 2 across and 2 down passes, 3 and 2 does not.
    QVERIFY2((centre - window.frameGeometry().center()).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    QVERIFY(width >= TitleRoomWidth(title, window.font()) - 1);
    WhenModalOpens([&](QWidget* modal) {
      centre = modal->frameGeometry().center();
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    services.Message(QStringLiteral("53\rФайл не найден: /a.nc"), {}, MessageIcon::Information,
                     MessageButtons::Ok, 1);
    QVERIFY2((centre - window.frameGeometry().center()).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
  }

  void waitsHandleEventsAndNest() {
    QtServices services;
    bool fired = false;
    double innerEnded = 0, outerEnded = 0;
    // Fires about 5 ms into the outer wait of 50 ms, which shows that Wait handles events.
    QTimer::singleShot(5, [&] {
      fired = true;
      services.Wait(0.1);  // a second wait inside the first
      innerEnded = services.Clock();
    });
    const double t0 = services.Clock();
    services.Wait(0.05);
    outerEnded = services.Clock();
    QVERIFY(fired);
    QVERIFY(innerEnded > 0);
    QVERIFY(outerEnded >= innerEnded);
    // The inner wait runs on top of the outer one's stack, so the outer cannot return at 50 ms; it
    // ends only after the inner 100 ms are over.
    QVERIFY(outerEnded - t0 >= 0.1);
  }

  void dialogButtonsInRussianOnceTheTranslationIsInstalled() {
    QVERIFY(InstallQtRussianTranslation(*QCoreApplication::instance()));
    QtServices services;
    QStringList captions;
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      // The ampersand marks the keyboard shortcut letter and is not part of the visible caption.
      for (QAbstractButton* button : box->buttons()) captions << button->text().remove(QLatin1Char('&'));
      box->button(QMessageBox::No)->click();
    });
    services.Message(QStringLiteral("?"), {}, MessageIcon::Question, MessageButtons::YesNoCancel, 1);
    // The order of buttons in a box depends on the platform's layout, so the captions are sorted
    // before comparing.
    captions.sort();
    QCOMPARE(captions, QStringList({QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));
  }

  // The questions and notices as a user sees them, each with the button
  // Enter would press.
  void messagesAsDrawn() {
    QVERIFY(InstallQtRussianTranslation(*QCoreApplication::instance()));
    QtServices services;
    // defaultButton is a position counted from 1 within buttons, and expectedDefault is the Qt
    // button it must select: 2 of Yes, No is No, while 1 of Yes, No, Cancel is Yes.
    struct Shown {
      const char* shot;
      QString text, title;
      MessageIcon icon;
      MessageButtons buttons;
      int defaultButton;
      QMessageBox::StandardButton expectedDefault;
    };
    const Shown shown[] = {
        {"message_exit.png", QStringLiteral("Вы действительно хотите выйти?"), QStringLiteral("Выход"),
         MessageIcon::Question, MessageButtons::YesNo, 2, QMessageBox::No},
        {"message_profiles_unsaved.png", QStringLiteral("Сохранить изменения в настройках станков?"),
         QStringLiteral("Настройки станков"), MessageIcon::Question, MessageButtons::YesNoCancel, 1,
         QMessageBox::Yes},
        {"message_divisor_sign.png",
         QStringLiteral("Знак делителя не учитывается: деление на 5"),
         {},
         MessageIcon::Information,
         MessageButtons::Ok,
         1,
         QMessageBox::Ok},
        {"message_about.png", MainWindow::AboutText(), QStringLiteral("О программе..."),
         MessageIcon::Information, MessageButtons::Ok, 1, QMessageBox::Ok},
    };
    for (const Shown& message : shown) {
      // Reset for each message, so a value left from the previous box cannot satisfy the check.
      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
      WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        // Taken before the click, which closes the box.
        stankopis::ui::testing::SaveScreenshot(box, QString::fromLatin1(message.shot));
        defaultButton = box->standardButton(box->defaultButton());
        box->defaultButton()->click();
      });
      services.Message(message.text, message.title, message.icon, message.buttons, message.defaultButton);
      QCOMPARE(defaultButton, message.expectedDefault);
    }
  }

  // Covers all three line endings at once; an LF already there stays single.
  void lineBreaks() { QCOMPARE(WithNewLines(QStringLiteral("a\rb\r\nc\n")), QStringLiteral("a\nb\nc\n")); }
};

// Creates the QApplication that the widgets and timers here need.
QTEST_MAIN(QtServicesTest)
#include "test_qt_services.moc"
