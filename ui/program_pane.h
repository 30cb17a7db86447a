#pragma once
// A pane holding a program's text exactly: CR LF, lone CR or LF and NUL all
// survive, which a plain text widget would not allow. It colours the words,
// numbers its lines and can mark lines in a margin.

#include <Qsci/qsciscintilla.h>

#include <string>
#include <string_view>
#include <vector>

namespace stankopis::ui {

class NcLexer;

class ProgramPane : public QsciScintilla {
  Q_OBJECT

 public:
  explicit ProgramPane(QWidget* parent = nullptr);

  // UTF-8 bytes of the whole text.
  std::string_view Utf8() const;
  void SetUtf8(std::string_view utf8);
  void AppendUtf8(std::string_view utf8);
  bool IsEmpty() const;
  long LineCount() const;

  // Black is the ordinary text colour: the palette of the colouring draws it.
  void SetTextColour(const QColor& colour);
  void SetBackgroundColour(const QColor& colour);
  QColor TextColour() const { return textColour_; }
  QColor BackgroundColour() const { return backgroundColour_; }

  // Marks of changed lines (0-based), in a margin shown once marks are used.
  void SetChangedLines(const std::vector<long>& lines);
  std::vector<long> ChangedLines() const;
  // The next (or previous) marked line after (before) the caret's, wrapping
  // round; -1 when none is marked.
  long NextChangedLine(bool forward) const;

  void GoToLine(long line);

 private:
  void FitLineNumberMargin();

  NcLexer* lexer_ = nullptr;
  QColor textColour_;
  QColor backgroundColour_;
  int numberDigits_ = 0;
};

}  // namespace stankopis::ui
