#include "ui/program_pane.h"

#include <Qsci/qscicommandset.h>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>

#include "core/code_page.h"

namespace stankopis::ui {

ProgramPane::ProgramPane(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  setWrapMode(WrapNone);
  setEolMode(EolWindows);
  setMarginWidth(0, 0);
  setMarginWidth(1, 0);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(9);
  setFont(font);
  // Ctrl+Y redoes by default; Ctrl+Shift+Z is the other usual key.
  if (QsciCommand* redo = standardCommands()->find(QsciCommand::Redo))
    redo->setAlternateKey(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z).toCombined());
  textColour_ = color();
  backgroundColour_ = paper();
}

std::string_view ProgramPane::Utf8() const {
  const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
  if (length == 0) return {};
  const auto* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
  return {bytes, length};
}

void ProgramPane::SetUtf8(std::string_view utf8) {
  // A history that is emptied at once need not hold a copy of the text first.
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  SendScintilla(SCI_CLEARALL);
  AppendUtf8(utf8);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
}

void ProgramPane::SetText1251(std::string_view bytes) {
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  SendScintilla(SCI_CLEARALL);
  AppendText1251(bytes);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
}

void ProgramPane::AppendText1251(std::string_view bytes) { AppendUtf8(core::Utf8From1251(bytes)); }

void ProgramPane::ReplaceUndoably(std::string_view utf8) {
  SendScintilla(SCI_BEGINUNDOACTION);
  SendScintilla(SCI_CLEARALL);
  AppendUtf8(utf8);
  SendScintilla(SCI_ENDUNDOACTION);
}

void ProgramPane::ReplaceUntracked(std::string_view utf8) {
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  SendScintilla(SCI_CLEARALL);
  AppendUtf8(utf8);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
}

QMenu* ProgramPane::CreateContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("paneMenu"));
  const bool writable = !isReadOnly();
  auto add = [&](const QString& caption, const QKeySequence& key, bool enabled, auto slot) {
    QAction* action = menu->addAction(caption, this, slot);
    action->setShortcut(key);
    action->setEnabled(enabled);
  };
  add(QStringLiteral("Отменить"), QKeySequence(Qt::CTRL | Qt::Key_Z), writable && isUndoAvailable(),
      &ProgramPane::undo);
  add(QStringLiteral("Повторить"), QKeySequence(Qt::CTRL | Qt::Key_Y), writable && isRedoAvailable(),
      &ProgramPane::redo);
  menu->addSeparator();
  add(QStringLiteral("Вырезать"), QKeySequence(Qt::CTRL | Qt::Key_X), writable && hasSelectedText(),
      &ProgramPane::cut);
  add(QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C), hasSelectedText(),
      &ProgramPane::copy);
  add(QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V), writable, &ProgramPane::paste);
  add(QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete), writable && hasSelectedText(),
      &ProgramPane::removeSelectedText);
  menu->addSeparator();
  add(QStringLiteral("Выделить всё"), QKeySequence(Qt::CTRL | Qt::Key_A), !IsEmpty(),
      [this] { selectAll(); });
  return menu;
}

void ProgramPane::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void ProgramPane::AppendUtf8(std::string_view utf8) {
  if (utf8.empty()) return;
  SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
}

bool ProgramPane::IsEmpty() const { return SendScintilla(SCI_GETLENGTH) == 0; }

void ProgramPane::SetTextColour(const QColor& colour) {
  textColour_ = colour;
  setColor(colour);
}

void ProgramPane::SetBackgroundColour(const QColor& colour) {
  backgroundColour_ = colour;
  setPaper(colour);
}

}  // namespace stankopis::ui
