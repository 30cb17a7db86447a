#include "ui/scan_controller.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

#include "core/moves/move_table.h"
#include "core/operations/coordinate_scan.h"
#include "core/operations/operation_catalogue.h"
#include "core/stream/parallel_jobs.h"
#include "core/stream/side_thread.h"
#include "core/text/code_page.h"
#include "core/text/number_text.h"
#include "ui/operation_host.h"
#include "ui/viewer_window.h"

namespace stankopis::ui {

namespace {

// Events that only lay out and draw what is there: none of them reads or
// changes a pane.
bool OnlyDraws(QEvent::Type type) {
  switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::ShowToParent:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::PlatformSurface:
    case QEvent::WinIdChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::ZOrderChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::FocusAboutToChange:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::MouseMove:
    case QEvent::StatusTip:
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::ModifiedChange:
    case QEvent::EnabledChange:
    case QEvent::ContentsRectChange:
    case QEvent::ReadOnlyChange:
    case QEvent::CursorChange:
    case QEvent::ToolTipChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ParentChange:
    case QEvent::ParentAboutToChange:
    case QEvent::Hide:
    case QEvent::HideToParent:
    case QEvent::Create:
    case QEvent::ThemeChange:
    case QEvent::ApplicationStateChange:
    case QEvent::DeferredDelete:
      return true;
    default:
      return false;
  }
}

bool IsWithin(const QObject* object, const QWidget* window) {
  for (; object != nullptr; object = object->parent())
    if (object == window) return true;
  return false;
}

// How long the listing waits for a picture that does not come (a viewer
// hidden at once, a platform that never paints).
constexpr int kMostHoldMilliseconds = 1000;

}  // namespace

// The sum check's listing of "Визуально" goes into the result pane, hidden
// behind the viewer, once the viewer has shown its first picture: that
// picture then waits only for the moves. Until then every event but those
// that draw windows, and the viewer's own timers and queued calls, puts the
// listing in first, so whatever the user does next finds it there, as it
// would had the listing come before the picture.
class HeldListing : public QObject {
 public:
  HeldListing(const QWidget& viewer, std::function<void()> put) : viewer_(&viewer), put_(std::move(put)) {
    qApp->installEventFilter(this);
    QTimer::singleShot(kMostHoldMilliseconds, this, [this] { PutNow(); });
  }
  ~HeldListing() override { qApp->removeEventFilter(this); }

  void PutNow() {
    if (!put_) return;
    qApp->removeEventFilter(this);
    // Taken first: putting it in raises events of its own.
    const std::function<void()> put = std::move(put_);
    put_ = nullptr;
    put();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (put_ && !OnlyDraws(event->type()) && !IsDrawingsTimer(watched, event->type())) PutNow();
    return false;
  }

 private:
  // The viewer's own timers and queued calls, and those of Qt's driver of
  // the style's animations, move only what is drawn.
  bool IsDrawingsTimer(const QObject* watched, QEvent::Type type) const {
    if (type != QEvent::Timer && type != QEvent::MetaCall) return false;
    return IsWithin(watched, viewer_) || watched->inherits("QAnimationTimer");
  }

  QPointer<const QWidget> viewer_;
  std::function<void()> put_;
};

// The listing of "Визуально" made on a thread of its own while the main
// thread reads the moves and draws the first picture; the picture never
// waits for it.
class ListingBeside {
 public:
  // False when no thread could be started: nothing was begun.
  bool Begin(const SourceText& text) {
    text_ = text.Shared();
    paneText_ = *text;
    // The pane's own text holds only until the pane changes: the thread
    // copies it first, while the moves are read, and the scan reads the copy.
    if (!thread_.TryHand([this] {
          if (!text_) text_ = std::make_shared<const std::string>(paneText_);
        }))
      return false;
    copied_ = thread_.Hand([this] {
      if (text_) result_ = core::RunOperation(core::OperationId::SumCheck, *text_, {}, {});
    }) - 1;
    return true;
  }
  // Returns once the thread no longer reads the pane's own text.
  void Settle() { thread_.WaitFor(copied_); }
  // Waits for the listing; a failure on the thread is thrown here.
  core::OperationResult Take() {
    thread_.WaitForAll();
    text_.reset();
    return std::move(result_);
  }

 private:
  std::shared_ptr<const std::string> text_;
  std::string_view paneText_;
  std::size_t copied_ = 0;
  core::OperationResult result_;
  core::SideThread thread_{"the sum check's listing"};  // last, so it ends before what it uses
};

