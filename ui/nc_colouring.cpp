#include "ui/nc_colouring.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/text/characters.h"

namespace stankopis::ui {

namespace {

using core::IsDigit;

bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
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

// Calm colours, dark enough to read on the yellow of the apply flash.
const std::array<QColor, kNcStyleCount>& Colours() {
  static const std::array<QColor, kNcStyleCount> colours = {{
      QColor(0, 0, 0),        // Space
      QColor(70, 70, 70),     // Word
      QColor(128, 128, 128),  // BlockNumber
      QColor(0, 70, 170),     // GCode
      QColor(150, 40, 120),   // MCode
      QColor(0, 0, 0),        // Axis
      QColor(0, 115, 115),    // Arc
      QColor(165, 85, 0),     // FeedSpeedTool
      QColor(40, 120, 40),    // Comment
      QColor(120, 60, 0),     // ProgramNumber
      QColor(200, 0, 0),      // NotAWord
  }};
  return colours;
}

// One container indicator a kind; Space has none and shows the pane's colour.
constexpr int kFirstIndicator = QsciScintillaBase::INDIC_CONTAINER;
int IndicatorOf(NcStyle style) { return kFirstIndicator + static_cast<int>(style) - 1; }

// A line longer than this is coloured only around the columns on screen, so
// that a program written as one huge line cannot fill memory with words.
constexpr long kWholeLine = 1 << 14;

}  // namespace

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
      fill(close == std::string_view::npos ? size : close + 1, NcStyle::Comment);
    } else if (c == '%') {
      fill(i + 1, NcStyle::ProgramNumber);
    } else if (c == ':' && i == 0) {
      std::size_t end = i + 1;
      while (end < size && IsDigit(static_cast<unsigned char>(line[end]))) ++end;
      fill(end, NcStyle::ProgramNumber);
    } else if (IsSpace(c)) {
      fill(i + 1, NcStyle::Space);
    } else if (IsLetter(c)) {
      std::size_t value = i + 1;
      while (value < size && IsSpace(static_cast<unsigned char>(line[value]))) ++value;
      const std::size_t end = NumberEnd(line, value);
      // A value given by a variable or an expression ("X#1", "X[2*#3]"):
      // the letter still tells the word's kind.
      const bool computed = value < size && (line[value] == '#' || line[value] == '[');
      if (end != value)
        fill(end, StyleOfLetter(c));
      else
        fill(i + 1, computed ? StyleOfLetter(c) : NcStyle::NotAWord);
    } else {
      fill(i + 1, NcStyle::NotAWord);
    }
  }
}

NcColouring::NcColouring(QsciScintillaBase& pane) : pane_(pane) {
  for (int style = 1; style < kNcStyleCount; ++style) {
    const auto indicator = static_cast<unsigned long>(IndicatorOf(static_cast<NcStyle>(style)));
    pane_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator,
                        static_cast<long>(QsciScintillaBase::INDIC_TEXTFORE));
  }
  RestorePalette();
}

void NcColouring::SetUniformColour(const QColor& colour) {
  for (int style = 1; style < kNcStyleCount; ++style)
    pane_.SendScintilla(QsciScintillaBase::SCI_INDICSETFORE,
                        static_cast<unsigned long>(IndicatorOf(static_cast<NcStyle>(style))), colour);
}

void NcColouring::RestorePalette() {
  for (int style = 1; style < kNcStyleCount; ++style)
    pane_.SendScintilla(QsciScintillaBase::SCI_INDICSETFORE,
                        static_cast<unsigned long>(IndicatorOf(static_cast<NcStyle>(style))),
                        Colours()[static_cast<std::size_t>(style)]);
}

void NcColouring::ColourShownLines() {
  using Base = QsciScintillaBase;
  const long length = pane_.SendScintilla(Base::SCI_GETLENGTH);
  if (coloured_) {
    for (int style = 1; style < kNcStyleCount; ++style) {
      pane_.SendScintilla(Base::SCI_SETINDICATORCURRENT,
                          static_cast<unsigned long>(IndicatorOf(static_cast<NcStyle>(style))));
      pane_.SendScintilla(Base::SCI_INDICATORCLEARRANGE, 0UL, length);
    }
    coloured_ = false;
  }
  if (length == 0) return;
  const long first = pane_.SendScintilla(Base::SCI_GETFIRSTVISIBLELINE);
  const long last = std::min(first + pane_.SendScintilla(Base::SCI_LINESONSCREEN),
                             pane_.SendScintilla(Base::SCI_GETLINECOUNT) - 1);
  for (long line = first; line <= last; ++line) {
    const long start = pane_.SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = pane_.SendScintilla(Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (end <= start) continue;
    long from = 0, to = end - start;
    if (to > kWholeLine) {
      // Only what lies between the window's edges, with a margin.
      const long y = pane_.SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, start);
      const long shownFrom = pane_.SendScintilla(Base::SCI_POSITIONFROMPOINT, 0UL, y) - start;
      const long shownTo =
          pane_.SendScintilla(Base::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(pane_.width()), y) -
          start;
      from = std::clamp(shownFrom - 1024, 0L, to);
      to = std::clamp(shownTo + 1024, from, to);
    }
    // A word's kind depends on what came before it on the line, so the walk
    // starts at the line's start even where only its end is shown.
    const auto* text = reinterpret_cast<const char*>(
        pane_.SendScintilla(Base::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), to));
    if (!text) continue;
    styles_.resize(static_cast<std::size_t>(to));
    StyleNcLine(std::string_view(text, static_cast<std::size_t>(to)), styles_.data());
    for (long i = from; i < to;) {
      const NcStyle style = styles_[static_cast<std::size_t>(i)];
      long j = i + 1;
      while (j < to && styles_[static_cast<std::size_t>(j)] == style) ++j;
      if (style != NcStyle::Space) {
        pane_.SendScintilla(Base::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(IndicatorOf(style)));
        pane_.SendScintilla(Base::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start + i), j - i);
        coloured_ = true;
      }
      i = j;
    }
  }
}

}  // namespace stankopis::ui
