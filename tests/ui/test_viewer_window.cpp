// The toolpath viewer: layout, the transitions of a run (step toggle, run
// toggle, reset, draw the rest, "Обновить", "Выход"), requests made inside
// the waits of an animated run, the offset boxes, and what lands on the
// surface, all on the scripted clock.

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>

#include "core/moves/move_table.h"
#include "support/editor_fixture.h"
#include "support/find_control.h"
#include "support/viewer_pixels.h"
#include "ui/draw_surface.h"
#include "ui/twips.h"
#include "ui/viewer_window.h"

using namespace stankopis;
using namespace stankopis::ui;

namespace {

// Right, up, a Z mark alone, left with Z, down: fitted into the surface's
// height with its margin. Block k stands on line k.
const char* const kSquare = "%\r\nN1 X100\r\nN2 Y100\r\nN3 Z-5\r\nN4 X-100 Z5\r\nN5 Y-100";

const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
// The whole path lies dimmed under the replay from the start.
const QColor kGuideYellow = ViewerWindow::GuideColour(kYellow, QColor(0, 0, 0));
const QColor kGuideRed = ViewerWindow::GuideColour(kRed, QColor(0, 0, 0));

void Fill(core::BlockTable& table, std::string_view text) { core::FillTableFromMoves(text, {}, table); }

using testing::FindControl;

using testing::NextBlockShown;
using testing::PixelOf;
using testing::TwipsPerUnit;

QColor PixelAt(const ViewerWindow& viewer, double x, double y) {
  return FindControl<DrawSurface>(viewer, "drawSurface")->Image().pixelColor(PixelOf({x, y}));
}

int SelectedRow(const ViewerWindow& viewer) {
  const QModelIndexList rows = FindControl<QListView>(viewer, "blockList")->selectionModel()->selectedRows();
  return rows.size() == 1 ? rows.front().row() : -1;
}

}  // namespace

class ViewerWindowTest : public QObject, public testing::WindowFixture<ViewerWindow> {
  Q_OBJECT

 private:
  QToolButton* ResetButton() const { return FindControl<QToolButton>(*form, "resetButton"); }
  QToolButton* RunToggle() const { return FindControl<QToolButton>(*form, "runToggle"); }
  QToolButton* DrawRestButton() const { return FindControl<QToolButton>(*form, "drawRestButton"); }
  QToolButton* StepToggle() const { return FindControl<QToolButton>(*form, "stepToggle"); }
  QScrollBar* DelayScrollBar() const { return FindControl<QScrollBar>(*form, "delayScrollBar"); }
  QLineEdit* OffsetXBox() const { return FindControl<QLineEdit>(*form, "offsetXBox"); }
  QLineEdit* OffsetYBox() const { return FindControl<QLineEdit>(*form, "offsetYBox"); }
  QLabel* BlockNumberLabel() const { return FindControl<QLabel>(*form, "blockNumberLabel"); }
  QListView* BlockList() const { return FindControl<QListView>(*form, "blockList"); }
  QPushButton* RefreshButton() const { return FindControl<QPushButton>(*form, "refreshButton"); }
  QPushButton* ExitButton() const { return FindControl<QPushButton>(*form, "exitButton"); }
  DrawSurface* Surface() const { return FindControl<DrawSurface>(*form, "drawSurface"); }

  QShortcut* Shortcut(const QKeySequence& keys) const {
    for (QShortcut* shortcut : form->findChildren<QShortcut*>())
      if (shortcut->key() == keys) return shortcut;
    qFatal("no shortcut");
  }

  // The pixel where a point of the program (units, Y upward) is drawn.
  QColor Shown(double x, double y) const { return testing::ShownAt(*form, x, y); }

  void Open(std::string_view text) {
    program = text;
    Fill(*table, text);
    form->SetListedText([this] { return std::string_view(program); });
    form->ShowWindow();
  }
  std::string program;  // the source pane's text, where the list reads it

  // Runs the action in the first slice of the wait that follows block k.
  struct AtWait {
    ViewerWindowTest* test;
    int block;
    std::function<void()> action;
    void operator()() const {
      if (test->BlockNumberLabel()->text() == QString::number(block))
        action();
      else
        test->services->DuringWait(*this);
    }
  };
  void AtWaitOfBlock(int k, std::function<void()> action) {
    services->DuringWait(AtWait{this, k, std::move(action)});
  }

  void Press(QToolButton* toggle) { toggle->click(); }

 private slots:
  void init() {
    CreateWindow();
    services->maxSlice = 0.01;  // the constructor does not wait
  }

  void cleanup() { DestroyAndCheckCalls(); }

