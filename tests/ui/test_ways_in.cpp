// Ways into a program besides the open dialog: a file dropped on the window
// and the recent-files menu. Each ends in the same reading as "Открыть...".

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup_options.h"
#include "files/program_file.h"
#include "support/editor_fixture.h"
#include "ui/divisor_panel.h"
#include "ui/insertion_panel.h"
#include "ui/main_window.h"
#include "ui/program_pane.h"
#include "ui/recent_files.h"

using namespace stankopis;
using namespace stankopis::ui;

namespace {

// How a panel comes to be shown when a file is dropped.
enum class PanelState {
  Insertion,
  Divisor,
  DivisorAfterEsc,             // the work area usable again, the panel still shown
  InsertionAfterDivisorClosed  // the same for the insertion panel under a closed divisor panel
};

}  // namespace

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so an enum used as a
// column needs this declaration, made at global scope and before its first use.
Q_DECLARE_METATYPE(PanelState)
Q_DECLARE_METATYPE(MessageAnswer)

class WaysInTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  // Replaced in init(), which destroys the previous QTemporaryDir and with it the folder on disk,
  // so a path from one test means nothing in the next.
  std::unique_ptr<QTemporaryDir> dir;

  // Opened without QIODevice::Text, so "\r\n" and "\n" reach the disk exactly as given. The QFile
  // closes as the method returns, which flushes the bytes before a test opens the path. A failed
  // open goes unreported here and shows up later as a missing file.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
  }

  // True when the window took the drop.
  bool Drop(QMimeData& data) {
    // The event keeps only a pointer to the data; sendEvent delivers at once, so the caller's
    // object needs to live no longer than this call.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    // Qt sends no drop to a widget that refused the drag, so the imitation stops here as well. A
    // test that needs the drop delivered after a refusal must send the event itself.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    return drop.isAccepted();
  }

  bool DropFiles(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    // fromLocalFile gives file: URLs, the form in which a file manager hands over its files. The
    // paths keep their order, which decides the file that opens when there are several.
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    return Drop(data);
  }

  // Reads the menu afresh on each call and leaves out the separators and the clearing action, so
  // index 0 is the file opened last and index 1 the one before it.
  QList<QAction*> RecentEntries() const {
    QList<QAction*> entries;
    for (QAction* action : testing::FindControl<QMenu>(*form, "recentMenu")->actions())
      if (!action->isSeparator() && action->objectName() != QStringLiteral("clearRecentAction"))
        entries << action;
    return entries;
  }

  QStringList RecentPaths() const {
    QStringList paths;
    // The entry's text holds just a number and the file name, as in "&1 p11.nc"; the full path is
    // in the tool tip.
    for (QAction* action : RecentEntries()) paths << action->toolTip();
    return paths;
  }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }

  // Qt Test runs this before each test function and again before each data row, so rows do not
  // share files or a window.
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    ShowEditor();
  }

  // Qt Test calls this after a failed test too, so the closing steps are not skipped when a
  // QCOMPARE returns early.
  void cleanup() { CloseAndCheck(); }

  void fileNamedOnTheCommandLine() {
    const QString good = Write(QStringLiteral("good.nc"), "N1 X1\r\n");
    // Passed as encoded bytes, the form a command-line argument has, while most other tests pass a
    // QString.
    form->OpenProgramFile(QFile::encodeName(good).toStdString());
    QCOMPARE(SourceText(), QStringLiteral("N1 X1"));
    QCOMPARE(PathLabel()->text(), good);

    // A name in Windows-1251 bytes, as copied from a Windows share: read,
    // and saved back under the same bytes.
    const std::string name = QFile::encodeName(dir->path()).toStdString() + "/\xe4\xe5\xf2\xe0\xeb\xfc.nc";
    {
      // Created with fopen because Write takes a QString, and encoding that for a UTF-8 file
      // system would give other bytes than the ones in this name.
      std::FILE* file = std::fopen(name.c_str(), "wb");
      QVERIFY(file);
      std::fputs("N2 Y2\n", file);
      std::fclose(file);
    }
    form->OpenProgramFile(name);
    QCOMPARE(SourceText(), QStringLiteral("N2 Y2"));
    SourcePane()->insert(QStringLiteral("G1 "));
    Action("saveAction")->trigger();
    std::FILE* saved = std::fopen(name.c_str(), "rb");
    QVERIFY(saved);
    char back[32] = {};
    // The length read is kept so that the comparison covers exactly the bytes in the file; the ten
    // expected ones fit easily into the 32-byte buffer.
    const std::size_t length = std::fread(back, 1, sizeof back, saved);
    std::fclose(saved);
    // The file was made with a lone LF and comes back with CR LF, so saving writes its own line
    // breaks and does not keep those it read.
    QCOMPARE(std::string(back, length), std::string("G1 N2 Y2\r\n"));

    // A missing file is reported, and the window goes on with what it had.
    services->AnswerMessage(MessageAnswer::Ok);
    form->OpenProgramFile(dir->filePath(QStringLiteral("missing.nc")).toStdString());
    QCOMPARE(services->messages.back().text,
             QStringLiteral("53\r") +
                 QString::fromStdString(files::MakeFailure(files::FailureNumber::FileNotFound).description) +
                 QStringLiteral(": ") + dir->filePath(QStringLiteral("missing.nc")));
    QCOMPARE(SourceText(), QStringLiteral("G1 N2 Y2"));
    QVERIFY(form->isVisible());
  }

  // Calls the argument parser directly, with no window involved. File names are compared as raw
  // bytes, which the "\xe4.nc" row relies on, since that is not valid UTF-8.
  void commandLineArguments() {
    struct Case {
      std::vector<const char*> arguments;
      const char* file;  // null: none
      const char* error;
    };
    const Case cases[] = {
        {{}, nullptr, ""},
        {{"a.nc"}, "a.nc", ""},
        {{"--", "-odd.nc"}, "-odd.nc", ""},
        {{"\xe4.nc"}, "\xe4.nc", ""},
        {{"-x"}, nullptr, "неизвестный параметр «-x»"},
        {{"a.nc", "b.nc"}, "a.nc", "можно открыть только один файл, лишний аргумент «b.nc»"},
    };
    for (const Case& c : cases) {
      // The first element stands for the program's own name, which a real argv carries. No null
      // pointer is added at the end, so the parser has to stop by the count.
      std::vector<char*> argv = {const_cast<char*>("stankopis")};
      for (const char* argument : c.arguments) argv.push_back(const_cast<char*>(argument));
      const app::FileRequest request = app::FindFileRequest(static_cast<int>(argv.size()), argv.data());
      QCOMPARE(request.error, std::string(c.error));
      // A row that expects an error is settled by its text alone; its file column is not compared.
      if (c.error[0] != 0) continue;
      // QCOMPARE leaves the function on a mismatch, so the next line dereferences the optional
      // only when it holds a value.
      QCOMPARE(request.file.has_value(), c.file != nullptr);
      if (c.file) QCOMPARE(*request.file, std::string(c.file));
    }
  }

  void droppedFileOpensAsTheDialogWould() {
    const QString path = Write(QStringLiteral("a.nc"), "  N1 X1  \nN2\r\n");
    QVERIFY(DropFiles({path}));
    // Opening strips the spaces around "N1 X1", turns the lone LF into CR LF and drops the break
    // after the last line, which leaves the two lines that the counter shows.
    QCOMPARE(SourceText(), QStringLiteral("N1 X1\r\nN2"));
    QCOMPARE(PathLabel()->text(), path);
    QCOMPARE(LineCountLabel()->text(), QStringLiteral("Кол-во строк:2"));
    QVERIFY(services->messages.empty());
  }

  void dropOfSeveralFilesOpensTheFirstAndSaysSo() {
    const QString a = Write(QStringLiteral("a.nc"), "N1\r\n");
    const QString b = Write(QStringLiteral("b.nc"), "N2\r\n");
    // The answer has to be in place before the drop, because the message is shown and answered
    // while the drop is being delivered.
    services->AnswerMessage(MessageAnswer::Ok);
    QVERIFY(DropFiles({a, b}));
    QCOMPARE(SourceText(), QStringLiteral("N1"));
    QCOMPARE(services->messages.size(), std::size_t{1});
    QCOMPARE(services->messages[0].text, QStringLiteral("Открыт только первый из 2 файлов: a.nc"));
  }

  void foldersAndOtherDropsAreRefusedQuietly() {
    // A folder also arrives as a local file URL, so the scheme alone cannot tell it from a
    // program; the other two drops have no local file at all.
    QVERIFY(!DropFiles({dir->path()}));
    QMimeData text;
    text.setText(QStringLiteral("N1 X1"));
    QVERIFY(!Drop(text));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.nc"))});
    QVERIFY(!Drop(web));
    // The label shows the application folder until a program is opened, so finding it unchanged
    // proves that none of the three drops got through.
    QCOMPARE(PathLabel()->text(), AppFolder());
    QVERIFY(services->messages.empty());
  }

  void dropAsksAboutUnsavedChangesFirst() {
    const QString a = Write(QStringLiteral("a.nc"), "N1\r\n");
    const QString b = Write(QStringLiteral("b.nc"), "N2\r\n");
    QVERIFY(DropFiles({a}));
    SourcePane()->insert(QStringLiteral("X9 "));
    services->AnswerMessage(MessageAnswer::Cancel);
    // Whether a cancelled drop counts as accepted is left open here; the test fixes only that the
    // old file and its edited text stay.
    DropFiles({b});
    QCOMPARE(services->messages[0].text, QStringLiteral("Сохранить изменения в файле a.nc?"));
    QCOMPARE(PathLabel()->text(), a);
    QCOMPARE(SourceText(), QStringLiteral("X9 N1"));
  }

  // Qt Test pairs this with the test of the same name and runs that once per row; QFETCH finds the
  // value by the column name "state".
  void noDropWhileAPanelIsShown_data() {
    QTest::addColumn<PanelState>("state");
    QTest::newRow("insertion panel") << PanelState::Insertion;
    QTest::newRow("divisor panel") << PanelState::Divisor;
    QTest::newRow("divisor panel after Esc") << PanelState::DivisorAfterEsc;
    QTest::newRow("insertion panel after the divisor panel") << PanelState::InsertionAfterDivisorClosed;
  }

  void noDropWhileAPanelIsShown() {
    // A drop would leave the panel on the program it replaced: the insertion
    // panel's list and ticks are the old program's lines.
    QFETCH(PanelState, state);
    const QString a = Write(QStringLiteral("a.nc"), "N1 X100\r\n");
    const QString b = Write(QStringLiteral("b.nc"), "N2\r\n");
    form->OpenProgramFile(a);
    form->activateWindow();
    // activateWindow only makes a request, which the window system grants later, so the test waits
    // for it before clicking tools and pressing keys.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(b)});
    // A drag let in before the panel was shown is still refused at the drop.
    QDragEnterEvent early(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &early);
    QVERIFY(early.isAccepted());
    switch (state) {
      case PanelState::Insertion:
        ToolButton(Tool::Insertion)->click();
        break;
      case PanelState::Divisor:
        ToolButton(Tool::Scaling)->click();
        break;
      case PanelState::DivisorAfterEsc:
        ToolButton(Tool::Scaling)->click();
        PressEsc();
        break;
      // The divisor panel is opened on top of the insertion panel and then cancelled, which leaves
      // the insertion panel shown by itself.
      case PanelState::InsertionAfterDivisorClosed:
        ToolButton(Tool::Insertion)->click();
        ToolButton(Tool::Scaling)->click();
        testing::FindControl<QPushButton>(*Divisor(), "cancelButton")->click();
        break;
    }
    // Taken after the clicks and compared again after both refused events, so a refusal that
    // closed a panel or switched the work area on or off would be caught.
    const bool insertionShown = Insertion()->isVisible();
    const bool divisorShown = Divisor()->isVisible();
    const bool workAreaEnabled = WorkArea()->isEnabled();
    // Without a visible panel the refusals below would prove nothing about panels.
    QVERIFY(insertionShown || divisorShown);

    // Sent directly and not through Drop(), which would start with a new drag, have it refused and
    // never deliver the drop.
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    QVERIFY(!drop.isAccepted());
    // A new drag is not let in at all.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    QVERIFY(!enter.isAccepted());

    QCOMPARE(PathLabel()->text(), a);
    QCOMPARE(SourceText(), QStringLiteral("N1 X100"));
    QCOMPARE(Insertion()->isVisible(), insertionShown);
    QCOMPARE(Divisor()->isVisible(), divisorShown);
    QCOMPARE(WorkArea()->isEnabled(), workAreaEnabled);
    QVERIFY(services->messages.empty());

    // With the panels closed the same file drops in.
    if (insertionShown) testing::FindControl<QPushButton>(*Insertion(), "cancelButton")->click();
    if (divisorShown) testing::FindControl<QPushButton>(*Divisor(), "cancelButton")->click();
    // The program was not edited on the way, so the drop goes ahead without a question about
    // unsaved changes.
    QVERIFY(DropFiles({b}));
    QCOMPARE(PathLabel()->text(), b);
  }

  void recentFilesMostRecentFirstAndAtMostTen() {
    QStringList opened;
    for (int i = 0; i < 12; ++i) {
      // Prepending keeps this list in the order expected of the menu: after the loop it runs from
      // p11.nc down to p0.nc.
      opened.prepend(Write(QStringLiteral("p%1.nc").arg(i), "N1\r\n"));
      form->OpenProgramFile(opened.front());
    }
    // Twelve files were opened, so the oldest ones beyond kLimit must have fallen off the end.
    QCOMPARE(RecentPaths(), opened.mid(0, RecentFiles::kLimit));
    QCOMPARE(RecentEntries().front()->text(), QStringLiteral("&1 p11.nc"));
    // Opening one again moves it to the front instead of listing it twice.
    form->OpenProgramFile(opened[4]);
    // Index 4 is p7.nc, counted down from p11.nc. Moving it must leave the length at kLimit, with
    // no second entry for it.
    QCOMPARE(RecentPaths().front(), opened[4]);
    QCOMPARE(RecentPaths().size(), RecentFiles::kLimit);
    QCOMPARE(RecentPaths().count(opened[4]), 1);

    // A save under another name is remembered too, and the next run sees the list.
    services->ChooseFile(dir->filePath(QStringLiteral("saved.nc")));
    Action("saveAsAction")->trigger();
    QCOMPARE(RecentPaths().front(), dir->filePath(QStringLiteral("saved.nc")));
    const QStringList before = RecentPaths();
    // The old window is destroyed before the new one is built, so the list has to come from
    // something stored outside the window.
    form.reset();
    form = std::make_unique<MainWindow>(*services, *table);
    QCOMPARE(RecentPaths(), before);
  }

  void choosingARecentFileOpensIt() {
    const QString a = Write(QStringLiteral("a.nc"), "N1 A\r\n");
    const QString b = Write(QStringLiteral("b.nc"), "N2 B\r\n");
    form->OpenProgramFile(a);
    form->OpenProgramFile(b);
    // b.nc was opened last and stands at index 0, so index 1 is a.nc.
    RecentEntries()[1]->trigger();
    QCOMPARE(SourceText(), QStringLiteral("N1 A"));
    QCOMPARE(PathLabel()->text(), a);
  }

  void recentFileAsksAboutUnsavedChangesFirst_data() {
    QTest::addColumn<bool>("missing");  // the recent file is gone
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QByteArray>("onDisk");  // of the program that was open
    const QString question = QStringLiteral("Сохранить изменения в файле b.nc?");
    // The text inserted by the test goes in front of the first line, so b.nc holds the second
    // value only if it was saved before being replaced.
    const QByteArray old = "N2 B\r\n", edited = "X9 N2 B\r\n";
    QTest::newRow("cancel") << false << MessageAnswer::Cancel << question << false << old;
    // "No" drops the edit: a.nc opens and b.nc keeps its old bytes on disk.
    QTest::newRow("no") << false << MessageAnswer::No << question << true << old;
    QTest::newRow("yes") << false << MessageAnswer::Yes << question << true << edited;
    // Nothing would replace the changes, so nothing is asked about them.
    QTest::newRow("missing file")
        << true << MessageAnswer::Ok
        << QStringLiteral("53\r") +
               QString::fromStdString(files::MakeFailure(files::FailureNumber::FileNotFound).description)
        << false << old;
  }

  void recentFileAsksAboutUnsavedChangesFirst() {
    QFETCH(bool, missing);
    QFETCH(MessageAnswer, answer);
    QFETCH(QString, asked);
    QFETCH(bool, opens);
    QFETCH(QByteArray, onDisk);
    const QString a = Write(QStringLiteral("a.nc"), "N1 A\r\n");
    const QString b = Write(QStringLiteral("b.nc"), "N2 B\r\n");
    form->OpenProgramFile(a);
    form->OpenProgramFile(b);
    SourcePane()->insert(QStringLiteral("X9 "));
    // Removed only after both files were opened, so the entry is already in the menu when its file
    // disappears.
    if (missing) QFile::remove(a);
    services->AnswerMessage(answer);
    RecentEntries()[1]->trigger();
    QCOMPARE(services->messages.size(), std::size_t{1});
    // A failure names the file it is about.
    QCOMPARE(services->messages[0].text, missing ? asked + QStringLiteral(": ") + a : asked);
    QCOMPARE(PathLabel()->text(), opens ? a : b);
    QCOMPARE(SourceText(), opens ? QStringLiteral("N1 A") : QStringLiteral("X9 N2 B"));
    QCOMPARE(testing::ReadAll(b), onDisk);
    // The title reports unsaved changes exactly when the edited program is still open, which
    // covers both the cancelled and the missing-file rows.
    QCOMPARE(TitleSaysUnsaved(), !opens);
  }

  void missingRecentFileIsRemovedWithTheFailure() {
    const QString a = Write(QStringLiteral("a.nc"), "N1\r\n");
    const QString b = Write(QStringLiteral("b.nc"), "N2\r\n");
    form->OpenProgramFile(a);
    form->OpenProgramFile(b);
    QFile::remove(a);
    services->AnswerMessage(MessageAnswer::Ok);
    RecentEntries()[1]->trigger();
    QCOMPARE(services->messages.size(), std::size_t{1});
    const files::FileFailure notFound = files::MakeFailure(files::FailureNumber::FileNotFound);
    QCOMPARE(
        services->messages[0].text,
        QStringLiteral("53\r") + QString::fromStdString(notFound.description) + QStringLiteral(": ") + a);
    // Only the entry whose file was not found goes; b.nc stays in the list and in the window.
    QCOMPARE(RecentPaths(), QStringList({b}));
    QCOMPARE(SourceText(), QStringLiteral("N2"));
  }

  // A name written in Windows-1251 (not UTF-8) is shown with its bytes read
  // so, and reached by its bytes: from the command line, from the recent
  // files, and from them again in the next run.
  void windows1251NameShownAndOpenedAgain() {
    const std::string name = "\xc4\xe5\xf2\xe0\xeb\xfc.nc";  // "Деталь.nc" in Windows-1251
    const std::string path = dir->path().toStdString() + "/" + name;
    {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      QVERIFY(file);
      std::fputs("N1 X1\r\n", file);
      std::fclose(file);
    }
    const QString shown = dir->path() + QStringLiteral("/Деталь.nc");
    form->OpenProgramFile(path);
    QCOMPARE(SourceText(), QStringLiteral("N1 X1"));
    QVERIFY2(form->windowTitle().startsWith(QStringLiteral("Деталь.nc")), qPrintable(form->windowTitle()));
    QCOMPARE(PathLabel()->text(), shown);
    QCOMPARE(RecentEntries().front()->text(), QStringLiteral("&1 Деталь.nc"));
    // The tool tip holds the decoded name, which is not the name on disk, so an entry needs the
    // original bytes from elsewhere to reopen the file.
    QCOMPARE(RecentPaths().front(), shown);

    // Saved to its own bytes, not to a name made from what is shown.
    SourcePane()->insert(QStringLiteral("G1 "));
    Action("saveAction")->trigger();
    std::FILE* saved = std::fopen(path.c_str(), "rb");
    QVERIFY(saved);
    char back[32] = {};
    const std::size_t length = std::fread(back, 1, sizeof back, saved);
    std::fclose(saved);
    QCOMPARE(std::string(back, length), std::string("G1 N1 X1\r\n"));

    // Opening another program first moves the entry to index 1 and makes the click below a real
    // change of file.
    form->OpenProgramFile(Write(QStringLiteral("b.nc"), "N2\r\n"));
    RecentEntries()[1]->trigger();
    QCOMPARE(SourceText(), QStringLiteral("G1 N1 X1"));
    QVERIFY(services->messages.empty());

    // The next run finds the same entry and opens it.
    MainWindow again(*services, *table);
    // Collected by hand because RecentEntries reads the fixture's window, not this second one. The
    // file was reopened last, so its entry has number 1.
    QList<QAction*> entries;
    for (QAction* action : testing::FindControl<QMenu>(again, "recentMenu")->actions())
      if (action->text() == QStringLiteral("&1 Деталь.nc")) entries << action;
    QCOMPARE(entries.size(), 1);
    entries.front()->trigger();
    QCOMPARE(testing::FindControl<QLabel>(again, "pathLabel")->text(), shown);
    QVERIFY(services->messages.empty());
  }

  void clearingTheList() {
    form->OpenProgramFile(Write(QStringLiteral("a.nc"), "N1\r\n"));
    QAction* clear = testing::FindControl<QAction>(*form, "clearRecentAction");
    QVERIFY(clear->isEnabled());
    clear->trigger();
    QVERIFY(RecentPaths().isEmpty());
    // Looked up by name again, so the check also holds if clearing the list replaces the action
    // object.
    QVERIFY(!testing::FindControl<QAction>(*form, "clearRecentAction")->isEnabled());
    // The shortcuts of the menu's other entries stay as they were.
    QCOMPARE(Action("openAction")->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(Action("saveAction")->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(Action("saveAsAction")->shortcut(), QKeySequence(Qt::Key_F6));
    QCOMPARE(Action("aboutAction")->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(Action("exitAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  }
};

// Supplies a main that creates the application object and runs the private slots as tests. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(WaysInTest)
#include "test_ways_in.moc"
