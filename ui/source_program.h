#pragma once
// The program in the source pane as the operations read it: in the code
// page. A program put in from a file or the machine keeps its bytes while
// the pane holds exactly them, so an operation on an unchanged program
// converts nothing; an all-ASCII one is read where the pane holds it.

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/operation_host.h"

namespace stankopis::ui {

class ProgramPane;
class Services;

class SourceProgram {
 public:
  SourceProgram(Services& services, ProgramPane& pane);

  // The pane's text replaced by a program's bytes, with a fresh history.
  void Put(std::string bytes);
  // The pane changed: what was kept of its text no longer holds.
  void Forget();
  // The text in the code page; nothing, after a message naming the
  // character (behind purpose, when given), when one cannot be held there.
  SourceText Read(const QString& purpose = {});

 private:
  Services& services_;
  ProgramPane& pane_;
  std::shared_ptr<const std::string> bytes_;
  std::optional<bool> isAscii_;
};

}  // namespace stankopis::ui
