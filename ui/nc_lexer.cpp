/*
 * Colours CNC program text in a QScintilla pane by giving each byte a style number. QScintilla
 * asks through styleText, which skips what lies above the screen, and scrolling asks through
 * StyleVisibleLines. Both pass a byte range to StyleRange, which widens it to whole lines, lets
 * StyleNcLine classify each one and hands the styles back in one call. The values of NcStyle serve
 * as the style numbers and as indexes into the colour and name tables.
 */
#include "ui/nc_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <array>
#include <vector>

namespace stankopis::ui {

namespace {

// Setting bit 0x20 folds capitals onto small letters, so 'G' (0x47) is tested as 'g' (0x67). Bytes
// from 0x80 up stay above 'z', so Cyrillic text never counts as letters.
bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t'; }

NcStyle StyleOfLetter(unsigned char letter) {
  switch (letter | 0x20) {
    case 'n':
      return NcStyle::BlockNumber;
    case 'g':
      return NcStyle::GCode;
    case 'm':
      return NcStyle::MCode;
    case 'x':
    case 'y':
    case 'z':
    case 'a':
    case 'b':
    case 'c':
    case 'u':
    case 'v':
    case 'w':
      return NcStyle::Axis;
    case 'i':
    case 'j':
    case 'k':
    case 'r':
      return NcStyle::Arc;
    case 'f':
    case 's':
    case 't':
      return NcStyle::FeedSpeedTool;
    case 'o':
      return NcStyle::ProgramNumber;
    default:
      return NcStyle::Word;
  }
}

// The end of a number starting at i (sign, digits and one point), or i when
// there is none.
std::size_t NumberEnd(std::string_view line, std::size_t i) {
  std::size_t j = i;
  // A sign or a point alone is not a number: for "-." no digit is met and i is returned, while
  // "-.5" is taken whole.
  if (j < line.size() && (line[j] == '+' || line[j] == '-')) ++j;
  bool digits = false, point = false;
  for (; j < line.size(); ++j) {
    const auto c = static_cast<unsigned char>(line[j]);
    if (IsDigit(c)) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  return digits ? j : i;
}

struct Palette {
  QColor colour;
  bool bold = false;
  bool italic = false;
};

// Calm colours, dark enough to read on the yellow of the apply flash.
const std::array<Palette, kNcStyleCount>& Colours() {
  // Indexed by style number, so the rows must keep the order of NcStyle; a row that gives only a
  // colour is neither bold nor italic.
  static const std::array<Palette, kNcStyleCount> colours = {{
      {QColor(0, 0, 0)},                   // Space
      {QColor(70, 70, 70)},                // Word
      {QColor(128, 128, 128)},             // BlockNumber
      {QColor(0, 70, 170), true},          // GCode
      {QColor(150, 40, 120), true},        // MCode
      {QColor(0, 0, 0)},                   // Axis
      {QColor(0, 115, 115)},               // Arc
      {QColor(165, 85, 0)},                // FeedSpeedTool
      {QColor(40, 120, 40), false, true},  // Comment
      {QColor(120, 60, 0), true},          // ProgramNumber
      {QColor(200, 0, 0)},                 // NotAWord
  }};
  return colours;
}

}  // namespace

// Walks the line once, each branch filling the styles of what it recognised and moving i past it.
// "N10 G1 X-.5" gives BlockNumber for bytes 0 to 2, Space for 3, GCode for 4 and 5, Space for 6
// and Axis for 7 to 10.
void StyleNcLine(std::string_view line, NcStyle* styles) {
  const std::size_t size = line.size();
  std::size_t i = 0;
  auto fill = [&](std::size_t end, NcStyle style) {
    std::fill(styles + i, styles + end, style);
    i = end;
  };
  while (i < size) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == ';') {
      fill(size, NcStyle::Comment);
    } else if (c == '(') {
      const std::size_t close = line.find(')', i);
      // A bracket left open makes the rest of this line a comment, but not the next line.
      fill(close == std::string_view::npos ? size : close + 1, NcStyle::Comment);
    } else if (c == '%') {
      fill(i + 1, NcStyle::ProgramNumber);
    } else if (c == ':' && i == 0) {
      // A colon opens a program number only as the line's first byte; after even one space it is
      // NotAWord.
      std::size_t end = i + 1;
      while (end < size && IsDigit(static_cast<unsigned char>(line[end]))) ++end;
      fill(end, NcStyle::ProgramNumber);
    } else if (IsSpace(c)) {
      fill(i + 1, NcStyle::Space);
    } else if (IsLetter(c)) {
      // Spaces may part a letter from its value: "X 10" is one Axis word, its space included.
      std::size_t value = i + 1;
      while (value < size && IsSpace(static_cast<unsigned char>(line[value]))) ++value;
      const std::size_t end = NumberEnd(line, value);
      // A value given by a variable or an expression ("X#1", "X[2*#3]"):
      // the letter still tells the word's kind.
      const bool computed = value < size && (line[value] == '#' || line[value] == '[');
      // Without a number only the letter is filled and the walk resumes at the next byte. In
      // "GOTO10" the first three letters become NotAWord, and "O10" a ProgramNumber.
      if (end != value)
        fill(end, StyleOfLetter(c));
      else
        fill(i + 1, computed ? StyleOfLetter(c) : NcStyle::NotAWord);
    } else {
      fill(i + 1, NcStyle::NotAWord);
    }
  }
}

