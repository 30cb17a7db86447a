// The main window's side of the sum check and the viewer: "Сумма" appends
// the listing and reports, "Визуально" fills the shared table and opens the
// viewer once, reopening it after "Выход".

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>

#include "core/operations/coordinate_scan.h"
#include "core/operations/operation_catalogue.h"
#include "support/editor_fixture.h"
#include "support/find_control.h"
#include "support/viewer_pixels.h"
#include "ui/divisor_panel.h"
#include "ui/main_window.h"
#include "ui/program_pane.h"
#include "ui/shapes.h"
#include "ui/twips.h"
#include "ui/viewer_window.h"

using namespace stankopis;
using namespace stankopis::ui;

class MainWindowScanTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

  // The sum check's listing of the program init opens.
  const QByteArray kListing = "X 10,Y 5,Z 0\r\nX 0,Y 0,Z-2\r\nX .006,Y-5,Z 2\r\n";
  QByteArray ResultBytes() const { return QByteArray::fromStdString(std::string(ResultPane()->Utf8())); }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }

  void init() {
    ShowEditor();
    // Of the five lines only the three N lines carry coordinates. That gives three blocks in the
    // table, while the viewer's list shows all five lines.
    OpenProgramWith("%\r\nN1 X10 Y5\r\nN2 Z-2\r\nN3 X-10 Y-5 Z2 X0.006 X0.006\r\nM30");
  }

  void cleanup() { CloseAndCheck(); }

  void sumReportAndAppendedListing() {
    SetResultBytes("before\r\n");
    services->AnswerMessage(MessageAnswer::Ok);
    ToolButton(Tool::SumCheck)->click();
    QCOMPARE(services->messages.size(), std::size_t{1});
    const auto& call = services->messages.front();
    QCOMPARE(call.title, QStringLiteral("Контрольная сумма"));
    QCOMPARE(call.icon, MessageIcon::Information);
    QCOMPARE(call.buttons, MessageButtons::Ok);
    QCOMPARE(call.text, QStringLiteral("Сумма X= .012\rСумма Y= 0\rСумма Z= 0\r"
                                       "Всего X- 4\rВсего Y- 2\rВсего Z- 2"));
    const QByteArray listing = "X 10,Y 5,Z 0\r\nX 0,Y 0,Z-2\r\nX .006,Y-5,Z 2\r\n";
    QCOMPARE(QByteArray::fromStdString(std::string(ResultPane()->Utf8())), "before\r\n" + listing);
    // Its rows are its own: the table the viewer draws holds the moves.
    QCOMPARE(table->blockCount, 0);
    QCOMPARE(StripBarPixels(), TwipsToPixels(4755));

    // A listing is no program: the next one, of "Сумма" or "Визуально", takes
    // its place behind what stands in front of it, and only that is applied.
    QVERIFY(ApplyButton()->isEnabled());
    SourcePane()->SetUtf8("N1 X1\r\nN2 Y2");
    services->AnswerMessage(MessageAnswer::Ok);
    ToolButton(Tool::SumCheck)->click();
    const QByteArray second = "X 1,Y 0,Z 0\r\nX 0,Y 2,Z 0\r\n";
    QCOMPARE(QByteArray::fromStdString(std::string(ResultPane()->Utf8())), "before\r\n" + second);
    ToolButton(Tool::Viewer)->click();
    QCOMPARE(table->blockCount, 2);
    form->Viewer()->close();
    QCOMPARE(QByteArray::fromStdString(std::string(ResultPane()->Utf8())), "before\r\n" + second);
    ApplyButton()->click();
    QCOMPARE(QByteArray::fromStdString(std::string(SourcePane()->Utf8())), QByteArray("before\r\n"));
  }

  void applyTakesOnlyWhatStandsInFrontOfAListing() {
    struct Case {
      const char* front;    // in the result pane before "Сумма"
      const char* typed;    // typed at the pane's start afterwards
      const char* applied;  // nothing: "<<<" is disabled
    };
    const Case cases[] = {
        {"", "", nullptr},
        {"", "G90 ", "G90 "},
        {"N5 X5", "", "N5 X5"},
        {"N5 X5", "G90 ", "G90 N5 X5"},
    };
    for (const Case& c : cases) {
      OpenProgramWith("N1 X10 Y5\r\nN2 Z-2");
      SetResultBytes(c.front);
      services->AnswerMessage(MessageAnswer::Ok);
      ToolButton(Tool::SumCheck)->click();
      // An edit in front of the listing moves where it starts.
      if (*c.typed) {
        ResultPane()->setCursorPosition(0, 0);
        QTest::keyClicks(ResultPane(), QString::fromLatin1(c.typed));
      }
      QCOMPARE(ApplyButton()->isEnabled(), c.applied != nullptr);
      if (!c.applied) {
        ApplyButton()->click();
        QCOMPARE(SourceText(), QStringLiteral("N1 X10 Y5\r\nN2 Z-2"));
        continue;
      }
      services->AnswerMessage(MessageAnswer::Ok);
      ToolButton(Tool::SumCheck)->click();
      QCOMPARE(ResultText().count(QStringLiteral("X 10,Y 5,Z 0")), 1);
      ApplyButton()->click();
      QCOMPARE(SourceText(), QString::fromLatin1(c.applied));
    }
  }

  void ctrlZRightAfterApplyUndoesIt() {
    form->activateWindow();
    SourcePane()->SetUtf8("N1 X01.50");
    ToolButton(Tool::RemoveZeros)->click();
    // The button gets the focus first, so the check below proves that applying itself moves the
    // focus to the source pane. Left on the button, Ctrl+Z would not reach the text.
    ApplyButton()->setFocus();
    QTest::mouseClick(ApplyButton(), Qt::LeftButton);
    QCOMPARE(SourceText(), QStringLiteral("N1 X1.5"));
    QCOMPARE(QApplication::focusWidget(), SourcePane());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // A single Ctrl+Z brings back the whole old text, so applying has to be one undo step and not
    // a clearing followed by an insertion.
    QCOMPARE(SourceText(), QStringLiteral("N1 X01.50"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(SourceText(), QStringLiteral("N1 X1.5"));
  }

  void editMenuActsOnThePaneWithTheFocus() {
    auto* menu = form->findChild<QMenu*>(QStringLiteral("editMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Правка"));
    QStringList captions;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) captions << action->text();
    QCOMPARE(captions.mid(0, 5),
             (QStringList{"Отменить", "Повторить", "Найти...", "Найти далее", "Найти назад"}));
    QVERIFY(captions.contains(QStringLiteral("Перейти к строке...")));
    // Second in the menu bar, after "Файл".
    QCOMPARE(form->menuBar()->actions().at(1)->menu(), menu);

    form->activateWindow();
    SourcePane()->SetUtf8("N1 X1");
    ResultPane()->SetUtf8("R");
    // The order matters: the result pane comes last and so is the pane last used when the focus
    // goes to the button. Both get one typed letter, so an undo that went to the wrong pane would
    // show.
    for (ProgramPane* pane : {SourcePane(), ResultPane()}) {
      pane->setFocus();
      pane->setCursorPosition(0, 0);
      QTest::keyClicks(pane, QStringLiteral("a"));
    }
    // From the "<<<" button the entries reach the pane last used.
    ApplyButton()->setFocus();
    Action("undoAction")->trigger();
    QCOMPARE(ResultText(), QStringLiteral("R"));
    QCOMPARE(SourceText(), QStringLiteral("aN1 X1"));
    SourcePane()->setFocus();
    Action("undoAction")->trigger();
    QCOMPARE(SourceText(), QStringLiteral("N1 X1"));
    Action("redoAction")->trigger();
    QCOMPARE(SourceText(), QStringLiteral("aN1 X1"));
  }

  void unreadableSourceGivesNoReport() {
    SourcePane()->setText(QStringLiteral("N1 X1 ☺"));
    services->AnswerMessage(MessageAnswer::Ok);  // the warning about the character
    ToolButton(Tool::SumCheck)->click();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(services->messages.front().title != QStringLiteral("Контрольная сумма"));
    // The refusal comes before the scan: nothing was read into the shared table, so no numbers of
    // a half-read program are left there.
    QCOMPARE(table->blockCount, 0);
  }

  void viewerOpensOnceAndAgainAfterExit() {
    ToolButton(Tool::Viewer)->click();
    ViewerWindow* viewer = form->Viewer();
    QVERIFY(viewer);
    auto* blockList = testing::FindControl<QListView>(*viewer, "blockList");
    auto* refreshButton = testing::FindControl<QPushButton>(*viewer, "refreshButton");
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->isWindow());
    QVERIFY(viewer->windowState() & Qt::WindowMaximized);
    // Every line of the program, "%" lines too.
    QCOMPARE(blockList->model()->rowCount(), 5);
    QCOMPARE(blockList->model()->index(1, 0).data().toString(), QStringLiteral("N1 X10 Y5"));

    refreshButton->click();
    QCOMPARE(testing::NextBlockShown(*viewer), 4);
    // Shown again while open: same window, not initialised, list follows the new table.
    SourcePane()->SetUtf8("N1 X1\r\nN2 X2\r\nN3 X3\r\nN4 X4");
    ToolButton(Tool::Viewer)->click();
    QCOMPARE(form->Viewer(), viewer);
    QCOMPARE(testing::NextBlockShown(*viewer), 4);
    QCOMPARE(blockList->model()->rowCount(), 4);
    refreshButton->click();
    QCOMPARE(testing::NextBlockShown(*viewer), 5);

    testing::FindControl<QPushButton>(*viewer, "exitButton")->click();
    QVERIFY(!viewer->isVisible());
    ToolButton(Tool::Viewer)->click();
    QCOMPARE(form->Viewer(), viewer);
    QVERIFY(viewer->isVisible());
    QCOMPARE(testing::NextBlockShown(*viewer), 1);
  }

  // The list reads the lines where the source pane holds them, so an edit
  // shows there once its events are handled.
  void listFollowsTheSourcePane() {
    ToolButton(Tool::Viewer)->click();
    auto* blockList = testing::FindControl<QListView>(*form->Viewer(), "blockList");
    QCOMPARE(blockList->model()->index(1, 0).data().toString(), QStringLiteral("N1 X10 Y5"));
    // The lower line is edited first: the line put in at the top afterwards moves it from row 1 to
    // row 2, where the check looks for it.
    SourcePane()->setCursorPosition(1, 0);
    SourcePane()->insert(QStringLiteral("G01 "));
    SourcePane()->setCursorPosition(0, 0);
    SourcePane()->insert(QStringLiteral("O1\r\n"));
    // Waits because the list takes the edit over only when events are handled. Five lines and the
    // new one make six.
    QTRY_COMPARE(blockList->model()->rowCount(), 6);
    QCOMPARE(blockList->model()->index(2, 0).data().toString(), QStringLiteral("G01 N1 X10 Y5"));
    form->Viewer()->close();
  }

  void doubleClickInTheListSelectsTheSourceLine() {
    ToolButton(Tool::Viewer)->click();
    auto* blockList = testing::FindControl<QListView>(*form->Viewer(), "blockList");
    const QModelIndex entry = blockList->model()->index(2, 0);
    QSignalSpy activated(form->Viewer(), &ViewerWindow::LineActivated);
    emit blockList->doubleClicked(entry);
    QCOMPARE(activated.size(), 1);
    // Lines are counted from 0 here: 0 is "%", 1 is N1, 2 is N2, the same count as the rows of the
    // list.
    QCOMPARE(activated.front().front().value<std::int64_t>(), std::int64_t{2});
    QCOMPARE(SourcePane()->selectedText(), QStringLiteral("N2 Z-2"));
    int lineFrom = -1, indexFrom = -1, lineTo = -1, indexTo = -1;
    SourcePane()->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    QCOMPARE(lineFrom, 2);
    QCOMPARE(indexFrom, 0);

    // A lone CR or LF is no line end for the scan, though the pane breaks there.
    SourcePane()->SetUtf8("N1 X1 (a\rb)\r\nN2 X2 (c\nd)\r\nN3 X3");
    ToolButton(Tool::Viewer)->click();
    emit blockList->doubleClicked(blockList->model()->index(2, 0));
    QCOMPARE(SourcePane()->selectedText(), QStringLiteral("N3 X3"));
    emit blockList->doubleClicked(blockList->model()->index(1, 0));
    QCOMPARE(SourcePane()->selectedText(), QStringLiteral("N2 X2 (c\nd)"));
  }

  // "Визуально" runs the sum check too, whose listing joins the result pane
  // behind the viewer once the viewer's first picture is painted.
  void viewersListingFollowsItsFirstPicture() {
    SetResultBytes("before\r\n");
    ToolButton(Tool::Viewer)->click();
    QObject scope;
    std::optional<QByteArray> atPicture;
    connect(form->Viewer(), &ViewerWindow::PictureShown, &scope, [&] {
      if (!atPicture) atPicture = ResultBytes();
    });
    // Only the window system's and the posted events: no timer of the
    // fixture's, which would put the listing in first, fires meanwhile.
    for (int round = 0; round < 1000 && !atPicture; ++round)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                      QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    QVERIFY(atPicture.has_value());
    QCOMPARE(*atPicture, QByteArray("before\r\n"));
    QTRY_COMPARE(ResultBytes(), "before\r\n" + kListing);
    QCOMPARE(table->blockCount, 3);
    form->Viewer()->close();
  }

  // What the user does before that picture finds the listing in, as it
  // would had the listing come first.
  void whatComesBeforeThePictureFindsTheListingIn() {
    const QString program = SourceText();
    ToolButton(Tool::RemoveZeros)->click();
    const QByteArray zeros = ResultBytes();
    struct Case {
      const char* name;
      std::function<void()> act;  // events, straight after the click
      QByteArray result;          // the result pane then, and after the picture
      QString source;
    };
    const Case cases[] = {
        {"<<< applies what stands in front of the listing",
         [&] { QTest::mouseClick(ApplyButton(), Qt::LeftButton); }, "before\r\n" + kListing,
         QStringLiteral("before\r\n")},
        {"typing in the source", [&] { QTest::keyClicks(SourcePane(), QStringLiteral("G1 ")); },
         "before\r\n" + kListing, "G1 " + program},
        {"another tool replaces the listing",
         [&] { QTest::mouseClick(ToolButton(Tool::RemoveZeros), Qt::LeftButton); }, zeros, program},
        {"Esc closes the viewer", [&] { QTest::keyClick(form->Viewer(), Qt::Key_Escape); },
         "before\r\n" + kListing, program},
    };
    for (const Case& c : cases) {
      SourcePane()->SetUtf8(program.toStdString());
      SourcePane()->setCursorPosition(0, 0);
      SetResultBytes("before\r\n");
      ToolButton(Tool::Viewer)->click();
      QSignalSpy shown(form->Viewer(), &ViewerWindow::PictureShown);
      c.act();
      QVERIFY2(ResultBytes() == c.result, c.name);
      QVERIFY2(SourceText() == c.source, c.name);
      // Nothing comes after.
      if (form->Viewer()->isVisible()) QTRY_VERIFY2(!shown.isEmpty(), c.name);
      QCoreApplication::processEvents();
      QVERIFY2(ResultBytes() == c.result, c.name);
      form->Viewer()->close();
    }
  }

  void operationsMenuListsTheCatalogue() {
    auto* menu = form->findChild<QMenu*>(QStringLiteral("operationsMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Операции"));
    QStringList captions;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) captions << action->text();
    QStringList listed;
    for (const core::OperationEntry& entry : core::kOperations)
      listed << QString::fromUtf8(entry.caption.data(), static_cast<qsizetype>(entry.caption.size()));
    // Beside the catalogue: the statistics' window and the switch for comments.
    listed << "Сведения о программе"
           << "Изменять и комментарии";
    QCOMPARE(captions, listed);

    // An entry of a button does what the button does.
    services->AnswerMessage(MessageAnswer::Ok);
    form->findChild<QAction*>(QStringLiteral("operation_sum"))->trigger();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QCOMPARE(services->messages.front().title, QStringLiteral("Контрольная сумма"));
  }

  void inCommentsItemRewritesCommentsTooAndIsRemembered() {
    auto inComments = [this] { return form->findChild<QAction*>(QStringLiteral("inCommentsAction")); };
    QVERIFY(inComments()->isCheckable());
    QVERIFY(!inComments()->isChecked());
    const char* source = "G1X+01.50 (MSG,Load+tool 0020)\r\nX100;X+100";
    struct Case {
      Tool tool;
      const char* leaving;   // the item off
      const char* changing;  // on: as before comments were left alone
    };
    const Case cases[] = {
        {Tool::RemoveZeros, "G1X+1.5 (MSG,Load+tool 0020)\r\nX100;X+100",
         "G1X+1.5 (MSG,Load+tool 20)\r\nX100;X+100"},
        {Tool::RemovePlus, "G1X01.50 (MSG,Load+tool 0020)\r\nX100;X+100",
         "G1X01.50 (MSG,Loadtool 0020)\r\nX100;X100"},
        {Tool::InsertSpaces, "G1 X+01.50 (MSG,Load+tool 0020)\r\nX100;X+100",
         "G1 X+01.50 ( MSG, Load+ tool 0020)\r\nX100; X+100"},
        {Tool::Scaling, "G1X+0.015 (MSG,Load+tool 0020)\r\nX1;X+100",
         "G1X+0.015 (MSG,Load+tool 0020)\r\nX1;X+1"},
    };
    for (const bool changing : {false, true}) {
      if (changing) {
        inComments()->trigger();
        QVERIFY(services->Settings().value(QStringLiteral("operations/changeComments")).toBool());
        // A new window over the same settings starts with the item ticked.
        form.reset();
        form = std::make_unique<MainWindow>(*services, *table);
        form->show();
        OpenProgramWith("N1");
        QVERIFY(inComments()->isChecked());
      }
      for (const Case& c : cases) {
        SourcePane()->SetUtf8(source);
        ToolButton(c.tool)->click();
        if (c.tool == Tool::Scaling) testing::FindControl<QPushButton>(*Divisor(), "okButton")->click();
        QCOMPARE(ResultText(), QString::fromLatin1(changing ? c.changing : c.leaving));
      }
    }
    inComments()->trigger();
    QVERIFY(!services->Settings().value(QStringLiteral("operations/changeComments")).toBool());
  }

  void conversionsWriteTheResultPaneAndSayOnceAboutSetPositions() {
    OpenProgramWith("G90 X10.5\r\nX12\r\nG92 X0\r\nX5\r\nG28 X1");
    services->AnswerMessage(MessageAnswer::Ok);
    form->findChild<QAction*>(QStringLiteral("operation_incremental"))->trigger();
    QCOMPARE(QByteArray::fromStdString(std::string(ResultPane()->Utf8())),
             QByteArray("G91 X10.5\r\nX1.5\r\nG92 X0\r\nX5\r\nG90\r\nG28 X1"));
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(services->messages.front().text.contains(QStringLiteral("G92")));

    OpenProgramWith("G91 X1\r\nX2");
    form->findChild<QAction*>(QStringLiteral("operation_absolute"))->trigger();
    QCOMPARE(QByteArray::fromStdString(std::string(ResultPane()->Utf8())), QByteArray("G90 X1\r\nX3"));
    QCOMPARE(services->messages.size(), std::size_t{1});  // nothing to say
  }

  // Scaling says which lines hold axis words it could not scale.
  void scalingNamesTheLinesItCouldNotScale() {
    OpenProgramWith("X100 K50 R20\r\nZ#1 Y [1]");
    services->AnswerMessage(MessageAnswer::Ok);
    ToolButton(Tool::Scaling)->click();
    testing::FindControl<QPushButton>(*Divisor(), "okButton")->click();
    QCOMPARE(ResultText(), QStringLiteral("X1 K0.5 R0.2\r\nZ#1 Y [1]"));
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(services->messages.front().text.startsWith(QStringLiteral("В строке 2 ")));
  }

  // A program whose meaning a conversion cannot keep is rewritten only when
  // the user answers "Всё равно переписать", and then with a warning.
  void conversionAsksBeforeRewritingWhatItCannotKeep() {
    OpenProgramWith("G91 X1\r\no100 repeat [3]\r\nX1\r\no100 endrepeat");
    services->AnswerMessage(MessageAnswer::Cancel);
    form->findChild<QAction*>(QStringLiteral("operation_absolute"))->trigger();
    QCOMPARE(services->messages.size(), std::size_t{1});
    const auto asked = services->messages.front();
    QCOMPARE(asked.buttons, MessageButtons::RewriteAnyway);
    QVERIFY(asked.text.startsWith(QStringLiteral("Строка 2: ")));
    QCOMPARE(QByteArray::fromStdString(std::string(ResultPane()->Utf8())), QByteArray());

    services->AnswerMessage(MessageAnswer::Yes);
    services->AnswerMessage(MessageAnswer::Ok);
    form->findChild<QAction*>(QStringLiteral("operation_absolute"))->trigger();
    QCOMPARE(QByteArray::fromStdString(std::string(ResultPane()->Utf8())),
             QByteArray("G90 X1\r\no100 repeat [3]\r\nX2\r\no100 endrepeat"));
    QCOMPARE(services->messages.size(), std::size_t{3});
    QVERIFY(services->messages.back().text.contains(QStringLiteral("переписана построчно")));
  }
};

QTEST_MAIN(MainWindowScanTest)
#include "test_main_window_scan.moc"
