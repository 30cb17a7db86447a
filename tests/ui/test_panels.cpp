// Search and replace through the input boxes, the insertion panel Frame1 and
// the divisor panel Frame3, driven as the user drives them.

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "core/code_page.h"
#include "core/coordinate_scan.h"
#include "support/editor_fixture.h"
#include "ui/divisor_panel.h"
#include "ui/form1.h"
#include "ui/insertion_panel.h"
#include "ui/program_pane.h"
#include "ui/shapes.h"
#include "ui/twips.h"

using namespace stankopis;
using namespace stankopis::ui;

namespace {

const QString kReplaceTitle = QStringLiteral("Замена");
const QString kEmptyFields = QStringLiteral("Необходимо заполнить поля для вставки.");

QString Crlf(QString text) { return text.replace(QLatin1Char('|'), QStringLiteral("\r\n")); }

}  // namespace

class PanelsTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  void Load(const QString& text) {
    form->OpenedFile = QStringLiteral("/tmp/program.nc");
    form->Text2->SetUtf8(text.toStdString());
  }
  QString Source() const { return QString::fromStdString(std::string(form->Text2->Utf8())); }
  QString Result() const { return QString::fromStdString(std::string(form->Text3->Utf8())); }
  void SetResult(const QString& text) { form->Text3->SetUtf8(text.toStdString()); }

  QPoint InputBoxCorner() const {
    const QPoint corner = form->frameGeometry().topLeft();
    return {static_cast<int>(std::lround(corner.x() / PixelsPerTwip())) + 5000,
            static_cast<int>(std::lround(corner.y() / PixelsPerTwip()))};
  }

  void Replace(const QString& search, const QString& replacement) {
    services->AnswerInput(search);
    services->AnswerInput(replacement);
    form->Command1[7]->click();
  }

  void Tick(int row) {
    QListView* list = form->Frame1->List1;
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QRect item = list->visualRect(index);
    // The tick box stands at the left of the row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(item.left() + 10, item.center().y()));
  }

  void TypeDivisor(const QString& keys) {
    QLineEdit* box = form->Frame3->Text4;
    box->selectAll();
    QTest::keyClicks(box, keys);
  }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }

  void init() { ShowEditor(); }

  void cleanup() { CloseAndCheck(); }

  void replaceAsksTwiceAtTheWindowsCorner() {
    Load(Crlf(QStringLiteral("G1 X10|g1 Y5|G10")));
    Replace(QStringLiteral("g1"), QStringLiteral("g01"));
    QCOMPARE(Result(), Crlf(QStringLiteral("G01 X10|G01 Y5|G010")));
    QCOMPARE(Source(), Crlf(QStringLiteral("G1 X10|g1 Y5|G10")));

    QCOMPARE(services->inputs.size(), std::size_t{2});
    QCOMPARE(services->inputs[0].prompt, QStringLiteral("Что заменить?"));
    QCOMPARE(services->inputs[1].prompt, QStringLiteral("На что заменить:\r\r'g1'"));
    for (const auto& call : services->inputs) {
      QCOMPARE(call.title, kReplaceTitle);
      QCOMPARE(call.defaultText, QString());
      QCOMPARE(call.topLeftTwips, InputBoxCorner());
    }
    for (int i = 0; i <= 8; ++i) QVERIFY(form->Command1[static_cast<std::size_t>(i)]->isEnabled());

    // The boxes follow the window when it moves.
    form->move(form->pos() + QPoint(40, 30));
    Replace(QStringLiteral("X"), QStringLiteral("y"));
    QCOMPARE(services->inputs[2].topLeftTwips, InputBoxCorner());
  }

  void replaceRemembersItsTexts() {
    Load(QStringLiteral("AAA G1"));
    Replace(QStringLiteral("A"), QStringLiteral("aa"));
    QCOMPARE(Result(), QStringLiteral("AAAAAA G1"));

    // The next use offers both texts; a cancelled search keeps its text and
    // changes nothing.
    SetResult(QStringLiteral("kept"));
    services->AnswerInput(QString());
    form->Command1[7]->click();
    QCOMPARE(services->inputs.size(), std::size_t{3});
    QCOMPARE(services->inputs[2].defaultText, QStringLiteral("A"));
    QCOMPARE(Result(), QStringLiteral("kept"));

    // A cancelled replacement deletes and is remembered as empty.
    services->AnswerInput([](const testing::InputCall& call) { return call.defaultText; });
    services->AnswerInput([](const testing::InputCall& call) {
      if (call.defaultText != QStringLiteral("aa")) return QStringLiteral("wrong default");
      return QString();
    });
    form->Command1[7]->click();
    QCOMPARE(Result(), QStringLiteral(" G1"));

    Replace(QStringLiteral("G1"), QStringLiteral("x"));
    QCOMPARE(services->inputs[5].defaultText, QStringLiteral("A"));
    QCOMPARE(services->inputs[6].defaultText, QString());
    QCOMPARE(Result(), QStringLiteral("AAA X"));
  }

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
    form->Command1[7]->click();
    QCOMPARE(Result(), QStringLiteral("kept"));
    QVERIFY(services->messages.at(0).text.contains(QStringLiteral("中")));
  }

  void insertionPanelLayout() {
    Load(QStringLiteral("A"));
    form->Command1[6]->click();
    InsertionPanel* panel = form->Frame1;
    QCOMPARE(panel->objectName(), QStringLiteral("Frame1"));
    QCOMPARE(panel->title(), QStringLiteral("Вставка строк"));
    QCOMPARE(panel->geometry(), TwipsRect(1320, 3225, 7785, 5925));
    struct Case {
      const char* name;
      int x, y, w, h;
    };
    const Case cases[] = {
        {"List1", 105, 240, 5205, 5235},     {"Text1_0", 5370, 660, 2355, 330},
        {"Text1_1", 5370, 1350, 2355, 330},  {"Command4", 5625, 1905, 1695, 435},
        {"Command3", 5625, 5325, 1695, 435},
    };
    for (const Case& c : cases) {
      auto* widget = panel->findChild<QWidget*>(QLatin1String(c.name));
      QVERIFY2(widget, c.name);
      QCOMPARE(widget->geometry(), TwipsRect(c.x, c.y, c.w, c.h));
    }
    QCOMPARE(panel->Label4->text(), QStringLiteral("ДО"));
    QCOMPARE(panel->Label4->pos(), TwipsRect(5385, 405, 0, 0).topLeft());
    QCOMPARE(panel->Label5->text(), QStringLiteral("ПОСЛЕ"));
    QCOMPARE(panel->Command4->text(), QStringLiteral("Выполнить"));
    QCOMPARE(panel->Command3->text(), QStringLiteral("Отмена"));
  }

  void insertionRunsOnTickedLines() {
    Load(Crlf(QStringLiteral("%|N1 G00 X0|N2 G01 X10|M30|")));
    form->Strip().SetWidth(4755.0f);
    form->Command1[6]->click();
    QVERIFY(form->Frame1->isVisible());
    QVERIFY(!form->Frame2->isEnabled());
    QVERIFY(form->Command1[8]->isEnabled());
    QAbstractItemModel* model = form->Frame1->List1->model();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("N2 G01 X10"));
    QCOMPARE(model->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    Tick(2);
    QCOMPARE(model->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::keyClicks(form->Frame1->Text1[0], QStringLiteral("M00"));
    QTest::keyClicks(form->Frame1->Text1[1], QStringLiteral("M01"));
    QTest::mouseClick(form->Frame1->Command4, Qt::LeftButton);
    QVERIFY(!form->Frame1->isVisible());
    QVERIFY(form->Frame2->isEnabled());
    QCOMPARE(Result(), Crlf(QStringLiteral("%|N1 G00 X0|N2 M00|N2 G01 X10|N2 M01|M30")));
    QCOMPARE(form->StripView->BarWidth(), 4755.0f);

    // The next opening lists the current text unticked and keeps both texts.
    Load(Crlf(QStringLiteral("A|B")));
    form->Command1[6]->click();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(form->Frame1->Text1[0]->text(), QStringLiteral("M00"));
    QCOMPARE(form->Frame1->Text1[1]->text(), QStringLiteral("M01"));
    QTest::mouseClick(form->Frame1->Command4, Qt::LeftButton);
    QCOMPARE(Result(), Crlf(QStringLiteral("A|B")));
  }

  void insertionUsesTheLinesAsListed() {
    Load(Crlf(QStringLiteral("A|B")));
    form->Command1[6]->click();
    Tick(1);
    Load(QStringLiteral("changed"));
    form->Frame1->Text1[1]->setText(QStringLiteral("M30"));
    form->Frame1->Command4->click();
    QCOMPARE(Result(), Crlf(QStringLiteral("A|B|N1 M30")));
  }

  void insertionWithBothFieldsEmptyTellsTheUser() {
    Load(QStringLiteral("A"));
    SetResult(QStringLiteral("kept"));
    form->Command1[6]->click();
    Tick(0);
    services->AnswerMessage(MessageAnswer::Ok);
    form->Frame1->Command4->click();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QCOMPARE(services->messages[0].text, kEmptyFields);
    QCOMPARE(services->messages[0].title, kReplaceTitle);
    QCOMPARE(services->messages[0].icon, MessageIcon::Information);
    QCOMPARE(services->messages[0].buttons, MessageButtons::Ok);
    QVERIFY(form->Frame1->isVisible());
    QVERIFY(!form->Frame2->isEnabled());
    QCOMPARE(Result(), QStringLiteral("kept"));
  }

  void insertionCancelAndEsc() {
    Load(QStringLiteral("A"));
    SetResult(QStringLiteral("kept"));
    form->Command1[6]->click();
    form->Frame1->Text1[0]->setText(QStringLiteral("X"));
    form->Frame1->Command3->click();
    QVERIFY(!form->Frame1->isVisible());
    QVERIFY(form->Frame2->isEnabled());
    QCOMPARE(Result(), QStringLiteral("kept"));

    // Esc closes the panel without the exit question, whichever control has
    // the focus.
    form->Command1[6]->click();
    form->activateWindow();
    form->Frame1->Text1[0]->setFocus();
    PressEsc();
    QVERIFY(!form->Frame1->isVisible());
    QVERIFY(form->Frame2->isEnabled());
    QVERIFY(services->messages.empty());
    QCOMPARE(Result(), QStringLiteral("kept"));
    QCOMPARE(form->Frame1->Text1[0]->text(), QStringLiteral("X"));
  }

  void button8WhileInsertionPanelIsOpen() {
    Load(QStringLiteral("X100"));
    form->Command1[6]->click();
    QVERIFY(form->Command1[8]->isEnabled());
    form->Command1[8]->click();
    QVERIFY(form->Frame3->isVisible());
    QVERIFY(form->Frame1->isVisible());
    QVERIFY(!form->Frame2->isEnabled());
    // Frame3 lies over Frame1.
    const QObjectList& siblings = form->Frame1->parentWidget()->children();
    QVERIFY(siblings.indexOf(form->Frame3) > siblings.indexOf(form->Frame1));
    testing::SaveScreenshot(form.get(), QStringLiteral("panel_both.png"));

    // Esc closes Frame1 and leaves Frame3 shown; its OK then scales.
    PressEsc();
    QVERIFY(!form->Frame1->isVisible());
    QVERIFY(form->Frame3->isVisible());
    QVERIFY(form->Frame2->isEnabled());
    QVERIFY(services->messages.empty());
    form->Frame3->Command5[1]->click();
    QVERIFY(!form->Frame3->isVisible());
    QCOMPARE(Result(), QStringLiteral("X1"));
  }

  void insertionOnAMillionLines() {
    std::string text;
    text.reserve(8'000'000);
    for (int i = 1; i <= 1'000'000; ++i) text += "G1 X5\r\n";
    form->OpenedFile = QStringLiteral("/tmp/big.nc");
    form->Text2->SetUtf8(text);
    form->Command1[6]->click();
    QCoreApplication::processEvents();
    QCOMPARE(form->Frame1->List1->model()->rowCount(), 1'000'000);

    Tick(999'999);
    Tick(40'000);
    form->Frame1->Text1[1]->setText(QStringLiteral("M30"));
    form->Frame1->Command4->click();
    const QString result = Result();
    QVERIFY(result.endsWith(QStringLiteral("G1 X5\r\nN999999 M30")));
    QVERIFY(result.contains(QStringLiteral("\r\nG1 X5\r\nN40000 M30\r\nG1 X5\r\n")));
  }

  void divisorPanelLayout() {
    Load(QStringLiteral("X123"));
    form->Command1[8]->click();
    DivisorPanel* panel = form->Frame3;
    QCOMPARE(panel->objectName(), QStringLiteral("Frame3"));
    QCOMPARE(panel->title(), QStringLiteral("Делитель"));
    QCOMPARE(panel->geometry(), TwipsRect(2685, 3810, 4965, 2355));
    const int tops[] = {270, 615, 960, 1320, 1665, 2010};
    const char* captions[] = {"123*1000=123000", "123*100=12300", "123*10=1230",
                              "123/10=12.3",     "123/100=1.23",  "123/1000=0.123"};
    for (int i = 0; i < 6; ++i) {
      auto* option = panel->findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(i));
      QVERIFY(option);
      QCOMPARE(option->text(), QString::fromLatin1(captions[i]));
      QCOMPARE(option->geometry(), TwipsRect(165, tops[i], 1665, 240));
      QCOMPARE(option->isChecked(), i == 4);
    }
    QCOMPARE(panel->findChild<QLineEdit*>(QStringLiteral("Text4"))->geometry(),
             TwipsRect(2235, 240, 2310, 300));
    QCOMPARE(panel->Text4->text(), QStringLiteral("100"));
    auto* cancel = panel->findChild<QPushButton*>(QStringLiteral("Command5_0"));
    auto* ok = panel->findChild<QPushButton*>(QStringLiteral("Command5_1"));
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
    QCOMPARE(ok->text(), QStringLiteral("ОК"));
    QCOMPARE(cancel->geometry(), TwipsRect(3180, 1200, 1485, 435));
    QCOMPARE(ok->geometry(), TwipsRect(3180, 1815, 1485, 435));
  }

  void eachPresetOnX123() {
    const char* results[] = {"X123000", "X12300", "X1230", "X12.3", "X1.23", "X0.123"};
    Load(QStringLiteral("X123"));
    for (int i = 0; i < 6; ++i) {
      form->Command1[8]->click();
      QVERIFY(form->Frame3->isVisible());
      QVERIFY(!form->Frame2->isEnabled());
      QRadioButton* option = form->Frame3->Option1[static_cast<std::size_t>(i)];
      QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
      QTest::mouseClick(form->Frame3->Command5[1], Qt::LeftButton);
      QVERIFY(!form->Frame3->isVisible());
      QVERIFY(form->Frame2->isEnabled());
      QCOMPARE(Result(), QString::fromLatin1(results[i]));
    }
    // Choosing the selected preset again writes its text over what was typed.
    form->Command1[8]->click();
    TypeDivisor(QStringLiteral("7"));
    QTest::mouseClick(form->Frame3->Option1[5], Qt::LeftButton, {}, QPoint(6, 6));
    QCOMPARE(form->Frame3->Text4->text(), QStringLiteral("1000"));
  }

  void divisorBoxNormalisesWhileTyping() {
    Load(QStringLiteral("X123 Y5"));
    form->Command1[8]->click();
    QLineEdit* box = form->Frame3->Text4;
    struct Case {
      const char* keys;
      const char* shown;
      const char* afterwards;
    };
    const Case cases[] = {
        {"2.5", "2.5", "2.5"}, {"2.", "2.", "2"},    {"0.50", "0.50", ".5"},   {"-5", "5", "5"},
        {"5x", "5", "5"},      {"12.", "12.", "12"}, {".001", ".001", ".001"},
    };
    for (const Case& c : cases) {
      TypeDivisor(QString::fromLatin1(c.keys));
      QCOMPARE(box->text(), QString::fromLatin1(c.shown));
      QCOMPARE(box->cursorPosition(), int(box->text().size()));
      form->Frame3->DivisorText();
      QCOMPARE(box->text(), QString::fromLatin1(c.afterwards));
    }
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("0"));

    // A fractional divisor typed key by key scales by what was typed.
    TypeDivisor(QStringLiteral("2.5"));
    form->Frame3->Command5[1]->click();
    QCOMPARE(Result(), QStringLiteral("X49.2 Y2"));

    // The box leaves its typing state when it loses the focus.
    form->Command1[8]->click();
    form->activateWindow();
    box->setFocus();
    TypeDivisor(QStringLiteral("4."));
    QCOMPARE(box->text(), QStringLiteral("4."));
    form->Frame3->Option1[0]->setFocus();
    QCOMPARE(box->text(), QStringLiteral("4"));
    form->Frame3->Command5[0]->click();
  }

  void divisorCancelOkAndEsc() {
    Load(QStringLiteral("G1"));
    SetResult(QStringLiteral("kept"));
    form->Command1[8]->click();
    TypeDivisor(QStringLiteral("10"));
    form->Frame3->Command5[0]->click();
    QVERIFY(!form->Frame3->isVisible());
    QVERIFY(form->Frame2->isEnabled());
    QCOMPARE(Result(), QStringLiteral("kept"));

    // Esc makes the window usable again but leaves the panel shown.
    form->Command1[8]->click();
    QCOMPARE(form->Frame3->Text4->text(), QStringLiteral("10"));
    QVERIFY(form->Frame3->Option1[4]->isChecked());
    PressEsc();
    QVERIFY(form->Frame3->isVisible());
    QVERIFY(form->Frame2->isEnabled());
    QVERIFY(services->messages.empty());
    QCOMPARE(Result(), QStringLiteral("kept"));

    // "ОК" writes the result even when nothing was scaled, and redraws the strip.
    const int redraws = form->Strip().RedrawRequests();
    form->Frame3->Command5[1]->click();
    QVERIFY(!form->Frame3->isVisible());
    QCOMPARE(Result(), QStringLiteral("G1"));
    QCOMPARE(form->Strip().RedrawRequests(), redraws + 1);
    QCOMPARE(form->StripView->BarWidth(), 4755.0f);
  }

  void screenshots() {
    Load(Crlf(QStringLiteral("%|N1 G00 X0 Y0|N2 G01 X10 Y-5 F100|N3 G02 X5 Y5 I2.5 J0|(Привет)|M30")));
    form->Command1[6]->click();
    Tick(2);
    form->Frame1->Text1[0]->setText(QStringLiteral("M00"));
    form->Frame1->Text1[1]->setText(QStringLiteral("M01"));
    testing::SaveScreenshot(form.get(), QStringLiteral("panel_insertion.png"));
    form->Frame1->Command3->click();
    form->Command1[8]->click();
    testing::SaveScreenshot(form.get(), QStringLiteral("panel_divisor.png"));
    form->Frame3->Command5[0]->click();
  }
};

QTEST_MAIN(PanelsTest)
#include "test_panels.moc"
