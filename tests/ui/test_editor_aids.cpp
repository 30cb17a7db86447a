// The aids over the panes: colouring, changed-line marks, the find bar, going
// to a line, and the scan's listing on a line of its own.

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/text/code_page.h"
#include "support/editor_fixture.h"
#include "ui/changed_lines.h"
#include "ui/divisor_panel.h"
#include "ui/find_bar.h"
#include "ui/insertion_panel.h"
#include "ui/program_pane.h"

using namespace stankopis;
using namespace stankopis::ui;

namespace {

// The colour a byte is drawn in, as QScintilla holds it: that of an
// indicator drawing its text, or empty where none does and the byte shows
// the pane's own colour.
QString WordColour(const ProgramPane* pane, long position) {
  const long on =
      pane->SendScintilla(QsciScintilla::SCI_INDICATORALLONFOR, static_cast<unsigned long>(position));
  for (unsigned long indicator = 0; indicator < 32; ++indicator) {
    if (!(on >> indicator & 1) ||
        pane->SendScintilla(QsciScintilla::SCI_INDICGETSTYLE, indicator) != QsciScintilla::INDIC_TEXTFORE)
      continue;
    const long bgr = pane->SendScintilla(QsciScintilla::SCI_INDICGETFORE, indicator);
    return QColor(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF)).name();
  }
  return {};
}

bool IsColoured(const ProgramPane* pane, long position) { return !WordColour(pane, position).isEmpty(); }

// Holds the colours of the bytes of lines to their kinds, one letter a byte:
// a kind in one colour wherever it stands, no two kinds in the same, blanks
// (' ') in the pane's own. Says the first byte that breaks it.
class KindColours {
 public:
  QString Check(const ProgramPane* pane, int line, const QString& kinds) {
    const long start = pane->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    const long end = pane->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
    if (end - start != kinds.size())
      return QStringLiteral("line %1 holds %2 bytes").arg(line).arg(end - start);
    for (long i = start; i < end; ++i) {
      const QChar kind = kinds[int(i - start)];
      const QString colour = WordColour(pane, i);
      const QString problem = QStringLiteral("line %1, byte %2 (kind '%3'), drawn in '%4'")
                                  .arg(line)
                                  .arg(i - start)
                                  .arg(kind)
                                  .arg(colour);
      if ((kind == QLatin1Char(' ')) != colour.isEmpty()) return problem;
      const auto seen = colourOf_.constFind(kind);
      if (seen != colourOf_.cend() ? *seen != colour : colourOf_.key(colour, kind) != kind) return problem;
      colourOf_.insert(kind, colour);
    }
    return {};
  }

 private:
  QHash<QChar, QString> colourOf_;
};

long CaretLine(ProgramPane* pane) {
  return pane->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION,
                             pane->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
}

}  // namespace

class EditorAidsTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  QLabel* ChangedLabel() const { return testing::FindControl<QLabel>(*form, "changedLinesLabel"); }
  // Looked up under the pane and not the form, since each pane can have a bar of its own with this
  // same name.
  FindBar* Bar(ProgramPane* pane) const { return testing::FindControl<FindBar>(*pane, "findBar"); }
  QLineEdit* FindBox(ProgramPane* pane) const {
    return testing::FindControl<QLineEdit>(*Bar(pane), "findBox");
  }
  QString Selected(ProgramPane* pane) const { return pane->selectedText(); }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }
  void init() { ShowEditor(); }
  void cleanup() { CloseAndCheck(); }

  void codePageTextGoesInWhole() {
    // Every byte value, with a CR LF cut by the slices' border and lines
    // counted as the panes count them.
    std::string bytes;
    // Ends one byte short of 1 MiB, so the CR added next is byte 1048575 and its LF byte 1048576,
    // on the two sides of a 1 MiB border. The cycle through 0 to 255 also brings in zero bytes and
    // lone CRs and LFs.
    for (int i = 0; bytes.size() < (1u << 20) - 1; ++i) bytes += static_cast<char>(i % 256);
    bytes += "\r\nN1\r\n";
    // The total is 1048575 + 6 + 3145723 = 4194304 bytes, exactly 4 MiB, so 1 MiB borders counted
    // back from the end fall at the same offsets as those counted from the start.
    bytes += std::string((3 << 20) - 5, '\xC6');  // the slices from the end part the CR from its LF
    const std::string utf8 = core::Utf8From1251(bytes);
    SourcePane()->Set1251(bytes);
    QCOMPARE(SourcePane()->Utf8() == utf8, true);
    ResultPane()->SetUtf8(utf8);
    // Both panes hold the same text but got it by different calls, Set1251 and SetUtf8; a CR LF
    // counted as two breaks at a border in one of them would make the counts differ.
    QCOMPARE(SourcePane()->LineCount(), ResultPane()->LineCount());
    SourcePane()->Append1251("\r\nM30");
    QCOMPARE(core::Utf8To1251(SourcePane()->Utf8()).bytes == bytes + "\r\nM30", true);
    SourcePane()->Set1251("");
    QVERIFY(SourcePane()->IsEmpty());
  }

  void colouringStylesEveryWordKind() {
    struct Case {
      const char* line;
      const char*
          styles;  // w other word, n N, g G, m M, x axis, r arc, f F S T, c comment, p program, ! not a word
    };
    const Case cases[] = {
        {"%", "p"},
        {"O1234 (SIDE 7)", "ppppp cccccccc"},
        {":100", "pppp"},
        {"N10 G01 X-1.5 Y2 Z.5", "nnn ggg xxxxx xx xxx"},
        {"A0 B+1 C2 U3 V4 W5", "xx xxx xx xx xx xx"},
        {"I1 J-2 K3 R4.5", "rr rrr rr rrrr"},
        {"F100 S2000 T1 M03", "ffff fffff ff mmm"},
        {"H1 D2 P3 ; end", "ww ww ww ccccc"},
        {"G1X1 #1=2 X", "ggxx !!!! !"},
        {"X[1+#2] F#4 Y,", "x!!!!!! f!! !!"},
        {"x1 (open", "xx ccccc"},
        {"G90(A)G0", "gggcccgg"},
    };
    QString text;
    for (const Case& c : cases) text += QString::fromLatin1(c.line) + QStringLiteral("\r\n");
    SourcePane()->SetUtf8(text.toStdString());
    KindColours colours;
    for (int i = 0; i < int(std::size(cases)); ++i) {
      const QString problem = colours.Check(SourcePane(), i, QString::fromLatin1(cases[i].styles));
      QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A Cyrillic comment is one colour over all its bytes; the result pane
    // colours as the source pane does.
    ResultPane()->SetUtf8("N1 (ФРЕЗА 10)");
    const QString problem =
        colours.Check(ResultPane(), 0, QStringLiteral("nn ") + QString(int(std::strlen("(ФРЕЗА 10)")), 'c'));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // A notice over the text is in one colour, words and all, until the
    // ordinary colour comes back with the palette.
    const long blockLine = SourcePane()->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 3UL);
    const QString gCode = WordColour(SourcePane(), blockLine + 4);
    SourcePane()->SetTextColour(QColor(255, 0, 0));
    for (long word : {0L, 4L, 8L})
      QCOMPARE(WordColour(SourcePane(), blockLine + word), QColor(255, 0, 0).name());
    SourcePane()->SetTextColour(QColor(0, 0, 0));
    QCOMPARE(WordColour(SourcePane(), blockLine + 4), gCode);
  }

  void colouringStylesOnlyWhatIsShown() {
    std::string text;
    for (int i = 0; i < 200'000; ++i) text += "X1\r\n";
    SourcePane()->SetUtf8(text);
    SourcePane()->GoToLine(150'000);
    QTRY_VERIFY(
        IsColoured(SourcePane(), SourcePane()->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 150'000)));
    const long passedOver = SourcePane()->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 70'000);
    QVERIFY(!IsColoured(SourcePane(), passedOver));
    // Shown after all when the user scrolls there.
    SourcePane()->GoToLine(70'000);
    QTRY_VERIFY(IsColoured(SourcePane(), passedOver));
  }

  void colouringFollowsTyping() {
    SourcePane()->SetUtf8("X1 Y2\r\n");
    const QString axis = WordColour(SourcePane(), 0);
    QVERIFY(!axis.isEmpty());
    QCOMPARE(WordColour(SourcePane(), 3), axis);
    SourcePane()->SendScintilla(QsciScintilla::SCI_INSERTTEXT, 0UL, "(");
    // "Y" is now inside the comment the "(" opened.
    QTRY_COMPARE(WordColour(SourcePane(), 4), WordColour(SourcePane(), 0));
    QVERIFY(WordColour(SourcePane(), 4) != axis);
  }

  void colouringOfAHugeLineKeepsToWhatIsShown() {
    // A program written as one line of half a million words: colouring all of
    // it would cost memory for every word.
    std::string line;
    for (int i = 0; i < 500'000; ++i) line += "X1";
    SourcePane()->SetUtf8(line);
    QVERIFY(IsColoured(SourcePane(), 0));
    const long middle = 500'000;
    QVERIFY(!IsColoured(SourcePane(), middle));
    SourcePane()->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(middle));
    QTRY_VERIFY(IsColoured(SourcePane(), middle));
    QVERIFY(!IsColoured(SourcePane(), 0));
  }

  void lineNumbersAndCurrentLine() {
    SourcePane()->SetUtf8("N1\r\n");
    const int narrow = SourcePane()->marginWidth(0);
    QVERIFY(narrow > 0);
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += "N1\r\n";
    SourcePane()->SetUtf8(text);
    QVERIFY(SourcePane()->marginWidth(0) > narrow);
    QCOMPARE(SourcePane()->marginType(0), QsciScintilla::NumberMargin);
    QVERIFY(SourcePane()->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE));
    QVERIFY(ResultPane()->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE));
  }

  void changedLinesOfLineKeepingTools() {
    struct Case {
      Tool tool;
      const char* source;
      std::vector<long> marked;
      const char* label;
    };
    const Case cases[] = {
        {Tool::RemoveZeros, "N1 G01 X010.500\r\nN2 M30\r\nN3 X1", {0}, "Изменено строк: 1 из 3"},
        {Tool::Renumber, "N5 X1\r\nN2 Y2\r\nN3 Z3\r\nN9", {0, 3}, "Изменено строк: 2 из 4"},
        {Tool::RemovePlus, "X+1\r\nY2\r\nZ+3\r\n", {0, 2}, "Изменено строк: 2 из 3"},
        {Tool::InsertSpaces, "G1 X1\r\nG1X1\r\n", {1}, "Изменено строк: 1 из 2"},
        {Tool::RemovePlus, "X1\r\nY2", {}, "Изменено строк: 0 из 2"},
        // Spaced already: no blank at a line's start nor in a comment.
        {Tool::InsertSpaces, "G90 G0 X1\r\nG1 X2 (MSG,Load tool #1)\r\nM30", {}, "Изменено строк: 0 из 3"},
        {Tool::InsertSpaces, "G90\r\n(T1)G1X2", {1}, "Изменено строк: 1 из 2"},
    };
    OpenProgramWith("N1");
    for (const Case& c : cases) {
      SourcePane()->SetUtf8(c.source);
      ToolButton(c.tool)->click();
      QCOMPARE(testing::DrawnMarks(ResultPane()), c.marked);
      QCOMPARE(ChangedLabel()->text(), QString::fromUtf8(c.label));
    }

    // Replace and scaling keep lines too.
    SourcePane()->SetUtf8("X1 Y1\r\nX2\r\nZ1");
    services->AnswerInput(QStringLiteral("x"));
    services->AnswerInput(QStringLiteral("U"));
    ToolButton(Tool::SearchReplace)->click();
    QCOMPARE(testing::DrawnMarks(ResultPane()), (std::vector<long>{0, 1}));
    SourcePane()->SetUtf8("G0\r\nX100\r\nY200");
    ToolButton(Tool::Scaling)->click();
    testing::FindControl<QPushButton>(*Divisor(), "okButton")->click();
    QCOMPARE(ResultText(), QStringLiteral("G0\r\nX1\r\nY2"));
    QCOMPARE(testing::DrawnMarks(ResultPane()), (std::vector<long>{1, 2}));
    QCOMPARE(ChangedLabel()->text(), QStringLiteral("Изменено строк: 2 из 3"));
  }

  void changedLinesCompareLinesAsThePanesCountThem() {
    // The first insertion case goes so: A matches A; M0 is not the next source line B, so it is
    // marked; B matches B; with the source used up M1 is marked, giving {1, 3}. With line keeping,
    // lines are compared by their number, and source lines the result lacks are not marked. The
    // appended case marks nothing.
    const struct {
      const char* source;
      const char* result;
      ResultKind kind;
      std::vector<long> marked;
      long resultLines;
    } cases[] = {
        // Breaks of any kind part lines and are not compared; no empty last line.
        {"A\r\nB\nC\rD", "A\nB\rC\r\nD\r\n", ResultKind::LineKeeping, {}, 4},
        {"A\r\nB", "A\r\nB\r\nC\r\n\r\n", ResultKind::LineKeeping, {2, 3}, 4},
        {"A\r\nB\r\nC", "A", ResultKind::LineKeeping, {}, 1},
        {"", "", ResultKind::LineKeeping, {}, 0},
        {"A\r\nB", "x\r\nB", ResultKind::LineKeeping, {0}, 2},
        // Insertion: a line equal to the next source line is taken as that line.
        {"A\r\nB", "A\r\nM0\r\nB\r\nM1", ResultKind::Insertion, {1, 3}, 4},
        {"B\r\nB", "B\r\nB\r\nB", ResultKind::Insertion, {2}, 3},
        {"A\r\nB", "M0\r\nA\r\nB", ResultKind::Insertion, {0}, 3},
        {"A", "A\r\nX 1,Y 0,Z 0\r\n", ResultKind::Appended, {}, 2},
    };
    for (const auto& c : cases) {
      const ChangedLines changed = FindChangedLines(c.source, c.result, c.kind);
      QCOMPARE(changed.lines, c.marked);
      QCOMPARE(changed.resultLines, c.resultLines);
    }
  }

  void changedLinesOfInsertionAndSteppingThroughThem() {
    OpenProgramWith("G0\r\nX1\r\nX1\r\nM30\r\n");
    ToolButton(Tool::Insertion)->click();
    auto* list = testing::FindControl<QListView>(*Insertion(), "lineList");
    for (int row : {1, 3})
      list->model()->setData(list->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    testing::FindControl<QLineEdit>(*Insertion(), "beforeBox")->setText(QStringLiteral("M0"));
    testing::FindControl<QPushButton>(*Insertion(), "runButton")->click();
    QCOMPARE(ResultText(), QStringLiteral("G0\r\nN1 M0\r\nX1\r\nX1\r\nN3 M0\r\nM30"));
    QCOMPARE(testing::DrawnMarks(ResultPane()), (std::vector<long>{1, 4}));
    QCOMPARE(ChangedLabel()->text(), QStringLiteral("Изменено строк: 2 из 6"));
    for (int line = 0; line < 6; ++line)
      QCOMPARE(ResultPane()->markersAtLine(line) != 0, line == 1 || line == 4);

    // F7 and Shift+F7 go round the marks in the result pane.
    const long expectedForward[] = {1, 4, 1};
    for (long line : expectedForward) {
      QTest::keyClick(form.get(), Qt::Key_F7);
      QCOMPARE(CaretLine(ResultPane()), line);
    }
    QTest::keyClick(form.get(), Qt::Key_F7, Qt::ShiftModifier);
    QCOMPARE(CaretLine(ResultPane()), 4L);

    // Marks move with lines added or removed above them; a removed line takes its mark along.
    ResultPane()->insertAt(QStringLiteral("G90\r\n"), 0, 0);
    QCOMPARE(testing::DrawnMarks(ResultPane()), (std::vector<long>{2, 5}));
    ResultPane()->setSelection(1, 0, 3, 0);
    ResultPane()->removeSelectedText();
    QCOMPARE(testing::DrawnMarks(ResultPane()), (std::vector<long>{3}));
    QCOMPARE(ResultPane()->text(1), QStringLiteral("X1\r\n"));
    ResultPane()->SetUtf8("G0\r\nN1 M0\r\nX1\r\nX1\r\nN3 M0\r\nM30");
    QVERIFY(testing::DrawnMarks(ResultPane()).empty());
    ResultPane()->SetChangedLines({1, 4});

    // The scan's listing adds no marks and leaves those there.
    services->AnswerMessage(MessageAnswer::Ok);
    ToolButton(Tool::SumCheck)->click();
    QCOMPARE(testing::DrawnMarks(ResultPane()), (std::vector<long>{1, 4}));
  }

  void listingStandsOnALineOfItsOwn() {
    OpenProgramWith("N1 X1\r\nM30");
    // A break goes in before the listing when the held text doesn't end in one. A lone LF is
    // enough and stays as it is, and an empty pane gets no blank line in front.
    const struct {
      const char* held;
      const char* expected;
    } cases[] = {
        {"M30", "M30\r\nX 1,Y 0,Z 0\r\n"},
        {"M30\r\n", "M30\r\nX 1,Y 0,Z 0\r\n"},
        {"M30\n", "M30\nX 1,Y 0,Z 0\r\n"},
        {"", "X 1,Y 0,Z 0\r\n"},
    };
    for (const auto& c : cases) {
      SetResultBytes(c.held);
      services->AnswerMessage(MessageAnswer::Ok);
      ToolButton(Tool::SumCheck)->click();
      QCOMPARE(ResultText(), QString::fromLatin1(c.expected));
    }
  }

  void findBarFindsByCodePageCasePairs() {
    SourcePane()->SetUtf8("N1 ФРЕЗА\r\nN2 фреза\r\nN3 Фреза ёлка\r\nN4 ЁЛКА");
    SourcePane()->setFocus();
    Action("findAction")->trigger();
    QVERIFY(Bar(SourcePane())->isVisible());
    QVERIFY(FindBox(SourcePane())->hasFocus());
    FindBox(SourcePane())->setText(QStringLiteral("фРеЗа"));
    const long forward[] = {0, 1, 2, 0};
    for (long line : forward) {
      QTest::keyClick(FindBox(SourcePane()), Qt::Key_Return);
      QCOMPARE(CaretLine(SourcePane()), line);
      QCOMPARE(Selected(SourcePane()).toUpper(), QStringLiteral("ФРЕЗА"));
    }
    QCOMPARE(testing::FindControl<QLabel>(*Bar(SourcePane()), "findStatus")->text(),
             QStringLiteral("с начала"));
    // Shift+F3 goes back, round the start to the end.
    QTest::keyClick(FindBox(SourcePane()), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(CaretLine(SourcePane()), 2L);
    QTest::keyClick(FindBox(SourcePane()), Qt::Key_F3);
    QCOMPARE(CaretLine(SourcePane()), 0L);
    // So does Shift+Enter.
    QTest::keyClick(FindBox(SourcePane()), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(CaretLine(SourcePane()), 2L);
    QTest::keyClick(FindBox(SourcePane()), Qt::Key_Return);
    QCOMPARE(CaretLine(SourcePane()), 0L);

    // In code page 1251 Ё and ё stand apart from the run А to я, at 0xA8 and 0xB8. They are 0x10
    // apart and not 0x20 like the other Russian letters, so case folding needs a pair of their
    // own.
    FindBox(SourcePane())->setText(QStringLiteral("ёЛкА"));
    QTest::keyClick(FindBox(SourcePane()), Qt::Key_F3);
    QCOMPARE(Selected(SourcePane()), QStringLiteral("ёлка"));
    QTest::keyClick(FindBox(SourcePane()), Qt::Key_F3);
    QCOMPARE(Selected(SourcePane()), QStringLiteral("ЁЛКА"));

    FindBox(SourcePane())->setText(QStringLiteral("G1"));
    QTest::keyClick(FindBox(SourcePane()), Qt::Key_Return);
    QCOMPARE(testing::FindControl<QLabel>(*Bar(SourcePane()), "findStatus")->text(),
             QStringLiteral("Не найдено"));
    QCOMPARE(Selected(SourcePane()), QStringLiteral("ЁЛКА"));
    // Enter stayed in the bar.
    QCOMPARE(SourceText(), QStringLiteral("N1 ФРЕЗА\r\nN2 фреза\r\nN3 Фреза ёлка\r\nN4 ЁЛКА"));
  }

  void findBarConsumesEsc() {
    SourcePane()->SetUtf8("N1");
    ResultPane()->setFocus();
    Action("findAction")->trigger();
    QVERIFY(Bar(ResultPane())->isVisible());
    QVERIFY(!SourcePane()->findChild<FindBar*>());
    PressEsc();
    QVERIFY(!Bar(ResultPane())->isVisible());
    QVERIFY(ResultPane()->hasFocus());
    QVERIFY(services->messages.empty());  // no exit question
    QVERIFY(form->isVisible());
    // With the bar closed, Esc asks to exit again.
    services->AnswerMessage(MessageAnswer::No);
    PressEsc();
    QCOMPARE(services->messages.size(), std::size_t{1});
  }

  void findCaseBlindEdges() {
    // The literal is cut before c, as the hex escape would otherwise take the c in as a digit. The
    // text is UTF-8 and the sought bytes are code page 1251; starts and lengths count UTF-8 bytes:
    // a 0, b 1, Ж 2 and 3, c 4.
    const std::string text =
        "ab\xD0\x96"
        "c";  // "abЖc"
    QCOMPARE(FindCaseBlind(text, "", 0, true).start, -1L);
    QCOMPARE(FindCaseBlind(text, "B", 0, true).start, 1L);
    QCOMPARE(FindCaseBlind(text, "\xE6", 0, true).start, 2L);  // "ж" finds "Ж"
    QCOMPARE(FindCaseBlind(text, "\xE6", 0, true).length, 2L);
    // Two sought bytes give length 3, as Ж takes two bytes in the text and c one.
    QCOMPARE(FindCaseBlind(text,
                           "\xE6"
                           "C",
                           0, true)
                 .length,
             3L);
    QCOMPARE(FindCaseBlind(text, "A", 1, true).start, -1L);
    QCOMPARE(FindCaseBlind(text, "A", 1, false).start, 0L);
    QCOMPARE(FindCaseBlind(text, "c", 99, false).start, 4L);
    QCOMPARE(FindCaseBlind(text, "cc", 0, true).start, -1L);                   // not past the end
    QCOMPARE(FindCaseBlind(std::string("\xD0", 1), "a", 0, true).start, -1L);  // cut UTF-8
  }

  void goToLineAsksForTheNumber() {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "X1\r\n";
    SourcePane()->SetUtf8(text);
    SourcePane()->setFocus();
    services->AnswerInput(QStringLiteral(" 321 "));
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(CaretLine(SourcePane()), 320L);
    QCOMPARE(services->inputs.back().title, QStringLiteral("Переход к строке"));
    QCOMPARE(services->inputs.back().defaultText, QStringLiteral("1"));
    const int firstShown = int(SourcePane()->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE));
    QVERIFY(firstShown <= 320 && firstShown > 250);

    // Beyond the end goes to the last line; a cancel or a word goes nowhere.
    services->AnswerInput(QStringLiteral("99999"));
    Action("goToLineAction")->trigger();
    // 500 breaks make 501 lines, so the last one is 500, the empty line after the final break. The
    // entries below must leave the caret there; 0 is refused too, as typed numbers start at 1.
    QCOMPARE(CaretLine(SourcePane()), 500L);
    for (const char* entry : {"", "abc", "0"}) {
      services->AnswerInput(QString::fromLatin1(entry));
      Action("goToLineAction")->trigger();
      QCOMPARE(CaretLine(SourcePane()), 500L);
    }
  }
};

QTEST_MAIN(EditorAidsTest)
#include "test_editor_aids.moc"
