#pragma once
// Line insertion: the panel lists the source lines to tick, then inserts the
// two texts around the ticked ones.

#include <string>
#include <vector>

class QWidget;

namespace stankopis::ui {

class InsertionPanel;
class OperationHost;

class InsertionController {
 public:
  InsertionController(OperationHost& host, QWidget* panelParent);
  void ShowPanel();
  // "Отмена" of the panel, also Esc while a panel is shown.
  void ClosePanel();
  bool IsPanelShown() const;

 private:
  void Run();

  OperationHost& host_;
  InsertionPanel* panel_;
  // The source as split for the list; the list reads them in place.
  std::vector<std::string> lines_;
};

}  // namespace stankopis::ui