ScanController::ScanController(OperationHost& host, core::BlockTable& table) : host_(host), table_(table) {}

// The viewer is a window of its own, not a child: closing the main window
// leaves it open, and it goes with the controller.
ScanController::~ScanController() {
  held_.reset();
  beside_.reset();
  delete viewer_;
}

void ScanController::PutHeldListing() {
  if (held_) held_->PutNow();
}

std::vector<std::string> ScanController::Scan(std::string_view text) {
  // Its rows are its own: the viewer's table holds the moves.
  return ShowListing(core::RunOperation(core::OperationId::SumCheck, text, {}, {&host_.Strip()}));
}

std::vector<std::string> ScanController::ShowListing(core::OperationResult result) {
  std::vector<std::string> reportLines = std::move(result.reportLines);
  host_.ShowResult(std::move(result));
  host_.ShowStrip();
  return reportLines;
}

void ScanController::HoldListing(const SourceText& text) {
  // On one core a thread beside would only take the picture's time.
  if (core::JobThreads() > 1) {
    if (!beside_) beside_ = std::make_unique<ListingBeside>();
    if (beside_->Begin(text)) {
      held_ = std::make_unique<HeldListing>(*viewer_, [this] { ShowListing(beside_->Take()); });
      return;
    }
  }
  // Made when it is put in, from the source as it stands then.
  held_ = std::make_unique<HeldListing>(*viewer_, [this] {
    if (const SourceText again = host_.ReadSource(QStringLiteral("Сумма не подсчитана."))) Scan(*again);
  });
}

void ScanController::ShowMoves(const core::MoveTableReading& reading) {
  QString notice = host_.ShowAssumedMode(reading.sawDistanceWord);
  // Lines with parameters, loops or calls are left out of the path, not guessed.
  if (reading.unreadLines > 0) {
    if (!notice.isEmpty()) notice += QStringLiteral(" · ");
    notice += QStringLiteral("не прочитано строк: %1, первая — %2")
                  .arg(QString::fromStdString(core::PlainDecimal(reading.unreadLines)),
                       QString::fromStdString(core::PlainDecimal(reading.firstUnread + 1)));
  }
  if (viewer_) {
    viewer_->SetReadingNotice(notice);
    viewer_->TableChanged();
  }
}

void ScanController::ReadAgain() {
  PutHeldListing();
  if (!viewer_ || !viewer_->IsLoaded()) return;
  const SourceText text = host_.ReadSource(QStringLiteral("Путь не прорисован."));
  if (!text) return;
  ShowMoves(core::FillTableFromMoves(*text, host_.Dialect(), table_, &host_.Strip()));
  host_.ShowStrip();
}

void ScanController::RunSumCheck() {
  PutHeldListing();
  const SourceText text = host_.ReadSource(QStringLiteral("Сумма не подсчитана."));
  if (!text) return;
  const std::vector<std::string> reportLines = Scan(*text);
  const QString report = QString::fromStdString(core::Utf8From1251(core::JoinLines(reportLines, "\r")));
  host_.HostServices().Message(report, QStringLiteral("Контрольная сумма"), MessageIcon::Information,
                               MessageButtons::Ok);
}

void ScanController::ShowViewer() {
  PutHeldListing();
  const SourceText text = host_.ReadSource(QStringLiteral("Путь не прорисован."));
  if (!text) return;
  if (!viewer_) {
    viewer_ = new ViewerWindow(host_.HostServices(), table_);
    // The list reads the lines where the source pane holds them.
    viewer_->SetListedText([this] { return host_.SourceUtf8(); });
    QObject::connect(viewer_, &ViewerWindow::LineActivated, viewer_,
                     [this](std::int64_t line) { host_.SelectSourceLine(line); });
    // Queued: the picture reaches the screen before the listing is made.
    QObject::connect(
        viewer_, &ViewerWindow::PictureShown, viewer_, [this] { PutHeldListing(); }, Qt::QueuedConnection);
  }
  HoldListing(text);
  const core::MoveTableReading reading = core::FillTableFromMoves(*text, host_.Dialect(), table_);
  ShowMoves(reading);
  // Loading lists the lines itself.
  if (viewer_->IsLoaded()) SplitBlockTexts();
  viewer_->ShowWindow();
  if (beside_) beside_->Settle();
}

void ScanController::SplitBlockTexts() {
  viewer_->ListLines(&host_.Strip());
  host_.ShowStrip();
}

}  // namespace stankopis::ui
