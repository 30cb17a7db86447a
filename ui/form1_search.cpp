/*
 * Asks for a search text and a replacement in two input boxes and runs the replacement over the
 * source pane's text. Accepted entries are kept in the form and offered again next time.
 */
#include <cmath>

#include "core/operation_catalogue.h"
#include "ui/entry_text.h"
#include "ui/form1.h"
#include "ui/operation_result.h"
#include "ui/twips.h"

namespace stankopis::ui {

namespace {

// 5000 twips right of the window's left edge, at its top edge, on the screen.
QPoint InputBoxPosition(const QWidget& window) {
  const QPoint corner = window.frameGeometry().topLeft();
  // Dividing turns pixels into twips: at 1/15 pixel per twip, a left edge at 100 gives 1500 + 5000
  // = 6500.
  const double perTwip = PixelsPerTwip();
  return {static_cast<int>(std::lround(corner.x() / perTwip)) + 5000,
          static_cast<int>(std::lround(corner.y() / perTwip))};
}

}  // namespace

void Form1::SearchAndReplace() {
  std::string source;
  if (!ReadSourceText(source)) return;
  const QString title = QStringLiteral("Замена");

  const QString searchEntry =
      Svc().Input(QStringLiteral("Что заменить?"), title, EntryText(SearchText), InputBoxPosition(*this));
  // An empty entry ends the command and keeps the remembered search text.
  if (searchEntry.isEmpty()) return;
  std::optional<std::string> search = EntryBytes(Svc(), searchEntry);
  if (!search) return;
  // Stored before the second box, so it is remembered even if the replacement is then refused.
  SearchText = std::move(*search);

  const QString prompt = QStringLiteral("На что заменить:\r\r'") + searchEntry + QLatin1Char('\'');
  const QString replacementEntry =
      Svc().Input(prompt, title, EntryText(ReplacementText), InputBoxPosition(*this));
  std::optional<std::string> replacement = EntryBytes(Svc(), replacementEntry);
  if (!replacement) return;
  ReplacementText = std::move(*replacement);

  core::OperationInputs inputs;
  inputs.searchText = SearchText;
  inputs.replacementText = ReplacementText;
  ShowOperationResult(*this, core::RunOperation(core::OperationId::SearchReplace, source, inputs));
}

}  // namespace stankopis::ui
