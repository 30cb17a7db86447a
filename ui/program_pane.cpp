#include "ui/program_pane.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <array>

#include "core/text/code_page.h"
#include "core/text/program_words.h"
#include "ui/nc_colouring.h"

namespace stankopis::ui {

namespace {

constexpr int kNumberMargin = 0;
constexpr int kMarkerMargin = 1;
// One marker for each kind of mark, numbered as the kinds are.
constexpr int kChangedMarker = 0;
constexpr int kMarkKinds = 3;
constexpr int kMarkMask = (1 << kMarkKinds) - 1;

int MarkerOf(LineMark mark) { return kChangedMarker + static_cast<int>(mark); }
const QColor kOrdinaryText(0, 0, 0);

}  // namespace

ProgramPane::~ProgramPane() {
  Release(earlier_);
  Release(later_);
}

ProgramPane::ProgramPane(QWidget* parent) : QsciScintilla(parent) {
  UseNewDocument(0);
  setWrapMode(WrapNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(9);
  setFont(font);

  colouring_ = std::make_unique<NcColouring>(*this);
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
    // Colouring changes indicators, which counts as a change of content
    // too: only a change of the text or a scroll calls for it.
    if (!textChanged_ && !(updated & (SC_UPDATE_V_SCROLL | SC_UPDATE_H_SCROLL))) return;
    textChanged_ = false;
    colouring_->ColourShownLines();
    if (updated & SC_UPDATE_V_SCROLL) MarkShownLines();
  });
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int modification, const char*, int, int linesAdded) {
            if (modification & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) {
              textChanged_ = true;
              // A new edit ends what could be redone.
              if (modification & SC_PERFORMED_USER) Release(later_);
            }
            FollowLineChange(position, modification, linesAdded);
          });

  setMarginType(kNumberMargin, NumberMargin);
  setMarginsFont(font);
  setMarginsForegroundColor(QColor(140, 140, 140));
  setMarginsBackgroundColor(QColor(244, 244, 244));
  setMarginType(kMarkerMargin, SymbolMargin);
  setMarginWidth(kMarkerMargin, 0);
  setMarginMarkerMask(kMarkerMargin, kMarkMask << kChangedMarker);
  for (const LineMark mark : {LineMark::Changed, LineMark::OnlyLeft, LineMark::OnlyRight}) {
    markerDefine(FullRectangle, MarkerOf(mark));
    setMarkerBackgroundColor(MarkColour(mark), MarkerOf(mark));
    setMarkerForegroundColor(MarkColour(mark), MarkerOf(mark));
  }
  FitLineNumberMargin();
  connect(this, &QsciScintilla::linesChanged, this, &ProgramPane::FitLineNumberMargin);

  setCaretLineVisible(true);
  setCaretLineBackgroundColor(QColor(234, 241, 252));
  UnbindRewritingKeys();
}

void ProgramPane::UnbindRewritingKeys() {
  // Keys that change lines away from the caret or the typed character:
  // pressed by chance, or meant for the window (Ctrl+D compares), they
  // would rewrite the program unseen. Moving, selecting, the clipboard,
  // undo, deleting at the caret, Tab and zoom stay.
  using Command = QsciCommand::Command;
  static constexpr Command kRewriting[] = {
      Command::SelectionDuplicate,  // Ctrl+D
      Command::LineCut,             // Ctrl+L
      Command::LineDelete,          // Ctrl+Shift+L
      Command::LineCopy,            // Ctrl+Shift+T
      Command::LineTranspose,       // Ctrl+T
      Command::SelectionLowerCase,  // Ctrl+U
      Command::SelectionUpperCase,  // Ctrl+Shift+U
      Command::DeleteLineLeft,      // Ctrl+Shift+Backspace
      Command::DeleteLineRight,     // Ctrl+Shift+Delete
      Command::EditToggleOvertype,  // Insert: typing would then write over the program
  };
  for (QsciCommand* command : standardCommands()->commands()) {
    if (std::find(std::begin(kRewriting), std::end(kRewriting), command->command()) == std::end(kRewriting))
      continue;
    command->setKey(0);
    command->setAlternateKey(0);
  }
}

