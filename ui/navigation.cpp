/*
 * Builds the edit menu and carries out its undo, search, line jump and changed-line commands on
 * the two program panes. A focus listener remembers which pane was used last, and the commands ask
 * FocusedPane() for it, so a menu or button taking the focus does not change their target.
 * Stepping through changed lines is the exception: it goes to an installed step function first,
 * then to the result pane. A disabled pane is left alone by every command that would act on it.
 */
#include "ui/navigation.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <cmath>

#include "ui/find_bar.h"
#include "ui/program_pane.h"
#include "ui/services.h"
#include "ui/twips.h"

namespace stankopis::ui {

// The window is the QObject parent and so deletes this object. The order in panes_ matters: index
// 0 is the source and 1 the result, which BarOf, FocusedPane and GoToChangedLine rely on.
Navigation::Navigation(QMainWindow& window, Services& services, ProgramPane* sourcePane,
                       ProgramPane* resultPane)
    : QObject(&window), window_(window), services_(services), panes_{sourcePane, resultPane} {
  // Second in the bar, where an edit menu is looked for.
  auto* menu = new QMenu(QStringLiteral("Правка"), window.menuBar());
  // With fewer than two entries in the bar the null action makes insertMenu append, so the menu
  // lands second only if one menu was added before this runs.
  const QList<QAction*> inBar = window.menuBar()->actions();
  window.menuBar()->insertMenu(inBar.size() > 1 ? inBar[1] : nullptr, menu);
  menu->setObjectName(QStringLiteral("editMenu"));
  auto add = [&](const char* name, const QString& caption, const QKeySequence& key, auto slot) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    window.addAction(action);  // live while a panel disables the work area
    connect(action, &QAction::triggered, this, slot);
  };
  // A pane with the focus takes its own undo keys; the entries reach the
  // pane last used from anywhere else, the "<<<" button for one.
  add("undoAction", QStringLiteral("Отменить"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Undo(true); });
  add("redoAction", QStringLiteral("Повторить"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { Undo(false); });
  menu->addSeparator();
  add("findAction", QStringLiteral("Найти..."), QKeySequence(Qt::CTRL | Qt::Key_F),
      [this] { OpenFindBar(); });
  add("findNextAction", QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3), [this] { FindNext(true); });
  add("findPreviousAction", QStringLiteral("Найти назад"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
      [this] { FindNext(false); });
  add("goToLineAction", QStringLiteral("Перейти к строке..."), QKeySequence(Qt::CTRL | Qt::Key_G),
      [this] { GoToLine(); });
  menu->addSeparator();
  add("nextChangedAction", QStringLiteral("Следующая изменённая строка"), QKeySequence(Qt::Key_F7),
      [this] { GoToChangedLine(true); });
  add("previousChangedAction", QStringLiteral("Предыдущая изменённая строка"),
      QKeySequence(Qt::SHIFT | Qt::Key_F7), [this] { GoToChangedLine(false); });
  // A null widget, as when the application loses the focus, keeps the last pane. Children of a
  // pane count as the pane itself.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (ProgramPane* pane : panes_)
      if (now && (now == pane || pane->isAncestorOf(now))) lastFocused_ = pane;
  });
}

// Until either pane has had the focus, commands go to the source pane.
ProgramPane* Navigation::FocusedPane() const { return lastFocused_ ? lastFocused_.data() : panes_[0]; }

// The reference into bars_ stores the new bar in its slot, so each pane gets one on first use and
// keeps its text.
FindBar* Navigation::BarOf(ProgramPane* pane) {
  FindBar*& bar = bars_[pane == panes_[0] ? 0 : 1];
  if (!bar) bar = new FindBar(pane);
  return bar;
}

void Navigation::OpenFindBar() {
  ProgramPane* pane = FocusedPane();
  if (!pane->isEnabled()) return;
  const QString selected = pane->selectedText();
  // Carries the search text from one pane to the other; if both bars hold text, the result pane's
  // wins.
  for (FindBar* other : bars_)
    if (other && !other->Text().isEmpty()) lastText_ = other->Text();
  FindBar* bar = BarOf(pane);
  // A short selection on one line is what the user means to find.
  if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) && !selected.contains(QLatin1Char('\r')) &&
      selected.size() < 100)
    bar->Open(selected);
  else
    bar->Open(lastText_);
}

void Navigation::FindNext(bool forward) {
  ProgramPane* pane = FocusedPane();
  if (!pane->isEnabled()) return;
  FindBar* bar = BarOf(pane);
  // An empty bar is opened with the last text and searched at once; with no such text it stays
  // open for typing.
  if (bar->Text().isEmpty()) {
    bar->Open(lastText_);
    if (bar->Text().isEmpty()) return;
  }
  lastText_ = bar->Text();
  bar->FindNext(forward);
}

void Navigation::GoToLine() {
  ProgramPane* pane = FocusedPane();
  if (!pane->isEnabled()) return;
  // Scintilla counts lines from 0 and the user from 1: on line index 4 the box offers 5, and an
  // entry of 5 goes back as 4.
  const long current = pane->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION,
                                           pane->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
  // Where the replace boxes stand.
  const QPoint position = InputBoxPosition(window_);
  const std::optional<QString> entry =
      services_.Input(QStringLiteral("Номер строки (1 - %1):").arg(pane->LineCount()),
                      QStringLiteral("Переход к строке"), QString::number(current + 1), position);
  if (!entry) return;
  bool ok = false;
  const long line = entry->trimmed().toLong(&ok);
  // Entries such as "12a", an empty string or 0 end the command without moving the caret.
  if (!ok || line < 1) return;
  pane->GoToLine(line - 1);
  pane->setFocus();
}

void Navigation::Undo(bool back) {
  ProgramPane* pane = FocusedPane();
  if (!pane->isEnabled()) return;
  if (back)
    pane->undo();
  else
    pane->redo();
  pane->setFocus();
}

void Navigation::GoToChangedLine(bool forward) {
  // True from the step function means it handled the key.
  if (changedLineStep_ && changedLineStep_(forward)) return;
  ProgramPane* result = panes_[1];
  if (!result->isEnabled()) return;
  const long line = result->NextChangedLine(forward);
  // A negative line means there is no changed line to go to. Others are already counted from 0, so
  // nothing is subtracted.
  if (line < 0) return;
  result->GoToLine(line);
  result->setFocus();
}

}  // namespace stankopis::ui
