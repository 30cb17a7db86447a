#pragma once
// A pane holding a program's text exactly: CR LF, lone CR or LF and NUL all
// survive, which a plain text widget would not allow.

#include <Qsci/qsciscintilla.h>

#include <string>
#include <string_view>

namespace stankopis::ui {

class ProgramPane : public QsciScintilla {
  Q_OBJECT

 public:
  explicit ProgramPane(QWidget* parent = nullptr);

  // UTF-8 bytes of the whole text.
  std::string_view Utf8() const;
  // A new text with a fresh undo history, counted as unmodified.
  void SetUtf8(std::string_view utf8);
  // The same for a text in the code page, converted piece by piece straight
  // into the pane: no second copy of a large program is made.
  void SetText1251(std::string_view bytes);
  void AppendText1251(std::string_view bytes);
  // The whole text replaced as one step that can be undone.
  void ReplaceUndoably(std::string_view utf8);
  // The whole text replaced outside the undo history, leaving the modified
  // state as it was: for a notice shown over the text and taken back.
  void ReplaceUntracked(std::string_view utf8);
  void AppendUtf8(std::string_view utf8);
  bool IsEmpty() const;

  void SetTextColour(const QColor& colour);
  void SetBackgroundColour(const QColor& colour);
  QColor TextColour() const { return textColour_; }
  QColor BackgroundColour() const { return backgroundColour_; }

  // The pane's own menu, in Russian; the caller owns it.
  QMenu* CreateContextMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QColor textColour_;
  QColor backgroundColour_;
};

}  // namespace stankopis::ui
