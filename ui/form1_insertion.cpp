#include <QLineEdit>

#include "core/line_insertion.h"
#include "ui/entry_text.h"
#include "ui/form1.h"
#include "ui/insertion_panel.h"

namespace stankopis::ui {

void Form1::CreateInsertionPanel() {
  Frame1 = new InsertionPanel(centralWidget());
  Frame1->hide();
  connect(Frame1, &InsertionPanel::Command4Clicked, this, &Form1::Command4Click);
  connect(Frame1, &InsertionPanel::Command3Clicked, this, &Form1::Command3Click);
}

void Form1::PrepareInsertion() {
  std::string source;
  if (!ReadSourceText(source)) return;
  // The list must not point at lines that are being replaced.
  Frame1->SetLines(nullptr);
  InsertionLines = core::SplitInsertionLines(source, Strip());
  Frame1->SetLines(&InsertionLines);
  Frame2->setEnabled(false);
  Frame1->show();
  Frame1->raise();
  ShowStrip();
}

void Form1::Command4Click() {
  if (Frame1->Text1[0]->text().isEmpty() && Frame1->Text1[1]->text().isEmpty()) {
    Svc().Message(QStringLiteral("Необходимо заполнить поля для вставки."), QStringLiteral("Замена"),
                  MessageIcon::Information, MessageButtons::Ok);
    return;
  }
  InsertLines();
}

void Form1::Command3Click() {
  Frame2->setEnabled(true);
  Frame1->hide();
}

void Form1::InsertLines() {
  const std::optional<std::string> before = EntryBytes(Svc(), Frame1->Text1[0]->text());
  if (!before) return;
  const std::optional<std::string> after = EntryBytes(Svc(), Frame1->Text1[1]->text());
  if (!after) return;
  Frame2->setEnabled(true);
  Frame1->hide();
  SetResultText(core::InsertLines(InsertionLines, Frame1->Model().Ticks(), *before, *after, Strip()));
  ShowStrip();
}

}  // namespace stankopis::ui