std::string_view ProgramPane::Utf8() const {
  const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
  if (length == 0) return {};
  const auto* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
  return {bytes, length};
}

void ProgramPane::SetUtf8(std::string_view utf8) {
  SetFreshly([&] { SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data()); });
}

void ProgramPane::SetFreshly(const std::function<void()>& put) {
  emit TextReplaced();
  std::vector<long>().swap(changedLines_);  // a million marks take megabytes
  std::vector<LineMark>().swap(marks_);
  const bool wasModified = IsModified();
  Release(earlier_);
  Release(later_);
  savedHere_ = true;
  // Undo would keep a second copy of the whole text only to throw it away.
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  Quietly([&] {
    SendScintilla(SCI_CLEARALL);
    put();
  });
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
  TellModification(wasModified);
}

void ProgramPane::ReplaceUndoably(std::string_view utf8) {
  emit TextReplaced();
  const bool wasModified = IsModified();
  Release(later_);
  const long before = SendScintilla(SCI_GETDOCPOINTER);
  SendScintilla(SCI_ADDREFDOCUMENT, 0UL, before);
  earlier_.push_back({before, savedHere_});
  savedHere_ = false;
  // The new document has no marks.
  changedLines_.clear();
  marks_.clear();
  Quietly([&] {
    UseNewDocument(utf8.size());
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_SETSAVEPOINT);
  });
  TellModification(wasModified);
}

void ProgramPane::UseNewDocument(std::size_t bytes) {
  // A document without a style byte beside each byte of text: the colours
  // are indicators, and a large program then costs half the memory. Room
  // for the text it is to get, and a free byte behind it for reading it whole.
  const long document = SendScintilla(SCI_CREATEDOCUMENT, static_cast<unsigned long>(bytes + 4096),
                                      static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE));
  SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
  SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
  room_ = bytes + 4096;
  // The code page, line ends and being read-only belong to the document.
  setUtf8(true);
  setEolMode(EolWindows);
  if (isReadOnly()) SendScintilla(SCI_SETREADONLY, 1UL);
}

void ProgramPane::StepTo(std::vector<KeptDocument>& from, std::vector<KeptDocument>& to) {
  const bool wasModified = IsModified();
  const long current = SendScintilla(SCI_GETDOCPOINTER);
  SendScintilla(SCI_ADDREFDOCUMENT, 0UL, current);
  to.push_back({current, savedHere_});
  const KeptDocument next = from.back();
  from.pop_back();
  changedLines_.clear();
  marks_.clear();
  Quietly([&] { SendScintilla(SCI_SETDOCPOINTER, 0UL, next.pointer); });
  room_ = 0;                                              // not known: asked again when text is put in
  SendScintilla(SCI_RELEASEDOCUMENT, 0UL, next.pointer);  // held by the pane now
  savedHere_ = next.saved;
  TellModification(wasModified);
}

void ProgramPane::Release(std::vector<KeptDocument>& documents) {
  for (const KeptDocument& document : documents) SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document.pointer);
  documents.clear();
}

void ProgramPane::TellModification(bool before) {
  if (IsModified() != before) emit modificationChanged(!before);
}

bool ProgramPane::IsModified() const { return !savedHere_ || isModified(); }

void ProgramPane::setModified(bool modified) {
  const bool wasModified = IsModified();
  if (!modified) {
    savedHere_ = true;
    for (KeptDocument& document : earlier_) document.saved = false;
    for (KeptDocument& document : later_) document.saved = false;
  } else {
    // Scintilla cannot mark a text unsaved by itself (a program that came from no file).
    savedHere_ = false;
  }
  QsciScintilla::setModified(modified);
  TellModification(wasModified);
}

bool ProgramPane::CanUndo() const { return isUndoAvailable() || (!isReadOnly() && !earlier_.empty()); }

bool ProgramPane::CanRedo() const { return isRedoAvailable() || (!isReadOnly() && !later_.empty()); }

