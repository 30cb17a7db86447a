#pragma once
// Every modal or platform service the windows use. The editor runs on
// QtServices; tests run on a scripted implementation, so no test ever blocks
// on a window.

#include <QPoint>
#include <QString>
#include <optional>

#include "files/program_file.h"

class QSettings;

namespace stankopis::ui {

enum class MessageIcon { None, Information, Question, Warning };
// RewriteAnyway: Yes is "Всё равно переписать", beside Cancel.
enum class MessageButtons { Ok, YesNo, YesNoCancel, RewriteAnyway };
enum class MessageAnswer { Ok, Yes, No, Cancel };

enum class FileDialogKind { Open, Save };

// The one file dialog object of the main window; it keeps its state between uses.
struct FileDialogState {
  QString fileName;   // full path, or a pattern such as ".../*.*"
  QString fileTitle;  // name part of the last file chosen
  QString filter;     // "*.*|*.*": one entry listing every file
  bool cancelError = false;
};

class Services {
 public:
  virtual ~Services() = default;

  // Text may break lines with CR or CR LF. An empty title shows the
  // application's title. defaultButton counts from 1.
  virtual MessageAnswer Message(const QString& text, const QString& title, MessageIcon icon,
                                MessageButtons buttons, int defaultButton = 1) = 0;

  // The entered text, or nothing when cancelled. topLeft is in twips.
  virtual std::optional<QString> Input(const QString& prompt, const QString& title,
                                       const QString& defaultText, QPoint topLeftTwips) = 0;

  // Shows the dialog modally; on a choice sets fileName and fileTitle.
  // Returns None, or a failure (Cancelled when cancelled with cancelError
  // on); a cancel with cancelError off returns None and changes nothing.
  virtual files::FailureNumber ShowFileDialog(FileDialogState& state, FileDialogKind kind) = 0;

  // What the editor remembers between runs (recent files, the window's place).
  virtual QSettings& Settings() = 0;

  // Seconds on a monotonic clock.
  virtual double Clock() = 0;

  // The system calls by which programs are read and saved.
  virtual files::SystemCalls& FileCalls() = 0;

  // Handles pending window events for at most the given time, in a nested
  // event loop that sleeps rather than spins.
  virtual void ProcessEventsFor(double seconds) = 0;

  // Processes events until at least the given time has passed.
  void Wait(double seconds) {
    const double t0 = Clock();
    for (double now = t0; now < t0 + seconds; now = Clock()) ProcessEventsFor(t0 + seconds - now);
  }
};

}  // namespace stankopis::ui
