/*
 * Plays the user's part for the code under test. A test queues answers beforehand; each message,
 * input or file dialog call is recorded and then takes the oldest answer of its own queue. A call
 * that finds its queue empty is noted in unexpected and gets a fallback answer, so the test runs
 * on and fails at its closing check instead of hanging. Waiting moves a counted clock rather than
 * sleeping. The free functions catch real modal windows, save pictures and set up the offscreen
 * screen.
 */
#include "scripted_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace stankopis::ui::testing {

void ScriptedServices::AnswerMessage(MessageAnswer answer) {
  messages_.push_back([answer](const MessageCall&) { return answer; });
}
void ScriptedServices::AnswerMessage(MessageScript script) { messages_.push_back(std::move(script)); }
void ScriptedServices::AnswerInput(const QString& text) {
  inputs_.push_back([text](const InputCall&) { return text; });
}
void ScriptedServices::AnswerInput(InputScript script) { inputs_.push_back(std::move(script)); }
void ScriptedServices::CancelInput() {
  inputs_.push_back([](const InputCall&) -> std::optional<QString> { return std::nullopt; });
}
void ScriptedServices::AnswerDialog(DialogScript script) { dialogs_.push_back(std::move(script)); }

// Fills in the state as a confirmed dialog would: the full path, and as title the name without its
// folder, so /tmp/a/program.nc gives program.nc.
void ScriptedServices::ChooseFile(const QString& path) {
  AnswerDialog([path](FileDialogState& state) {
    state.fileName = path;
    state.fileTitle = QFileInfo(path).fileName();
    return files::FailureNumber::None;
  });
}

// The caller's cancelError flag decides how a cancel is reported: as Cancelled when set, otherwise
// as None with the state left unchanged.
void ScriptedServices::CancelDialog() {
  AnswerDialog([](FileDialogState& state) {
    return state.cancelError ? files::FailureNumber::Cancelled : files::FailureNumber::None;
  });
}

void ScriptedServices::DuringWait(std::function<void()> action) { duringWait_.push_back(std::move(action)); }

MessageAnswer ScriptedServices::Message(const QString& text, const QString& title, MessageIcon icon,
                                        MessageButtons buttons, int defaultButton) {
  const MessageCall call{text, title, icon, buttons, defaultButton};
  messages.push_back(call);
  if (messages_.empty()) {
    unexpected << QStringLiteral("message: ") + text;
    // The fallback is Ok where that is the sole button, No for a yes-or-no question and Cancel for
    // other button sets.
    return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
           : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                              : MessageAnswer::Cancel;
  }
  // Taken off the queue before it runs, so a script that leads to another message meets the next
  // answer and not itself.
  auto script = std::move(messages_.front());
  messages_.pop_front();
  return script(call);
}

std::optional<QString> ScriptedServices::Input(const QString& prompt, const QString& title,
                                               const QString& defaultText, QPoint topLeftTwips) {
  const InputCall call{prompt, title, defaultText, topLeftTwips};
  inputs.push_back(call);
  if (inputs_.empty()) {
    unexpected << QStringLiteral("input: ") + prompt;
    return std::nullopt;
  }
  auto script = std::move(inputs_.front());
  inputs_.pop_front();
  return script(call);
}

files::FailureNumber ScriptedServices::ShowFileDialog(FileDialogState& state, FileDialogKind kind) {
  dialogs.push_back({kind, state});
  if (dialogs_.empty()) {
    unexpected << QStringLiteral("file dialog");
    return state.cancelError ? files::FailureNumber::Cancelled : files::FailureNumber::None;
  }
  auto script = std::move(dialogs_.front());
  dialogs_.pop_front();
  return script(state);
}

void ScriptedServices::ProcessEventsFor(double seconds) {
  // One call advances the clock by at most maxSlice. If that were 0.5, a wait of 2 seconds would
  // add 0.5 to both counters.
  const double slice = std::min(seconds, maxSlice);
  now += slice;
  waitedTotal += slice;
  // Events run after the clock has moved, so their handlers already see the new time.
  QCoreApplication::processEvents();
  if (!duringWait_.empty()) {
    // One queued action runs per wait. It is removed first, because it may itself cause another
    // wait that comes back here.
    auto action = std::move(duringWait_.front());
    duringWait_.pop_front();
    action();
  }
}

QStringList& ModalWindowsSeen() {
  static QStringList seen;
  return seen;
}

// Needs the QApplication to exist, as the timer belongs to it. A modal dialog's own event loop
// still fires the timer, which is how a window blocking the test gets closed. Repeated calls
// change nothing.
void GuardAgainstModalWindows() {
  static QTimer* timer = nullptr;
  if (timer) return;
  timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // A window that refuses to close is noted again on each tick.
      ModalWindowsSeen() << modal->windowTitle();
      modal->close();
    }
  });
  timer->start(50);
}

void SaveScreenshot(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(STANKOPIS_SHOTS_DIR));
  // A label whose text just changed is laid out again only by a posted
  // request; the picture shows what the user sees once that has run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Qt picks the picture format from the suffix of the name.
  widget->grab().save(QStringLiteral(STANKOPIS_SHOTS_DIR) + QLatin1Char('/') + name);
}

// Has to run before the QApplication is created, since Qt reads the platform variable then. Any
// value other than plain "offscreen" is left alone, which also makes a second call do nothing.
void UseLargeOffscreenScreen(const QString& configPath) {
  if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return;
  QFile file(configPath);
  if (file.open(QIODevice::WriteOnly))
    file.write(
        R"({"screens":[{"name":"big","x":0,"y":0,"width":1600,"height":1200,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
  // Closing flushes the text, so it is complete on disk when Qt reads it.
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configPath.toLocal8Bit());
}

}  // namespace stankopis::ui::testing
