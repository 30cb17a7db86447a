// The main window's side of the coordinate sum check and the toolpath viewer.

#include <QString>

#include "core/code_page.h"
#include "core/coordinate_scan.h"
#include "core/operation_catalogue.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/operation_result.h"

namespace stankopis::ui {

void Form1::ScanCoordinates() {
  std::string text;
  scanUnread_ = !ReadSourceText(text, QStringLiteral("Сумма не подсчитана."));
  if (scanUnread_) return;
  ShowOperationResult(
      *this, core::RunOperation(core::OperationId::SumCheck, text, {}, {&strip_, &Blocks(), sums_.get()}));
  ShowStrip();
  if (viewer_) viewer_->TableChanged();
}

void Form1::ShowSumReport() {
  if (scanUnread_) return;
  const QString report = QString::fromStdString(core::Utf8From1251(core::SumReport(Sums(), "\r")));
  Svc().Message(report, QStringLiteral("Контрольная сумма"), MessageIcon::Information, MessageButtons::Ok);
}

void Form1::SplitBlockTexts() {
  std::string text;
  if (!ReadSourceText(text)) return;
  core::SplitBlockTexts(text, Blocks(), &strip_);
  ShowStrip();
  if (viewer_) viewer_->TableChanged();
}

void Form1::ShowViewer() {
  // A window of its own, not a child: closing the main window leaves it open.
  if (!viewer_) viewer_ = new Form2(Svc(), Blocks());
  viewer_->ShowWindow();
}

}  // namespace stankopis::ui
