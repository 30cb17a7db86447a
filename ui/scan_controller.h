#pragma once
// The coordinate sum check and the toolpath viewer: the sum check lists and
// adds up the program's words by its own rules, while the viewer draws the
// moves the program makes under the current profile's dialect, read into the
// program-wide block table.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stankopis::core {
struct BlockTable;
struct MoveTableReading;
struct OperationResult;
}  // namespace stankopis::core

namespace stankopis::ui {

class HeldListing;
class ListingBeside;
class OperationHost;
class SourceText;
class ViewerWindow;

class ScanController {
 public:
  ScanController(OperationHost& host, core::BlockTable& table);
  ~ScanController();

  // "Сумма": the listing appended to the result pane, then the report.
  void RunSumCheck();
  // "Визуально": the table filled and the viewer shown. The sum check's
  // listing follows the viewer's first picture (see HeldListing).
  void ShowViewer();
  ViewerWindow* Viewer() const { return viewer_; }
  // The dialect or the program changed: a loaded viewer draws the moves again.
  void ReadAgain();

 private:
  // The sum check over the source: its listing shown, its report's lines given.
  std::vector<std::string> Scan(std::string_view text);
  std::vector<std::string> ShowListing(core::OperationResult result);
  // The sum check's listing of "Визуально", put in after the first picture:
  // made beside it where there are cores to spare, else when it is put in.
  void HoldListing(const SourceText& text);
  // The held listing of "Визуально" put into the result pane now.
  void PutHeldListing();
  // What reading the moves into the table found: the status line, the
  // viewer's title and its picture follow it.
  void ShowMoves(const core::MoveTableReading& reading);
  void SplitBlockTexts();

  OperationHost& host_;
  core::BlockTable& table_;
  ViewerWindow* viewer_ = nullptr;
  std::unique_ptr<ListingBeside> beside_;
  std::unique_ptr<HeldListing> held_;
};

}  // namespace stankopis::ui
