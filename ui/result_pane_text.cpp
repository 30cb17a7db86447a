/*
 * Puts results and sum listings into the result pane and remembers, as a byte offset, where a
 * listing begins. Putting in a new text or clearing drops the offset, AppendListing sets it, and
 * the pane's modification signals shift it, so that Applicable can cut the text there. A result in
 * pieces needs StartPieces first, then AppendPiece in order, then MarkChangedLines.
 */
#include "ui/result_pane_text.h"

#include <QLabel>
#include <algorithm>
#include <string>
#include <utility>

#include "ui/program_pane.h"
#include "ui/services.h"

namespace stankopis::ui {

ResultPaneText::ResultPaneText(Services& services, ProgramPane& sourcePane, ProgramPane& resultPane,
                               QLabel& changedLinesLabel, QObject* parent)
    : QObject(parent),
      services_(services),
      sourcePane_(sourcePane),
      resultPane_(resultPane),
      changedLinesLabel_(changedLinesLabel) {
  // The offset counts bytes of the old text, so a replacement made by other code must drop it too.
  connect(&resultPane_, &ProgramPane::TextReplaced, this, [this] { listingAt_.reset(); });
  connect(&resultPane_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int modification, const char*, int length) {
            FollowEdit(position, modification, length);
          });
}

void ResultPaneText::Set(std::string_view bytes, ResultKind kind) {
  listingAt_.reset();
  resultPane_.Set1251(bytes);
  MarkChangedLines(kind);
}

void ResultPaneText::AppendListing(std::string_view bytes) {
  if (listingAt_) resultPane_.TruncateAt(*listingAt_);
  const std::string_view held = resultPane_.Utf8();
  // Taken before the line break is added, so the break counts as part of the listing: with "G1 X1"
  // held, front is 5, Applicable gives those 5 bytes, and the next listing truncates there.
  const std::size_t front = held.size();
  if (!bytes.empty() && !held.empty() && held.back() != '\n' && held.back() != '\r')
    resultPane_.AppendUtf8("\r\n");
  resultPane_.Append1251(bytes);
  // Set after the appends: were it set before, FollowEdit could take their insertions at that
  // offset for text in front and move it.
  listingAt_ = front;
  emit applicableChanged();
}

void ResultPaneText::Show(core::OperationResult result, ResultKind kind) {
  switch (result.effect) {
    case core::OperationResult::Effect::ReplaceResult:
      listingAt_.reset();
      resultPane_.Set1251(result.text);
      // Held by the pane now, the bytes go before the lines are compared.
      std::string().swap(result.text);
      MarkChangedLines(kind);
      break;
    case core::OperationResult::Effect::AppendToResult:
      AppendListing(result.text);
      break;
    case core::OperationResult::Effect::NoResult:
      break;
  }
  if (!result.notice.empty())
    services_.Message(QString::fromStdString(result.notice), {}, MessageIcon::Information,
                      MessageButtons::Ok);
}

void ResultPaneText::StartPieces(std::size_t bytes) {
  listingAt_.reset();
  resultPane_.Start1251(bytes);
}

void ResultPaneText::AppendPiece(std::string_view bytes) { resultPane_.Append1251(bytes); }

void ResultPaneText::MarkChangedLines(ResultKind kind) {
  // Appending leaves the lines above, and their marks, as they were.
  if (kind == ResultKind::Appended) return;
  const ChangedLines changed = FindChangedLines(sourcePane_.Utf8(), resultPane_.Utf8(), kind);
  resultPane_.SetChangedLines(changed.lines);
  changedLinesLabel_.setText(ChangedLinesText(changed));
}

void ResultPaneText::Clear() {
  // The old program's result must not be applied over the new one.
  listingAt_.reset();
  resultPane_.SetUtf8({});
  changedLinesLabel_.clear();
}

std::string_view ResultPaneText::Applicable() const {
  const std::string_view text = resultPane_.Utf8();
  return listingAt_ ? text.substr(0, std::min(*listingAt_, text.size())) : text;
}

void ResultPaneText::FollowEdit(int position, int modification, int length) {
  if (!listingAt_ || position < 0 || length <= 0) return;
  const auto at = static_cast<std::size_t>(position), count = static_cast<std::size_t>(length);
  // Text put just in front of the listing belongs to what stands in front of
  // it, unless that ends its own line.
  const std::string_view text = resultPane_.Utf8();
  // With the listing at 5 after "G1 X1", 3 bytes inserted at 5 extend that line and move the
  // offset to 8; after "G1 X1\r\n", an insertion at 7 counts as the listing's and the offset
  // stays.
  const bool front = at < *listingAt_ || (at == *listingAt_ && (at == 0 || text[at - 1] != '\n'));
  if (!front) return;
  if (modification & QsciScintillaBase::SC_MOD_INSERTTEXT) *listingAt_ += count;
  // Only the deleted bytes in front count: with the listing at 10, deleting 6 bytes from 7 takes
  // off 3 and leaves it at 7.
  if (modification & QsciScintillaBase::SC_MOD_DELETETEXT) *listingAt_ -= std::min(count, *listingAt_ - at);
  emit applicableChanged();
}

}  // namespace stankopis::ui
