// "Сведения о программе": opened from the "Операции" menu (Ctrl+I) beside a
// usable editor, refreshed by its button and by opening or applying a
// program, and reckoning only the selected lines when some are selected.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "link/profile_store.h"
#include "support/editor_fixture.h"
#include "support/find_control.h"
#include "ui/program_pane.h"
#include "ui/statistics_window.h"

using namespace stankopis;
using namespace stankopis::ui;
using testing::FindControl;

namespace {

// A 10 mm square at F100 under the profile's default G91: 40 mm, 24 s.
const char* const kSquare = "G91 G1 X10 F100\r\nY10\r\nX-10\r\nY-10";

}  // namespace

class StatisticsWindowTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  StatisticsWindow* Window() const { return Statistics(); }
  QString Report() const {
    return Window() ? testing::FindControl<QPlainTextEdit>(*Window(), "statisticsReport")->toPlainText()
                    : QString();
  }
  void SelectSource(int from, int to) {
    SourcePane()->SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(from),
                                static_cast<long>(to));
  }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }
  void init() { ShowEditor(); }
  void cleanup() { CloseAndCheck(); }

  void opensBesideTheEditorAndFollowsTheSelection() {
    OpenProgramWith(kSquare);
    QAction* action = Action("statisticsAction");
    QCOMPARE(action->text(), QStringLiteral("Сведения о программе"));
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    form->activateWindow();
    SourcePane()->setFocus();
    QTest::keyClick(SourcePane(), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(Window());
    QVERIFY(Window()->isVisible());
    QVERIFY(!Window()->isModal());
    QVERIFY(Report().startsWith(QStringLiteral("Вся программа · станок: Станок 1\n")));
    QVERIFY2(Report().contains(QStringLiteral("Путь на подаче: 40.000 мм")), qPrintable(Report()));
    QVERIFY(Report().contains(QStringLiteral("Время резания: 0:00:24 (24.0 с)")));
    QVERIFY(Report().contains(QStringLiteral("  X: от 0.000 до 10.000 мм, размер 10.000")));
    QVERIFY(!Report().contains(QStringLiteral("Оценка неполная")));
    QVERIFY(FindControl<QLabel>(*Window(), "statisticsHelp")->text().contains(QStringLiteral("10°")));
    testing::SaveScreenshot(Window(), QStringLiteral("statistics_window.png"));

    // The editor stays usable meanwhile; the window changes only when asked.
    SourcePane()->SetUtf8("G91 G1 X10 F100\r\nY10\r\nX-10\r\nY-10\r\nG1 X5");
    QVERIFY(Report().contains(QStringLiteral("Путь на подаче: 40.000 мм")));
    // Lines 2 and 3, from the middle of the one to the start of line 4: the state
    // at line 2 (G91, F100) is read from line 1.
    SelectSource(18, 28);
    FindControl<QPushButton>(*Window(), "refreshStatisticsButton")->click();
    QVERIFY2(Report().startsWith(QStringLiteral("Выделенные строки 2–3")), qPrintable(Report()));
    QVERIFY(Report().contains(QStringLiteral("Путь на подаче: 20.000 мм")));
    QVERIFY(Report().contains(QStringLiteral("Строк: 2, кадров: 2")));
    // Line 5 alone keeps F100 from line 1.
    SelectSource(36, 40);
    FindControl<QPushButton>(*Window(), "refreshStatisticsButton")->click();
    QVERIFY(Report().startsWith(QStringLiteral("Выделенные строки 5–5")));
    QVERIFY(Report().contains(QStringLiteral("Время резания: 0:00:03 (3.0 с)")));
  }

  void refreshedWhenAProgramIsAppliedOrOpened() {
    OpenProgramWith(kSquare);
    Action("statisticsAction")->trigger();
    QVERIFY(Report().contains(QStringLiteral("Путь на подаче: 40.000 мм")));
    SetResultBytes("G91 G1 X5 F100\r\nY5");
    ApplyButton()->click();
    QVERIFY2(Report().contains(QStringLiteral("Путь на подаче: 10.000 мм")), qPrintable(Report()));

    // A feed move without F has no time: the estimate says so and names the line.
    const QString path = scratch->filePath(QStringLiteral("other.nc"));
    testing::WriteAll(path, "G91 G0 X1\r\nG1 X10\r\n");
    form->OpenProgramFile(path);
    QVERIFY2(Report().contains(QStringLiteral("Путь на ускоренном ходу: 1.000 мм")), qPrintable(Report()));
    QVERIFY(Report().contains(QStringLiteral("Оценка неполная")));
    QVERIFY(Report().contains(QStringLiteral("  Строка 2: ")));

    // Closed, it is not reckoned again until it is asked for.
    Window()->close();
    testing::WriteAll(path, "G91 G1 X1 F60\r\n");
    form->OpenProgramFile(path);
    QVERIFY(Report().contains(QStringLiteral("Оценка неполная")));
    Action("statisticsAction")->trigger();
    QVERIFY(Window()->isVisible());
    QVERIFY(Report().contains(QStringLiteral("Время резания: 0:00:01 (1.0 с)")));
  }

  void theProfilesRatesAndAccelerationAreReckonedWith() {
    core::MachineProfile lathe;
    lathe.name = "Токарный";
    lathe.rapidMmPerMin = 6000;
    lathe.toolChangeSeconds = 1.5;
    lathe.accelMmPerS2 = 100;
    lathe.dialect.defaultMode = core::DistanceMode::Absolute;
    link::SaveProfiles(services->Settings(), {lathe});
    Machine().ReloadProfile();
    // Read absolute: 100 mm at rapid, reaching 100 mm/s after 50 mm and stopping in 50.
    OpenProgramWith("G0 X100\r\nT2 M6");
    Action("statisticsAction")->trigger();
    QVERIFY2(Report().startsWith(QStringLiteral("Вся программа · станок: Токарный")), qPrintable(Report()));
    QVERIFY(Report().contains(QStringLiteral("Путь на ускоренном ходу: 100.000 мм")));
    QVERIFY(Report().contains(QStringLiteral("Ускоренные ходы (6000 мм/мин): 0:00:01 (1.0 с)")));
    QVERIFY(Report().contains(QStringLiteral("Смены инструмента: 1 × 1.5 с = 0:00:02 (1.5 с)")));
    QVERIFY(Report().contains(QStringLiteral("С разгоном и торможением (100 мм/с²): 0:00:04 (3.5 с)")));
    testing::SaveScreenshot(Window(), QStringLiteral("statistics_window_acceleration.png"));

    // Another profile chosen: the shown window reckons at its rates at once.
    lathe.accelMmPerS2 = 0;
    lathe.rapidMmPerMin = 3000;
    link::SaveProfiles(services->Settings(), {lathe});
    Machine().ReloadProfile();
    QVERIFY2(Report().contains(QStringLiteral("Ускоренные ходы (3000 мм/мин): 0:00:02 (2.0 с)")),
             qPrintable(Report()));
    QVERIFY(!Report().contains(QStringLiteral("С разгоном")));
  }
};

QTEST_MAIN(StatisticsWindowTest)
#include "test_statistics_window.moc"
