#pragma once
// Scaling: the divisor panel, then every coordinate divided by its value.

#include <string>

class QWidget;

namespace stankopis::ui {

class DivisorPanel;
class OperationHost;

class ScalingController {
 public:
  ScalingController(OperationHost& host, QWidget* panelParent);
  void ShowPanel();
  bool IsPanelShown() const;

 private:
  void ClosePanel();
  void Run(std::string divisorText);

  OperationHost& host_;
  DivisorPanel* panel_;
};

}  // namespace stankopis::ui
