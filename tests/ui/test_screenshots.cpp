// Screenshots of the maximised window on a 1600x1200 screen: a real program
// coloured, a tool's changed lines marked, and the find bar.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "support/editor_fixture.h"
#include "support/viewer_pixels.h"
#include "ui/draw_surface.h"
#include "ui/find_bar.h"
#include "ui/program_pane.h"
#include "ui/viewer_window.h"

using namespace stankopis;
using namespace stankopis::ui;

class ScreenshotTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }
  void init() { ShowEditor(); }
  void cleanup() { CloseAndCheck(); }

  void maximisedWithAProgramMarksAndTheFindBar() {
    const QString path = QStringLiteral(STANKOPIS_CORPUS_DIR "/CauldronDevelopmentLLC__CAMotics/bear.nc");
    if (!QFile::exists(path)) QSKIP("corpus absent");
    form->showMaximized();
    QTRY_VERIFY(form->isMaximized());
    form->OpenProgramFile(path);
    QVERIFY(SourcePane()->LineCount() > 100);
    QTRY_VERIFY(SourcePane()->width() > 600);
    QVERIFY(LineCountLabel()->text().size() > QStringLiteral("Кол-во строк:").size());
    QCOMPARE(LineCountLabel()->width(), LineCountLabel()->sizeHint().width());
    ToolButton(Tool::RemoveZeros)->click();
    QVERIFY(!testing::DrawnMarks(ResultPane()).empty());
    ResultPane()->setFocus();
    Action("findAction")->trigger();
    auto* box = testing::FindControl<QLineEdit>(*ResultPane(), "findBox");
    box->setText(QStringLiteral("z-17.3"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!ResultPane()->selectedText().isEmpty());
    QTest::qWait(50);
    testing::SaveScreenshot(form.get(), QStringLiteral("maximised_marks_find.png"));
  }

  // The viewer maximised on a real program of numbered blocks, drawn whole
  // in its fitted view.
  void viewerWithARealProgram() {
    const QString path =
        QStringLiteral(STANKOPIS_CORPUS_DIR "/cncjs__cncjs/Circle_Diamond_Square_Calibration.gcode");
    if (!QFile::exists(path)) QSKIP("corpus absent");
    form->OpenProgramFile(path);
    ToolButton(Tool::Viewer)->click();
    ViewerWindow* viewer = form->Viewer();
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->isVisible());
    testing::FindControl<QToolButton>(*viewer, "drawRestButton")->click();
    QTest::qWait(50);
    testing::SaveScreenshot(viewer, QStringLiteral("viewer_real_program.png"));
    viewer->close();
  }

  // The viewer as it opens, the whole path dimmed and fitted, on whatever
  // program it is given: one without block numbers and one with them.
  void viewerAtOpen_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("tort") << QStringLiteral("LinuxCNC__linuxcnc/tort.ngc");
    QTest::newRow("numbered") << QStringLiteral("cncjs__cncjs/Circle_Diamond_Square_Calibration.gcode");
  }

  void viewerAtOpen() {
    QFETCH(QString, program);
    const QString path = QStringLiteral(STANKOPIS_CORPUS_DIR "/") + program;
    if (!QFile::exists(path)) QSKIP("corpus absent");
    form->OpenProgramFile(path);
    ToolButton(Tool::Viewer)->click();
    ViewerWindow* viewer = form->Viewer();
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->isVisible());
    QTest::qWait(50);
    auto* surface = testing::FindControl<DrawSurface>(*viewer, "drawSurface");
    const QImage image = surface->Image();
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; y += 2)
      for (int x = 0; x < image.width() && !drawn; x += 2)
        drawn = image.pixelColor(x, y) != surface->Background();
    // Nothing replayed yet, and the path there when it has blocks.
    QCOMPARE(testing::NextBlockShown(*viewer), 1);
    QCOMPARE(drawn, table->blockCount > 0);
    testing::SaveScreenshot(
        viewer, QStringLiteral("viewer_open_%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
    viewer->close();
  }

  // The main window after "Сумма": the listing behind what stood in the result pane.
  void mainWindowAfterTheSum() {
    const QString path =
        QStringLiteral(STANKOPIS_CORPUS_DIR "/cncjs__cncjs/Circle_Diamond_Square_Calibration.gcode");
    if (!QFile::exists(path)) QSKIP("corpus absent");
    form->showMaximized();
    QTRY_VERIFY(form->isMaximized());
    form->OpenProgramFile(path);
    ToolButton(Tool::RemoveZeros)->click();
    services->AnswerMessage(MessageAnswer::Ok);
    ToolButton(Tool::SumCheck)->click();
    services->AnswerMessage(MessageAnswer::Ok);
    ToolButton(Tool::SumCheck)->click();
    QVERIFY(ApplyButton()->isEnabled());
    // Where the program ends and the one listing begins.
    ResultPane()->GoToLine(SourcePane()->LineCount());
    QTest::qWait(50);
    testing::SaveScreenshot(form.get(), QStringLiteral("main_after_sum.png"));
  }

  // The colours on the yellow of the apply flash, over a program with macro words.
  void coloursOnTheApplyFlash() {
    const QString path = QStringLiteral(STANKOPIS_CORPUS_DIR "/LinuxCNC__linuxcnc/systems.ngc");
    if (!QFile::exists(path)) QSKIP("corpus absent");
    form->OpenProgramFile(path);
    SourcePane()->SetBackgroundColour(QColor(255, 255, 0));
    QTest::qWait(20);
    testing::SaveScreenshot(SourcePane(), QStringLiteral("colours_on_flash.png"));
    SourcePane()->SetBackgroundColour(QColor(255, 255, 255));
  }
};

int main(int argc, char** argv) {
  stankopis::ui::testing::UseLargeOffscreenScreen(
      QStringLiteral(STANKOPIS_SHOTS_DIR "/screen_1600x1200.json"));
  QApplication app(argc, argv);
  ScreenshotTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_screenshots.moc"
