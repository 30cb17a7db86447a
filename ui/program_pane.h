#pragma once
// A pane holding a program's text exactly: CR LF, lone CR or LF and NUL all
// survive, which a plain text widget would not allow. It colours the words,
// numbers its lines and can mark lines in a margin.

#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/changed_lines.h"

namespace stankopis::ui {

class NcColouring;

class ProgramPane : public QsciScintilla {
  Q_OBJECT

 public:
  explicit ProgramPane(QWidget* parent = nullptr);
  ~ProgramPane() override;

  // UTF-8 bytes of the whole text.
  std::string_view Utf8() const;
  // A new text with a fresh undo history, counted as unmodified.
  void SetUtf8(std::string_view utf8);
  // The whole text replaced as one step that can be undone.
  void ReplaceUndoably(std::string_view utf8);
  // Whether the text differs from the one last set or saved.
  bool IsModified() const;
  // Not modified: the text as it is now is the one saved.
  void setModified(bool modified) override;
  bool CanUndo() const;
  bool CanRedo() const;
  void undo() override;
  void redo() override;
  // The whole text replaced outside the undo history, leaving the modified
  // state as it was: for a notice shown over the text and taken back.
  void ReplaceUntracked(std::string_view utf8);
  // Appends are not kept in the undo history.
  void AppendUtf8(std::string_view utf8);
  // Everything from byte position on removed, as one step that can be undone.
  void TruncateAt(std::size_t position);
  // The same from code page bytes, converted slice by slice, so that the
  // whole UTF-8 text is never held beside the pane's own copy.
  void Set1251(std::string_view bytes);
  void Append1251(std::string_view bytes);
  // Set1251 of nothing, with room for about bytes to be appended.
  void Start1251(std::size_t bytes);
  bool IsEmpty() const;
  long LineCount() const;

  // Black is the ordinary text colour: the palette of the colouring draws it.
  void SetTextColour(const QColor& colour);
  void SetBackgroundColour(const QColor& colour);

  // The pane's own menu, in Russian; the caller owns it.
  QMenu* CreateContextMenu();

  // Marks of changed lines (0-based, ascending), in a margin shown once marks
  // are used. Only the lines on screen carry a mark, put there as they come
  // into view: a million marks at once would cost more than the operation.
  // The marked lines follow the lines that edits add or remove. marks: the
  // kind of each line's mark, or none when all are Changed.
  void SetChangedLines(std::vector<long> lines, std::vector<LineMark> marks = {});
  // The next (or previous) marked line after (before) the caret's, wrapping
  // round; -1 when none is marked.
  long NextChangedLine(bool forward) const;

  void GoToLine(long line);
  // Selects a line as CR LF counts lines (from 0), which a lone CR or LF
  // does not end, and scrolls it into view; a line beyond the text does nothing.
  void SelectCrLfLine(std::int64_t line);

 signals:
  // The whole text is put anew rather than edited: places known in it are gone.
  void TextReplaced();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Undo and redo keys go through undo() and redo(), which may step to
  // another document.
  void keyPressEvent(QKeyEvent* event) override;
  // Files dropped on a pane go to the window, which opens them.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UnbindRewritingKeys();
  // New text is coloured at once rather than at the next paint, so what a
  // caller reads next is as shown.
  void ColourNow();
  void Quietly(const std::function<void()>& change);
  void Untracked(const std::function<void()>& append);
  // The text put in place of all there was, with a fresh history, unmodified.
  void SetFreshly(const std::function<void()>& put);
  void ReplaceAll(std::string_view utf8);
  void Put1251(std::string_view bytes);
  // Room for bytes of text; unless exactly, at least half as much again.
  void MakeRoom(std::size_t bytes, bool exactly);
  void FitLineNumberMargin();
  void MarkShownLines();
  void FollowLineChange(int position, int modification, int linesAdded);

  // A replacement that can be undone keeps the text before in a document of
  // its own, with that document's history, instead of keeping both texts in
  // the history: an undo past the start of the new document goes back to it,
  // a redo past the end of the old one forward again. saved: the document's
  // save point is the text last saved.
  struct KeptDocument {
    long pointer;
    bool saved;
  };
  void UseNewDocument(std::size_t bytes);
  void StepTo(std::vector<KeptDocument>& from, std::vector<KeptDocument>& to);
  void Release(std::vector<KeptDocument>& documents);
  void TellModification(bool before);
  std::vector<KeptDocument> earlier_, later_;
  bool savedHere_ = true;
  // The room asked for the document's text.
  std::size_t room_ = 0;

  std::unique_ptr<NcColouring> colouring_;
  bool textChanged_ = false;
  int numberDigits_ = 0;
  std::vector<long> changedLines_;
  std::vector<LineMark> marks_;  // beside changedLines_, or empty when all are Changed
};

}  // namespace stankopis::ui
