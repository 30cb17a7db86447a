/*
 * Asks for a search text and a replacement in two boxes, then runs the operation over the program
 * and gives its result to the host to show. The entries are kept as code page bytes, so a later
 * run offers the last accepted ones as defaults. Leaving early at either box runs no replacement.
 */
#include "ui/search_replace_controller.h"

#include <QWidget>

#include "core/text/code_page.h"
#include "ui/entry_text.h"
#include "ui/operation_host.h"
#include "ui/twips.h"

namespace stankopis::ui {

void SearchReplaceController::Run() {
  const SourceText source = host_.ReadSource();
  if (!source) return;
  Services& services = host_.HostServices();
  const QString title = QStringLiteral("Замена");
  const QPoint position = InputBoxPosition(host_.HostWindow());

  const std::optional<QString> searchEntry =
      services.Input(QStringLiteral("Что заменить?"), title, EntryText(searchText_), position);
  // An empty search text ends the run just as Cancel does, and searchText_ keeps its former value.
  if (!searchEntry || searchEntry->isEmpty()) return;
  std::optional<std::string> search = EntryBytes(services, *searchEntry);
  if (!search) return;
  searchText_ = std::move(*search);

  // Cancel abandons the replacement; only an empty text confirmed with OK deletes.
  const QString prompt = QStringLiteral("На что заменить:\r\r'") + *searchEntry + QLatin1Char('\'');
  const std::optional<QString> replacementEntry =
      services.Input(prompt, title, EntryText(replacementText_), position);
  if (!replacementEntry) return;
  std::optional<std::string> replacement = EntryBytes(services, *replacementEntry);
  if (!replacement) return;
  // The search text was stored before this box opened, so cancelling here still leaves it as the
  // next default.
  replacementText_ = std::move(*replacement);

  core::OperationInputs inputs;
  inputs.searchText = searchText_;
  inputs.replacementText = replacementText_;
  inputs.dialect = host_.Dialect();
  // Read again: the boxes ran event loops, and the first reading was only a check.
  const SourceText current = host_.ReadSource();
  if (!current) return;
  host_.ShowResult(core::RunOperation(core::OperationId::SearchReplace, *current, inputs));
}

}  // namespace stankopis::ui
