// Search and replace through the input boxes, the insertion panel and the
// divisor panel, driven as the user drives them.

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "core/operations/coordinate_scan.h"
#include "core/text/code_page.h"
#include "support/editor_fixture.h"
#include "ui/divisor_panel.h"
#include "ui/insertion_panel.h"
#include "ui/main_window.h"
#include "ui/program_pane.h"
#include "ui/shapes.h"
#include "ui/twips.h"

using namespace stankopis;
using namespace stankopis::ui;

namespace {

// The paint events a widget is given, counted from its making on.
struct PaintCounter : QObject {
  // Qt drops an event filter when the filtering object is destroyed, so a counter on the stack may
  // go out of scope while the widget lives on.
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    // False passes the event on, so the widget still paints; true would swallow the paint being
    // counted.
    return false;
  }
  int count = 0;
};

// Shared by both input boxes of the replacement and by the insertion panel's message about empty
// fields.
const QString kReplaceTitle = QStringLiteral("Замена");
const QString kEmptyFields = QStringLiteral("Необходимо заполнить поля для вставки.");

// Writes line breaks as '|' to keep the test texts readable: "A|B" becomes "A\r\nB". The text is
// taken by value, so replace() edits a copy. A text that needs a real '|' cannot go through here.
QString Crlf(QString text) { return text.replace(QLatin1Char('|'), QStringLiteral("\r\n")); }

}  // namespace

