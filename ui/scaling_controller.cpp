/*
 * Asks for a divisor in a panel and runs the Scale operation with it on the source. While the
 * panel is up the host's work area is disabled; ClosePanel enables it again on cancelling and on a
 * valid divisor. Confirming checks the divisor, closes the panel, shows a notice about its sign if
 * there is one, and then calls Run.
 */
#include "ui/scaling_controller.h"

#include <string>
#include <utility>

#include "core/operations/scaling.h"
#include "ui/divisor_panel.h"
#include "ui/operation_host.h"

namespace stankopis::ui {

ScalingController::ScalingController(OperationHost& host, QWidget* panelParent)
    : host_(host), panel_(new DivisorPanel(panelParent)) {
  panel_->hide();
  QObject::connect(panel_, &DivisorPanel::Cancelled, panel_, [this] { ClosePanel(); });
  QObject::connect(panel_, &DivisorPanel::Confirmed, panel_, [this] {
    core::DivisorReading divisor = panel_->DivisorText();
    if (divisor.status != core::DivisorReading::Status::Number) {
      // Dividing by a guess would change every value of the program.
      const char* message = divisor.status == core::DivisorReading::Status::NotANumber
                                ? core::kDivisorNotANumber
                                : core::kDivisorOutOfRange;
      host_.HostServices().Message(QString::fromUtf8(message), {}, MessageIcon::Warning, MessageButtons::Ok);
      // The panel stays open and the work area disabled, so the user can correct the divisor or
      // cancel.
      return;
    }
    ClosePanel();
    if (const std::string notice = core::DivisorSignNotice(divisor); !notice.empty())
      host_.HostServices().Message(QString::fromStdString(notice), {}, MessageIcon::Information,
                                   MessageButtons::Ok);
    // The text is moved out only here, after DivisorSignNotice has read divisor.
    Run(std::move(divisor.text));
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
  // Without a source nothing is run or shown; the panel is already closed by then.
  if (!source) return;
  core::OperationInputs inputs;
  inputs.divisorText = std::move(divisorText);
  inputs.inComments = host_.OperationComments();
  inputs.dialect = host_.Dialect();
  host_.ShowResult(core::RunOperation(core::OperationId::Scale, *source, inputs, {&host_.Strip()}));
  host_.ShowStrip();
}

}  // namespace stankopis::ui
