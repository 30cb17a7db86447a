/*
 * Reads the source, runs one operation on it by one of two paths and then shows the strip. By
 * pieces, the pane is filled directly and marked at the end; otherwise a whole result goes to the
 * host, after a second, forced run if the first was refused and the user insists.
 */
#include "ui/run_on_source.h"

#include <string_view>
#include <utility>

#include "ui/operation_host.h"
#include "ui/result_pane_text.h"

namespace stankopis::ui {

namespace {

// Whether the operation refused the source and the user asks it to rewrite it anyway.
bool IsRefusedUnlessForced(core::OperationId id, const core::OperationResult& result, Services& services) {
  if (result.effect != core::OperationResult::Effect::NoResult || result.reason.empty() ||
      (core::Operation(id).inputs & core::kForce) == 0)
    return false;
  const QString question = QString::fromStdString(result.reason) +
                           QStringLiteral(
                               "\rПрограмма не переписана: станок выполнил бы результат иначе, "
                               "чем исходную программу.");
  // Button 2 is Cancel, so the default answer leaves the refusal standing.
  return services.Message(question, {}, MessageIcon::Warning, MessageButtons::RewriteAnyway, 2) ==
         MessageAnswer::Yes;
}

}  // namespace

void RunOnSource(core::OperationId id, OperationHost& host, ResultPaneText& result) {
  const SourceText text = host.ReadSource();
  if (!text) return;
  const core::InComments inComments = host.OperationComments();
  if (!text->empty() && core::LineByLineStage(id, inComments) != nullptr) {
    // An eighth more than the source leaves room for growth: 8000 bytes ask for 9000.
    result.StartPieces(text->size() + text->size() / 8);
    core::RunInPieces(
        id, *text, [&result](std::string_view piece) { result.AppendPiece(piece); }, &host.Strip(),
        inComments);
    result.MarkChangedLines(ResultKind::LineKeeping);
  } else {
    core::OperationInputs inputs;
    inputs.inComments = inComments;
    inputs.dialect = host.Dialect();
    core::OperationResult run = core::RunOperation(id, *text, inputs, {&host.Strip()});
    if (IsRefusedUnlessForced(id, run, host.HostServices())) {
      inputs.force = true;
      run = core::RunOperation(id, *text, inputs, {&host.Strip()});
    }
    // A refusal left standing comes through here as well, with its NoResult effect.
    host.ShowResult(std::move(run));
  }
  host.ShowStrip();
}

}  // namespace stankopis::ui
