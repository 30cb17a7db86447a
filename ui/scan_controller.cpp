#include "ui/scan_controller.h"

#include <QString>

#include "core/operations/coordinate_scan.h"
#include "core/operations/operation_catalogue.h"
#include "core/text/code_page.h"
#include "ui/operation_host.h"
#include "ui/viewer_window.h"

namespace stankopis::ui {

ScanController::ScanController(OperationHost& host, core::BlockTable& table)
    : host_(host), table_(table), sums_(std::make_unique<core::ScanSums>()) {}

// The viewer is a window of its own, not a child: closing the main window
// leaves it open, and it goes with the controller.
ScanController::~ScanController() { delete viewer_; }

std::optional<std::vector<std::string>> ScanController::Scan() {
  const SourceText text = host_.ReadSource(QStringLiteral("Сумма не подсчитана."));
  if (!text) return std::nullopt;
  core::OperationResult result =
      core::RunOperation(core::OperationId::SumCheck, *text, {}, {&host_.Strip(), &table_, sums_.get()});
  std::vector<std::string> reportLines = std::move(result.reportLines);
  host_.ShowResult(std::move(result));
  host_.ShowStrip();
  if (viewer_) viewer_->TableChanged();
  return reportLines;
}

void ScanController::RunSumCheck() {
  const std::optional<std::vector<std::string>> reportLines = Scan();
  if (!reportLines) return;
  const QString report = QString::fromStdString(core::Utf8From1251(core::JoinLines(*reportLines, "\r")));
  host_.HostServices().Message(report, QStringLiteral("Контрольная сумма"), MessageIcon::Information,
                               MessageButtons::Ok);
}

void ScanController::ShowViewer() {
  if (!Scan()) return;
  if (!viewer_) {
    viewer_ = new ViewerWindow(host_.HostServices(), table_);
    // The list reads the lines where the source pane holds them.
    viewer_->SetListedText([this] { return host_.SourceUtf8(); });
    QObject::connect(viewer_, &ViewerWindow::LineActivated, viewer_,
                     [this](std::int64_t line) { host_.SelectSourceLine(line); });
  }
  // Loading lists the lines itself.
  if (viewer_->IsLoaded()) SplitBlockTexts();
  viewer_->ShowWindow();
}

void ScanController::SplitBlockTexts() {
  viewer_->ListLines(&host_.Strip());
  host_.ShowStrip();
}

}  // namespace stankopis::ui