void ProgramPane::undo() {
  if (!isUndoAvailable() && !isReadOnly() && !earlier_.empty())
    StepTo(earlier_, later_);
  else
    QsciScintilla::undo();
}

void ProgramPane::redo() {
  if (!isRedoAvailable() && !isReadOnly() && !later_.empty())
    StepTo(later_, earlier_);
  else
    QsciScintilla::redo();
}

void ProgramPane::keyPressEvent(QKeyEvent* event) {
  const QKeyCombination key = event->keyCombination();
  const bool undoKey = key == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) ||
                       key == QKeyCombination(Qt::AltModifier, Qt::Key_Backspace);
  const bool redoKey = key == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
                       key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
  if (undoKey || redoKey) {
    if (undoKey)
      undo();
    else
      redo();
    event->accept();
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

void ProgramPane::ReplaceUntracked(std::string_view utf8) {
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  ReplaceAll(utf8);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
}

void ProgramPane::ReplaceAll(std::string_view utf8) {
  emit TextReplaced();
  // Of the marks, only the first line's outlives its text going.
  const std::size_t firstKept = !changedLines_.empty() && changedLines_.front() == 0 ? 1 : 0;
  changedLines_.resize(firstKept);
  if (!marks_.empty()) marks_.resize(firstKept);
  Quietly([&] {
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
  });
}

void ProgramPane::Quietly(const std::function<void()>& change) {
  // Told of a change, the widget turns the changed text into a QString and
  // counts the characters in front of it, which for a whole program costs
  // more than the change itself. A change made without telling it is told
  // afterwards through what the announcements would have set off.
  const long lines = LineCount();
  const auto mask = static_cast<unsigned long>(SendScintilla(SCI_GETMODEVENTMASK));
  SendScintilla(SCI_SETMODEVENTMASK, 0UL);
  change();
  SendScintilla(SCI_SETMODEVENTMASK, mask);
  ColourNow();
  emit textChanged();
  if (LineCount() != lines) emit linesChanged();
}

QMenu* ProgramPane::CreateContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("paneMenu"));
  const bool writable = !isReadOnly();
  auto add = [&](const QString& caption, const QKeySequence& key, bool enabled, auto slot) {
    QAction* action = menu->addAction(caption, this, slot);
    action->setShortcut(key);
    action->setEnabled(enabled);
  };
  add(QStringLiteral("Отменить"), QKeySequence(Qt::CTRL | Qt::Key_Z), writable && CanUndo(),
      &ProgramPane::undo);
  add(QStringLiteral("Повторить"), QKeySequence(Qt::CTRL | Qt::Key_Y), writable && CanRedo(),
      &ProgramPane::redo);
  menu->addSeparator();
  add(QStringLiteral("Вырезать"), QKeySequence(Qt::CTRL | Qt::Key_X), writable && hasSelectedText(),
      &ProgramPane::cut);
  add(QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C), hasSelectedText(),
      &ProgramPane::copy);
  add(QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V), writable, &ProgramPane::paste);
  add(QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete), writable && hasSelectedText(),
      &ProgramPane::removeSelectedText);
  menu->addSeparator();
  add(QStringLiteral("Выделить всё"), QKeySequence(Qt::CTRL | Qt::Key_A), !IsEmpty(),
      [this] { selectAll(); });
  return menu;
}

void ProgramPane::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  QsciScintilla::dragEnterEvent(event);
}

void ProgramPane::dropEvent(QDropEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  QsciScintilla::dropEvent(event);
}

void ProgramPane::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void ProgramPane::Set1251(std::string_view bytes) {
  SetFreshly([&] { Put1251(bytes); });
}

void ProgramPane::Start1251(std::size_t bytes) {
  Set1251({});
  MakeRoom(bytes, /*exactly=*/true);
}

void ProgramPane::MakeRoom(std::size_t bytes, bool exactly) {
  // Scintilla grows its buffer to just the size asked, copying it: asked
  // for a little more at each append, it would copy the text every time.
  if (bytes <= room_) return;
  room_ = exactly ? bytes : std::max(bytes, room_ + room_ / 2);
  SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(room_));
}

