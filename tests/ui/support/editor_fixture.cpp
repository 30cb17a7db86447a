/*
 * Drives a real MainWindow for the tests and reads back what it shows. ShowEditor has to run
 * first, since it creates the services, table and form that the lookups and checks go through;
 * CloseAndCheck ends a test by destroying the form and then looking at what the services recorded.
 * Controls are looked up anew on each call, so no pointer to them is kept here. Pane texts come as
 * UTF-8 and are converted where a test compares code page bytes.
 */
#include "support/editor_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>

#include "core/text/code_page.h"
#include "ui/divisor_panel.h"
#include "ui/insertion_panel.h"
#include "ui/program_pane.h"
#include "ui/shapes.h"
#include "ui/statistics_window.h"

namespace stankopis::ui::testing {

// A file that can't be opened gives the same empty array as an empty file, so a test that must
// tell them apart has to check for the file itself.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A failed check returns from this function only: the test is marked failed, but the caller
  // still goes on to its next line.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

std::optional<LineMark> DrawnMark(ProgramPane* pane, long line) {
  using Sci = QsciScintillaBase;
  const auto at = static_cast<unsigned long>(line);
  // The marks' margin stands right of the line numbers.
  const int x = static_cast<int>(pane->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0UL)) + 2;
  const long start = pane->SendScintilla(Sci::SCI_POSITIONFROMLINE, at);
  const int y = static_cast<int>(pane->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start) +
                                 pane->SendScintilla(Sci::SCI_TEXTHEIGHT, at) / 2);
  const QImage drawn = pane->viewport()->grab().toImage();
  // A line scrolled out of view gives a point outside the picture, where there is no pixel to
  // read.
  if (!drawn.rect().contains(x, y)) return std::nullopt;
  const QColor colour = drawn.pixelColor(x, y);
  // The colours must match exactly, so a mark drawn blended or smoothed at this pixel would count
  // as none.
  for (const LineMark mark : {LineMark::Changed, LineMark::OnlyLeft, LineMark::OnlyRight})
    if (colour == MarkColour(mark)) return mark;
  return std::nullopt;
}

std::vector<long> DrawnMarks(ProgramPane* pane) {
  using Sci = QsciScintillaBase;
  std::vector<long> marked;
  const long first = pane->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
  const long last = std::min(first + pane->SendScintilla(Sci::SCI_LINESONSCREEN), pane->LineCount());
  for (long line = first; line < last; ++line)
    if (DrawnMark(pane, line)) marked.push_back(line);
  return marked;
}

// Both are defined here because the header only forward-declares QTemporaryDir, and deleting the
// one held by scratch needs the complete type.
EditorFixture::EditorFixture() = default;
EditorFixture::~EditorFixture() = default;

