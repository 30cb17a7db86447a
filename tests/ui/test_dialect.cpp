// A program read under the current machine profile's dialect: the viewer,
// the check before sending and the status line read a program without
// G90/G91 in the profile's mode, and follow the profile when it changes.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "../link/simulated_machine.h"
#include "link/profile_store.h"
#include "support/editor_fixture.h"
#include "support/viewer_pixels.h"
#include "ui/machine_controller.h"
#include "ui/machine_profiles_dialog.h"
#include "ui/program_pane.h"
#include "ui/viewer_window.h"

using namespace stankopis;
using namespace stankopis::ui;
using stankopis::test::SimulatedMachine;
using stankopis::test::WaitUntil;

namespace {

// A 10 mm square with no G90/G91: absolute, it closes; read in increments,
// it is a staircase that ends 20 mm away.
constexpr const char* kSquare = "G1 X10 Y0 F100\r\nX10 Y10\r\nX0 Y10\r\nX0 Y0";
// The colour of a move the viewer has replayed (the rest lies dimmed).
const QColor kReplayed(255, 255, 0);
const QString kChangedThere = QStringLiteral(" — см. «Станок» → «Настройки станков…»");

}  // namespace

class DialectTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  std::unique_ptr<SimulatedMachine> machine;

  void UseProfile(core::DistanceMode mode) {
    core::MachineProfile profile;
    profile.port = machine->Path().toStdString();
    profile.flow = core::FlowControl::None;
    profile.dialect.defaultMode = mode;
    link::SaveProfiles(services->Settings(), {profile});
    Machine().ReloadProfile();
  }
  QLabel* AssumedMode() const { return testing::FindControl<QLabel>(*form, "assumedModeLabel"); }
  QString Extents() const { return testing::FindControl<QLabel>(*form->Viewer(), "extentsLabel")->text(); }
  void ShowViewer() {
    ToolButton(Tool::Viewer)->click();
    QVERIFY(form->Viewer() && form->Viewer()->isVisible());
  }
  void DrawAll() { testing::FindControl<QToolButton>(*form->Viewer(), "drawRestButton")->click(); }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }
  void init() {
    machine = std::make_unique<SimulatedMachine>();
    QVERIFY(machine->IsReady());
    ShowEditor();
  }
  void cleanup() {
    Machine().Stop();
    if (form->Viewer()) form->Viewer()->close();
    CloseAndCheck();
    machine.reset();
  }

  void programWithoutModeIsReadInTheProfilesMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("assumed");
    QTest::addColumn<QString>("extents");
    QTest::addColumn<QPointF>("onLastMove");
    QTest::addColumn<bool>("sumsWarned");
    QTest::newRow("G90") << int(core::DistanceMode::Absolute)
                         << QStringLiteral("Нет G90/G91: читается как G90 (Станок 1)")
                         << QStringLiteral("X: 0 … 10\nY: 0 … 10") << QPointF(0, 5) << false;
    QTest::newRow("G91") << int(core::DistanceMode::Incremental)
                         << QStringLiteral("Нет G90/G91: читается как G91 (Станок 1)")
                         << QStringLiteral("X: 0 … 20\nY: 0 … 20") << QPointF(20, 15) << true;
  }
  void programWithoutModeIsReadInTheProfilesMode() {
    QFETCH(int, mode);
    QFETCH(QString, assumed);
    QFETCH(QString, extents);
    QFETCH(QPointF, onLastMove);
    QFETCH(bool, sumsWarned);
    UseProfile(static_cast<core::DistanceMode>(mode));
    OpenProgramWith(kSquare);
    // Said once the program has been looked through, while the window waits for nothing.
    QVERIFY(WaitUntil([&] { return !AssumedMode()->text().isEmpty(); }));
    QCOMPARE(AssumedMode()->text(), assumed + kChangedThere);

    ShowViewer();
    QCOMPARE(form->Viewer()->windowTitle(), QStringLiteral("Проектор — ") + assumed);
    QCOMPARE(Extents(), extents);
    DrawAll();
    QCOMPARE(testing::ShownAt(*form->Viewer(), onLastMove.x(), onLastMove.y()), kReplayed);
    testing::SaveScreenshot(form.get(), QStringLiteral("assumed_mode_%1.png").arg(QTest::currentDataTag()));
    testing::SaveScreenshot(form->Viewer(),
                            QStringLiteral("assumed_mode_viewer_%1.png").arg(QTest::currentDataTag()));

    // F9: the sums of a program that is absolute under the profile are no fault.
    if (sumsWarned) services->AnswerMessage(MessageAnswer::No);
    Action("sendAction")->trigger();
    if (sumsWarned) {
      QVERIFY(services->messages.back().text.startsWith(QStringLiteral("Суммы приращений не равны нулю:")));
      QVERIFY(!Machine().IsBusy());
    } else {
      QVERIFY(WaitUntil([&] { return !Machine().IsBusy() && !machine->Received().empty(); }));
      QVERIFY(services->messages.empty());
      QCOMPARE(machine->Received(), "%\r\n" + std::string(kSquare) + "\r\n%\r\n");
    }
  }

  // A program received from the machine is looked through like an opened one.
  void receivedProgramIsLookedThrough() {
    UseProfile(core::DistanceMode::Incremental);
    Action("receiveAction")->trigger();
    machine->Send("%\r\nN5 G1 X2\r\n%");
    QVERIFY(WaitUntil([&] { return !Machine().IsBusy(); }));
    QVERIFY(WaitUntil([&] { return !AssumedMode()->text().isEmpty(); }));
    QCOMPARE(AssumedMode()->text(),
             QStringLiteral("Нет G90/G91: читается как G91 (Станок 1)") + kChangedThere);
  }

  void programThatSetsItsModeSaysNothing() {
    UseProfile(core::DistanceMode::Absolute);
    OpenProgramWith(kSquare);
    QVERIFY(WaitUntil([&] { return !AssumedMode()->text().isEmpty(); }));
    // A comment's G91 is no mode word; one in the text is.
    SourcePane()->SetUtf8("(G91)\r\n" + std::string(kSquare));
    SourcePane()->SetUtf8("G91 " + std::string(kSquare));
    QVERIFY(WaitUntil([&] { return AssumedMode()->text().isEmpty(); }));
    ShowViewer();
    QCOMPARE(form->Viewer()->windowTitle(), QStringLiteral("Проектор"));
    QCOMPARE(Extents(), QStringLiteral("X: 0 … 20\nY: 0 … 20"));
  }

  // A real program without G90/G91, drawn as its control runs it: under G91
  // it would sprawl over X -96 … 682, Y -122 … 1644.
  void realProgramWithoutModeUnderG90() {
    const QString path = QStringLiteral(STANKOPIS_CORPUS_DIR "/LinuxCNC__linuxcnc/tort.ngc");
    if (!QFile::exists(path)) QSKIP("corpus absent");
    UseProfile(core::DistanceMode::Absolute);
    form->OpenProgramFile(path);
    ShowViewer();
    QCOMPARE(form->Viewer()->windowTitle(),
             QStringLiteral("Проектор — Нет G90/G91: читается как G90 (Станок 1)"));
    const QStringList numbers =
        Extents().split(QRegularExpression(QStringLiteral("[^-0-9.]+")), Qt::SkipEmptyParts);
    QCOMPARE(numbers.size(), 4);
    for (const QString& number : numbers) QVERIFY2(std::abs(number.toDouble()) < 60.0, qPrintable(Extents()));
    DrawAll();
    testing::SaveScreenshot(form->Viewer(), QStringLiteral("viewer_tort_under_G90.png"));
  }

  // Lines the reading cannot follow are named in the title, not guessed at.
  void unreadLinesAreSaidInTheTitle() {
    UseProfile(core::DistanceMode::Absolute);
    OpenProgramWith("G90 G1 X10\r\nX[#1+2]\r\nY10\r\nO100 WHILE [#1 LT 3]");
    ShowViewer();
    QCOMPARE(form->Viewer()->windowTitle(), QStringLiteral("Проектор — не прочитано строк: 2, первая — 2"));
    SourcePane()->SetUtf8("G1 X10\r\nY[1]");
    ShowViewer();
    QCOMPARE(form->Viewer()->windowTitle(),
             QStringLiteral(
                 "Проектор — Нет G90/G91: читается как G90 (Станок 1) · не прочитано строк: 1, первая — 2"));
  }

  // "Сохранить" in "Настройки станков…" redraws the open viewer and says the
  // new mode at once.
  void switchingTheProfileRedrawsAndRechecks() {
    UseProfile(core::DistanceMode::Incremental);
    OpenProgramWith(kSquare);
    ShowViewer();
    QCOMPARE(Extents(), QStringLiteral("X: 0 … 20\nY: 0 … 20"));
    Action("profilesAction")->trigger();
    auto* dialog = form->findChild<MachineProfilesDialog*>();
    dialog->findChild<QComboBox*>(QStringLiteral("profileDefaultMode"))
        ->setCurrentText(QStringLiteral("G90 — в абсолютных"));
    dialog->findChild<QPushButton*>(QStringLiteral("saveProfilesButton"))->click();
    QCOMPARE(Extents(), QStringLiteral("X: 0 … 10\nY: 0 … 10"));
    QCOMPARE(form->Viewer()->windowTitle(),
             QStringLiteral("Проектор — Нет G90/G91: читается как G90 (Станок 1)"));
    QCOMPARE(AssumedMode()->text(),
             QStringLiteral("Нет G90/G91: читается как G90 (Станок 1)") + kChangedThere);
    DrawAll();
    // The square closes: its last move comes down the Y axis.
    QCOMPARE(testing::ShownAt(*form->Viewer(), 0, 5), kReplayed);
    QVERIFY(testing::ShownAt(*form->Viewer(), 20, 15) != kReplayed);
    dialog->close();
  }
};

QTEST_MAIN(DialectTest)
#include "test_dialect.moc"
