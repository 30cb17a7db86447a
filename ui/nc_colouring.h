#pragma once
// Colouring of CNC program text: each kind of word in its own colour. Lines
// are coloured one at a time with no state carried between them, so only the
// lines on screen need colouring, however long the program is.

#include <Qsci/qsciscintillabase.h>

#include <QColor>

#include <string_view>
#include <vector>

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

// Colours the lines on screen of a pane, by indicators rather than styles: a
// document with styles keeps a style byte beside every byte of its text, which
// doubles what a large program costs, while indicators cost a few bytes for
// each coloured word, and only the words on screen are coloured.
class NcColouring {
 public:
  explicit NcColouring(QsciScintillaBase& pane);

  // Takes the colours off the lines no longer shown and puts them on those
  // shown; the pane calls it after every scroll and change of its text.
  void ColourShownLines();
  // Draws every kind in one colour (a warning in red), or in the palette again.
  void SetUniformColour(const QColor& colour);
  void RestorePalette();

 private:
  QsciScintillaBase& pane_;
  bool coloured_ = false;
  std::vector<NcStyle> styles_;
};

}  // namespace stankopis::ui
