// "Настройки станков…" closed with edits not saved asks whether to keep
// them, and never shows edits the settings do not hold.

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "link/profile_store.h"
#include "support/editor_fixture.h"
#include "ui/machine_profiles_dialog.h"

using namespace stankopis;
using namespace stankopis::ui;

namespace {

enum class CloseBy { Button, Escape, WindowClose };

}  // namespace

Q_DECLARE_METATYPE(CloseBy)
Q_DECLARE_METATYPE(MessageAnswer)

class MachineProfilesTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  MachineProfilesDialog* ShowDialog() {
    Action("profilesAction")->trigger();
    auto* dialog = form->findChild<MachineProfilesDialog*>(QStringLiteral("machineProfilesDialog"));
    if (dialog && !QTest::qWaitForWindowExposed(dialog)) return nullptr;
    return dialog;
  }

  static void Close(MachineProfilesDialog* dialog, CloseBy by) {
    switch (by) {
      case CloseBy::Button:
        testing::FindControl<QPushButton>(*dialog, "closeProfilesButton")->click();
        break;
      case CloseBy::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
      case CloseBy::WindowClose:
        dialog->close();
        break;
    }
  }

  static QLineEdit* Name(MachineProfilesDialog* dialog) {
    return testing::FindControl<QLineEdit>(*dialog, "profileName");
  }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }
  void init() { ShowEditor(); }
  void cleanup() { CloseAndCheck(); }

  void closingWithoutEditsAsksNothing() {
    // Two profiles, one with values the form rounds, as a hand-edited file may hold.
    core::MachineProfile rounded;
    rounded.name = "Токарный";
    rounded.rapidMmPerMin = 5000.4;
    rounded.toolChangeSeconds = 2.25;
    link::SaveProfiles(services->Settings(), {core::MachineProfile{}, rounded});
    MachineProfilesDialog* dialog = ShowDialog();
    QVERIFY(dialog);
    for (const CloseBy by : {CloseBy::Button, CloseBy::Escape, CloseBy::WindowClose}) {
      ShowDialog();
      Close(dialog, by);
      QVERIFY(!dialog->isVisible());
    }
    QVERIFY(services->messages.empty());
  }

  void closingWithEditsAsksWhetherToKeepThem_data() {
    QTest::addColumn<CloseBy>("by");
    QTest::addColumn<MessageAnswer>("answer");
    for (const CloseBy by : {CloseBy::Button, CloseBy::Escape, CloseBy::WindowClose}) {
      const QByteArray name = QByteArray::number(static_cast<int>(by));
      QTest::newRow(name + " yes") << by << MessageAnswer::Yes;
      QTest::newRow(name + " no") << by << MessageAnswer::No;
      QTest::newRow(name + " cancel") << by << MessageAnswer::Cancel;
    }
  }

  void closingWithEditsAsksWhetherToKeepThem() {
    QFETCH(CloseBy, by);
    QFETCH(MessageAnswer, answer);
    MachineProfilesDialog* dialog = ShowDialog();
    QVERIFY(dialog);
    Name(dialog)->setText(QStringLiteral("Фрезерный"));
    testing::FindControl<QSpinBox>(*dialog, "profileLeader")->setValue(25);
    services->AnswerMessage(answer);
    Close(dialog, by);
    QCOMPARE(services->messages.size(), std::size_t{1});
    QCOMPARE(services->messages[0].text, QStringLiteral("Сохранить изменения в настройках станков?"));
    QCOMPARE(services->messages[0].buttons, MessageButtons::YesNoCancel);
    QCOMPARE(dialog->isVisible(), answer == MessageAnswer::Cancel);

    const std::vector<core::MachineProfile> kept = link::LoadProfiles(services->Settings());
    QCOMPARE(kept.size(), std::size_t{1});
    QCOMPARE(kept[0].name, answer == MessageAnswer::Yes ? std::string("Фрезерный") : std::string("Станок 1"));
    QCOMPARE(kept[0].leader, answer == MessageAnswer::Yes ? 25 : 0);
    // Shown again, the dialog shows what the settings hold, or the edits it kept open.
    ShowDialog();
    QCOMPARE(Name(dialog)->text(),
             answer == MessageAnswer::No ? QStringLiteral("Станок 1") : QStringLiteral("Фрезерный"));
    QCOMPARE(testing::FindControl<QSpinBox>(*dialog, "profileLeader")->value(),
             answer == MessageAnswer::No ? 0 : 25);
    if (answer == MessageAnswer::Cancel) {
      services->AnswerMessage(MessageAnswer::No);
      Close(dialog, by);
      QVERIFY(!dialog->isVisible());
    }
  }

  // The editor closed over the dialog: its edits are not lost in silence either.
  void closingTheEditorAsksAboutTheEditsToo() {
    MachineProfilesDialog* dialog = ShowDialog();
    QVERIFY(dialog);
    Name(dialog)->setText(QStringLiteral("Фрезерный"));
    services->AnswerMessage(MessageAnswer::Yes);  // "Вы действительно хотите выйти?"
    services->AnswerMessage(MessageAnswer::Cancel);  // the profiles' question: stay
    QVERIFY(!form->close());
    QVERIFY(dialog->isVisible());
    services->AnswerMessage(MessageAnswer::Yes);
    services->AnswerMessage(MessageAnswer::Yes);  // kept
    QVERIFY(form->close());
    QCOMPARE(services->messages.size(), std::size_t{4});
    QCOMPARE(services->messages[3].text, QStringLiteral("Сохранить изменения в настройках станков?"));
    QCOMPARE(link::LoadProfiles(services->Settings())[0].name, std::string("Фрезерный"));
  }
};

QTEST_MAIN(MachineProfilesTest)
#include "test_machine_profiles.moc"
