// "Сравнить с файлом…": the marks in both panes and their legend, the panes
// scrolled together, F7 across the differences, "<<<" held off, and Esc or
// "Закрыть сравнение" ending the comparison.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "support/editor_fixture.h"
#include "ui/changed_lines.h"
#include "ui/program_pane.h"

using namespace stankopis;
using namespace stankopis::ui;

namespace {

long CaretLine(ProgramPane* pane) {
  return pane->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION,
                             pane->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
}

long FirstShownLine(ProgramPane* pane) { return pane->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE); }

void ShowFirstLine(ProgramPane* pane, long line) {
  pane->SendScintilla(QsciScintilla::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line));
}

// Lines "G1 X<i>" from 0 to count - 1, CR LF after each.
QByteArray Numbered(int from, int count) {
  QByteArray text;
  for (int i = from; i < from + count; ++i) text += "G1 X" + QByteArray::number(i) + "\r\n";
  return text;
}

}  // namespace

class CompareTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  QLabel* StatusLabel() const { return testing::FindControl<QLabel>(*form, "changedLinesLabel"); }
  QToolBar* Bar() const { return testing::FindControl<QToolBar>(*form, "compareBar"); }
  QCheckBox* Item(const char* name) const { return testing::FindControl<QCheckBox>(*form, name); }

  // Opens left as the program and compares it with right, both files.
  void Compare(const QByteArray& left, const QByteArray& right) {
    if (!scratch) scratch = std::make_unique<QTemporaryDir>();
    const QString leftPath = scratch->filePath(QStringLiteral("left.nc"));
    const QString rightPath = scratch->filePath(QStringLiteral("right.nc"));
    testing::WriteAll(leftPath, left);
    testing::WriteAll(rightPath, right);
    form->OpenProgramFile(leftPath);
    services->ChooseFile(rightPath);
    Action("compareAction")->trigger();
  }

  void CheckMarks(ProgramPane* pane, const std::vector<long>& lines, const std::vector<LineMark>& marks) {
    QCOMPARE(testing::DrawnMarks(pane), lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
      QCOMPARE(testing::DrawnMark(pane, lines[i]), std::optional<LineMark>(marks[i]));
    // The lines between are drawn without a mark.
    for (long line = 0; line < pane->LineCount(); ++line)
      if (std::find(lines.begin(), lines.end(), line) == lines.end())
        QCOMPARE(testing::DrawnMark(pane, line), std::optional<LineMark>());
  }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }
  void init() { ShowEditor(); }
  void cleanup() { CloseAndCheck(); }

  void marksLegendStatusAndTheItemsKeptInTheSettings() {
    QCOMPARE(Action("compareAction")->text(), QStringLiteral("Сравнить с файлом…"));
    QCOMPARE(Action("compareAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    QVERIFY(!Bar()->isVisible());
    // Line 2 changed, line 3 only on the left, line 5 only on the right; the right file has LF ends.
    Compare("N10 G01 X10.\r\nN20 Y5.\r\nN30 Z1.\r\nN40 X-10.\r\nN50 M30\r\n",
            "N10 G01 X10.\nN20 Y5.5\nN40 X-10.\nN45 M05\nN50 M30\n");
    QCOMPARE(ResultText(), QStringLiteral("N10 G01 X10.\r\nN20 Y5.5\r\nN40 X-10.\r\nN45 M05\r\nN50 M30"));
    QVERIFY(ResultPane()->isReadOnly());
    QVERIFY(Bar()->isVisible());
    QCOMPARE(testing::FindControl<QLabel>(*form, "compareTitle")->text(),
             QStringLiteral("Сравнение с right.nc"));
    QVERIFY(!ApplyButton()->isEnabled());
    CheckMarks(SourcePane(), {1, 2}, {LineMark::Changed, LineMark::OnlyLeft});
    CheckMarks(ResultPane(), {1, 3}, {LineMark::Changed, LineMark::OnlyRight});
    QCOMPARE(StatusLabel()->text(), QStringLiteral("Различий: 2 (строк: слева 2, справа 2)"));
    // Three colours, and the legend shows each as the margins draw it.
    struct Legend {
      const char* swatch;
      const char* caption;
      LineMark mark;
    };
    const Legend legend[] = {{"legendChangedSwatch", "изменена", LineMark::Changed},
                             {"legendOnlyLeftSwatch", "только слева", LineMark::OnlyLeft},
                             {"legendOnlyRightSwatch", "только справа", LineMark::OnlyRight}};
    for (const Legend& entry : legend) {
      auto* swatch = testing::FindControl<QLabel>(*form, entry.swatch);
      QCOMPARE(swatch->pixmap().toImage().pixelColor(6, 6), MarkColour(entry.mark));
      const QString captionName = QString::fromLatin1(entry.swatch).chopped(6);
      QCOMPARE(testing::FindControl<QLabel>(*form, qPrintable(captionName))->text(),
               QString::fromUtf8(entry.caption));
    }
    QCOMPARE(MarkColour(LineMark::Changed) == MarkColour(LineMark::OnlyLeft), false);
    QCOMPARE(MarkColour(LineMark::OnlyLeft) == MarkColour(LineMark::OnlyRight), false);
    QCoreApplication::processEvents();  // the status line lays out its new text
    testing::SaveScreenshot(form.get(), QStringLiteral("compare_marks.png"));

    // Marks keep their kinds as edits move them or take their lines away.
    SourcePane()->insertAt(QStringLiteral("G90\r\n"), 0, 0);
    CheckMarks(SourcePane(), {2, 3}, {LineMark::Changed, LineMark::OnlyLeft});
    // A whole unmarked line taken away: the changed line under it moves up with its mark.
    SourcePane()->setSelection(1, 0, 2, 0);
    SourcePane()->removeSelectedText();
    CheckMarks(SourcePane(), {1, 2}, {LineMark::Changed, LineMark::OnlyLeft});

    // An item ticked compares again at once and is remembered.
    Item("ignoreBlockNumbers")->click();
    QCOMPARE(StatusLabel()->text(), QStringLiteral("Различий: 2 (строк: слева 3, справа 3)"));
    Item("ignoreNumberFormat")->click();
    QCOMPARE(StatusLabel()->text(), QStringLiteral("Различий: 2 (строк: слева 3, справа 3)"));
    QVERIFY(services->Settings().value(QStringLiteral("compare/ignoreNumberFormat")).toBool());
    // A new window over the same settings starts with the items as they were.
    form.reset();
    form = std::make_unique<MainWindow>(*services, *table);
    QVERIFY(Item("ignoreBlockNumbers")->isChecked());
    QVERIFY(Item("ignoreNumberFormat")->isChecked());
    QVERIFY(!Item("ignoreBlanks")->isChecked());
  }

  void itemsMakeReformattedProgramsEqual() {
    Compare("N10 G01 X10.000 (A)\r\nN20 Y+5\r\n", "N1 G1 X10. (B)\r\nN2 Y5\r\n");
    QCOMPARE(StatusLabel()->text(), QStringLiteral("Различий: 1 (строк: слева 2, справа 2)"));
    for (const char* name : {"ignoreBlockNumbers", "ignoreNumberFormat", "ignoreComments"})
      Item(name)->click();
    QCOMPARE(StatusLabel()->text(), QStringLiteral("Различий: 0 (строк: слева 0, справа 0)"));
    QVERIFY(testing::DrawnMarks(SourcePane()).empty());
    QVERIFY(testing::DrawnMarks(ResultPane()).empty());
  }

  void f7StepsAcrossTheDifferencesInBothPanes() {
    // Differences at left lines 10 (changed), 100 (removed) and 150 (two inserted after it).
    QByteArray left = Numbered(0, 200), right = Numbered(0, 10) + "G1 X-10\r\n" + Numbered(11, 89) +
                                                Numbered(101, 50) + "M0\r\nM1\r\n" + Numbered(151, 49);
    Compare(left, right);
    QCOMPARE(StatusLabel()->text(), QStringLiteral("Различий: 3 (строк: слева 2, справа 3)"));
    struct Step {
      bool forward;
      long left, right;
    };
    const Step steps[] = {{true, 10, 10},    {true, 100, 100},  {true, 151, 150}, {true, 10, 10},
                          {false, 151, 150}, {false, 100, 100}, {false, 10, 10}};
    for (const Step& step : steps) {
      QTest::keyClick(form.get(), Qt::Key_F7, step.forward ? Qt::NoModifier : Qt::ShiftModifier);
      QCOMPARE(CaretLine(SourcePane()), step.left);
      QCOMPARE(CaretLine(ResultPane()), step.right);
    }
    // From a caret the user put elsewhere, the next difference after it; from
    // below the last one, round to the first; from above the first, back to the last.
    const Step fromElsewhere[] = {{true, 151, 150}, {true, 10, 10}, {false, 151, 150}};
    const long carets[] = {120, 180, 3};
    for (std::size_t i = 0; i < std::size(carets); ++i) {
      SourcePane()->GoToLine(carets[i]);
      QTest::keyClick(form.get(), Qt::Key_F7, fromElsewhere[i].forward ? Qt::NoModifier : Qt::ShiftModifier);
      QCOMPARE(CaretLine(SourcePane()), fromElsewhere[i].left);
      QCOMPARE(CaretLine(ResultPane()), fromElsewhere[i].right);
    }
  }

  void commentsIgnoredLeaveOutTheLinesOfCommentsAlone() {
    Compare("N10 G1 X5\r\nN50 M30\r\n",
            "(from the machine)\r\nN10 G1 X5\r\n(added)\r\nN50 M30 (new comment)\r\n");
    QCOMPARE(StatusLabel()->text(), QStringLiteral("Различий: 2 (строк: слева 1, справа 3)"));
    Item("ignoreComments")->click();
    QCOMPARE(StatusLabel()->text(), QStringLiteral("Различий: 0 (строк: слева 0, справа 0)"));
    CheckMarks(SourcePane(), {}, {});
    CheckMarks(ResultPane(), {}, {});
  }

  void panesScrollTogetherLineForLine() {
    // Fifty lines only on the right after line 100.
    Compare(Numbered(0, 300), Numbered(0, 100) + Numbered(1000, 50) + Numbered(100, 200));
    struct Scroll {
      bool left;
      long line, facing;
    };
    const Scroll scrolls[] = {{true, 150, 200},  {false, 10, 10}, {false, 220, 170},
                              {false, 120, 100}, {true, 99, 99},  {true, 100, 150}};
    for (const Scroll& scroll : scrolls) {
      ShowFirstLine(scroll.left ? SourcePane() : ResultPane(), scroll.line);
      QCoreApplication::processEvents();  // the panes tell of a scroll as they paint it
      QCOMPARE(FirstShownLine(scroll.left ? ResultPane() : SourcePane()), scroll.facing);
    }
    // Lines that come into view are marked as they come.
    ShowFirstLine(ResultPane(), 95);
    QCoreApplication::processEvents();
    QCOMPARE(testing::DrawnMark(ResultPane(), 97), std::optional<LineMark>());
    QCOMPARE(testing::DrawnMark(ResultPane(), 120), std::optional<LineMark>(LineMark::OnlyRight));
  }

  void escOrTheCloseButtonEndsTheComparison() {
    for (const bool byEsc : {true, false}) {
      Compare("G1 X1\r\nG1 X2\r\n", "G1 X1\r\nG1 X3\r\n");
      QVERIFY(Bar()->isVisible());
      if (byEsc)
        PressEsc();  // no exit question: this Esc is the comparison's
      else
        testing::FindControl<QPushButton>(*form, "closeCompareButton")->click();
      QVERIFY(!Bar()->isVisible());
      QVERIFY(ResultPane()->IsEmpty());
      QVERIFY(!ResultPane()->isReadOnly());
      QVERIFY(testing::DrawnMarks(SourcePane()).empty());
      QCOMPARE(StatusLabel()->text(), QString());
      QVERIFY(services->messages.empty());
    }
    // A tool run over a comparison ends it and writes its result as usual.
    Compare("G1 X01\r\n", "G1 X2\r\n");
    ToolButton(Tool::RemoveZeros)->click();
    QVERIFY(!Bar()->isVisible());
    QCOMPARE(ResultText(), QStringLiteral("G1 X1"));
    QVERIFY(ApplyButton()->isEnabled());
    // A source the code page cannot hold is not compared: the message says why, nothing is left shown.
    SourcePane()->SetUtf8("G1 X1 \xE2\x9C\x93");
    services->ChooseFile(scratch->filePath(QStringLiteral("right.nc")));
    services->AnswerMessage(MessageAnswer::Ok);
    Action("compareAction")->trigger();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(services->messages[0].text.startsWith(QStringLiteral("Сравнение не выполнено.")));
    QVERIFY(!Bar()->isVisible());
    QVERIFY(ResultPane()->IsEmpty());
    QVERIFY(!ResultPane()->isReadOnly());
    services->messages.clear();
    SourcePane()->SetUtf8("G1 X01");
    ToolButton(Tool::RemoveZeros)->click();

    // Cancelling the dialog leaves everything as it was.
    services->CancelDialog();
    Action("compareAction")->trigger();
    QVERIFY(!Bar()->isVisible());
    QCOMPARE(ResultText(), QStringLiteral("G1 X1"));
  }
};

QTEST_MAIN(CompareTest)
#include "test_compare.moc"
