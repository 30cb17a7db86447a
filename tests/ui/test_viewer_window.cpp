// The toolpath viewer: layout, the transitions of a run (step toggle, run
// toggle, reset, draw the rest, "Обновить", "Выход"), requests made inside
// the waits of an animated run, the offset boxes, and what lands on the
// surface, all on the scripted clock.

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "core/coordinate_scan.h"
#include "support/editor_fixture.h"
#include "support/find_control.h"
#include "ui/draw_surface.h"
#include "ui/twips.h"
#include "ui/viewer_window.h"

using namespace stankopis;
using namespace stankopis::ui;

namespace {

// PeakX = PeakY = 100, so the scale is 14385 / 700 and the path starts at
// (3055, 3055): right, up, a Z mark alone, left with Z, down.
const char* const kSquare = "%\r\nN1 X100\r\nN2 Y100\r\nN3 Z-5\r\nN4 X-100 Z5\r\nN5 Y-100";
constexpr int kStart = 3055;
constexpr int kSide = 2055;

const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

void Fill(core::BlockTable& table, std::string_view text) {
  core::ScanSums sums;
  core::ScanCoordinates(text, table, sums);
  core::SplitBlockTexts(text, table);
}

using testing::FindControl;

QColor PixelAt(const ViewerWindow& viewer, double x, double y) {
  return FindControl<DrawSurface>(viewer, "drawSurface")->Image().pixelColor(DrawSurface::PixelOf(x, y));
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

  void Open(std::string_view text) {
    Fill(*table, text);
    form->ShowWindow();
  }

  // Runs the action in the first slice of the wait that follows block k.
  struct AtWait {
    ViewerWindowTest* test;
    int block;
    std::function<void()> action;
    void operator()() const {
      if (test->BlockNumberLabel()->text() == QString::number(block) && test->form->IsRunning())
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
        {"drawSurface", {3480, 90, 15360, 14385}},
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
    QCOMPARE(BlockList()->model()->rowCount(), 5);
    QCOMPARE(BlockList()->model()->index(0, 0).data().toString(), QStringLiteral("N1 X100"));
    QCOMPARE(form->NextBlock(), 1);
    QCOMPARE(form->ViewScale(), 14385.0f / 700.0f);
    QCOMPARE(PixelAt(*form, 5000, 5000), Surface()->Background());
    QCOMPARE(Surface()->Background(), QColor(0, 0, 0));
  }

  void firstRefreshDrawsEverythingAtOnce() {
    Open(kSquare);
    RefreshButton()->click();
    QCOMPARE(services->waitedTotal, 0.0);
    QCOMPARE(form->NextBlock(), 6);
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("5"));
    QCOMPARE(SelectedRow(*form), 4);
    QVERIFY(form->WaitsBetweenBlocks());
    QCOMPARE(form->PenX(), kStart);
    QCOMPARE(form->PenY(), kStart);

    const struct {
      double x, y;
      QColor colour;
    } pixels[] = {
        {kStart + kSide / 2, kStart, kYellow},          // X+ goes right
        {kStart + kSide, kStart - kSide / 2, kYellow},  // Y+ goes up
        {kStart + kSide, kStart - kSide, kRed},         // the Z mark where block 3 begins
        {kStart + kSide / 2, kStart - kSide, kRed},     // X- with Z: drawn, no gap
        {kStart, kStart - kSide / 2, kYellow},          // Y- goes down
        {kStart + kSide / 2, kStart - kSide / 2, QColor(0, 0, 0)},
    };
    for (const auto& p : pixels) {
      QCOMPARE(PixelAt(*form, p.x, p.y), p.colour);
    }

    // Complete: every request releases the run toggle and draws nothing.
    RefreshButton()->click();
    Press(RunToggle());
    QVERIFY(!RunToggle()->isChecked());
    DrawRestButton()->click();
    QCOMPARE(form->NextBlock(), 6);
    QCOMPARE(PixelAt(*form, kStart + kSide / 2, kStart), kYellow);
  }

  void stepToggleDrawsOneBlockPerRun() {
    Open(kSquare);
    Press(StepToggle());
    QVERIFY(form->StopsAfterBlock());
    for (int block = 1; block <= 5; ++block) {
      Press(RunToggle());
      QVERIFY(!RunToggle()->isChecked());
      QCOMPARE(form->NextBlock(), block + 1);
      QCOMPARE(BlockNumberLabel()->text(), QString::number(block));
      QCOMPARE(SelectedRow(*form), block - 1);
      QVERIFY(form->StopsAfterBlock());
    }
    QCOMPARE(services->waitedTotal, 0.0);
    QCOMPARE(PixelAt(*form, kStart, kStart - kSide / 2), kYellow);
    QCOMPARE(PixelAt(*form, kStart + kSide / 2, kStart - kSide), kRed);
    Press(RunToggle());  // complete: nothing more
    QCOMPARE(form->NextBlock(), 6);
  }

  void resetThenRunToggleDrawsBlockOneThenAnimates() {
    Open(kSquare);
    RefreshButton()->click();  // complete
    ResetButton()->click();
    QCOMPARE(form->NextBlock(), 1);
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("1"));
    QVERIFY(form->StopsAfterBlock());
    QCOMPARE(PixelAt(*form, kStart + kSide / 2, kStart), QColor(0, 0, 0));

    Press(RunToggle());
    QCOMPARE(form->NextBlock(), 2);
    QVERIFY(!form->StopsAfterBlock());
    QVERIFY(!RunToggle()->isChecked());
    QCOMPARE(services->waitedTotal, 0.0);
    QCOMPARE(PixelAt(*form, kStart + kSide / 2, kStart), kYellow);
    QCOMPARE(PixelAt(*form, kStart + kSide, kStart - kSide / 2), QColor(0, 0, 0));

    // During the wait after block 2 its segment is on screen and selected.
    bool seen = false;
    AtWaitOfBlock(2, [&] {
      seen = true;
      QCOMPARE(SelectedRow(*form), 1);
      QCOMPARE(PixelAt(*form, kStart + kSide, kStart - kSide / 2), kYellow);
      QCOMPARE(PixelAt(*form, kStart + kSide / 2, kStart - kSide), QColor(0, 0, 0));
    });
    Press(RunToggle());
    QVERIFY(seen);
    QCOMPARE(form->NextBlock(), 6);
    QVERIFY(qAbs(services->waitedTotal - 4 * 0.5) < 1e-6);  // blocks 2 to 5, scroll bar at 50
    QVERIFY(!RunToggle()->isChecked());

    // After a reset, "Обновить" also draws block 1 only, then animates.
    ResetButton()->click();
    RefreshButton()->click();
    QCOMPARE(form->NextBlock(), 2);
    services->waitedTotal = 0;
    RefreshButton()->click();
    QCOMPARE(form->NextBlock(), 6);
    QVERIFY(qAbs(services->waitedTotal - 2.0) < 1e-6);
  }

