#include "ui/scaling_controller.h"

#include <string>
#include <utility>

#include "ui/divisor_panel.h"
#include "ui/operation_host.h"

namespace stankopis::ui {

ScalingController::ScalingController(OperationHost& host, QWidget* panelParent)
    : host_(host), panel_(new DivisorPanel(panelParent)) {
  panel_->hide();
  QObject::connect(panel_, &DivisorPanel::Cancelled, panel_, [this] { ClosePanel(); });
  QObject::connect(panel_, &DivisorPanel::Confirmed, panel_, [this] {
    std::optional<std::string> divisor = panel_->DivisorText();
    if (!divisor) {
      // Dividing by a guess would change every value of the program.
      host_.HostServices().Message(QStringLiteral("Делитель должен быть числом, например 2.5"), {},
                                   MessageIcon::Warning, MessageButtons::Ok);
      return;
    }
    ClosePanel();
    Run(std::move(*divisor));
  });
}

bool ScalingController::IsPanelShown() const { return panel_->isVisible(); }

void ScalingController::ShowPanel() {
  panel_->show();
  panel_->raise();
  host_.SetWorkAreaEnabled(false);
}

void ScalingController::ClosePanel() {
  panel_->hide();
  host_.SetWorkAreaEnabled(true);
}

void ScalingController::Run(std::string divisorText) {
  const SourceText source = host_.ReadSource();
  if (!source) return;
  core::OperationInputs inputs;
  inputs.divisorText = std::move(divisorText);
  inputs.inComments = host_.OperationComments();
  host_.ShowResult(core::RunOperation(core::OperationId::Scale, *source, inputs, {&host_.Strip()}));
  host_.ShowStrip();
}

}  // namespace stankopis::ui