NcLexer::NcLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString NcLexer::description(int style) const {
  static const char* const names[kNcStyleCount] = {
      "Space",   "Word",           "Block number", "G code",
      "M code",  "Axis word",      "Arc word",     "Feed, speed, tool",
      "Comment", "Program number", "Not a word"};
  return style >= 0 && style < kNcStyleCount ? QString::fromLatin1(names[style]) : QString();
}

QColor NcLexer::defaultColor(int style) const {
  return style >= 0 && style < kNcStyleCount ? Colours()[static_cast<std::size_t>(style)].colour
                                             : QsciLexerCustom::defaultColor(style);
}

QColor NcLexer::defaultPaper(int) const { return QColor(255, 255, 255); }

QFont NcLexer::defaultFont(int style) const {
  QFont font = QsciLexerCustom::defaultFont(style);
  if (style >= 0 && style < kNcStyleCount) {
    font.setBold(Colours()[static_cast<std::size_t>(style)].bold);
    font.setItalic(Colours()[static_cast<std::size_t>(style)].italic);
  }
  return font;
}

void NcLexer::SetUniformColour(const QColor& colour) {
  // Only the colours change: the style numbers stay in the document, so no text needs styling
  // again.
  for (int style = 0; style < kNcStyleCount; ++style) setColor(colour, style);
}

void NcLexer::RestorePalette() {
  for (int style = 0; style < kNcStyleCount; ++style) setColor(defaultColor(style), style);
}

void NcLexer::SetPaperOfAll(const QColor& colour) {
  // Each style has its own paper, so all must change together or some words would keep the old
  // background.
  for (int style = 0; style < kNcStyleCount; ++style) setPaper(colour, style);
}

void NcLexer::styleText(int start, int end) {
  QsciScintilla* pane = editor();
  if (!pane) return;
  // Lines above the screen that a jump passed over stay unstyled until shown.
  const long firstShown =
      pane->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                          pane->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
  // When the request ends above the screen, start passes end and StyleRange does nothing.
  StyleRange(std::max<long>(start, firstShown), end);
}

void NcLexer::StyleVisibleLines() {
  QsciScintilla* pane = editor();
  if (!pane) return;
  const long first = pane->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
  // One line more than fits, for a line cut off by the lower edge.
  const long shown = pane->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN) + 1;
  StyleRange(pane->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, first),
             pane->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, first + shown - 1));
}

void NcLexer::StyleRange(long start, long end) {
  QsciScintilla* pane = editor();
  const long length = pane->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  end = std::min(end, length);
  if (end <= start) return;
  // Whole lines, so that each line is styled from its start.
  start = pane->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                              pane->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
  const long lastLine = pane->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end);
  // An end on a line's first byte still brings in that whole line with its break; the last line
  // has no next one and ends with the text.
  end = lastLine + 1 < pane->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)
            ? pane->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine + 1)
            : length;
  const auto* text = reinterpret_cast<const char*>(
      pane->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, start, end - start));
  if (!text) return;
  const std::string_view range(text, static_cast<std::size_t>(end - start));
  std::vector<NcStyle> styles(range.size(), NcStyle::Space);
  for (std::size_t lineStart = 0; lineStart < range.size();) {
    // CR and LF each end a line here, so a CR LF pair only adds an empty line: in "G1\r\nM3" the
    // lines start at 0, 3 and 4.
    std::size_t lineEnd = lineStart;
    while (lineEnd < range.size() && range[lineEnd] != '\r' && range[lineEnd] != '\n') ++lineEnd;
    StyleNcLine(range.substr(lineStart, lineEnd - lineStart), styles.data() + lineStart);
    lineStart = lineEnd + 1;  // line breaks keep the space style
  }
  // Sets the position from which SCI_SETSTYLINGEX writes, so it must come first.
  startStyling(static_cast<int>(start));
  pane->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()),
                      reinterpret_cast<const char*>(styles.data()));
}

}  // namespace stankopis::ui