  void layoutAndInitialSettings() {
    Open(kSquare);
    QCOMPARE(form->windowTitle(), QStringLiteral("Проектор"));
    QVERIFY(form->windowState() & Qt::WindowMaximized);
    QVERIFY(form->isWindow());
    const struct {
      const char* name;
      QRect twips;
    } controls[] = {
        {"resetButton", {90, 150, 450, 450}},       {"runToggle", {615, 150, 450, 450}},
        {"drawRestButton", {1125, 150, 450, 450}},  {"stepToggle", {1635, 150, 450, 450}},
        {"delayScrollBar", {120, 690, 3090, 285}},  {"offsetXBox", {315, 1320, 855, 330}},
        {"offsetYBox", {1380, 1320, 855, 330}},     {"blockList", {120, 2310, 3255, 11565}},
        {"refreshButton", {180, 14055, 1380, 375}}, {"exitButton", {1740, 14055, 1380, 375}},
        {"drawSurface", {3480, 90, 15360, 14385}},  {"nextBlockButton", {2145, 150, 450, 450}},
    };
    for (const auto& c : controls) {
      auto* widget = form->findChild<QWidget*>(QLatin1String(c.name));
      QVERIFY2(widget, c.name);
      QCOMPARE(widget->geometry(), TwipsRect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
    }
    const struct {
      const char* name;
      const char* text;
      int left, top;
    } labels[] = {{"offsetLabel", "Смещение:", 120, 1050},
                  {"offsetXLabel", "X", 135, 1395},
                  {"offsetYLabel", "Y", 1200, 1395},
                  {"blockCaptionLabel", "Кадр - ", 150, 1965},
                  {"blockNumberLabel", "1", 1005, 1965}};
    for (const auto& l : labels) {
      auto* label = form->findChild<QLabel*>(QLatin1String(l.name));
      QVERIFY2(label, l.name);
      QCOMPARE(label->text(), QString::fromUtf8(l.text));
      QCOMPARE(label->pos(), QPoint(TwipsToPixels(l.left), TwipsToPixels(l.top)));
    }
    QVERIFY(BlockNumberLabel()->font().bold());
    QCOMPARE(BlockNumberLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(RefreshButton()->text(), QStringLiteral("Обновить"));
    QCOMPARE(ExitButton()->text(), QStringLiteral("Выход"));
    QCOMPARE(DelayScrollBar()->minimum(), 1);
    QCOMPARE(DelayScrollBar()->maximum(), 100);
    QCOMPARE(DelayScrollBar()->value(), 50);
    QCOMPARE(OffsetXBox()->text(), QStringLiteral("1000"));
    QVERIFY(StepToggle()->isCheckable() && !StepToggle()->isChecked());
    QVERIFY(RunToggle()->isCheckable() && !RunToggle()->isChecked());
    QVERIFY(!RunToggle()->icon().isNull());

    // Lines of the program but those beginning with "%", as far as blocks go.
    // Every line of the program.
    QCOMPARE(BlockList()->model()->rowCount(), 6);
    QCOMPARE(BlockList()->model()->index(1, 0).data().toString(), QStringLiteral("N1 X100"));
    QCOMPARE(NextBlockShown(*form), 1);
    QCOMPARE(TwipsPerUnit(*form), (14385.0 - 2 * ViewerWindow::kFitMargin) / 100.0);
    QVERIFY(FindControl<QToolButton>(*form, "arcsToggle")->isChecked());
    QCOMPARE(FindControl<QLabel>(*form, "extentsLabel")->text(), QStringLiteral("X: 0 … 100\nY: 0 … 100"));
    QCOMPARE(PixelAt(*form, 5000, 5000), Surface()->Background());
    QCOMPARE(Surface()->Background(), QColor(0, 0, 0));
  }

  void firstRefreshDrawsEverythingAtOnce() {
    Open(kSquare);
    RefreshButton()->click();
    QCOMPARE(services->waitedTotal, 0.0);
    QCOMPARE(NextBlockShown(*form), 6);
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("5"));
    QCOMPARE(SelectedRow(*form), 5);

    const struct {
      double x, y;
      QColor colour;
    } pixels[] = {
        {50, 0, kYellow},    // X+ goes right
        {100, 50, kYellow},  // Y+ goes up
        {100, 100, kRed},    // the Z mark where block 3 begins
        {50, 100, kRed},     // X- with Z: drawn, no gap
        {0, 50, kYellow},    // Y- goes down
        {0, 0, kYellow},     // and closes the square where it began
        {50, 50, QColor(0, 0, 0)},
    };
    for (const auto& p : pixels) {
      QCOMPARE(Shown(p.x, p.y), p.colour);
    }
    // From then on a run from the start waits between blocks.
    ResetButton()->click();
    RefreshButton()->click();
    RefreshButton()->click();
    QCOMPARE(NextBlockShown(*form), 6);
    QVERIFY(qAbs(services->waitedTotal - 4 * 0.5) < 1e-6);

    // Complete: every request releases the run toggle and draws nothing.
    RefreshButton()->click();
    Press(RunToggle());
    QVERIFY(!RunToggle()->isChecked());
    DrawRestButton()->click();
    QCOMPARE(NextBlockShown(*form), 6);
    QCOMPARE(Shown(50, 0), kYellow);
  }

  // Pressed on a path drawn to its end, draw-the-rest draws nothing and
  // leaves the waits of the runs that follow as they were.
  void drawTheRestOfACompletePathKeepsTheWaits() {
    Open(kSquare);
    Press(RunToggle());  // animated to the end
    QCOMPARE(NextBlockShown(*form), 6);
    DrawRestButton()->click();
    QCOMPARE(NextBlockShown(*form), 6);
    ResetButton()->click();
    RefreshButton()->click();  // block 1 only after a reset
    QCOMPARE(NextBlockShown(*form), 2);
    services->waitedTotal = 0;
    bool seen = false;
    AtWaitOfBlock(2, [&] {
      seen = true;
      QCOMPARE(Shown(100, 50), kYellow);
      QCOMPARE(Shown(50, 100), kGuideRed);
    });
    RefreshButton()->click();
    QVERIFY(seen);
    QCOMPARE(NextBlockShown(*form), 6);
    QVERIFY(qAbs(services->waitedTotal - 4 * 0.5) < 1e-6);
  }

  void stepToggleDrawsOneBlockPerRun() {
    Open(kSquare);
    Press(StepToggle());
    for (int block = 1; block <= 5; ++block) {
      Press(RunToggle());
      QVERIFY(!RunToggle()->isChecked());
      QCOMPARE(NextBlockShown(*form), block + 1);
      QCOMPARE(BlockNumberLabel()->text(), QString::number(block));
      QCOMPARE(SelectedRow(*form), block);
    }
    QCOMPARE(services->waitedTotal, 0.0);
    QCOMPARE(Shown(0, 50), kYellow);
    QCOMPARE(Shown(50, 100), kRed);
    Press(RunToggle());  // complete: nothing more
    QCOMPARE(NextBlockShown(*form), 6);
  }

  void resetThenRunToggleDrawsBlockOneThenAnimates() {
    Open(kSquare);
    RefreshButton()->click();  // complete
    ResetButton()->click();
    QCOMPARE(NextBlockShown(*form), 1);
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("1"));
    QCOMPARE(Shown(50, 0), kGuideYellow);

    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 2);
    QVERIFY(!RunToggle()->isChecked());
    QCOMPARE(services->waitedTotal, 0.0);
    QCOMPARE(Shown(50, 0), kYellow);
    QCOMPARE(Shown(100, 50), kGuideYellow);