void ProgramPane::Append1251(std::string_view bytes) {
  if (!bytes.empty()) Untracked([&] { Put1251(bytes); });
}

void ProgramPane::AppendUtf8(std::string_view utf8) {
  if (utf8.empty()) return;
  Untracked([&] { SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data()); });
}

void ProgramPane::TruncateAt(std::size_t position) {
  const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
  if (position >= length) return;
  const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  FollowLineChange(static_cast<int>(position), SC_MOD_DELETETEXT, static_cast<int>(line + 1 - LineCount()));
  // Kept in the history: an edit made in the removed part can then still be undone.
  Quietly([&] {
    SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(position),
                  static_cast<long>(length - position));
  });
}

void ProgramPane::Untracked(const std::function<void()>& append) {
  // What is appended builds a result: kept in the history, it would be
  // there twice. Edits before it are still undone where they were made.
  const bool collecting = SendScintilla(SCI_GETUNDOCOLLECTION) != 0;
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  Quietly(append);
  if (collecting) SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
}

void ProgramPane::Put1251(std::string_view bytes) {
  // Room for all of it at once: growing the buffer slice by slice would copy
  // it. A little more than the text: reading the text whole needs a free byte
  // behind it, and without one Scintilla would copy the whole buffer.
  const auto end = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
  const std::size_t length = core::Utf8LengthOf1251(bytes);
  MakeRoom(end + length + 4096, /*exactly=*/end == 0);
  // ASCII bytes are UTF-8 as they stand: a listing goes in without a copy.
  if (length == bytes.size()) {
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
    return;
  }
  // One buffer of a slice serves them all (a code-page byte takes at most 3
  // in UTF-8), rather than a second copy of the whole text.
  constexpr std::size_t kSlice = 1 << 20;
  std::string utf8(std::min(3 * kSlice, length), '\0');
  for (std::size_t start = 0; start < bytes.size(); start += kSlice) {
    const char* written = core::WriteUtf8From1251(bytes.substr(start, kSlice), utf8.data());
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(written - utf8.data()), utf8.data());
  }
}

void ProgramPane::ColourNow() {
  textChanged_ = false;
  colouring_->ColourShownLines();
}

bool ProgramPane::IsEmpty() const { return SendScintilla(SCI_GETLENGTH) == 0; }

long ProgramPane::LineCount() const { return SendScintilla(SCI_GETLINECOUNT); }

void ProgramPane::SetTextColour(const QColor& colour) {
  setColor(colour);
  SendScintilla(SCI_STYLESETFORE, 0UL, colour);
  if (colour == kOrdinaryText)
    colouring_->RestorePalette();
  else
    colouring_->SetUniformColour(colour);
}

void ProgramPane::SetBackgroundColour(const QColor& colour) {
  setPaper(colour);
  // All text has the first style; the room right of the lines is painted in the default one.
  SendScintilla(SCI_STYLESETBACK, 0UL, colour);
  SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(STYLE_DEFAULT), colour);
}

void ProgramPane::FitLineNumberMargin() {
  int digits = 1;
  for (long count = LineCount(); count >= 10; count /= 10) ++digits;
  if (digits == numberDigits_) return;
  numberDigits_ = digits;
  setMarginWidth(kNumberMargin, QString(digits + 1, QLatin1Char('9')));
}

void ProgramPane::SetChangedLines(std::vector<long> lines, std::vector<LineMark> marks) {
  changedLines_ = std::move(lines);
  marks_ = std::move(marks);
  if (marks_.size() != changedLines_.size()) marks_.clear();
  markerDeleteAll(-1);
  setMarginWidth(kMarkerMargin, 6);
  MarkShownLines();
}