// Each private slot is one test, working on the window made by the fixture. Answers for input
// boxes and messages are queued in services before the click that asks for them, and services
// records the calls for checking afterwards. QObject has to stay the first base, as moc requires.
class PanelsTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  void Load(const QString& text) { OpenProgramWith(text.toStdString()); }
  QString Source() const { return SourceText(); }
  QString Result() const { return ResultText(); }
  // Puts a marker such as "kept" in the result pane, so that a test can tell a result left alone
  // from one written again.
  void SetResult(const QString& text) { ResultPane()->SetUtf8(text.toStdString()); }
  QLineEdit* BeforeBox() const { return testing::FindControl<QLineEdit>(*Insertion(), "beforeBox"); }
  QLineEdit* AfterBox() const { return testing::FindControl<QLineEdit>(*Insertion(), "afterBox"); }
  QPushButton* RunButton() const { return testing::FindControl<QPushButton>(*Insertion(), "runButton"); }
  // Both panels have a child named "cancelButton", so the search has to start at the right panel
  // and not at the window.
  QPushButton* CancelButton() const {
    return testing::FindControl<QPushButton>(*Insertion(), "cancelButton");
  }
  QListView* LineList() const { return testing::FindControl<QListView>(*Insertion(), "lineList"); }
  QLineEdit* DivisorBox() const { return testing::FindControl<QLineEdit>(*Divisor(), "divisorBox"); }
  // Takes 0 to 5, from multiplying by 1000 down to dividing by 1000. The temporary byte array
  // behind constData() lives until the whole expression ends, long enough for the lookup.
  QRadioButton* Preset(int i) const {
    return testing::FindControl<QRadioButton>(
        *Divisor(), QStringLiteral("presetButton_%1").arg(i).toLatin1().constData());
  }
  QPushButton* DivisorCancel() const { return testing::FindControl<QPushButton>(*Divisor(), "cancelButton"); }
  QPushButton* DivisorOk() const { return testing::FindControl<QPushButton>(*Divisor(), "okButton"); }

  // Where an input box is expected: the window's outer corner, frame included, turned from pixels
  // into twips and moved 5000 twips to the right. With 15 twips to a pixel, a corner at x = 100
  // gives 1500 + 5000 = 6500. It reads the present position, so compare before the window moves
  // again.
  QPoint InputBoxCorner() const {
    const QPoint corner = form->frameGeometry().topLeft();
    return {static_cast<int>(std::lround(corner.x() / PixelsPerTwip())) + 5000,
            static_cast<int>(std::lround(corner.y() / PixelsPerTwip()))};
  }

  // Queues the search text first and the replacement second, the order in which the boxes ask.
  // Both must be queued before the click, because the replacement is finished by the time click()
  // returns.
  void Replace(const QString& search, const QString& replacement) {
    services->AnswerInput(search);
    services->AnswerInput(replacement);
    ToolButton(Tool::SearchReplace)->click();
  }

  // Clicks as a user would, so the panel must be shown. Scrolling comes before visualRect(), which
  // gives the row's place in the viewport; for a row still out of view the click would land
  // outside it.
  void Tick(int row) {
    QListView* list = LineList();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QRect item = list->visualRect(index);
    // The tick box stands at the left of the row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(item.left() + 10, item.center().y()));
  }

  // The first key replaces the selected old text, and the rest follow one by one, so the box
  // reacts to each partial text. An empty string sends no key and leaves the old text in place,
  // which is why emptying the box takes a Backspace.
  void TypeDivisor(const QString& keys) {
    QLineEdit* box = DivisorBox();
    box->selectAll();
    QTest::keyClicks(box, keys);
  }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }

  // Qt Test runs this before each test and cleanup() after it, even after a failed one. Tests
  // index the recorded inputs and messages from 0, so they count on starting with empty records.
  void init() { ShowEditor(); }

  void cleanup() { CloseAndCheck(); }

  void replaceAsksTwiceAtTheWindowsCorner() {
    Load(Crlf(QStringLiteral("G1 X10|g1 Y5|G10")));
    Replace(QStringLiteral("g1"), QStringLiteral("g01"));
    // The search ignores case and word borders, and the replacement goes in as capitals. "G10"
    // contains "G1" too, so it becomes "G01" followed by the left-over "0".
    QCOMPARE(Result(), Crlf(QStringLiteral("G01 X10|G01 Y5|G010")));
    QCOMPARE(Source(), Crlf(QStringLiteral("G1 X10|g1 Y5|G10")));

    QCOMPARE(services->inputs.size(), std::size_t{2});
    QCOMPARE(services->inputs[0].prompt, QStringLiteral("Что заменить?"));
    // The second prompt quotes the search text as it was typed, in small letters, although the
    // result is in capitals.
    QCOMPARE(services->inputs[1].prompt, QStringLiteral("На что заменить:\r\r'g1'"));
    for (const auto& call : services->inputs) {
      QCOMPARE(call.title, kReplaceTitle);
      QCOMPARE(call.defaultText, QString());
      QCOMPARE(call.topLeftTwips, InputBoxCorner());
    }
    for (int i = 0; i <= 8; ++i) QVERIFY(ToolButton(static_cast<Tool>(i))->isEnabled());

    // The boxes follow the window when it moves.
    form->move(form->pos() + QPoint(40, 30));
    Replace(QStringLiteral("X"), QStringLiteral("y"));
    // The expected corner is worked out afresh here, after the move; the first two calls were
    // compared before it.
    QCOMPARE(services->inputs[2].topLeftTwips, InputBoxCorner());
  }

  // The button states can only be seen while a box is open, so they are recorded inside the
  // answers, which run at that moment.
  void toolButtonsAreDisabledWhileAnInputBoxIsOpen() {
    Load(QStringLiteral("G1"));
    std::vector<std::vector<bool>> seen;
    auto record = [&](const QString& answer) {
      // The answer is captured by copy because this function runs after record() has returned,
      // when a reference to its parameter would dangle. The list of states outlives the click and
      // may be held by reference.
      return [&, answer](const testing::InputCall&) -> std::optional<QString> {
        std::vector<bool> states;
        for (std::size_t i = 0; i < kToolCount; ++i)
          states.push_back(ToolButton(static_cast<Tool>(i))->isEnabled());
        seen.push_back(states);
        return answer;
      };
    };
    services->AnswerInput(record(QStringLiteral("G1")));
    services->AnswerInput(record(QStringLiteral("G2")));
    ToolButton(Tool::SearchReplace)->click();
    // In Tool order: the first seven are off and the last two stay usable. The comparison also
    // pins kToolCount to nine, since vectors of different length are unequal.
    const std::vector<bool> whileAsking = {false, false, false, false, false, false, false, true, true};
    QCOMPARE(seen.size(), std::size_t{2});
    QCOMPARE(seen[0], whileAsking);
    QCOMPARE(seen[1], whileAsking);
    for (std::size_t i = 0; i < kToolCount; ++i) QVERIFY(ToolButton(static_cast<Tool>(i))->isEnabled());
    QCOMPARE(Result(), QStringLiteral("G2"));
  }

  void replaceRemembersItsTexts() {
    Load(QStringLiteral("AAA G1"));
    Replace(QStringLiteral("A"), QStringLiteral("aa"));
    // Each of the three letters becomes two, giving six. Inserted text is not searched again, or
    // replacing "A" with "AA" would never end.
    QCOMPARE(Result(), QStringLiteral("AAAAAA G1"));

    // The next use offers both texts; a cancelled search, or an empty one,
    // keeps its text and changes nothing.
    SetResult(QStringLiteral("kept"));
    services->CancelInput();
    ToolButton(Tool::SearchReplace)->click();
    services->AnswerInput(QString());
    ToolButton(Tool::SearchReplace)->click();
    // Two boxes from the first replacement and one from each attempt since: a cancelled or empty
    // search ends the matter before the second box is shown.
    QCOMPARE(services->inputs.size(), std::size_t{4});
    QCOMPARE(services->inputs[2].defaultText, QStringLiteral("A"));
    QCOMPARE(services->inputs[3].defaultText, QStringLiteral("A"));
    QCOMPARE(Result(), QStringLiteral("kept"));

    // Cancel in the second box abandons the replacement: nothing is deleted.
    services->AnswerInput(QStringLiteral("A"));
    services->CancelInput();
    ToolButton(Tool::SearchReplace)->click();
    QCOMPARE(services->inputs[5].defaultText, QStringLiteral("aa"));
    QCOMPARE(Result(), QStringLiteral("kept"));

    // An entry emptied on purpose and confirmed deletes, and is remembered.
    services->AnswerInput([](const testing::InputCall& call) { return call.defaultText; });
    services->AnswerInput([](const testing::InputCall& call) {
      // The cancelled second box must not have changed the remembered "aa". A wrong default is
      // passed on as the replacement, so that it shows up in the comparison of the result below.
      if (call.defaultText != QStringLiteral("aa")) return QStringLiteral("wrong default");
      return QString();
    });
    ToolButton(Tool::SearchReplace)->click();
    // The three letters are gone and the space stays. The work starts from the source text, not
    // from the "kept" in the result pane.
    QCOMPARE(Result(), QStringLiteral(" G1"));

    Replace(QStringLiteral("G1"), QStringLiteral("x"));
    // Eight boxes were opened before this replacement, so its own are numbers 8 and 9. The
    // remembered replacement is now the empty text confirmed last time.
    QCOMPARE(services->inputs[8].defaultText, QStringLiteral("A"));
    QCOMPARE(services->inputs[9].defaultText, QString());
    QCOMPARE(Result(), QStringLiteral("AAA X"));
  }

  // Only the inserted text turns into capitals; the letters around it keep their case. Ё is tested
  // by itself because in Unicode it lies outside the run А to я, so a case change by the fixed
  // offset of the other letters would miss it. The second replacement starts from the source
  // again, so the first one's "МИР" is gone.
  void replaceUpperCasesCyrillic() {
    Load(QStringLiteral("привет ПРИ ёлка"));
    Replace(QStringLiteral("при"), QStringLiteral("мир"));
    QCOMPARE(Result(), QStringLiteral("МИРвет МИР ёлка"));
    Replace(QStringLiteral("Ё"), QStringLiteral("ё!"));
    QCOMPARE(Result(), QStringLiteral("привет ПРИ Ё!лка"));
  }

  void replaceRefusesTextsTheCodePageCannotHold() {
    Load(QStringLiteral("G1"));
    SetResult(QStringLiteral("kept"));
    services->AnswerInput(QStringLiteral("G1"));
    services->AnswerInput(QStringLiteral("中"));
    services->AnswerMessage(MessageAnswer::Ok);
    ToolButton(Tool::SearchReplace)->click();
    QCOMPARE(Result(), QStringLiteral("kept"));
    // The message has to name the character that cannot be held, and the earlier result survives
    // the refusal.
    QVERIFY(services->messages.at(0).text.contains(QStringLiteral("中")));
  }

  void insertionPanelLayout() {
    Load(QStringLiteral("A"));
    ToolButton(Tool::Insertion)->click();
    InsertionPanel* panel = Insertion();
    QCOMPARE(panel->objectName(), QStringLiteral("insertionPanel"));
    QCOMPARE(panel->title(), QStringLiteral("Вставка строк"));
    QCOMPARE(panel->geometry(), TwipsRect(1320, 3225, 7785, 5925));
    struct Case {
      const char* name;
      int x, y, w, h;
    };
    // The list keeps its left, width and bottom, and starts inside the frame.
    const QRect table = TwipsRect(105, 240, 5205, 5235);
    const QRect list = LineList()->geometry();
    QCOMPARE(list.left(), table.left());
    QCOMPARE(list.width(), table.width());
    QCOMPARE(list.bottom(), table.bottom());
    // The top edge is the only one allowed to differ from the table, so it is held to a limit and
    // not to a number.
    QVERIFY(list.top() > panel->contentsRect().top());
    const Case cases[] = {
        {"beforeBox", 5370, 660, 2355, 330},
        {"afterBox", 5370, 1350, 2355, 330},
        {"runButton", 5625, 1905, 1695, 435},
        {"cancelButton", 5625, 5325, 1695, 435},
    };
    for (const Case& c : cases) {
      // The pointer is checked before use, and the name goes with the check so that a failure
      // tells which control is missing.
      auto* widget = panel->findChild<QWidget*>(QLatin1String(c.name));
      QVERIFY2(widget, c.name);
      QCOMPARE(widget->geometry(), TwipsRect(c.x, c.y, c.w, c.h));
    }
    QCOMPARE(testing::FindControl<QLabel>(*panel, "beforeLabel")->text(), QStringLiteral("ДО"));
    // Only the position is compared, hence the zero width and height; the label's size is left
    // open.
    QCOMPARE(testing::FindControl<QLabel>(*panel, "beforeLabel")->pos(),
             TwipsRect(5385, 405, 0, 0).topLeft());
    QCOMPARE(testing::FindControl<QLabel>(*panel, "afterLabel")->text(), QStringLiteral("ПОСЛЕ"));
    QCOMPARE(RunButton()->text(), QStringLiteral("Выполнить"));
    QCOMPARE(CancelButton()->text(), QStringLiteral("Отмена"));
  }

  void insertionRunsOnTickedLines() {
    Load(Crlf(QStringLiteral("%|N1 G00 X0|N2 G01 X10|M30|")));
    ToolButton(Tool::Insertion)->click();
    QVERIFY(Insertion()->isVisible());
    QVERIFY(!WorkArea()->isEnabled());
    QVERIFY(ToolButton(Tool::Scaling)->isEnabled());
    QAbstractItemModel* model = LineList()->model();
    // The text ends in a line break, yet the empty piece after it is not listed: four rows, not
    // five. The result below likewise ends at "M30" without a break.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("N2 G01 X10"));
    QCOMPARE(model->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    Tick(2);
    QCOMPARE(model->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::keyClicks(BeforeBox(), QStringLiteral("M00"));
    QTest::keyClicks(AfterBox(), QStringLiteral("M01"));
    QTest::mouseClick(RunButton(), Qt::LeftButton);
    QVERIFY(!Insertion()->isVisible());
    QVERIFY(WorkArea()->isEnabled());
    // The number given to inserted lines is the zero-based row, not the N word of the line itself;
    // the two merely agree here. The test with "A|B" shows it, where the second line has no number
    // and still yields "N1".
    QCOMPARE(Result(), Crlf(QStringLiteral("%|N1 G00 X0|N2 M00|N2 G01 X10|N2 M01|M30")));
    QCOMPARE(StripBarPixels(), TwipsToPixels(4755));

    // The next opening lists the current text unticked and keeps both texts.
    Load(Crlf(QStringLiteral("A|B")));
    ToolButton(Tool::Insertion)->click();
    // The model pointer was taken at the first opening, so this relies on the list keeping the
    // same model object and refilling it.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(BeforeBox()->text(), QStringLiteral("M00"));
    QCOMPARE(AfterBox()->text(), QStringLiteral("M01"));
    // With texts filled in but no line ticked, the run still succeeds: it copies the source
    // unchanged and shows no message.
    QTest::mouseClick(RunButton(), Qt::LeftButton);
    QCOMPARE(Result(), Crlf(QStringLiteral("A|B")));
  }

  // The panel works on the lines it took when it opened, so loading another text meanwhile changes
  // neither the rows nor the result. The empty box for the text before adds no line: one filled
  // box is enough.
  void insertionUsesTheLinesAsListed() {
    Load(Crlf(QStringLiteral("A|B")));
    ToolButton(Tool::Insertion)->click();
    Tick(1);
    Load(QStringLiteral("changed"));
    AfterBox()->setText(QStringLiteral("M30"));
    RunButton()->click();
    QCOMPARE(Result(), Crlf(QStringLiteral("A|B|N1 M30")));
  }

  // The refusal comes after the click, not by disabling the button. The panel stays open with the
  // work area locked, so the user can fill in a field and run again.
  void insertionWithBothFieldsEmptyTellsTheUser() {
    Load(QStringLiteral("A"));
    SetResult(QStringLiteral("kept"));
    ToolButton(Tool::Insertion)->click();
    Tick(0);
    services->AnswerMessage(MessageAnswer::Ok);
    RunButton()->click();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QCOMPARE(services->messages[0].text, kEmptyFields);
    QCOMPARE(services->messages[0].title, kReplaceTitle);
    QCOMPARE(services->messages[0].icon, MessageIcon::Information);
    QCOMPARE(services->messages[0].buttons, MessageButtons::Ok);
    QVERIFY(Insertion()->isVisible());
    QVERIFY(!WorkArea()->isEnabled());
    QCOMPARE(Result(), QStringLiteral("kept"));
  }

  void insertionCancelAndEsc() {
    Load(QStringLiteral("A"));
    SetResult(QStringLiteral("kept"));
    ToolButton(Tool::Insertion)->click();
    BeforeBox()->setText(QStringLiteral("X"));
    CancelButton()->click();
    QVERIFY(!Insertion()->isVisible());
    QVERIFY(WorkArea()->isEnabled());
    QCOMPARE(Result(), QStringLiteral("kept"));

    // Esc closes the panel without the exit question, whichever control has
    // the focus.
    ToolButton(Tool::Insertion)->click();
    form->activateWindow();
    // The text box holds the focus and so gets the key first; Esc must still reach the code that
    // closes the panel.
    BeforeBox()->setFocus();
    PressEsc();
    QVERIFY(!Insertion()->isVisible());
    QVERIFY(WorkArea()->isEnabled());
    QVERIFY(services->messages.empty());
    QCOMPARE(Result(), QStringLiteral("kept"));
    // Neither Cancel nor Esc clears the boxes; what was typed is offered at the next opening.
    QCOMPARE(BeforeBox()->text(), QStringLiteral("X"));
  }

  void button8WhileInsertionPanelIsOpen() {
    Load(QStringLiteral("X100"));
    ToolButton(Tool::Insertion)->click();
    QVERIFY(ToolButton(Tool::Scaling)->isEnabled());
    ToolButton(Tool::Scaling)->click();
    QVERIFY(Divisor()->isVisible());
    QVERIFY(Insertion()->isVisible());
    QVERIFY(!WorkArea()->isEnabled());
    // The divisor panel lies over the insertion panel.
    const QObjectList& siblings = Insertion()->parentWidget()->children();
    // Qt draws sibling widgets in the order of the parent's child list, later ones on top, so a
    // higher index means lying above.
    QVERIFY(siblings.indexOf(Divisor()) > siblings.indexOf(Insertion()));
    testing::SaveScreenshot(form.get(), QStringLiteral("panel_both.png"));

    // Esc closes the insertion panel and leaves the divisor panel shown; its OK then scales.
    PressEsc();
    QVERIFY(!Insertion()->isVisible());
    QVERIFY(Divisor()->isVisible());
    // Closing the insertion panel frees the work area although the divisor panel is still shown.
    QVERIFY(WorkArea()->isEnabled());
    QVERIFY(services->messages.empty());
    DivisorOk()->click();
    QVERIFY(!Divisor()->isVisible());
    // The divisor was not touched and stands at its initial 100, so 100 / 100 gives 1.
    QCOMPARE(Result(), QStringLiteral("X1"));
  }

  void insertionOnAMillionLines() {
    std::string text;
    // Each line takes 7 bytes, 7,000,000 in all, so the string never has to grow while it is
    // filled.
    text.reserve(8'000'000);
    for (int i = 1; i <= 1'000'000; ++i) text += "G1 X5\r\n";
    OpenProgramWith(text);
    ToolButton(Tool::Insertion)->click();
    QCoreApplication::processEvents();
    QCOMPARE(LineList()->model()->rowCount(), 1'000'000);

    // The later row is ticked first; the inserted lines must still come out in the order of the
    // text.
    Tick(999'999);
    Tick(40'000);
    AfterBox()->setText(QStringLiteral("M30"));
    RunButton()->click();
    const QString result = Result();
    // Numbers follow the rows as listed and are not shifted by lines inserted earlier: the last
    // row keeps N999999 although a line was added after row 40,000.
    QVERIFY(result.endsWith(QStringLiteral("G1 X5\r\nN999999 M30")));
    QVERIFY(result.contains(QStringLiteral("\r\nG1 X5\r\nN40000 M30\r\nG1 X5\r\n")));
  }

  void divisorPanelLayout() {
    Load(QStringLiteral("X123"));
    ToolButton(Tool::Scaling)->click();
    DivisorPanel* panel = Divisor();
    QCOMPARE(panel->objectName(), QStringLiteral("divisorPanel"));
    QCOMPARE(panel->title(), QStringLiteral("Делитель"));
    // At the table's place, grown about its centre only when the options need it.
    const QRect table = TwipsRect(2685, 3810, 4965, 2355);
    QCOMPARE(panel->width(), table.width());
    QVERIFY(panel->height() >= table.height());
    // One pixel of play, since growing by an odd number of pixels cannot keep the centre exactly.
    QVERIFY(std::abs(panel->geometry().center().y() - table.center().y()) <= 1);
    const char* captions[] = {"123*1000=123000", "123*100=12300", "123*10=1230",
                              "123/10=12.3",     "123/100=1.23",  "123/1000=0.123"};
    // The first pixel row still free for the next option. QRect::bottom() is the last row inside a
    // rectangle, so adding 1 after each option makes the next one start below it, and the check
    // after the loop keeps the last one within the frame.
    int below = panel->contentsRect().top();
    for (int i = 0; i < 6; ++i) {
      auto* option = panel->findChild<QRadioButton*>(QStringLiteral("presetButton_%1").arg(i));
      QVERIFY(option);
      QCOMPARE(option->text(), QString::fromLatin1(captions[i]));
      QCOMPARE(option->isChecked(), i == 4);
      // The caption at the normal size, whole, inside the frame, clear of its neighbours.
      QCOMPARE(option->font().pointSizeF(), panel->font().pointSizeF());
      QCOMPARE(option->x(), TwipsToPixels(165));
      QVERIFY(option->width() >= option->sizeHint().width());
      QVERIFY(option->height() >= option->sizeHint().height());
      QVERIFY(option->y() >= below);
      QVERIFY(option->geometry().right() < DivisorBox()->x());
      below = option->geometry().bottom() + 1;
    }
    QVERIFY(below <= panel->contentsRect().bottom() + 1);
    // The box keeps its top, height and right edge; it gives room to the captions.
    const QRect box = TwipsRect(2235, 240, 2310, 300);
    QCOMPARE(DivisorBox()->y(), box.y());
    QCOMPARE(DivisorBox()->height(), box.height());
    QCOMPARE(DivisorBox()->geometry().right(), box.right());
    QVERIFY(DivisorBox()->width() > box.width() / 2);
    QCOMPARE(DivisorBox()->text(), QStringLiteral("100"));
    auto* cancel = panel->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    auto* ok = panel->findChild<QPushButton*>(QStringLiteral("okButton"));
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
    QCOMPARE(ok->text(), QStringLiteral("ОК"));
    QCOMPARE(cancel->geometry(), TwipsRect(3180, 1200, 1485, 435));
    QCOMPARE(ok->geometry(), TwipsRect(3180, 1815, 1485, 435));
  }

  // Every turn divides the source again, never the previous result: after "X123000" the next
  // preset gives "X12300". The panel is reopened each time because "ОК" closes it.
  void eachPresetOnX123() {
    const char* results[] = {"X123000", "X12300", "X1230", "X12.3", "X1.23", "X0.123"};
    Load(QStringLiteral("X123"));
    for (int i = 0; i < 6; ++i) {
      ToolButton(Tool::Scaling)->click();
      QVERIFY(Divisor()->isVisible());
      QVERIFY(!WorkArea()->isEnabled());
      QRadioButton* option = Preset(i);
      QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
      QTest::mouseClick(DivisorOk(), Qt::LeftButton);
      QVERIFY(!Divisor()->isVisible());
      QVERIFY(WorkArea()->isEnabled());
      QCOMPARE(Result(), QString::fromLatin1(results[i]));
    }
    // Choosing the selected preset again writes its text over what was typed.
    ToolButton(Tool::Scaling)->click();
    TypeDivisor(QStringLiteral("7"));
    QTest::mouseClick(Preset(5), Qt::LeftButton, {}, QPoint(6, 6));
    QCOMPARE(DivisorBox()->text(), QStringLiteral("1000"));
  }

  void divisorBoxTakesWhatIsTyped() {
    Load(QStringLiteral("X123 Y5"));
    ToolButton(Tool::Scaling)->click();
    QLineEdit* box = DivisorBox();
    form->activateWindow();
    box->setFocus();
    // Typed key by key or pasted, the box keeps the text until it is left.
    struct Case {
      const char* typed;
      bool pasted;
      const char* afterLeaving;
      const char* result;
      // Rows that leave this out get false, meaning that no message is expected.
      bool signDropped = false;  // "ОК" says so first
    };
    // All rows divide X123 Y5, so 2.5 gives 49.2 and 2. Leaving the box turns a comma into a point
    // and drops spaces, a sign and needless zeros: " 0.50 " becomes ".5", giving 246 and 10. A
    // zero divides by 100, and "-0" loses its sign without a message. The plain "5" comes right
    // after "-5" on purpose: the notice about the sign must not carry over.
    const Case cases[] = {
        {"2.5", false, "2.5", "X49.2 Y2"},   {"2,5", false, "2.5", "X49.2 Y2"},
        {"2.5", true, "2.5", "X49.2 Y2"},    {" 0.50 ", false, ".5", "X246 Y10"},
        {"2.", false, "2", "X61.5 Y2.5"},    {"-5", false, "5", "X24.6 Y1", true},
        {"5", false, "5", "X24.6 Y1"},       {"-0", false, "0", "X1.23 Y0.05"},
        {"-5", true, "5", "X24.6 Y1", true}, {".001", false, ".001", "X123000 Y5000"},
    };
    for (const Case& c : cases) {
      const QString typed = QString::fromLatin1(c.typed);
      if (c.pasted) {
        // One insertion replaces the selection at a stroke, as pasting does, so the box sees no
        // partial texts.
        box->selectAll();
        box->insert(typed);
      } else {
        TypeDivisor(typed);
      }
      QCOMPARE(box->text(), typed);
      // Moving the focus to a preset is what counts as leaving the box. Focus events need an
      // active window, hence the activation above.
      Preset(0)->setFocus();
      QCOMPARE(box->text(), QString::fromLatin1(c.afterLeaving));
      // By now the box already shows "5", so the panel has to remember that a sign was dropped in
      // order to say so on "ОК".
      if (c.signDropped) services->AnswerMessage(MessageAnswer::Ok);
      DivisorOk()->click();
      QVERIFY(!Divisor()->isVisible());
      QCOMPARE(Result(), QString::fromLatin1(c.result));
      QCOMPARE(services->messages.size(), std::size_t{c.signDropped ? 1u : 0u});
      if (c.signDropped) {
        QCOMPARE(services->messages[0].text, QStringLiteral("Знак делителя не учитывается: деление на 5"));
        QCOMPARE(services->messages[0].buttons, MessageButtons::Ok);
      }
      // Empties the record so that each row counts its own messages from zero, then reopens the
      // panel for the next one. After the last row it stays open for the wrong texts below.
      services->messages.clear();
      ToolButton(Tool::Scaling)->click();
      box->setFocus();
    }

    // On "ОК" a text that is no number is said so, and the panel stays for it to be mended.
    SetResult(QStringLiteral("kept"));
    // A single comma is read as the decimal point, so "2,5," fails for its second one, as "1.2.3"
    // does. An exponent is refused as well.
    for (const char* wrong : {"abc", "1.2.3", "5x", "1e3", "2,5,"}) {
      TypeDivisor(QString::fromLatin1(wrong));
      services->AnswerMessage(MessageAnswer::Ok);
      DivisorOk()->click();
      QCOMPARE(services->messages.size(), std::size_t{1});
      QCOMPARE(services->messages.back().text, QStringLiteral("Делитель должен быть числом, например 2.5"));
      services->messages.clear();
      QVERIFY(Divisor()->isVisible());
      QVERIFY(!WorkArea()->isEnabled());
      QCOMPARE(box->text(), QString::fromLatin1(wrong));
      QCOMPARE(Result(), QStringLiteral("kept"));
    }
    // An emptied box still reads as 0, which divides by 100.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QString());
    DivisorOk()->click();
    QCOMPARE(Result(), QStringLiteral("X1.23 Y0.05"));
  }

  void typingADivisorMovesThePresetTick() {
    Load(QStringLiteral("X1"));
    ToolButton(Tool::Scaling)->click();
    QVERIFY(Preset(4)->isChecked());
    form->activateWindow();
    DivisorBox()->setFocus();
    TypeDivisor(QStringLiteral("2.5"));
    // No preset divides by 2.5, so none may stay ticked. Radio buttons that exclude one another,
    // Qt's default within one parent, normally keep one ticked, so a change to their grouping can
    // break this.
    for (int i = 0; i < 6; ++i) QVERIFY2(!Preset(i)->isChecked(), qPrintable(QString::number(i)));
    // A preset's own text, typed, ticks that preset; clicking a preset writes its text.
    TypeDivisor(QStringLiteral("0,01"));
    Preset(0)->setFocus();
    QCOMPARE(DivisorBox()->text(), QStringLiteral(".01"));
    // Preset 1 multiplies by 100, which as a divisor is .01. The tick thus depends on the value,
    // since "0,01" and ".01" are spelled differently.
    QVERIFY(Preset(1)->isChecked());
    QTest::mouseClick(Preset(5), Qt::LeftButton, {}, QPoint(6, 6));
    QCOMPARE(DivisorBox()->text(), QStringLiteral("1000"));
    QVERIFY(Preset(5)->isChecked());
    DivisorCancel()->click();
  }

  void divisorCancelOkAndEsc() {
    Load(QStringLiteral("G1"));
    SetResult(QStringLiteral("kept"));
    ToolButton(Tool::Scaling)->click();
    TypeDivisor(QStringLiteral("10"));
    DivisorCancel()->click();
    QVERIFY(!Divisor()->isVisible());
    QVERIFY(WorkArea()->isEnabled());
    QCOMPARE(Result(), QStringLiteral("kept"));

    // Esc makes the window usable again but leaves the panel shown.
    ToolButton(Tool::Scaling)->click();
    // Cancel gave up the scaling but not the divisor: the 10 is still there and preset 3, dividing
    // by 10, is ticked to match.
    QCOMPARE(DivisorBox()->text(), QStringLiteral("10"));
    QVERIFY(Preset(3)->isChecked());
    PressEsc();
    QVERIFY(Divisor()->isVisible());
    QVERIFY(WorkArea()->isEnabled());
    QVERIFY(services->messages.empty());
    QCOMPARE(Result(), QStringLiteral("kept"));

    // "ОК" writes the result even when nothing was scaled, and paints the
    // strip at once, before the event loop would.
    PaintCounter paints(*Strip());
    // The counter is attached just before this click, so earlier paints are not counted.
    DivisorOk()->click();
    QVERIFY(!Divisor()->isVisible());
    // G words are not scaled, so the source comes through as it was; only the vanished "kept"
    // shows that the result was written.
    QCOMPARE(Result(), QStringLiteral("G1"));
    // No event loop runs between the click and this check. A paint merely requested with update()
    // would still be waiting, so the count reaches 1 only if the strip is painted directly.
    QCOMPARE(paints.count, 1);
    QCOMPARE(StripBarPixels(), TwipsToPixels(4755));
  }

  // Checks nothing about the panels itself and only saves pictures. The first panel is cancelled
  // before the second opens, so that each picture shows one alone.
  void screenshots() {
    Load(Crlf(QStringLiteral("%|N1 G00 X0 Y0|N2 G01 X10 Y-5 F100|N3 G02 X5 Y5 I2.5 J0|(Привет)|M30")));
    ToolButton(Tool::Insertion)->click();
    Tick(2);
    BeforeBox()->setText(QStringLiteral("M00"));
    AfterBox()->setText(QStringLiteral("M01"));
    testing::SaveScreenshot(form.get(), QStringLiteral("panel_insertion.png"));
    CancelButton()->click();
    ToolButton(Tool::Scaling)->click();
    testing::SaveScreenshot(form.get(), QStringLiteral("panel_divisor.png"));
    DivisorCancel()->click();
  }
};

// Supplies main() with an application object and runs the slots above. As the class with Q_OBJECT
// is declared in a source file, the moc output has to be included after it, or its meta-object
// would be missing at link time.
QTEST_MAIN(PanelsTest)
#include "test_panels.moc"
