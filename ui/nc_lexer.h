#pragma once
// Colouring of CNC program text: each kind of word in its own style. Lines are
// styled one at a time with no state carried between them, so only the lines
// on screen or changed need styling, however long the program is.

#include <Qsci/qscilexercustom.h>

#include <string_view>

namespace stankopis::ui {

enum class NcStyle : char {
  Space,
  Word,  // an address word of another letter: H, D, P, L ...
  BlockNumber,
  GCode,
  MCode,
  Axis,
  Arc,
  FeedSpeedTool,
  Comment,
  ProgramNumber,
  NotAWord,
};
inline constexpr int kNcStyleCount = 11;

// Styles one line's bytes (UTF-8 or the code page; no line break inside) into
// styles, which holds line.size() entries.
void StyleNcLine(std::string_view line, NcStyle* styles);

class NcLexer : public QsciLexerCustom {
  Q_OBJECT

 public:
  explicit NcLexer(QObject* parent = nullptr);

  const char* language() const override { return "NC"; }
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;
  void styleText(int start, int end) override;

  // Draws every style in one colour (a warning in red), or in the palette again.
  void SetUniformColour(const QColor& colour);
  void RestorePalette();
  void SetPaperOfAll(const QColor& colour);
  // Styles the lines on screen; scrolling calls it, since lines passed over
  // by a jump were never styled.
  void StyleVisibleLines();

 private:
  void StyleRange(long start, long end);
};

}  // namespace stankopis::ui
