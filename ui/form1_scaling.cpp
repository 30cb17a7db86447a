/*
 * Asks for a divisor in a panel and scales the program by it; Frame2 stays disabled while the
 * panel is open.
 */
#include "core/operation_catalogue.h"
#include "ui/divisor_panel.h"
#include "ui/form1.h"
#include "ui/operation_result.h"

namespace stankopis::ui {

void Form1::CreateDivisorPanel() {
  Frame3 = new DivisorPanel(centralWidget());
  Frame3->hide();
  connect(Frame3, &DivisorPanel::Command5Clicked, this, &Form1::Command5Click);
}

void Form1::ShowDivisorPanel() {
  Frame3->show();
  Frame3->raise();
  Frame2->setEnabled(false);
}

void Form1::Command5Click(int index) {
  // The panel closes and Frame2 is enabled whichever button was pressed; only index 1 goes on to
  // scale.
  Frame3->hide();
  Frame2->setEnabled(true);
  if (index == 1) ScaleCoordinates();
}

void Form1::ScaleCoordinates() {
  std::string source;
  if (!ReadSourceText(source)) return;
  core::OperationInputs inputs;
  inputs.divisorText = Frame3->DivisorText();
  ShowOperationResult(*this, core::RunOperation(core::OperationId::Scale, source, inputs, {&strip_}));
  ShowStrip();
}

}  // namespace stankopis::ui
