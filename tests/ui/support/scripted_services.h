#pragma once
// Services for tests: answers come from queues, every call is logged, and a
// call nobody scripted is recorded as unexpected instead of blocking.

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "ui/services.h"

namespace stankopis::ui::testing {

struct MessageCall {
  QString text;
  QString title;
  MessageIcon icon;
  MessageButtons buttons;
  int defaultButton;
};

struct InputCall {
  QString prompt;
  QString title;
  QString defaultText;
  QPoint topLeftTwips;
};

struct DialogCall {
  FileDialogKind kind;
  FileDialogState state;  // as the dialog was asked to open
};

class ScriptedServices : public Services {
 public:
  using MessageScript = std::function<MessageAnswer(const MessageCall&)>;
  using InputScript = std::function<std::optional<QString>(const InputCall&)>;
  using DialogScript = std::function<files::FailureNumber(FileDialogState&)>;

  void AnswerMessage(MessageAnswer answer);
  void AnswerMessage(MessageScript script);
  void AnswerInput(const QString& text);
  void AnswerInput(InputScript script);
  // The user presses Cancel in the input box.
  void CancelInput();
  void AnswerDialog(DialogScript script);
  // The user picks this path (its title is the name part).
  void ChooseFile(const QString& path);
  // The user presses Cancel.
  void CancelDialog();
  // Runs at the next processing of events inside a wait.
  void DuringWait(std::function<void()> action);

  MessageAnswer Message(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons,
                        int defaultButton) override;
  std::optional<QString> Input(const QString& prompt, const QString& title, const QString& defaultText,
                               QPoint topLeftTwips) override;
  files::FailureNumber ShowFileDialog(FileDialogState& state, FileDialogKind kind) override;
  // Settings in a file of their own, shared by every window made over
  // these services, so a test can show what a second run remembers.
  QSettings& Settings() override { return settings_; }
  double Clock() override { return now; }
  // The calls programs are read and saved by: the system's unless a test
  // hands in its own.
  files::SystemCalls* fileCalls = &files::RealSystemCalls();
  files::SystemCalls& FileCalls() override { return *fileCalls; }
  // Moves the scripted clock on by the time asked (at most maxSlice) and
  // handles pending events.
  void ProcessEventsFor(double seconds) override;

  bool AllAnswersUsed() const { return messages_.empty() && inputs_.empty() && dialogs_.empty(); }

  std::vector<MessageCall> messages;
  std::vector<InputCall> inputs;
  std::vector<DialogCall> dialogs;
  QStringList unexpected;
  double now = 1000.0;
  double maxSlice = 1.0;
  double waitedTotal = 0.0;

 private:
  QTemporaryDir settingsDir_;
  QSettings settings_{settingsDir_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  std::deque<MessageScript> messages_;
  std::deque<InputScript> inputs_;
  std::deque<DialogScript> dialogs_;
  std::deque<std::function<void()>> duringWait_;
};

// Closes any modal window that appears (a dialog that slipped past the
// services) and records it in ModalWindowsSeen, so a test fails instead of
// hanging.
void GuardAgainstModalWindows();
QStringList& ModalWindowsSeen();

// Saves a screenshot of the widget in the screenshot folder.
void SaveScreenshot(QWidget* widget, const QString& name);

// Before the QApplication: on the offscreen platform, one 1600x1200 screen,
// as large as the one the windows are maximised on in use, described in the
// file at configPath.
void UseLargeOffscreenScreen(const QString& configPath);

}  // namespace stankopis::ui::testing