void ProgramPane::MarkShownLines() {
  if (changedLines_.empty()) return;
  const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
  const long last = first + SendScintilla(SCI_LINESONSCREEN);
  const long mask = static_cast<long>(kMarkMask) << kChangedMarker;
  for (auto it = std::lower_bound(changedLines_.begin(), changedLines_.end(), first);
       it != changedLines_.end() && *it <= last; ++it) {
    if (SendScintilla(SCI_MARKERGET, static_cast<unsigned long>(*it)) & mask) continue;
    const LineMark mark =
        marks_.empty() ? LineMark::Changed : marks_[static_cast<std::size_t>(it - changedLines_.begin())];
    SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(*it), MarkerOf(mark));
  }
}

void ProgramPane::FollowLineChange(int position, int modification, int linesAdded) {
  if (linesAdded == 0 || changedLines_.empty() || !(modification & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
    return;
  const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  const bool atLineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) == position;
  const auto begin = changedLines_.begin();
  auto own = std::lower_bound(begin, changedLines_.end(), line);
  // Lines put in front of a line's start push it, and its mark, down.
  if (linesAdded > 0 && !atLineStart && own != changedLines_.end() && *own == line) ++own;
  // A removal joins the start of the line with the rest of the last line
  // removed: from a line's start that is the last line's rest, with its mark;
  // else the line keeps its own mark, or takes the first removed one.
  auto survivor = changedLines_.end();
  auto kept = own;
  if (linesAdded < 0) {
    kept = std::upper_bound(own, changedLines_.end(), line - linesAdded);
    if (atLineStart && kept != own && *(kept - 1) == line - linesAdded) survivor = kept - 1;
    if (!atLineStart && kept != own) survivor = own;
  }
  std::optional<LineMark> survivingMark;
  if (survivor != changedLines_.end())
    survivingMark = marks_.empty() ? LineMark::Changed : marks_[survivor - begin];
  for (auto it = kept; it != changedLines_.end(); ++it) *it += linesAdded;
  const auto first = own - begin, last = kept - begin;
  if (!marks_.empty()) marks_.erase(marks_.begin() + first, marks_.begin() + last);
  changedLines_.erase(own, kept);
  if (survivingMark) {
    changedLines_.insert(changedLines_.begin() + first, line);
    if (!marks_.empty()) marks_.insert(marks_.begin() + first, *survivingMark);
  }
  // The margin joins and moves marks by rules of its own: the lines the
  // change touched are marked again as listed.
  for (long touched : {line, line + std::max(linesAdded, 0)})
    SendScintilla(SCI_MARKERDELETE, static_cast<unsigned long>(touched), -1L);
  MarkShownLines();
}

long ProgramPane::NextChangedLine(bool forward) const {
  if (changedLines_.empty()) return -1;
  const long caretLine = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
  if (forward) {
    const auto next = std::upper_bound(changedLines_.begin(), changedLines_.end(), caretLine);
    return next != changedLines_.end() ? *next : changedLines_.front();
  }
  const auto previous = std::lower_bound(changedLines_.begin(), changedLines_.end(), caretLine);
  return previous != changedLines_.begin() ? *(previous - 1) : changedLines_.back();
}

void ProgramPane::GoToLine(long line) {
  line = std::clamp(line, 0L, LineCount() - 1);
  SendScintilla(SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(line));
  SendScintilla(SCI_GOTOLINE, static_cast<unsigned long>(line));
  // The line in the middle of the screen, not at its edge.
  const long onScreen = SendScintilla(SCI_LINESONSCREEN);
  SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(0L, line - onScreen / 2)));
  colouring_->ColourShownLines();
  MarkShownLines();
}

void ProgramPane::SelectCrLfLine(std::int64_t line) {
  // CR and LF are the same bytes in UTF-8: the line is found in the pane's own text.
  if (line < 0) return;
  const std::string_view text = Utf8();
  std::size_t start = 0;
  for (std::int64_t k = 0; k < line; ++k) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) return;
    start = end + 2;
  }
  const std::size_t end = core::LineEnd(text, start);
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), static_cast<long>(end));
  SendScintilla(SCI_SCROLLCARET);
}

void ProgramPane::resizeEvent(QResizeEvent* event) {
  QsciScintilla::resizeEvent(event);
  colouring_->ColourShownLines();  // more lines may be on screen
}

}  // namespace stankopis::ui
