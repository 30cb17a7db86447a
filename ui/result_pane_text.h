#pragma once
// What the operations put in the result pane: a result in place of what was
// there, with the lines it changed marked and counted, or a sum listing
// after it. A listing is no program: "<<<" applies only what stands in front
// of it, and the next listing takes its place.

#include <QObject>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/operations/operation_catalogue.h"
#include "ui/changed_lines.h"

class QLabel;

namespace stankopis::ui {

class ProgramPane;
class Services;

class ResultPaneText : public QObject {
  Q_OBJECT

 public:
  // changedLinesLabel says how many lines a result changed.
  ResultPaneText(Services& services, ProgramPane& sourcePane, ProgramPane& resultPane,
                 QLabel& changedLinesLabel, QObject* parent = nullptr);

  // The result pane's text replaced by a result in the code page.
  void Set(std::string_view bytes, ResultKind kind = ResultKind::LineKeeping);
  // A listing after what the pane holds, on a line of its own.
  void AppendListing(std::string_view bytes);
  // An operation's result, as its effect says, and its notice in a message.
  void Show(core::OperationResult result, ResultKind kind = ResultKind::LineKeeping);
  // A result put in piece by piece: room for about bytes, then the pieces,
  // then the lines it changed marked.
  void StartPieces(std::size_t bytes);
  void AppendPiece(std::string_view bytes);
  void MarkChangedLines(ResultKind kind);
  // Nothing in the pane, no count of changed lines.
  void Clear();
  // What "<<<" takes: the pane's text in front of a listing.
  std::string_view Applicable() const;

 signals:
  // What Applicable gives may have become empty or no longer so.
  void applicableChanged();

 private:
  // The user's edits in the result pane move the start of the listing.
  void FollowEdit(int position, int modification, int length);

  Services& services_;
  ProgramPane& sourcePane_;
  ProgramPane& resultPane_;
  QLabel& changedLinesLabel_;
  // Where the sum listing at the end of the pane starts (UTF-8 bytes),
  // while there is one.
  std::optional<std::size_t> listingAt_;
};

}  // namespace stankopis::ui
