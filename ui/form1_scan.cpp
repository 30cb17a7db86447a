// The main window's side of the coordinate sum check and the toolpath viewer.

#include <QString>

#include "core/code_page.h"
#include "core/coordinate_scan.h"
#include "ui/form1.h"
#include "ui/viewer_window.h"

namespace stankopis::ui {

void Form1::ScanCoordinates() {
  std::string text;
  scanUnread_ = !ReadSourceText(text, QStringLiteral("Сумма не подсчитана."));
  if (scanUnread_) return;
  const core::ScanOutput out = core::ScanCoordinates(text, Blocks(), *sums_, Strip());
  AppendResultText(out.listing);
  ShowStrip();
  if (viewer_) viewer_->TableChanged();
}

void Form1::ShowSumReport() {
  if (scanUnread_) return;
  const QString report = QString::fromStdString(core::Utf8From1251(core::SumReport(Sums())));
  Svc().Message(report, QStringLiteral("Контрольная сумма"), MessageIcon::Information, MessageButtons::Ok);
}

void Form1::SplitBlockTexts() {
  std::string text;
  if (!ReadSourceText(text)) return;
  core::SplitBlockTexts(text, Blocks(), Strip());
  ShowStrip();
  if (viewer_) viewer_->TableChanged();
}

void Form1::ShowViewer() {
  // A window of its own, not a child: closing the main window leaves it open.
  if (!viewer_) viewer_ = new ViewerWindow(Svc(), Blocks());
  viewer_->ShowWindow();
}

}  // namespace stankopis::ui
