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
#include "ui/main_window.h"
#include "ui/program_pane.h"
#include "ui/shapes.h"
#include "ui/viewer_window.h"

using namespace stankopis;
using namespace stankopis::ui;

class MainWindowScanTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }

  void init() {
    ShowEditor();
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
    const QByteArray listing = "X 10,Y-5,Z 0\r\nX 0,Y 0,Z-2\r\nX .006,Y 5,Z 2\r\n";
    QCOMPARE(QByteArray::fromStdString(std::string(ResultPane()->Utf8())), "before\r\n" + listing);
    QCOMPARE(table->BlockCount, 3);
    QCOMPARE(Strip()->BarWidth(), 4755.0f);

    // A second run appends again.
    services->AnswerMessage(MessageAnswer::Ok);
    ToolButton(Tool::SumCheck)->click();
    QCOMPARE(QByteArray::fromStdString(std::string(ResultPane()->Utf8())), "before\r\n" + listing + listing);
  }

  void unreadableSourceGivesNoReport() {
    SourcePane()->setText(QStringLiteral("N1 X1 ☺"));
    services->AnswerMessage(MessageAnswer::Ok);  // the warning about the character
    ToolButton(Tool::SumCheck)->click();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(services->messages.front().title != QStringLiteral("Контрольная сумма"));
    QCOMPARE(table->BlockCount, 0);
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
    QCOMPARE(blockList->model()->rowCount(), 3);
    QCOMPARE(blockList->model()->index(0, 0).data().toString(), QStringLiteral("N1 X10 Y5"));
    QCOMPARE(table->BlockText.size(), std::size_t{4});

    refreshButton->click();
    QCOMPARE(viewer->NextBlock(), 4);
    // Shown again while open: same window, not initialised, list follows the new table.
    SourcePane()->SetUtf8("N1 X1\r\nN2 X2\r\nN3 X3\r\nN4 X4");
    ToolButton(Tool::Viewer)->click();
    QCOMPARE(form->Viewer(), viewer);
    QCOMPARE(viewer->NextBlock(), 4);
    QCOMPARE(blockList->model()->rowCount(), 4);
    refreshButton->click();
    QCOMPARE(viewer->NextBlock(), 5);

    testing::FindControl<QPushButton>(*viewer, "exitButton")->click();
    QVERIFY(!viewer->isVisible());
    ToolButton(Tool::Viewer)->click();
    QCOMPARE(form->Viewer(), viewer);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->NextBlock(), 1);
  }
};

QTEST_MAIN(MainWindowScanTest)
#include "test_main_window_scan.moc"
