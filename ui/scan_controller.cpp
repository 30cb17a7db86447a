#include "ui/scan_controller.h"

#include <QString>

#include "core/moves/move_table.h"
#include "core/operations/coordinate_scan.h"
#include "core/operations/operation_catalogue.h"
#include "core/stream/side_thread.h"
#include "core/text/code_page.h"
#include "core/text/number_text.h"
#include "ui/operation_host.h"
#include "ui/viewer_window.h"

namespace stankopis::ui {

ScanController::ScanController(OperationHost& host, core::BlockTable& table)
    : host_(host), table_(table), sums_(std::make_unique<core::ScanSums>()) {}

// The viewer is a window of its own, not a child: closing the main window
// leaves it open, and it goes with the controller.
ScanController::~ScanController() { delete viewer_; }

std::vector<std::string> ScanController::Scan(std::string_view text) {
  // Its rows are its own: the viewer's table holds the moves.
  core::OperationResult result =
      core::RunOperation(core::OperationId::SumCheck, text, {}, {&host_.Strip(), sums_.get()});
  std::vector<std::string> reportLines = std::move(result.reportLines);
  host_.ShowResult(std::move(result));
  host_.ShowStrip();
  return reportLines;
}

void ScanController::ShowMoves(const core::MoveTableReading& reading) {
  QString notice = host_.ShowAssumedMode(reading.sawDistanceWord);
  // Lines with parameters, loops or calls are left out of the path, not guessed.
  if (reading.unreadLines > 0) {
    if (!notice.isEmpty()) notice += QStringLiteral(" · ");
    notice += QStringLiteral("не прочитано строк: %1, первая — %2")
                  .arg(QString::fromStdString(core::PlainDecimal(reading.unreadLines)),
                       QString::fromStdString(core::PlainDecimal(reading.firstUnread + 1)));
  }
  if (viewer_) {
    viewer_->SetReadingNotice(notice);
    viewer_->TableChanged();
  }
}

void ScanController::ReadAgain() {
  if (!viewer_ || !viewer_->IsLoaded()) return;
  const SourceText text = host_.ReadSource(QStringLiteral("Путь не прорисован."));
  if (!text) return;
  ShowMoves(core::FillTableFromMoves(*text, host_.Dialect(), table_, &host_.Strip()));
  host_.ShowStrip();
}

void ScanController::RunSumCheck() {
  const SourceText text = host_.ReadSource(QStringLiteral("Сумма не подсчитана."));
  if (!text) return;
  const std::vector<std::string> reportLines = Scan(*text);
  const QString report = QString::fromStdString(core::Utf8From1251(core::JoinLines(reportLines, "\r")));
  host_.HostServices().Message(report, QStringLiteral("Контрольная сумма"), MessageIcon::Information,
                               MessageButtons::Ok);
}

void ScanController::ShowViewer() {
  const SourceText text = host_.ReadSource(QStringLiteral("Путь не прорисован."));
  if (!text) return;
  // The moves are read beside the sum check's listing: the two share only
  // the text, which nothing changes meanwhile.
  core::MoveTableReading reading;
  {
    core::SideThread side("чтение движений для проектора");
    const core::ControlDialect dialect = host_.Dialect();
    const std::size_t moves = side.Hand([&] { reading = core::FillTableFromMoves(*text, dialect, table_); });
    Scan(*text);
    side.WaitFor(moves);
  }
  if (!viewer_) {
    viewer_ = new ViewerWindow(host_.HostServices(), table_);
    // The list reads the lines where the source pane holds them.
    viewer_->SetListedText([this] { return host_.SourceUtf8(); });
    QObject::connect(viewer_, &ViewerWindow::LineActivated, viewer_,
                     [this](std::int64_t line) { host_.SelectSourceLine(line); });
  }
  ShowMoves(reading);
  // Loading lists the lines itself.
  if (viewer_->IsLoaded()) SplitBlockTexts();
  viewer_->ShowWindow();
}

void ScanController::SplitBlockTexts() {
  viewer_->ListLines(&host_.Strip());
  host_.ShowStrip();
}

}  // namespace stankopis::ui
