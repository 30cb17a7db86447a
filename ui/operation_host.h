#pragma once
// What the area controllers need of the main window: the panes' texts, the
// progress strip, the work area and the services.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/operations/operation_catalogue.h"
#include "ui/changed_lines.h"
#include "ui/services.h"
#include "ui/strip_progress.h"

class QWidget;

namespace stankopis::ui {

// The source pane's text in the code page: a copy of its own that stays
// valid whatever happens to the pane, or, for a text that is all ASCII (the
// same bytes in either form), a view of the pane's own text, which holds
// until the pane next changes. Read it again after anything that can change
// the pane.
class SourceText {
 public:
  SourceText() = default;
  explicit SourceText(std::shared_ptr<const std::string> owned) : owned_(std::move(owned)), view_(*owned_) {}
  explicit SourceText(std::string_view paneText) : view_(paneText), read_(true) {}

  explicit operator bool() const { return read_ || owned_; }
  std::string_view operator*() const { return view_; }
  const std::string_view* operator->() const { return &view_; }
  // The copy of its own, or null for a view of the pane's text.
  const std::shared_ptr<const std::string>& Shared() const { return owned_; }

 private:
  std::shared_ptr<const std::string> owned_;
  std::string_view view_;
  bool read_ = false;
};

class OperationHost {
 public:
  virtual Services& HostServices() = 0;
  virtual QWidget& HostWindow() = 0;
  // The source pane's text as Windows-1251 bytes; nothing, after a message
  // naming the character, when it holds one the code page cannot hold.
  virtual SourceText ReadSource(const QString& purpose = {}) = 0;
  // The source pane's own UTF-8 text, valid until the pane next changes.
  virtual std::string_view SourceUtf8() = 0;
  // Writes the result pane and marks the lines that are not in the source.
  virtual void SetResult(std::string_view bytes, ResultKind kind = ResultKind::LineKeeping) = 0;
  // Adds to the result pane on a line of its own.
  virtual void AppendResult(std::string_view bytes) = 0;
  // A catalogue operation's result put where the window shows it; a run that
  // gave none leaves the result pane alone.
  virtual void ShowResult(core::OperationResult result, ResultKind kind = ResultKind::LineKeeping) = 0;
  virtual ProgressStrip& Strip() = 0;
  // Shows the strip's width; paints it at once when the walk asked for it.
  virtual void ShowStrip() = 0;
  // The panes, tool buttons 0 to 7 and "<<<", disabled while a panel is shown.
  virtual void SetWorkAreaEnabled(bool enabled) = 0;
  // Selects a line of the source pane (from 0, as CR LF counts lines) and
  // scrolls it into view; a line beyond the text does nothing.
  virtual void SelectSourceLine(std::int64_t line) = 0;
  // Whether zeros, plus signs, spaces and scaling rewrite comments too, as
  // the "Операции" menu's check item says.
  virtual core::InComments OperationComments() = 0;
  // How the current machine profile's control reads a program.
  virtual core::ControlDialect Dialect() = 0;
  // Says in the status line in which mode a source without G90/G91 is read
  // (nothing for one that has one) and gives that text.
  virtual QString ShowAssumedMode(bool sawDistanceWord) = 0;

 protected:
  ~OperationHost() = default;
};

}  // namespace stankopis::ui
