#include "ui/program_pane.h"

#include <QFontDatabase>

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
  SendScintilla(SCI_CLEARALL);
  AppendUtf8(utf8);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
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
