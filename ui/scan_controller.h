#pragma once
// The coordinate sum check and the toolpath viewer: the scan fills the
// program-wide block table that the viewer draws.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stankopis::core {
struct BlockTable;
struct ScanSums;
}  // namespace stankopis::core

namespace stankopis::ui {

class OperationHost;
class ViewerWindow;

class ScanController {
 public:
  ScanController(OperationHost& host, core::BlockTable& table);
  ~ScanController();

  // "Сумма": the listing appended to the result pane, then the report.
  void RunSumCheck();
  // "Визуально": the table filled and the viewer shown.
  void ShowViewer();
  ViewerWindow* Viewer() const { return viewer_; }

 private:
  // The sum report's lines; none when the source could not be read (the
  // user was told why).
  std::optional<std::vector<std::string>> Scan();
  void SplitBlockTexts();

  OperationHost& host_;
  core::BlockTable& table_;
  std::unique_ptr<core::ScanSums> sums_;
  ViewerWindow* viewer_ = nullptr;
};

}  // namespace stankopis::ui