    // During the wait after block 2 its segment is on screen and selected.
    bool seen = false;
    AtWaitOfBlock(2, [&] {
      seen = true;
      QCOMPARE(SelectedRow(*form), 2);
      QCOMPARE(Shown(100, 50), kYellow);
      QCOMPARE(Shown(50, 100), kGuideRed);
    });
    Press(RunToggle());
    QVERIFY(seen);
    QCOMPARE(NextBlockShown(*form), 6);
    QVERIFY(qAbs(services->waitedTotal - 4 * 0.5) < 1e-6);  // blocks 2 to 5, scroll bar at 50
    QVERIFY(!RunToggle()->isChecked());

    // After a reset, "Обновить" also draws block 1 only, then animates.
    ResetButton()->click();
    RefreshButton()->click();
    QCOMPARE(NextBlockShown(*form), 2);
    services->waitedTotal = 0;
    RefreshButton()->click();
    QCOMPARE(NextBlockShown(*form), 6);
    QVERIFY(qAbs(services->waitedTotal - 2.0) < 1e-6);
  }

  void drawTheRestDuringAWaitEndsWithoutWaits() {
    Open(kSquare);
    DelayScrollBar()->setValue(100);
    AtWaitOfBlock(2, [&] { DrawRestButton()->click(); });
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 6);
    QVERIFY(qAbs(services->waitedTotal - 2.0) < 0.02);  // blocks 1 and 2 only
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("5"));
    QCOMPARE(Shown(0, 50), kYellow);
    // The next run waits between blocks again.
    ResetButton()->click();
    Press(RunToggle());
    services->waitedTotal = 0;
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 6);
    QVERIFY(qAbs(services->waitedTotal - 4 * 1.0) < 1e-6);

    // From the start it draws everything at once and releases the step toggle.
    ResetButton()->click();
    Press(StepToggle());
    services->waitedTotal = 0;
    DrawRestButton()->click();
    QVERIFY(!StepToggle()->isChecked());
    QCOMPARE(NextBlockShown(*form), 6);
    QCOMPARE(services->waitedTotal, 0.0);
  }

  void stepToggleAndScrollBarDuringAWait() {
    Open(kSquare);
    AtWaitOfBlock(1, [&] { DelayScrollBar()->setValue(100); });
    AtWaitOfBlock(2, [&] { Press(StepToggle()); });
    Press(RunToggle());
    // 0.5 s read again as 1 s inside the first wait; the step toggle pauses
    // the run when the second wait has run out.
    QVERIFY(qAbs(services->waitedTotal - 2.0) < 0.02);
    QCOMPARE(NextBlockShown(*form), 3);
    QVERIFY(!RunToggle()->isChecked());

    DelayScrollBar()->setValue(1);
    Press(StepToggle());  // up again
    services->waitedTotal = 0;
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 6);
    QVERIFY(qAbs(services->waitedTotal - 3 * 0.01) < 1e-6);
  }

  void nestedRequestsDuringAWaitAreIgnored() {
    Open(kSquare);
    int asked = 0;
    AtWaitOfBlock(1, [&] {
      ++asked;
      RefreshButton()->click();  // no second run
      QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("1"));
      QVERIFY(RunToggle()->isChecked());  // the run goes on
    });
    Press(RunToggle());
    QCOMPARE(asked, 1);
    QCOMPARE(NextBlockShown(*form), 6);
    QVERIFY(qAbs(services->waitedTotal - 5 * 0.5) < 1e-6);
    QVERIFY(!RunToggle()->isChecked());
  }

  // "Пуск" pressed again during an animated run pauses it, whichever way the
  // run was started; the next "Пуск" goes on from there.
  void secondRunPressPausesTheRun() {
    Open(kSquare);
    AtWaitOfBlock(2, [&] { Press(RunToggle()); });
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 3);
    QVERIFY(!RunToggle()->isChecked());
    QCOMPARE(Shown(100, 50), kYellow);
    QCOMPARE(Shown(50, 100), kGuideRed);

    services->DuringWait([&] { Press(RunToggle()); });  // started by "Обновить": the toggle is up
    RefreshButton()->click();
    QCOMPARE(NextBlockShown(*form), 4);
    QVERIFY(!RunToggle()->isChecked());
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 6);
  }

  // "Следующий кадр" and the Right arrow draw one block more in any mode,
  // without a wait; during a run they pause it.
  void nextBlockInAnyMode() {
    Open(kSquare);
    auto* next = FindControl<QToolButton>(*form, "nextBlockButton");
    QCOMPARE(next->toolTip(), QStringLiteral("Следующий кадр"));
    next->click();
    QCOMPARE(NextBlockShown(*form), 2);
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("1"));
    QCOMPARE(Shown(50, 0), kYellow);
    QCOMPARE(Shown(100, 50), kGuideYellow);
    Shortcut(QKeySequence(Qt::Key_Right))->activated();
    QCOMPARE(NextBlockShown(*form), 3);
    Press(StepToggle());
    next->click();
    QCOMPARE(NextBlockShown(*form), 4);
    Press(StepToggle());
    QCOMPARE(services->waitedTotal, 0.0);
    // Without the step toggle the next "Пуск" animates the rest.
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 6);
    next->click();  // complete: nothing more
    QCOMPARE(NextBlockShown(*form), 6);

    ResetButton()->click();
    RefreshButton()->click();  // after a reset: block 1 only
    AtWaitOfBlock(2, [&] { next->click(); });
    RefreshButton()->click();
    QCOMPARE(NextBlockShown(*form), 3);
    // Paused, not running: the next request draws.
    next->click();
    QCOMPARE(NextBlockShown(*form), 4);
  }

  void escapeClosesTheViewer() {
    Open(kSquare);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    BlockList()->setFocus();
    QTest::keyClick(BlockList(), Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    QVERIFY(!form->IsLoaded());
  }

  // On a 1024x768 screen every control is inside the window and clear of the
  // others; the list and the surface give up room, and the path is fitted
  // into what the surface shows.
  void everyControlOnASmallScreen() {
    Open(kSquare);
    form->showNormal();
    form->resize(1024, 768 - 60);  // a taskbar and the title bar take their part
    QCoreApplication::processEvents();
    QCOMPARE(form->size(), QSize(1024, 708));
    QList<QWidget*> controls;
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisibleTo(form.get()) && !child->objectName().isEmpty()) controls << child;
    QVERIFY(controls.size() >= 20);
    for (QWidget* control : controls) {
      QVERIFY2(form->rect().contains(control->geometry()), qPrintable(control->objectName()));
      for (QWidget* other : controls)
        if (other != control)
          QVERIFY2(!control->geometry().intersects(other->geometry()),
                   qPrintable(control->objectName() + QLatin1Char('/') + other->objectName()));
    }
    QVERIFY(Surface()->height() < TwipsToPixels(ViewerWindow::kSurfaceHeight));
    QVERIFY(BlockList()->height() >= 3 * BlockList()->fontMetrics().height());
    const QPointF corner = form->SurfacePoint(100, 0);
    QVERIFY(corner.y() / (1.0 / PixelsPerTwip()) <= Surface()->height() * 1.0);
    QVERIFY(PixelOf(corner).y() < Surface()->height());
    QCOMPARE(Shown(50, 0), kGuideYellow);

    // Back at full size, the table's places and the whole surface again.
    form->resize(1600, 1100);
    QCoreApplication::processEvents();
    QCOMPARE(BlockList()->geometry(), TwipsRect(120, 2310, 3255, 11565));
    QCOMPARE(Surface()->size(),
             TwipsRect(0, 0, ViewerWindow::kSurfaceWidth, ViewerWindow::kSurfaceHeight).size());
  }

  void resetDuringAWaitEndsTheRun() {
    Open(kSquare);
    AtWaitOfBlock(2, [&] { ResetButton()->click(); });
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 1);  // not undone by the run that was waiting
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("1"));
    QVERIFY(!RunToggle()->isChecked());
    QCOMPARE(Shown(50, 0), kGuideYellow);
    QVERIFY(services->waitedTotal < 0.5 + 0.5 + 0.02);
    // As after any reset, the next run draws block 1 alone.
    const double waited = services->waitedTotal;
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 2);
    QCOMPARE(services->waitedTotal, waited);
  }

  void exitDuringAWaitAndReopening() {
    Open(kSquare);
    DelayScrollBar()->setValue(20);
    AtWaitOfBlock(3, [&] { ExitButton()->click(); });
    Press(RunToggle());
    QVERIFY(!form->isVisible());
    QVERIFY(!form->IsLoaded());

    OffsetXBox()->setText(QStringLiteral("7"));
    form->ShowWindow();
    QVERIFY(form->isVisible());
    QVERIFY(form->windowState() & Qt::WindowMaximized);
    QCOMPARE(NextBlockShown(*form), 1);
    QCOMPARE(DelayScrollBar()->value(), 50);
    QCOMPARE(OffsetXBox()->text(), QStringLiteral("1000"));
    QVERIFY(!RunToggle()->isChecked());
    // Drawn once the window has its final size.
    QTRY_COMPARE(Shown(50, 0), kGuideYellow);
    // The replay's mode outlives the window: "Обновить" animates at once,
    // at the delay the scroll bar shows again.
    services->waitedTotal = 0;
    RefreshButton()->click();
    QCOMPARE(NextBlockShown(*form), 6);
    QVERIFY(qAbs(services->waitedTotal - 5 * 0.5) < 1e-6);

    // Shown again while open, the viewer is not initialised anew.
    form->ShowWindow();
    QCOMPARE(NextBlockShown(*form), 6);

    // The window's close button unloads it as "Выход" does.
    form->close();
    QVERIFY(!form->IsLoaded());
  }

  void tableRebuiltDuringAWait() {
    Open(kSquare);
    AtWaitOfBlock(3, [&] {
      program = "N1 X5\r\nN2 Y5";
      Fill(*table, program);
      form->TableChanged();
      form->ListLines();
      QCOMPARE(BlockList()->model()->rowCount(), 2);
    });
    Press(RunToggle());
    QVERIFY(!RunToggle()->isChecked());
    QCOMPARE(NextBlockShown(*form), 4);
    QVERIFY(qAbs(services->waitedTotal - (2 * 0.5 + 0.01)) < 1e-6);  // ends in the third wait
    QCOMPARE(SelectedRow(*form), -1);                                // block 3 has no entry any more

    // The next run finds nothing left to draw in the smaller table.
    RefreshButton()->click();
    QCOMPARE(NextBlockShown(*form), 4);
    QVERIFY(!RunToggle()->isChecked());
    // In a larger one again it goes on from there.
    program = kSquare;
    Fill(*table, program);
    form->TableChanged();
    DrawRestButton()->click();
    QCOMPARE(NextBlockShown(*form), 6);
  }

  void offsetBoxesNormalise_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("done");
    QTest::newRow("negative") << "-500"
                              << "-500";
    QTest::newRow("fraction") << "2.5"
                              << "2.5";
    QTest::newRow("comma") << "2,5"
                           << "2.5";
    QTest::newRow("leading zero") << "0.5"
                                  << ".5";
    QTest::newRow("zero after the point") << "10.05"
                                          << "10.05";
    QTest::newRow("negative fraction") << "-0.5"
                                       << "-.5";
    QTest::newRow("leading zeros") << "007"
                                   << "7";
    QTest::newRow("trailing point") << "-7."
                                    << "-7";
    QTest::newRow("blank") << " "
                           << "0";
    // No number: the box's last number comes back.
    QTest::newRow("text behind") << "12abc"
                                 << "1000";
    QTest::newRow("lone minus") << "-"
                                << "1000";
    QTest::newRow("two points") << "1.2.3"
                                << "1000";
  }

  // Typed key by key, the text stands as typed until the box is left.
  void offsetBoxesNormalise() {
    QFETCH(QString, keys);
    QFETCH(QString, done);
    Open(kSquare);
    QLineEdit* box = OffsetXBox();
    box->selectAll();
    QTest::keyClicks(box, keys);
    QCOMPARE(box->text(), keys);
    emit box->editingFinished();
    QCOMPARE(box->text(), done);
  }

  void offsetBoxesNormaliseWhenARunStarts() {
    Open("N1 Z1");
    OffsetXBox()->setText(QString());
    OffsetYBox()->setText(QStringLiteral("250,"));
    QCOMPARE(OffsetXBox()->text(), QString());
    QCOMPARE(OffsetYBox()->text(), QStringLiteral("250,"));
    RefreshButton()->click();
    QCOMPARE(OffsetXBox()->text(), QStringLiteral("0"));
    QCOMPARE(OffsetYBox()->text(), QStringLiteral("250"));
    // A Z move alone is marked at the start, which the offsets moved from
    // the middle of the surface by what they differ from 1000.
    QCOMPARE(form->SurfacePoint(0, 0),
             QPointF(ViewerWindow::kSurfaceWidth / 2.0 - 1000, ViewerWindow::kSurfaceHeight / 2.0 - 750));
    QCOMPARE(Shown(0, 0), kRed);
  }

  void limitsOfTheTable() {
    // A path to the left and up fits as well as any.
    Open("N1 X-250 Y10");
    QCOMPARE(TwipsPerUnit(*form), (15360.0 - 2 * ViewerWindow::kFitMargin) / 250.0);
    RefreshButton()->click();
    QCOMPARE(Shown(0, 0), kYellow);
    QCOMPARE(Shown(-250, 10), kYellow);

    // Lines before and between the blocks: the list stays aligned with them.
    ResetButton()->click();
    program = "%\r\nO0001\r\n(comment)\r\n\r\nN1 X10\r\nN2 Y10\r\n%";
    Fill(*table, program);
    form->ListLines();
    ResetButton()->click();
    QCOMPARE(table->blockCount, 2);
    QCOMPARE(BlockList()->model()->rowCount(), 7);
    QCOMPARE(BlockList()->model()->index(1, 0).data().toString(), QStringLiteral("O0001"));
    Press(StepToggle());
    Press(RunToggle());
    QCOMPARE(SelectedRow(*form), 4);
    QCOMPARE(BlockList()->model()->index(SelectedRow(*form), 0).data().toString(), QStringLiteral("N1 X10"));
    Press(RunToggle());
    QCOMPARE(SelectedRow(*form), 5);

    // A table with more blocks than lines listed: no entry to select.
    Fill(*table, "N1 X1\r\nN2 X1\r\nN3 X1");
    program = "N1";
    form->ListLines();
    ResetButton()->click();
    Press(RunToggle());
    Press(RunToggle());
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 4);
    QCOMPARE(SelectedRow(*form), -1);

    // An empty table draws nothing and releases the run toggle.
    table->blockCount = 0;
    ResetButton()->click();
    Press(RunToggle());
    QVERIFY(!RunToggle()->isChecked());
    QCOMPARE(NextBlockShown(*form), 1);
  }

  void manyBlocksListAndSelectBeyond32768() {
    std::string text;
    for (int i = 1; i <= 50'000; ++i) text += "N" + std::to_string(i) + (i % 2 ? " X1\r\n" : " Y1\r\n");
    Open(text);
    QCOMPARE(BlockList()->model()->rowCount(), 50'000);
    DrawRestButton()->click();
    QCOMPARE(NextBlockShown(*form), 50'001);
    QCOMPARE(SelectedRow(*form), 49'999);
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("50000"));
    const QRect shown = BlockList()->visualRect(BlockList()->model()->index(49'999, 0));
    QVERIFY(BlockList()->viewport()->rect().intersects(shown));
  }

  void screenshotOfAPath() {
    // Moves in every direction and diagonally, Z marks alone and with moves.
    Open(
        "%\r\nN1 G0 X200\r\nN2 Y-100\r\nN3 Z-5\r\nN4 X-100 Y-50\r\nN5 X-100\r\nN6 Y150\r\n"
        "N7 X50 Y50\r\nN8 Z5 X100\r\nN9 Z-2\r\nN10 X-50 Y-50 Z2\r\n%");
    RefreshButton()->click();
    QCOMPARE(NextBlockShown(*form), 11);
    testing::SaveScreenshot(form.get(), QStringLiteral("viewer_window.png"));
    const struct {
      double x, y;
      QColor colour;
    } pixels[] = {
        {50, 0, kYellow},     // N1 right
        {200, -50, kYellow},  // N2 Y- down
        {150, 50, kRed},      // N9 mark
        {0, -50, kYellow},    // N6 Y+ up
        {100, 50, kRed},      // N8 right with Z
    };
    for (const auto& p : pixels) QCOMPARE(Shown(p.x, p.y), p.colour);
  }

  void firstViewFitsThePathAndTheViewMoves() {
    // Left and up from the start, where a fixed start point would run off.
    Open("N1 X-100\r\nN2 Y100\r\nN3 X-50 Y-150");
    RefreshButton()->click();
    QCOMPARE(FindControl<QLabel>(*form, "extentsLabel")->text(), QStringLiteral("X: -150 … 0\nY: -50 … 100"));
    for (const QPointF corner : {form->SurfacePoint(-150, -50), form->SurfacePoint(0, 100)}) {
      QVERIFY(corner.x() >= ViewerWindow::kFitMargin - 1 && corner.y() >= ViewerWindow::kFitMargin - 1);
      QVERIFY(corner.x() <= ViewerWindow::kSurfaceWidth - ViewerWindow::kFitMargin + 1);
      QVERIFY(corner.y() <= ViewerWindow::kSurfaceHeight - ViewerWindow::kFitMargin + 1);
    }
    QCOMPARE(Shown(-50, 0), kYellow);
    const QPointF fitted = form->SurfacePoint(0, 0);
    const double fittedScale = TwipsPerUnit(*form);

    // The wheel zooms at the pointer: the point under it stays, the rest is redrawn.
    const QPointF pointer = form->SurfacePoint(-100, 50);
    const QPointF wheelAt = pointer * PixelsPerTwip();
    QWheelEvent wheel(wheelAt, Surface()->mapToGlobal(wheelAt), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Surface(), &wheel);
    QVERIFY(qAbs(TwipsPerUnit(*form) - fittedScale * ViewerWindow::kZoomStep) < 1e-9 * fittedScale);
    const QPointF stays = form->SurfacePoint(-100, 50);
    QVERIFY(qAbs(stays.x() - wheelAt.x() / PixelsPerTwip()) < 1e-6);
    QVERIFY(qAbs(stays.y() - wheelAt.y() / PixelsPerTwip()) < 1e-6);
    QCOMPARE(Shown(-100, 25), kYellow);
    QCOMPARE(Shown(-50, 0), kYellow);
    QCOMPARE(Shown(-100, 90), kYellow);

    // Dragging pans by the pixels moved.
    const QPointF before = form->SurfacePoint(0, 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), Surface()->mapToGlobal(QPointF(100, 100)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Surface(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 90), Surface()->mapToGlobal(QPointF(130, 90)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Surface(), &move);
    const QPointF after = form->SurfacePoint(0, 0);
    QVERIFY(qAbs(after.x() - before.x() - 30 / PixelsPerTwip()) < 1e-6);
    QVERIFY(qAbs(after.y() - before.y() + 10 / PixelsPerTwip()) < 1e-6);
    QCOMPARE(Shown(-50, 0), kYellow);

    // "Вписать" and the Home key return to the fitted view.
    FindControl<QPushButton>(*form, "fitButton")->click();
    QCOMPARE(form->SurfacePoint(0, 0), fitted);
    QCOMPARE(TwipsPerUnit(*form), fittedScale);
    form->ZoomAt(QPointF(100, 100), 3);
    Shortcut(QKeySequence(Qt::Key_Home))->activated();
    QCOMPARE(form->SurfacePoint(0, 0), fitted);
    QCOMPARE(Shown(-50, 0), kYellow);
  }

  void penPositionsAreKeptExactly() {
    // Ten thousand moves of a hundredth: each far less than a twip. Summed
    // in single precision they would end near X1100.1.
    std::string text = "N1 X1000\r\n";
    for (int i = 0; i < 10'000; ++i) text += "N X0.01\r\n";
    Open(text);
    DrawRestButton()->click();
    QCOMPARE(Shown(1090, 0), kYellow);
    // Zoomed in at the end until a hundredth is many pixels wide.
    form->ZoomAt(form->SurfacePoint(1100, 0), 36);
    QVERIFY(TwipsPerUnit(*form) * PixelsPerTwip() > 1000.0);  // pixels a unit
    QCOMPARE(Shown(1099.99, 0), kYellow);
    QCOMPARE(Shown(1100.01, 0), Surface()->Background());
  }

  void arcsAreDrawnAsArcs_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QPointF>("onArc");
    QTest::addColumn<QPointF>("onChord");
    QTest::newRow("G02 by I/J, over the top")
        << "G17 G02 N1 X100 Y0 I50 J0" << QPointF(50, 50) << QPointF(50, 0);
    QTest::newRow("G03 by R, under") << "N1 G3 X100 R50" << QPointF(50, -50) << QPointF(50, 0);
    QTest::newRow("G02 by -R, the long way")
        << "N1 G2 X100 R-60" << QPointF(50, 33.166 + 60) << QPointF(50, 0);
    QTest::newRow("full circle") << "N1 G02 X0 Y0 I10 J0" << QPointF(10, 10) << QPointF(-1e9, -1e9);
  }

  // Whether the pixel of a point or one of its eight neighbours has the colour:
  // a point exactly between pixels may land on either.
  bool ShownNear(QPointF point, const QColor& colour) const {
    const QPoint pixel = PixelOf(form->SurfacePoint(point.x(), point.y()));
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (Surface()->Image().pixelColor(pixel + QPoint(dx, dy)) == colour) return true;
    return false;
  }

  void arcsAreDrawnAsArcs() {
    QFETCH(QString, program);
    QFETCH(QPointF, onArc);
    QFETCH(QPointF, onChord);
    Open(program.toStdString());
    RefreshButton()->click();
    QVERIFY(ShownNear(onArc, kYellow));
    if (onChord.x() > -1e8) {
      QVERIFY(!ShownNear(onChord, kYellow));
      // "Дуги" up: chords, as the control would not draw them.
      FindControl<QToolButton>(*form, "arcsToggle")->click();
      QVERIFY(ShownNear(onChord, kYellow));
      QVERIFY(!ShownNear(onArc, kYellow));
      FindControl<QToolButton>(*form, "arcsToggle")->click();
    }
  }

  void arcsWithoutFittingDataAreChords() {
    for (const char* program : {"N1 G02 X100 I49", "N1 G18 G02 X100 I50"}) {
      Open(program);
      ResetButton()->click();
      DrawRestButton()->click();
      QVERIFY2(Shown(50, 0) == kYellow, program);
    }
    // A table's arc given by no centre and no radius, or by too short a radius.
    for (const double radius : {0.0, 10.0}) {
      Open("N1 X100");
      table->blockArcs = {{0, true, false, 0.0, 0.0, radius}};
      form->TableChanged();
      ResetButton()->click();
      DrawRestButton()->click();
      QVERIFY(Shown(50, 0) == kYellow);
    }
    // An animated run draws an arc block as one step.
    Open("N1 G02 X100 I50\r\nN2 G01 X50");
    ResetButton()->click();
    Press(StepToggle());
    Press(RunToggle());
    QCOMPARE(NextBlockShown(*form), 2);
    QCOMPARE(Shown(50, 50), kYellow);
    QCOMPARE(Shown(125, 0), kGuideYellow);
  }

  void pictureSavedAsPng() {
    Open(kSquare);
    RefreshButton()->click();
    QTemporaryDir folder;
    // The dialog starts beside the program, with the program's name.
    form->SetProgramPath(QStringLiteral("/cnc/parts/bracket.nc"));
    const QString path = folder.filePath(QStringLiteral("square"));
    services->ChooseFile(path);
    FindControl<QPushButton>(*form, "savePictureButton")->click();
    QCOMPARE(services->dialogs.size(), std::size_t{1});
    QCOMPARE(services->dialogs.front().kind, FileDialogKind::Save);
    QCOMPARE(services->dialogs.front().state.fileName, QStringLiteral("/cnc/parts/bracket.png"));
    QCOMPARE(services->dialogs.front().state.filter, QStringLiteral("Рисунки PNG (*.png)|*.png"));
    QImage saved(path + QStringLiteral(".png"));
    QCOMPARE(saved.size(), Surface()->Image().size());
    const QPoint pixel = PixelOf(form->SurfacePoint(50, 0));
    QCOMPARE(saved.pixelColor(pixel), kYellow);

    // Ctrl+S does the same; a cancel writes nothing.
    services->CancelDialog();
    Shortcut(QKeySequence(Qt::CTRL | Qt::Key_S))->activated();
    QCOMPARE(services->dialogs.size(), std::size_t{2});
    // Then in the folder last chosen.
    QCOMPARE(services->dialogs.back().state.fileName, folder.filePath(QStringLiteral("bracket.png")));
  }

  void surfaceLinesAreCutAtThePictureEdge() {
    // Pixel coordinates, a segment's ends in the middle of their pixels.
    struct Case {
      const char* name;
      int x1, y1, x2, y2;
      int painted;  // pixels set on a picture of 100 x 100
    };
    const Case cases[] = {
        {"inside", 10, 10, 20, 10, 11},
        {"along the last column", 99, 0, 99, 99, 100},
        {"out through the right edge", 90, 50, 150, 50, 10},
        {"in through the left edge", -30, 20, 5, 20, 6},
        {"out through a corner", 95, 95, 120, 120, 5},
        {"wholly off the picture", -30, -30, -5, -5, 0},
        {"across it, both ends off", -10, 30, 130, 30, 100},
    };
    const double twipsPerPixel = 1.0 / PixelsPerTwip();
    const auto twips = [&](int pixel) { return (pixel + 0.5) * twipsPerPixel; };
    const int side = static_cast<int>(std::lround(100 * twipsPerPixel));
    for (const Case& c : cases) {
      DrawSurface surface(side, side);
      QCOMPARE(surface.Image().size(), QSize(100, 100));
      const QImage blank = surface.Image();
      surface.Line(twips(c.x1), twips(c.y1), twips(c.x2), twips(c.y2), kYellow);
      int painted = 0;
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) painted += surface.Image().pixel(x, y) != blank.pixel(x, y);
      QVERIFY2(painted == c.painted, c.name);
      // A segment that leaves through the right edge does not come back on the next row.
      if (c.x2 >= 100 && c.y1 == c.y2)
        QVERIFY2(surface.Image().pixel(0, c.y1 + 1) == blank.pixel(0, 0), c.name);
    }
  }

  // A batch passes over a line of one pixel that lies where the line before
  // ended, in its colour: whatever else touched that pixel between must not
  // be passed over.
  void aLineOfOnePixelDrawsOverWhatCameBetween() {
    struct Case {
      const char* name;
      // Given where the middle of pixel k is, in twips.
      std::function<void(DrawSurface&, const std::function<double(int)>&)> between;
      QColor colour;  // of the line of one pixel
    };
    const Case cases[] = {
        {"a Z mark", [](DrawSurface& s, const auto& at) { s.Point(at(50), at(50), kRed); }, kYellow},
        // Three pixels, the least radius a mark is drawn with.
        {"a circle's pixel", [](DrawSurface& s, const auto& at) { s.Circle(at(47), at(50), 1.0, kRed); },
         kYellow},
        {"the ground put back", [](DrawSurface& s, const auto&) { s.Clear(); }, kYellow},
        {"nothing, in another colour", [](DrawSurface&, const auto&) {}, kRed},
    };
    const double twipsPerPixel = 1.0 / PixelsPerTwip();
    const std::function<double(int)> twips = [&](int pixel) { return (pixel + 0.5) * twipsPerPixel; };
    const int side = static_cast<int>(std::lround(100 * twipsPerPixel));
    for (const Case& c : cases) {
      DrawSurface surface(side, side);
      surface.BeginBatch();
      surface.Line(twips(10), twips(50), twips(50), twips(50), kYellow);
      c.between(surface, twips);
      surface.Line(twips(50), twips(50), twips(50), twips(50), c.colour);
      surface.EndBatch();
      QVERIFY2(surface.Image().pixelColor(50, 50) == c.colour, c.name);
    }
  }
};

// A screen as large as the one the viewer is maximised on in use, so that
// the table's places hold; the small screen is a window made small.
int main(int argc, char** argv) {
  QTemporaryDir dir;
  stankopis::ui::testing::UseLargeOffscreenScreen(dir.filePath(QStringLiteral("screen.json")));
  QApplication app(argc, argv);
  ViewerWindowTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_viewer_window.moc"
