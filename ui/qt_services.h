#pragma once

#include <memory>

#include "ui/services.h"

class QFont;

namespace stankopis::ui {

class QtServices : public Services {
 public:
  QtServices();
  ~QtServices() override;

  MessageAnswer Message(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons,
                        int defaultButton) override;
  std::optional<QString> Input(const QString& prompt, const QString& title, const QString& defaultText,
                               QPoint topLeftTwips) override;
  files::FailureNumber ShowFileDialog(FileDialogState& state, FileDialogKind kind) override;
  QSettings& Settings() override;
  double Clock() override;
  files::SystemCalls& FileCalls() override { return files::RealSystemCalls(); }
  void ProcessEventsFor(double seconds) override;

 private:
  std::unique_ptr<QSettings> settings_;
};

// The width a message box needs for its title not to be cut off.
int TitleRoomWidth(const QString& title, const QFont& font);

// Line breaks of message texts (CR or CR LF) as the widgets show them.
QString WithNewLines(const QString& text);

}  // namespace stankopis::ui
