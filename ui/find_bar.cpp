/*
 * Searches the pane's UTF-8 text for what is typed in a small bar laid over the pane. The typed
 * text becomes upper-case code page bytes, and each character of the pane is folded the same way
 * while comparing, so the text is never copied or converted as a whole. Matches are UTF-8 byte
 * offsets, which go to Scintilla as positions. An event filter on the application catches Esc and
 * Shift+Enter for the box, and pane resizes move the bar.
 */
#include "ui/find_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <array>
#include <unordered_map>

#include "core/text/code_page.h"
#include "ui/program_pane.h"

namespace stankopis::ui {

namespace {

// The code page byte of the UTF-8 character at i and the character's length;
// -1 for a character the code page cannot hold.
int ByteAt(std::string_view utf8, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(utf8[i]);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  // Built once, on the first character outside ASCII. Only the upper half is needed, since ASCII
  // has returned above.
  static const std::unordered_map<char32_t, unsigned char> reverse = [] {
    std::unordered_map<char32_t, unsigned char> map;
    for (int byte = 0x80; byte < 0x100; ++byte)
      map.emplace(core::CodePointOf1251(static_cast<unsigned char>(byte)), static_cast<unsigned char>(byte));
    return map;
  }();
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A stray continuation byte, or a character cut off by the end of the text, counts as one
  // unmatched byte; this also keeps the loop below from reading past the end.
  if (length == 1 || i + length > utf8.size()) {
    length = 1;
    return -1;
  }
  // The mask keeps the lead byte's payload bits. For "Ж", bytes D0 96: D0 & 1F = 10, then (10 <<
  // 6) | 16 = 416 hex, which the map turns into byte C6.
  char32_t point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k)
    point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
  const auto found = reverse.find(point);
  return found == reverse.end() ? -1 : found->second;
}

// Walks one needle byte against one whole character of the text. The result counts UTF-8 bytes, so
// two Cyrillic letters give 4; 0 means no match.
long MatchLength(std::string_view utf8, std::size_t at, const std::string& upperNeedle) {
  std::size_t i = at;
  for (const char wanted : upperNeedle) {
    if (i >= utf8.size()) return 0;
    std::size_t length = 0;
    const int byte = ByteAt(utf8, i, length);
    if (byte < 0 || core::Upper1251(static_cast<unsigned char>(byte)) != static_cast<unsigned char>(wanted))
      return 0;
    i += length;
  }
  return static_cast<long>(i - at);
}

// Continuation bytes have the form 10xxxxxx; skipping them keeps a match from starting inside a
// character.
bool IsCharacterStart(std::string_view utf8, std::size_t i) {
  return (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
}

}  // namespace

// In "G1 X1" the needle "1" is found at 4 going forward from 2, and at 1 going backward from 4,
// because the backward search starts at from - 1.
TextMatch FindCaseBlind(std::string_view utf8, std::string_view needle1251, long from, bool forward) {
  if (needle1251.empty()) return {};
  const std::string upper = core::UpperCase1251(needle1251);
  const long size = static_cast<long>(utf8.size());
  from = std::clamp(from, 0L, size);
  if (forward) {
    for (long i = from; i < size; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (!IsCharacterStart(utf8, at)) continue;
      if (const long length = MatchLength(utf8, at, upper)) return {i, length};
    }
  } else {
    for (long i = from - 1; i >= 0; --i) {
      const auto at = static_cast<std::size_t>(i);
      if (!IsCharacterStart(utf8, at)) continue;
      if (const long length = MatchLength(utf8, at, upper)) return {i, length};
    }
  }
  return {};
}

FindBar::FindBar(ProgramPane* pane) : QFrame(pane), pane_(pane) {
  setObjectName(QStringLiteral("findBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 2, 2);
  row->setSpacing(2);
  findBox_ = new QLineEdit(this);
  findBox_->setObjectName(QStringLiteral("findBox"));
  findBox_->setPlaceholderText(QStringLiteral("Найти"));
  findBox_->setMinimumWidth(120);
  row->addWidget(findBox_, 1);
  auto button = [&](const char* name, const QString& caption, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    row->addWidget(b);
    return b;
  };
  QToolButton* previous = button("findPreviousButton", QStringLiteral("▲"),
                                 QStringLiteral("Найти назад (Shift+F3, Shift+Enter)"));
  QToolButton* next =
      button("findNextButton", QStringLiteral("▼"), QStringLiteral("Найти далее (F3, Enter)"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("findStatus"));
  row->addWidget(status_);
  QToolButton* close = button("findCloseButton", QStringLiteral("✕"), QStringLiteral("Закрыть (Esc)"));
  connect(findBox_, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
  connect(next, &QToolButton::clicked, this, [this] { FindNext(true); });
  connect(previous, &QToolButton::clicked, this, [this] { FindNext(false); });
  connect(close, &QToolButton::clicked, this, &FindBar::Close);
  // textEdited fires for the user's typing only, so a note about the previous needle goes away as
  // soon as the needle is edited.
  connect(findBox_, &QLineEdit::textEdited, status_, &QLabel::clear);
  pane_->installEventFilter(this);
  // Ahead of the main window's key preview, which would take Esc as "exit".
  qApp->installEventFilter(this);
  hide();
}

FindBar::~FindBar() { qApp->removeEventFilter(this); }

QString FindBar::Text() const { return findBox_->text(); }

void FindBar::Open(const QString& text) {
  // The offered text fills only an empty box; an earlier needle is kept.
  if (!text.isEmpty() && findBox_->text().isEmpty()) findBox_->setText(text);
  status_->clear();
  // Placed by hand before showing, because the event filter ignores pane resizes while the bar is
  // hidden.
  Place();
  show();
  raise();
  findBox_->setFocus();
  findBox_->selectAll();
}

void FindBar::Close() {
  hide();
  pane_->setFocus();
}

bool FindBar::FindNext(bool forward) {
  const QByteArray typed = findBox_->text().toUtf8();
  const core::Conversion1251 needle = core::Utf8To1251(std::string_view(typed.constData(), typed.size()));
  // An empty box leaves the selection and the status as they were.
  if (needle.bytes.empty()) return false;
  const std::string_view text = pane_->Utf8();
  const long start = pane_->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  const long end = pane_->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
  TextMatch match;
  // Starting outside the selection keeps the match that is already selected from being found
  // again.
  if (needle.ok) match = FindCaseBlind(text, needle.bytes, forward ? end : start, forward);
  status_->clear();
  if (match.start < 0 && needle.ok) {
    // The second pass covers the whole text from the other end. If the only match is the selected
    // one, this pass selects it again and reports the wrap.
    match = FindCaseBlind(text, needle.bytes, forward ? 0 : static_cast<long>(text.size()), forward);
    if (match.start >= 0) status_->setText(forward ? QStringLiteral("с начала") : QStringLiteral("с конца"));
  }
  if (match.start < 0) {
    status_->setText(QStringLiteral("Не найдено"));
    return false;
  }
  const long line = pane_->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, match.start);
  // Unfolds the line if it is hidden, so that the selection made next can be seen.
  pane_->SendScintilla(QsciScintilla::SCI_ENSUREVISIBLEENFORCEPOLICY, line);
  pane_->SendScintilla(QsciScintilla::SCI_SETSEL, match.start, match.start + match.length);
  return true;
}

void FindBar::Place() {
  adjustSize();
  const int scrollBar = pane_->verticalScrollBar()->isVisible() ? pane_->verticalScrollBar()->width() : 0;
  // With a pane 600 wide, a scroll bar of 16 and a hint of 260, the width is 300 and the left edge
  // 282, leaving 2 pixels before the scroll bar. A pane 200 wide caps the width at 180.
  const int width = std::min(sizeHint().width() + 40, pane_->width() - scrollBar - 4);
  setGeometry(pane_->width() - scrollBar - width - 2, 2, width, sizeHint().height());
}

// Keys the box leaves unused (Enter among them) must not reach the pane below.
void FindBar::keyPressEvent(QKeyEvent* event) { event->accept(); }

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == pane_ && type == QEvent::Resize && isVisible()) Place();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isVisible()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Enter searches back, as Shift+F3 does; plain Enter goes on to the box.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Press and release are both swallowed, but only the press searches, so one stroke moves one
    // match.
    if (enter && watched == findBox_ && (key->modifiers() & Qt::ShiftModifier)) {
      if (type == QEvent::KeyPress) FindNext(false);
      return true;
    }
    if (key->key() == Qt::Key_Escape && watched == findBox_) {
      if (type == QEvent::KeyPress) {
        // Set before Close, which hides the bar and moves the focus: the release then reaches
        // another widget and is recognised only by this flag.
        escapeTaken_ = true;
        Close();
      }
      return true;
    }
  }
  // The release of an Esc that closed the bar belongs to the bar too.
  if (type == QEvent::KeyRelease && escapeTaken_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Auto-repeat releases are swallowed too, but the flag stays until the key is really let go.
    if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) escapeTaken_ = false;
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace stankopis::ui
