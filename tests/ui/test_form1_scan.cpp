// The main window's side of the sum check and the viewer: "Сумма" appends
// the listing and reports, "Визуально" fills the shared table and opens the
// viewer once, reopening it after "Выход".

#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/coordinate_scan.h"
#include "support/editor_fixture.h"
#include "support/find_control.h"
#include "ui/form1.h"
#include "ui/program_pane.h"
#include "ui/viewer_window.h"

using namespace stankopis;
using namespace stankopis::ui;

// Runs the main window's sum and viewer commands by number through Dispatch, then checks the
// message boxes, the result text and the shared table they leave behind. Before each test a window
// is created and given the same short program, and cleanup takes it down again. The answer to a
// message box is queued before the command that asks for it, and the table is read after Dispatch
// returns.
class Form1ScanTest : public QObject, public testing::WindowFixture<Form1> {
  Q_OBJECT

 private slots:
  void init() {
    CreateWindow();
    form->OpenedFile = QStringLiteral("/tmp/part.nc");
    // Three of the five lines carry coordinates, which gives three blocks. N3 has three X words:
    // the sum takes all of them, the listing shows the last.
    form->SetSourceText("%\r\nN1 X10 Y5\r\nN2 Z-2\r\nN3 X-10 Y-5 Z2 X0.006 X0.006\r\nM30");
  }

  void cleanup() { DestroyAndCheckCalls(); }

  void sumReportAndAppendedListing() {
    form->SetResultText("before\r\n");
    services->AnswerMessage(MessageAnswer::Ok);
    form->Dispatch(4);
    QCOMPARE(services->messages.size(), std::size_t{1});
    const auto& call = services->messages.front();
    QCOMPARE(call.title, QStringLiteral("Контрольная сумма"));
    QCOMPARE(call.icon, MessageIcon::Information);
    QCOMPARE(call.buttons, MessageButtons::Ok);
    // X is 10 - 10 + .006 + .006 = .012 from four words, Y is 5 - 5 from two, Z is -2 + 2 from
    // two.
    QCOMPARE(call.text, QStringLiteral("Сумма X= .012\rСумма Y= 0\rСумма Z= 0\r"
                                       "Всего X- 4\rВсего Y- 2\rВсего Z- 2"));
    // Y is listed with its sign turned: N1's Y5 becomes Y-5. An axis the block does not name is
    // listed as 0.
    const QByteArray listing = "X 10,Y-5,Z 0\r\nX 0,Y 0,Z-2\r\nX .006,Y 5,Z 2\r\n";
    QCOMPARE(QByteArray(form->Text3->Utf8().data(), static_cast<int>(form->Text3->Utf8().size())),
             "before\r\n" + listing);
    QCOMPARE(table->BlockCount, 3);
    QCOMPARE(form->Strip().Width(), 4755.0f);

    // A second run appends again.
    services->AnswerMessage(MessageAnswer::Ok);
    form->Dispatch(4);
    QCOMPARE(QByteArray(form->Text3->Utf8().data(), static_cast<int>(form->Text3->Utf8().size())),
             "before\r\n" + listing + listing);
  }

  void unreadableSourceGivesNoReport() {
    form->Text2->setText(QStringLiteral("N1 X1 ☺"));
    services->AnswerMessage(MessageAnswer::Ok);  // the warning about the character
    form->Dispatch(4);
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(services->messages.front().title != QStringLiteral("Контрольная сумма"));
    QCOMPARE(table->BlockCount, 0);
  }

  void viewerOpensOnceAndAgainAfterExit() {
    form->Dispatch(5);
    ViewerWindow* viewer = form->Viewer();
    QVERIFY(viewer);
    auto* blockList = testing::FindControl<QListView>(*viewer, "blockList");
    auto* refreshButton = testing::FindControl<QPushButton>(*viewer, "refreshButton");
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->isWindow());
    QVERIFY(viewer->windowState() & Qt::WindowMaximized);
    QCOMPARE(blockList->model()->rowCount(), 3);
    QCOMPARE(blockList->model()->index(0, 0).data().toString(), QStringLiteral("N1 X10 Y5"));
    // One text more than the three rows of the list.
    QCOMPARE(table->BlockText.size(), std::size_t{4});

    refreshButton->click();
    // Refreshing runs through all three blocks and ends one past the last.
    QCOMPARE(viewer->NextBlock(), 4);
    // Shown again while open: same window, not initialised, list follows the new table.
    form->SetSourceText("N1 X1\r\nN2 X2\r\nN3 X3\r\nN4 X4");
    form->Dispatch(5);
    QCOMPARE(form->Viewer(), viewer);
    QCOMPARE(viewer->NextBlock(), 4);
    QCOMPARE(blockList->model()->rowCount(), 4);
    refreshButton->click();
    QCOMPARE(viewer->NextBlock(), 5);

    testing::FindControl<QPushButton>(*viewer, "exitButton")->click();
    QVERIFY(!viewer->isVisible());
    form->Dispatch(5);
    // Exit hides the window without destroying it, so the same pointer comes back, but this time
    // the run starts over from block 1.
    QCOMPARE(form->Viewer(), viewer);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->NextBlock(), 1);
  }
};

QTEST_MAIN(Form1ScanTest)
#include "test_form1_scan.moc"
