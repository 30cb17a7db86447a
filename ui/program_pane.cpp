#include "ui/program_pane.h"

#include <QFontDatabase>

#include "ui/nc_lexer.h"

namespace stankopis::ui {

namespace {

constexpr int kNumberMargin = 0;
constexpr int kMarkerMargin = 1;
constexpr int kChangedMarker = 0;
const QColor kOrdinaryText(0, 0, 0);

}  // namespace

ProgramPane::ProgramPane(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  setWrapMode(WrapNone);
  setEolMode(EolWindows);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(9);
  setFont(font);
  textColour_ = color();
  backgroundColour_ = paper();

  lexer_ = new NcLexer(this);
  lexer_->setDefaultFont(font);  // before the lexer's styles are first read
  setLexer(lexer_);
  // Scrolling shows lines a jump passed over without styling them.
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, lexer_, [this](int updated) {
    if (updated & SC_UPDATE_V_SCROLL) lexer_->StyleVisibleLines();
  });

  setMarginType(kNumberMargin, NumberMargin);
  setMarginsFont(font);
  setMarginsForegroundColor(QColor(140, 140, 140));
  setMarginsBackgroundColor(QColor(244, 244, 244));
  setMarginType(kMarkerMargin, SymbolMargin);
  setMarginWidth(kMarkerMargin, 0);
  setMarginMarkerMask(kMarkerMargin, 1 << kChangedMarker);
  markerDefine(FullRectangle, kChangedMarker);
  setMarkerBackgroundColor(QColor(230, 140, 30), kChangedMarker);
  setMarkerForegroundColor(QColor(230, 140, 30), kChangedMarker);
  FitLineNumberMargin();
  connect(this, &QsciScintilla::linesChanged, this, &ProgramPane::FitLineNumberMargin);

  setCaretLineVisible(true);
  setCaretLineBackgroundColor(QColor(234, 241, 252));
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

long ProgramPane::LineCount() const { return SendScintilla(SCI_GETLINECOUNT); }

void ProgramPane::SetTextColour(const QColor& colour) {
  textColour_ = colour;
  setColor(colour);
  if (colour == kOrdinaryText)
    lexer_->RestorePalette();
  else
    lexer_->SetUniformColour(colour);
}

void ProgramPane::SetBackgroundColour(const QColor& colour) {
  backgroundColour_ = colour;
  setPaper(colour);
  lexer_->SetPaperOfAll(colour);
}

void ProgramPane::FitLineNumberMargin() {
  int digits = 1;
  for (long count = LineCount(); count >= 10; count /= 10) ++digits;
  if (digits == numberDigits_) return;
  numberDigits_ = digits;
  setMarginWidth(kNumberMargin, QString(digits + 1, QLatin1Char('9')));
}

void ProgramPane::SetChangedLines(const std::vector<long>& lines) {
  markerDeleteAll(kChangedMarker);
  setMarginWidth(kMarkerMargin, 6);
  for (long line : lines) SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line), kChangedMarker);
}

std::vector<long> ProgramPane::ChangedLines() const {
  std::vector<long> lines;
  for (long line = SendScintilla(SCI_MARKERNEXT, 0, 1L << kChangedMarker); line >= 0;
       line = SendScintilla(SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), 1L << kChangedMarker))
    lines.push_back(line);
  return lines;
}

long ProgramPane::NextChangedLine(bool forward) const {
  const long mask = 1L << kChangedMarker;
  const long caretLine = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
  const long last = LineCount() - 1;
  if (forward) {
    const long next = SendScintilla(SCI_MARKERNEXT, static_cast<unsigned long>(caretLine + 1), mask);
    return next >= 0 ? next : SendScintilla(SCI_MARKERNEXT, 0, mask);
  }
  const long previous =
      caretLine > 0 ? SendScintilla(SCI_MARKERPREVIOUS, static_cast<unsigned long>(caretLine - 1), mask) : -1;
  return previous >= 0 ? previous : SendScintilla(SCI_MARKERPREVIOUS, static_cast<unsigned long>(last), mask);
}

void ProgramPane::GoToLine(long line) {
  line = std::clamp(line, 0L, LineCount() - 1);
  SendScintilla(SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(line));
  SendScintilla(SCI_GOTOLINE, static_cast<unsigned long>(line));
  // The line in the middle of the screen, not at its edge.
  const long onScreen = SendScintilla(SCI_LINESONSCREEN);
  SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(0L, line - onScreen / 2)));
}

}  // namespace stankopis::ui