void EditorFixture::ShowEditor(const link::LineWatch& lineWatch) {
  CreateWindow(lineWatch);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void EditorFixture::CloseAndCheck() {
  if (form->isVisible()) {
    // The exit question is answered Yes; unsaved changes are then let go.
    services->AnswerMessage(MessageAnswer::Yes);
    // Queued only for unsaved changes, because an answer nobody asks for would fail the
    // AllAnswersUsed check below. Answers are used in order, so the exit question takes Yes and
    // the next question No.
    if (TitleSaysUnsaved()) services->AnswerMessage(MessageAnswer::No);
    QVERIFY(form->close());
  }
  // Destroyed before the checks, so that calls the window makes while going away are counted too.
  form.reset();
  QVERIFY2(services->unexpected.isEmpty(), qPrintable(services->unexpected.join(QLatin1Char('\n'))));
  QVERIFY2(services->AllAnswersUsed(), "scripted answers left over");
  // The list is shared by the whole process and isn't emptied here, so a window caught in one test
  // also fails later tests that end with this check.
  QVERIFY2(ModalWindowsSeen().isEmpty(), qPrintable(ModalWindowsSeen().join(',')));
}

void EditorFixture::PressEsc() {
  QWidget* target = QApplication::focusWidget();
  // Focus may be nowhere or in another window of the application; the key then goes to the main
  // window.
  if (!target || target->window() != form.get()) target = form.get();
  QTest::keyPress(target, Qt::Key_Escape);
  QTest::keyRelease(target, Qt::Key_Escape);
}

void EditorFixture::OpenProgramWith(std::string_view utf8) {
  if (!scratch) scratch = std::make_unique<QTemporaryDir>();
  const QString path = scratch->filePath(QStringLiteral("program.nc"));
  WriteAll(path, "N1\r\n");
  form->OpenProgramFile(path);
  // Confirms that the program was opened before its text is replaced. The file on disk keeps its
  // single block, whatever is put into the pane.
  QCOMPARE(PathLabel()->text(), path);
  SourcePane()->SetUtf8(utf8);
}

QString EditorFixture::AppFolder() { return QApplication::applicationDirPath() + QLatin1Char('/'); }

bool EditorFixture::TitleSaysUnsaved() const {
  return form->windowTitle().endsWith(QStringLiteral("* — Станкопис"));
}

MachineController& EditorFixture::Machine() const {
  auto* machine = form->findChild<MachineController*>();
  if (!machine) qFatal("no machine controller");
  return *machine;
}

// Plain findChild, because FindControl would abort the test when the window doesn't exist yet.
StatisticsWindow* EditorFixture::Statistics() const { return form->findChild<StatisticsWindow*>(); }

ProgramPane* EditorFixture::SourcePane() const { return FindControl<ProgramPane>(*form, "sourcePane"); }
ProgramPane* EditorFixture::ResultPane() const { return FindControl<ProgramPane>(*form, "resultPane"); }
QToolButton* EditorFixture::ToolButton(Tool tool) const {
  // The temporary byte array lives until the end of the full expression, so the name stays valid
  // throughout the lookup.
  return FindControl<QToolButton>(*form, ToolButtonName(tool).toLatin1().constData());
}
QPushButton* EditorFixture::ApplyButton() const { return FindControl<QPushButton>(*form, "applyButton"); }
QLabel* EditorFixture::PathLabel() const { return FindControl<QLabel>(*form, "pathLabel"); }
QLabel* EditorFixture::LineCountLabel() const { return FindControl<QLabel>(*form, "lineCountLabel"); }
QLabel* EditorFixture::Logo() const { return FindControl<QLabel>(*form, "logo"); }
QWidget* EditorFixture::WorkArea() const { return FindControl<QWidget>(*form, "workArea"); }
ProgressStripWidget* EditorFixture::Strip() const {
  return FindControl<ProgressStripWidget>(*form, "progressStrip");
}
int EditorFixture::StripBarPixels() const {
  const QWidget* bar = FindControl<QWidget>(*Strip(), "stripBar");
  // isHidden asks about the bar itself: a bar that merely sits in a hidden parent still reports
  // its width.
  return bar->isHidden() ? 0 : bar->width();
}
QAction* EditorFixture::Action(const char* name) const { return FindControl<QAction>(*form, name); }
QMenu* EditorFixture::FileMenu() const { return FindControl<QMenu>(*form, "fileMenu"); }
InsertionPanel* EditorFixture::Insertion() const {
  return FindControl<InsertionPanel>(*form, "insertionPanel");
}
DivisorPanel* EditorFixture::Divisor() const { return FindControl<DivisorPanel>(*form, "divisorPanel"); }

QString EditorFixture::SourceText() const {
  return QString::fromStdString(std::string(SourcePane()->Utf8()));
}
QString EditorFixture::ResultText() const {
  return QString::fromStdString(std::string(ResultPane()->Utf8()));
}

std::string EditorFixture::SourceBytes() const { return core::Utf8To1251(SourcePane()->Utf8()).bytes; }

std::string EditorFixture::ResultBytes() const { return core::Utf8To1251(ResultPane()->Utf8()).bytes; }

void EditorFixture::SetResultBytes(std::string_view bytes) const {
  ResultPane()->SetUtf8(core::Utf8From1251(bytes));
}

}  // namespace stankopis::ui::testing