  void drawTheRestDuringAWaitEndsWithoutWaits() {
    Open(kSquare);
    DelayScrollBar()->setValue(100);
    AtWaitOfBlock(2, [&] {
      DrawRestButton()->click();
      QVERIFY(!form->WaitsBetweenBlocks());
    });
    Press(RunToggle());
    QCOMPARE(form->NextBlock(), 6);
    QVERIFY(qAbs(services->waitedTotal - 2.0) < 0.02);  // blocks 1 and 2 only
    QVERIFY(form->WaitsBetweenBlocks());
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("5"));
    QCOMPARE(PixelAt(*form, kStart, kStart - kSide / 2), kYellow);

    // From the start it draws everything at once and releases the step toggle.
    ResetButton()->click();
    Press(StepToggle());
    services->waitedTotal = 0;
    DrawRestButton()->click();
    QVERIFY(!StepToggle()->isChecked());
    QVERIFY(!form->StopsAfterBlock());
    QCOMPARE(form->NextBlock(), 6);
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
    QCOMPARE(form->NextBlock(), 3);
    QVERIFY(form->StopsAfterBlock());
    QVERIFY(!RunToggle()->isChecked());

    DelayScrollBar()->setValue(1);
    QCOMPARE(form->BlockDelay(), 0.01f);
    Press(StepToggle());  // up again
    services->waitedTotal = 0;
    Press(RunToggle());
    QCOMPARE(form->NextBlock(), 6);
    QVERIFY(qAbs(services->waitedTotal - 3 * 0.01) < 1e-6);
  }

  void nestedRequestsDuringAWaitAreIgnored() {
    Open(kSquare);
    int asked = 0;
    AtWaitOfBlock(1, [&] {
      ++asked;
      RefreshButton()->click();
      QVERIFY(RunToggle()->isChecked());
      Press(RunToggle());  // up: the run goes on
      Press(RunToggle());  // down again: no second run
      QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("1"));
    });
    Press(RunToggle());
    QCOMPARE(asked, 1);
    QCOMPARE(form->NextBlock(), 6);
    QVERIFY(qAbs(services->waitedTotal - 5 * 0.5) < 1e-6);
    QVERIFY(!RunToggle()->isChecked());
    QVERIFY(!form->IsRunning());
  }

  void resetDuringAWaitEndsTheRun() {
    Open(kSquare);
    AtWaitOfBlock(2, [&] { ResetButton()->click(); });
    Press(RunToggle());
    QCOMPARE(form->NextBlock(), 1);  // not undone by the run that was waiting
    QCOMPARE(BlockNumberLabel()->text(), QStringLiteral("1"));
    QVERIFY(form->StopsAfterBlock());
    QVERIFY(!RunToggle()->isChecked());
    QVERIFY(!form->IsRunning());
    QCOMPARE(PixelAt(*form, kStart + kSide / 2, kStart), QColor(0, 0, 0));
    QVERIFY(services->waitedTotal < 0.5 + 0.5 + 0.02);
  }

  void exitDuringAWaitAndReopening() {
    Open(kSquare);
    DelayScrollBar()->setValue(20);
    AtWaitOfBlock(3, [&] { ExitButton()->click(); });
    Press(RunToggle());
    QVERIFY(!form->isVisible());
    QVERIFY(!form->IsLoaded());
    QVERIFY(!form->IsRunning());
    QVERIFY(form->WaitsBetweenBlocks());

    OffsetXBox()->setText(QStringLiteral("7"));
    form->ShowWindow();
    QVERIFY(form->isVisible());
    QVERIFY(form->windowState() & Qt::WindowMaximized);
    QCOMPARE(form->NextBlock(), 1);
    QCOMPARE(DelayScrollBar()->value(), 50);
    QCOMPARE(OffsetXBox()->text(), QStringLiteral("1000"));
    QVERIFY(!RunToggle()->isChecked());
    QCOMPARE(PixelAt(*form, kStart + kSide / 2, kStart), QColor(0, 0, 0));
    // The variables outlive the window: delay and flags are kept.
    QCOMPARE(form->BlockDelay(), 0.2f);
    QVERIFY(form->WaitsBetweenBlocks());

    // Shown again while open, the viewer is not initialised anew.
    RefreshButton()->click();
    QCOMPARE(form->NextBlock(), 6);
    form->ShowWindow();
    QCOMPARE(form->NextBlock(), 6);

    // The window's close button unloads it as "Выход" does.
    form->close();
    QVERIFY(!form->IsLoaded());
  }

  void tableRebuiltDuringAWait() {
    Open(kSquare);
    AtWaitOfBlock(3, [&] {
      Fill(*table, "N1 X5\r\nN2 Y5");
      form->TableChanged();
      QCOMPARE(BlockList()->model()->rowCount(), 2);
    });
    Press(RunToggle());
    QVERIFY(!form->IsRunning());
    QVERIFY(!RunToggle()->isChecked());
    QCOMPARE(form->NextBlock(), 4);
    QVERIFY(qAbs(services->waitedTotal - (2 * 0.5 + 0.01)) < 1e-6);  // ends in the third wait
    QCOMPARE(SelectedRow(*form), -1);                                // block 3 has no entry any more

    // The next run finds nothing left to draw in the smaller table.
    RefreshButton()->click();
    QCOMPARE(form->NextBlock(), 4);
    QVERIFY(!RunToggle()->isChecked());
  }

  void offsetBoxesNormalise_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("done");
    QTest::newRow("negative") << "-500"
                              << "-500"
                              << "-500";
    QTest::newRow("fraction") << "2.5"
                              << "2.5"
                              << "2.5";
    QTest::newRow("text behind") << "12abc"
                                 << "12"
                                 << "12";
    QTest::newRow("leading zero") << "0.5"
                                  << "0.5"
                                  << ".5";
    QTest::newRow("zero after the point") << "10.05"
                                          << "10.05"
                                          << "10.05";
    QTest::newRow("negative fraction") << "-0.5"
                                       << "-0.5"
                                       << "-.5";
    QTest::newRow("leading zeros") << "007"
                                   << "7"
                                   << "7";
    QTest::newRow("lone minus") << "-"
                                << "-"
                                << "0";
    QTest::newRow("trailing point") << "-7."
                                    << "-7."
                                    << "-7";
    QTest::newRow("two points") << "1.2.3"
                                << "1.23"
                                << "1.23";
    QTest::newRow("blank") << " "
                           << "0"
                           << "0";
  }

  void offsetBoxesNormalise() {
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QString, done);
    Open(kSquare);
    QLineEdit* box = OffsetXBox();
    box->selectAll();
    QTest::keyClicks(box, keys);
    QCOMPARE(box->text(), typed);
    emit box->editingFinished();
    QCOMPARE(box->text(), done);
  }

  void offsetBoxesNormaliseWhenARunStarts() {
    Open("N1 Z1");
    OffsetXBox()->setText(QStringLiteral("-"));
    OffsetYBox()->setText(QStringLiteral("250."));
    QCOMPARE(OffsetXBox()->text(), QStringLiteral("-"));
    OffsetYBox()->clear();
    QCOMPARE(OffsetYBox()->text(), QStringLiteral("0"));
    OffsetYBox()->setText(QStringLiteral("250."));
    RefreshButton()->click();
    QCOMPARE(OffsetXBox()->text(), QStringLiteral("0"));
    QCOMPARE(OffsetYBox()->text(), QStringLiteral("250"));
    // A Z move alone leaves the pen where the offsets put it.
    QCOMPARE(form->PenX(), 0);
    QCOMPARE(form->PenY(), 250);
    QCOMPARE(PixelAt(*form, 0, 250), kRed);
  }

  void limitsOfTheTable() {
    // PeakX of -250: no scale can be derived, 1 is used.
    Open("N1 X-250 Y10");
    QCOMPARE(form->ViewScale(), 1.0f);
    RefreshButton()->click();
    QCOMPARE(form->PenX(), 500);  // -250 + 1000, then X-250

    // "%" lines are blocks without list entries: missing ones are not selected.
    ResetButton()->click();
    Fill(*table, "%\r\nO0001\r\nN1 X10\r\nN2 Y10\r\n%");
    ResetButton()->click();
    QCOMPARE(table->BlockCount, 2);
    QCOMPARE(BlockList()->model()->rowCount(), 2);
    QCOMPARE(BlockList()->model()->index(0, 0).data().toString(), QStringLiteral("O0001"));
    Press(StepToggle());
    Press(RunToggle());
    QCOMPARE(SelectedRow(*form), 0);

    Fill(*table, "N1\r\n% X1\r\nN2");  // three blocks, two texts
    ResetButton()->click();
    Press(RunToggle());
    Press(RunToggle());
    Press(RunToggle());
    QCOMPARE(form->NextBlock(), 4);
    QCOMPARE(SelectedRow(*form), -1);

    // An empty table draws nothing and releases the run toggle.
    table->BlockCount = 0;
    ResetButton()->click();
    Press(RunToggle());
    QVERIFY(!RunToggle()->isChecked());
    QCOMPARE(form->NextBlock(), 1);
  }

  void manyBlocksListAndSelectBeyond32768() {
    std::string text;
    for (int i = 1; i <= 50'000; ++i) text += "N" + std::to_string(i) + (i % 2 ? " X1\r\n" : " Y1\r\n");
    Open(text);
    QCOMPARE(BlockList()->model()->rowCount(), 50'000);
    DrawRestButton()->click();
    QCOMPARE(form->NextBlock(), 50'001);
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
    QCOMPARE(form->NextBlock(), 11);
    testing::SaveScreenshot(form.get(), QStringLiteral("viewer_window.png"));
    const double scale = form->ViewScale();
    const double startX = 200 * scale + 1000, startY = 150 * scale + 1000;
    const struct {
      double x, y;
      QColor colour;
    } pixels[] = {
        {startX + 50 * scale, startY, kYellow},                // N1 right
        {startX + 200 * scale, startY + 50 * scale, kYellow},  // N2 Y- down
        {startX + 150 * scale, startY - 50 * scale, kRed},     // N9 mark
        {startX, startY + 50 * scale, kYellow},                // N6 Y+ up
        {startX + 100 * scale, startY - 50 * scale, kRed},     // N8 right with Z
    };
    for (const auto& p : pixels) QCOMPARE(PixelAt(*form, p.x, p.y), p.colour);
  }
};

QTEST_MAIN(ViewerWindowTest)
#include "test_viewer_window.moc"
