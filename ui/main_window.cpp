#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <utility>

#include "core/operations/coordinate_scan.h"
#include "core/operations/operation_catalogue.h"
#include "core/text/number_text.h"
#include "core/text/program_reader.h"
#include "stankopis/version.h"
#include "ui/compare_controller.h"
#include "ui/insertion_controller.h"
#include "ui/mode_word_watch.h"
#include "ui/navigation.h"
#include "ui/pictures.h"
#include "ui/program_opening.h"
#include "ui/program_pane.h"
#include "ui/result_pane_text.h"
#include "ui/run_on_source.h"
#include "ui/saving_notice.h"
#include "ui/scaling_controller.h"
#include "ui/scan_controller.h"
#include "ui/search_replace_controller.h"
#include "ui/shapes.h"
#include "ui/source_program.h"
#include "ui/statistics_window.h"
#include "ui/tool_buttons.h"
#include "ui/twips.h"
#include "ui/viewer_window.h"
#include "ui/window_layout.h"

namespace stankopis::ui {

namespace {

using core::OperationId;

std::size_t Index(Tool tool) { return static_cast<std::size_t>(tool); }

// The "Операции" menu's "Изменять и комментарии".
constexpr char kInCommentsKey[] = "operations/changeComments";

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

const QString& ExitQuestion() {
  static const QString question = QStringLiteral("Вы действительно хотите выйти?");
  return question;
}

}  // namespace

MainWindow::MainWindow(Services& services, core::BlockTable& blockTable, const link::LineWatch& lineWatch,
                       QWidget* parent)
    : QMainWindow(parent), services_(services), document_(services, QApplication::applicationDirPath()) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Станкопис"));
  setWindowIcon(QIcon(WindowPicture()));
  setAcceptDrops(true);
  BuildMenu();
  BuildControls();
  source_ = std::make_unique<SourceProgram>(services_, *sourcePane_);
  result_ = new ResultPaneText(services_, *sourcePane_, *resultPane_, *changedLinesLabel_, this);
  OperationHost& host = *this;
  searchReplace_ = std::make_unique<SearchReplaceController>(host);
  insertion_ = std::make_unique<InsertionController>(host, centralWidget());
  scaling_ = std::make_unique<ScalingController>(host, centralWidget());
  scan_ = std::make_unique<ScanController>(host, blockTable);
  machine_ = new MachineController(host, *this, *menuBar(), *statusBar(), lineWatch);
  FollowTheDialect();
  operationAreas_ = {
      {OperationId::SumCheck, [this] { scan_->RunSumCheck(); }},
      {OperationId::InsertLines, [this] { insertion_->ShowPanel(); }},
      {OperationId::SearchReplace, [this] { searchReplace_->Run(); }},
      {OperationId::Scale, [this] { scaling_->ShowPanel(); }},
  };
  // The scaling button stays usable over the panels.
  toolButtons_[Index(Tool::Scaling)]->raise();
  pathLabel_->setText(document_.AppFolder());
  // The pane's own signal can carry Scintilla's save point alone, which an
  // applied result moves: the state is read from the pane as a whole.
  connect(sourcePane_, &ProgramPane::modificationChanged, this, [this] {
    document_.SetModified(sourcePane_->IsModified());
    ShowTitle();
  });
  connect(sourcePane_, &ProgramPane::textChanged, this, [this] {
    changesLetGo_ = false;
    // The count follows edits and "<<<" once a program is there to count.
    if (document_.CanSave()) ShowLineCount(sourcePane_->IsEmpty() ? 0 : sourcePane_->LineCount());
    source_->Forget();
    if (ViewerWindow* viewer = Viewer()) viewer->ListedTextChanged();
  });
  connect(resultPane_, &ProgramPane::textChanged, this, &MainWindow::UpdateApplyButton);
  connect(result_, &ResultPaneText::applicableChanged, this, &MainWindow::UpdateApplyButton);
  UpdateApplyButton();

  // The client area holds the whole work area between the menu bar and the status line.
  const QSize client = TwipsRect(0, 0, 10770, 10410).size();
  BuildResizeRule(client);
  resize(client.width(), client.height() + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  qApp->installEventFilter(this);  // key preview
  navigation_ = new Navigation(*this, services_, sourcePane_, resultPane_);
  compare_ = new CompareController(host, document_, *this, sourcePane_, resultPane_, changedLinesLabel_);
  connect(compare_, &CompareController::shownChanged, this, &MainWindow::UpdateApplyButton);
  navigation_->SetChangedLineStep([this](bool forward) { return compare_->StepToDifference(forward); });
}

void MainWindow::KeepPlacementIn(QSettings* settings) {
  placement_ = settings;
  if (placement_ && !RestorePlacement(*this, *placement_)) FillMostOfTheScreen();
}

void MainWindow::FillMostOfTheScreen() {
  // The twips size of the first start cuts long lines on today's screens.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize wanted = (room.size() * 9 / 10 - frame).expandedTo(minimumSizeHint());
  resize(wanted.boundedTo(room.size() - frame));
  move(room.center() - frameGeometry().center() + pos());
}

void MainWindow::BuildResizeRule(QSize first) {
  // The tool row and the middle column need the first width; the panes can lose height.
  centralWidget()->setMinimumSize(first.width(), TwipsToPixels(4200));
  layout_ = new WindowLayout(centralWidget(), first);
  const Share none = Share::None, half = Share::Half, rest = Share::Rest, whole = Share::Whole;
  layout_->Add(workArea_, {none, none, whole, whole});
  layout_->Add(pathLabel_, {none, none, whole, none});
  layout_->Add(logo_, {whole, none, none, none});
  layout_->Add(sourcePane_, {none, none, half, whole});
  layout_->Add(resultPane_, {half, none, rest, whole});
  layout_->Add(applyButton_, {half, none, none, none});
  layout_->Add(progressStrip_, {half, whole, none, none});
  layout_->Add(lineCountLabel_, {none, whole, none, none});
  // Buttons over the result pane move with it.
  for (QToolButton* button : toolButtons_)
    layout_->Add(button, {button->x() >= applyButton_->x() ? half : none, none, none, none});
  for (const char* panel : {"insertionPanel", "divisorPanel"})
    if (auto* widget = centralWidget()->findChild<QWidget*>(QLatin1String(panel)))
      layout_->Add(widget, {half, half, none, none});
}

MainWindow::~MainWindow() {
  // A window that outlives the application has no filter left to remove.
  if (qApp) qApp->removeEventFilter(this);
}

ViewerWindow* MainWindow::Viewer() const { return scan_->Viewer(); }

void MainWindow::BuildMenu() {
  QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
  fileMenu->setObjectName(QStringLiteral("fileMenu"));
  auto add = [&](const char* name, const QString& caption, const QKeySequence& key,
                 void (MainWindow::*slot)()) {
    QAction* action = fileMenu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    // Shortcuts stay live while a panel disables the work area, which holds the focus.
    addAction(action);
    connect(action, &QAction::triggered, this, slot);
  };
  add("openAction", QStringLiteral("Открыть..."), QKeySequence(Qt::Key_F2), &MainWindow::OpenProgram);
  add("saveAction", QStringLiteral("Сохранить"), QKeySequence(Qt::Key_F5), &MainWindow::SaveProgram);
  add("saveAsAction", QStringLiteral("Сохранить как..."), QKeySequence(Qt::Key_F6),
      &MainWindow::SaveProgramAs);
  fileMenu->addSeparator();
  add("compareAction", QStringLiteral("Сравнить с файлом…"), QKeySequence(Qt::CTRL | Qt::Key_D),
      &MainWindow::CompareWithFile);
  fileMenu->addSeparator();
  QMenu* recentMenu = fileMenu->addMenu(QStringLiteral("Недавние файлы"));
  recentMenu->setObjectName(QStringLiteral("recentMenu"));
  recentMenu->setToolTipsVisible(true);
  opening_ = new ProgramOpening(services_, document_, *this, *recentMenu, this);
  fileMenu->addSeparator();
  add("aboutAction", QStringLiteral("О программе..."), QKeySequence(Qt::Key_F1), &MainWindow::ShowAbout);
  fileMenu->addSeparator();
  add("exitAction", QStringLiteral("Выход"), QKeySequence(Qt::CTRL | Qt::Key_Q), &MainWindow::ConfirmExit);
  BuildOperationsMenu();
}

void MainWindow::BuildOperationsMenu() {
  QMenu* menu = menuBar()->addMenu(QStringLiteral("Операции"));
  menu->setObjectName(QStringLiteral("operationsMenu"));
  for (const core::OperationEntry& entry : core::kOperations) {
    QAction* action = menu->addAction(
        QString::fromUtf8(entry.caption.data(), static_cast<qsizetype>(entry.caption.size())));
    action->setObjectName(
        QStringLiteral("operation_") +
        QString::fromLatin1(entry.toolName.data(), static_cast<qsizetype>(entry.toolName.size())));
    if (const std::optional<Tool> button = ToolOfOperation(entry.id)) {
      const Tool tool = *button;
      connect(action, &QAction::triggered, this, [this, tool] { RunTool(tool); });
    } else {
      const OperationId id = entry.id;
      connect(action, &QAction::triggered, this, [this, id] { RunMenuOperation(id); });
    }
  }
  // Not a text operation: a window of its own, as the viewer is.
  QAction* statistics = menu->addAction(QStringLiteral("Сведения о программе"));
  statistics->setObjectName(QStringLiteral("statisticsAction"));
  statistics->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  addAction(statistics);
  connect(statistics, &QAction::triggered, this, &MainWindow::ShowStatistics);
  // Off by default: controls show the comments to the operator.
  menu->addSeparator();
  inCommentsAction_ = menu->addAction(QStringLiteral("Изменять и комментарии"));
  inCommentsAction_->setObjectName(QStringLiteral("inCommentsAction"));
  inCommentsAction_->setCheckable(true);
  inCommentsAction_->setChecked(services_.Settings().value(QLatin1String(kInCommentsKey), false).toBool());
  connect(inCommentsAction_, &QAction::toggled, this,
          [this](bool checked) { services_.Settings().setValue(QLatin1String(kInCommentsKey), checked); });
}

core::InComments MainWindow::OperationComments() {
  return inCommentsAction_ != nullptr && inCommentsAction_->isChecked() ? core::InComments::Change
                                                                        : core::InComments::Leave;
}

// The status line says how a program without G90/G91 is read, and the
// viewer draws under the profile as it now stands.
void MainWindow::FollowTheDialect() {
  modeWords_ =
      new ModeWordWatch([this] { return SourceUtf8(); }, [this] { return document_.IsOpened(); }, this);
  connect(sourcePane_, &ProgramPane::textChanged, modeWords_, &ModeWordWatch::Restart);
  connect(modeWords_, &ModeWordWatch::found, machine_, &MachineController::ShowAssumedMode);
  connect(machine_, &MachineController::profileChanged, this, [this] { scan_->ReadAgain(); });
}

QString MainWindow::ShowAssumedMode(bool sawDistanceWord) {
  machine_->ShowAssumedMode(sawDistanceWord);
  return machine_->AssumedMode(sawDistanceWord);
}

core::ControlDialect MainWindow::Dialect() {
  return machine_ != nullptr ? machine_->CurrentProfile().dialect : core::ControlDialect{};
}

void MainWindow::RunMenuOperation(core::OperationId id) {
  if (!document_.IsOpened()) {
    WarnNoFile();
    return;
  }
  ToggleToolButtons();
  ++operationsRunning_;
  StartOperation(id);
  --operationsRunning_;
  ToggleToolButtons();
}

void MainWindow::ShowStatistics() {
  if (!document_.IsOpened()) {
    WarnNoFile();
    return;
  }
  if (!statistics_) {
    statistics_ = new StatisticsWindow(
        [this]() -> std::optional<QString> {
          const SourceText text = ReadSource(QStringLiteral("Сведения о программе не собраны."));
          if (!text) return std::nullopt;
          return StatisticsText(*text, machine_->CurrentProfile(), SelectedLines(*sourcePane_));
        },
        this);
    // Another machine reckons at its own rates.
    connect(machine_, &MachineController::profileChanged, statistics_, [this] { RefreshShownStatistics(); });
  }
  statistics_->Refresh();
  statistics_->show();
  statistics_->raise();
}

void MainWindow::RefreshShownStatistics() {
  if (statistics_ && statistics_->isVisible()) statistics_->Refresh();
}

void MainWindow::SelectSourceLine(std::int64_t line) { sourcePane_->SelectCrLfLine(line); }

void MainWindow::BuildControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("clientArea"));
  setCentralWidget(central);

  workArea_ = new QWidget(central);
  workArea_->setObjectName(QStringLiteral("workArea"));
  workArea_->setGeometry(TwipsRect(0, 0, 10725, 10350));

  PlaceLabel(workArea_, "pathCaption", QStringLiteral("Путь:"), 90, 135);
  pathLabel_ = new QLabel(workArea_);
  pathLabel_->setObjectName(QStringLiteral("pathLabel"));
  pathLabel_->setFrameShape(QFrame::Box);
  pathLabel_->setGeometry(TwipsRect(615, 150, 9705, 255));

  toolButtons_ = MakeToolButtons(workArea_, central, [this](Tool tool) { RunTool(tool); });

  logo_ = new QLabel(workArea_);
  logo_->setObjectName(QStringLiteral("logo"));
  logo_->setPixmap(WindowPicture());
  logo_->move(TwipsToPixels(9885), TwipsToPixels(465));
  logo_->adjustSize();
  logo_->setCursor(PointerPicture());
  logo_->installEventFilter(this);

  sourcePane_ = new ProgramPane(workArea_);
  sourcePane_->setObjectName(QStringLiteral("sourcePane"));
  sourcePane_->setGeometry(TwipsRect(75, 1020, 4770, 9060));

  applyButton_ = new QPushButton(QStringLiteral("<<<"), workArea_);
  applyButton_->setObjectName(QStringLiteral("applyButton"));
  applyButton_->setToolTip(QStringLiteral("Применить"));
  applyButton_->setGeometry(TwipsRect(4905, 1035, 585, 765));
  connect(applyButton_, &QPushButton::clicked, this, &MainWindow::ApplyResult);

  resultPane_ = new ProgramPane(workArea_);
  resultPane_->setObjectName(QStringLiteral("resultPane"));
  resultPane_->setGeometry(TwipsRect(5565, 1020, 4770, 8850));

  progressStrip_ = new ProgressStripWidget(workArea_);
  progressStrip_->move(TwipsToPixels(5580), TwipsToPixels(9990));

  lineCountLabel_ = PlaceLabel(workArea_, "lineCountLabel", QStringLiteral("Кол-во строк:"), 45, 10080);

  changedLinesLabel_ = new QLabel(this);
  changedLinesLabel_->setObjectName(QStringLiteral("changedLinesLabel"));
  statusBar()->addWidget(changedLinesLabel_);
  statusBar()->setSizeGripEnabled(true);
}

void MainWindow::ShowStrip() {
  progressStrip_->SetBarWidth(strip_.Width());
  if (strip_.RedrawRequests() != stripRedraws_) {
    stripRedraws_ = strip_.RedrawRequests();
    progressStrip_->PaintNow();
  }
}

void MainWindow::SetWorkAreaEnabled(bool enabled) { workArea_->setEnabled(enabled); }

std::string_view MainWindow::SourceUtf8() { return sourcePane_->Utf8(); }

SourceText MainWindow::ReadSource(const QString& purpose) { return source_->Read(purpose); }

void MainWindow::SetResult(std::string_view bytes, ResultKind kind) {
  compare_->Close();
  result_->Set(bytes, kind);
}

void MainWindow::AppendResult(std::string_view bytes) {
  compare_->Close();
  result_->AppendListing(bytes);
}

void MainWindow::ShowResult(core::OperationResult result, ResultKind kind) {
  if (result.effect != core::OperationResult::Effect::NoResult) compare_->Close();
  result_->Show(std::move(result), kind);
}

void MainWindow::RunTool(Tool tool) {
  if (!document_.IsOpened()) {
    WarnNoFile();
    return;
  }
  compare_->Close();  // the result pane is the operation's again
  ToggleToolButtons();
  ++operationsRunning_;
  RunToolOperation(tool);
  --operationsRunning_;
  ToggleToolButtons();
}

void MainWindow::RunToolOperation(Tool tool) {
  if (const std::optional<OperationId> operation = OperationOfTool(tool)) {
    StartOperation(*operation);
  } else {
    scan_->ShowViewer();
    if (ViewerWindow* viewer = Viewer()) viewer->SetProgramPath(document_.OpenedFile());
  }
}

void MainWindow::StartOperation(core::OperationId id) {
  // The areas that ask for inputs first or show more than a result; every
  // other operation runs at once.
  if (const auto area = operationAreas_.find(id); area != operationAreas_.end()) {
    area->second();
  } else {
    RunOnSource(id, *this, *result_);
  }
}

void MainWindow::ToggleToolButtons() { ui::ToggleToolButtons(toolButtons_); }

void MainWindow::WarnNoFile() {
  static const QString notice = QStringLiteral("Необходимо открыть файл");
  // The notice must not destroy a program that is in the pane.
  const std::string kept(sourcePane_->Utf8());
  const QByteArray noticeUtf8 = notice.toUtf8();
  sourcePane_->ReplaceUntracked(
      std::string_view(noticeUtf8.constData(), static_cast<std::size_t>(noticeUtf8.size())));
  sourcePane_->SetTextColour(kRed);
  services_.Wait(1.0);
  sourcePane_->SetTextColour(kBlack);
  if (!kept.empty() && sourcePane_->text() == notice) sourcePane_->ReplaceUntracked(kept);
}

void MainWindow::UpdateApplyButton() {
  // Applying an empty result would only empty the program, a listing is
  // never applied, and a compared program is only there to be looked at.
  applyButton_->setEnabled(!result_->Applicable().empty() && !(compare_ && compare_->IsShown()));
}

void MainWindow::ApplyResult() {
  if (result_->Applicable().empty() || compare_->IsShown() || RefusedWhileSending()) return;
  applyButton_->setEnabled(false);
  sourcePane_->ReplaceUndoably(result_->Applicable());
  // Ctrl+Z then undoes the apply at once.
  sourcePane_->setFocus();
  resultPane_->SetBackgroundColour(kYellow);
  services_.Wait(0.05);
  sourcePane_->SetBackgroundColour(kYellow);
  services_.Wait(0.05);
  resultPane_->SetBackgroundColour(kWhite);
  services_.Wait(0.05);
  sourcePane_->SetBackgroundColour(kWhite);
  UpdateApplyButton();
  RefreshShownStatistics();
}

QString MainWindow::AboutText() {
  const QString rule(60, QLatin1Char('='));
  const QString crlf = QStringLiteral("\r\n");
  return QStringLiteral("Станкопис, версия " STANKOPIS_VERSION) + QLatin1Char('\r') +
         QStringLiteral("Лицензия: GPL-3.0-or-later (GNU GPL версии 3 или любой более поздней)") + crlf +
         rule + crlf +
         QStringLiteral("Убирает лишние '0' и '+', вставляет пробелы, перенумерация программы,") + crlf +
         QStringLiteral("подсчёт суммы по всем координатам (XYZ) - проверка выхода в ноль.") + crlf +
         QStringLiteral("Поиск и замена элементов в программе. Вставка строк до и после нужных кадров") +
         crlf + QStringLiteral("Умножение/Деление xyz для подгонки под разные стойки.") + crlf +
         QStringLiteral("Простенькая графическая прорисовка") + crlf +
         QStringLiteral("Сравнение двух программ или программы со станком, передача программ на станок") +
         crlf + QStringLiteral("и приём со станка по последовательному порту (RS-232)") + crlf + rule;
}

void MainWindow::ShowAbout() {
  services_.Message(AboutText(), QStringLiteral("О программе..."), MessageIcon::Information,
                    MessageButtons::Ok);
}

bool MainWindow::AskExit() {
  return services_.Message(ExitQuestion(), QStringLiteral("Выход"), MessageIcon::Question,
                           MessageButtons::YesNo, 2) == MessageAnswer::Yes;
}

bool MainWindow::SaveChangesFirst() {
  if (!document_.HasUnsavedChanges()) return true;
  const MessageAnswer answer = services_.Message(
      QStringLiteral("Сохранить изменения в файле ") + document_.SaveName() + QLatin1Char('?'), {},
      MessageIcon::Question, MessageButtons::YesNoCancel, 1);
  if (answer == MessageAnswer::No) return true;
  if (answer != MessageAnswer::Yes) return false;
  SaveProgram();
  // A failed or cancelled save keeps the window and the text.
  return !document_.IsModified();
}

// The exit question comes first, with "Нет" its default: Esc and then Enter
// keep the window and the file as they are.
bool MainWindow::MayClose() { return AskExit() && SaveChangesFirst() && machine_->CloseProfiles(); }

void MainWindow::ShowTitle() {
  QString title = QStringLiteral("Станкопис");
  if (document_.CanSave())
    title = document_.SaveName() + (document_.IsModified() ? QStringLiteral("*") : QString()) +
            QStringLiteral(" — ") + title;
  setWindowTitle(title);
}

void MainWindow::ConfirmExit() {
  if (!MayClose()) return;
  exitConfirmed_ = true;
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!exitConfirmed_ && !MayClose()) {
    event->ignore();
    return;
  }
  // The answer was for this close only.
  exitConfirmed_ = false;
  if (placement_) SavePlacement(*this, *placement_);
  // A send from a closed window would have no stop button left.
  if (sourceLocked_) machine_->Stop();
  event->accept();
}

void MainWindow::OpenProgram() { opening_->OpenChosen(); }

void MainWindow::OpenProgramFile(const QString& path) {
  OpenProgramFile(QFile::encodeName(path).toStdString());
}

void MainWindow::OpenProgramFile(const std::string& localPath) { opening_->OpenNamed(localPath); }

bool MainWindow::MayReplaceSource(bool askToSave) {
  return !RefusedWhileSending() && (!askToSave || SaveChangesFirst());
}

void MainWindow::PutOpened(core::ProgramText program) {
  // What the status line said of the last transfer was of another program.
  machine_->ForgetLastTransfer();
  PutProgram(std::move(program), document_.OpenedFile());
  ShowTitle();
}

void MainWindow::ClearPanes() {
  compare_->Close();
  result_->Clear();
  sourcePane_->SetUtf8({});
}

void MainWindow::PutProgram(core::ProgramText program, const QString& shownPath) {
  ClearPanes();
  source_->Put(std::move(program.text));
  // The lines as read, empty ones before the first block counted too.
  ShowLineCount(program.lineCount);
  pathLabel_->setText(shownPath);
  RefreshShownStatistics();
}

void MainWindow::ShowLineCount(std::int64_t lines) {
  lineCountLabel_->setText(QStringLiteral("Кол-во строк:") +
                           QString::fromStdString(core::PlainDecimal(lines)));
  lineCountLabel_->adjustSize();
}

bool MainWindow::IsOperationRunning() const {
  // A shown panel disables the work area until it runs its operation or closes.
  return !workArea_->isEnabled() || operationsRunning_ > 0;
}

bool MainWindow::MayReplaceProgram() {
  changesLetGo_ = SaveChangesFirst();
  return changesLetGo_;
}

bool MainWindow::OpenReceived(std::string_view bytes, const QString& title) {
  core::ProgramText program = core::ParseProgram(bytes);
  // Asked again only when the text was edited while the program came.
  if (!changesLetGo_ && !SaveChangesFirst()) {
    // Kept where the user can still take it.
    SetResult(program.text);
    return false;
  }
  PutProgram(std::move(program), title);
  document_.StartUntitled(title);
  sourcePane_->setModified(true);
  changesLetGo_ = false;
  ShowTitle();
  return true;
}

void MainWindow::MarkDifferences(std::string_view received) {
  compare_->CompareWithProgramBytes(received, QStringLiteral("Сравнение со станком"));
}

SourceText MainWindow::ProgramToSend() {
  if (!document_.IsOpened()) {
    services_.Message(QStringLiteral("Необходимо открыть файл"), QStringLiteral("Станок"),
                      MessageIcon::Warning, MessageButtons::Ok);
    return {};
  }
  return ReadSource(QStringLiteral("Программа не передана."));
}

void MainWindow::LockSource(bool locked) {
  sourceLocked_ = locked;
  // Scintilla's read-only also refuses the window's own changes, in silence:
  // they are refused before they are tried.
  sourcePane_->setReadOnly(locked);
}

bool MainWindow::RefusedWhileSending() {
  if (!sourceLocked_) return false;
  services_.Message(QStringLiteral("Идёт передача на станок: программу нельзя заменить или изменить, "
                                   "пока передача не кончится или не будет прервана."),
                    QStringLiteral("Станок"), MessageIcon::Warning, MessageButtons::Ok);
  return true;
}

bool MainWindow::IsPanelShown() const { return insertion_->IsPanelShown() || scaling_->IsPanelShown(); }

// A program dropped under a shown panel would leave the panel working on the
// one it replaced (the insertion panel lists the old program's lines), even
// where the work area is usable again beside the panel: no drop then.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (ProgramOpening::MayDrop(*event->mimeData()) && !IsPanelShown()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!IsPanelShown()) opening_->Drop(*event);
}

void MainWindow::SaveProgram() {
  if (document_.PrepareSave()) WriteProgram();
}

void MainWindow::SaveProgramAs() {
  if (document_.PrepareSaveAs()) WriteProgram();
}

void MainWindow::WriteProgram() {
  if (!savingNotice_) {
    savingNotice_ = new SavingNotice(this);
    savingNotice_->show();
  }
  savingNotice_->raise();
  savingNotice_->repaint();

  const SourceText text = ReadSource(QStringLiteral("Файл не сохранён."));
  if (!text) return;
  const float before = strip_.Width();
  const std::int32_t full = core::WholeNumber(strip_.Width());
  // An empty program has no halfway mark to show.
  if (!text->empty()) {
    const auto length = static_cast<double>(text->size());
    const std::int32_t step = core::WholeNumber(static_cast<double>(strip_.Width()) / length);
    strip_.SetWidth(static_cast<float>(length / 2.0 * step));
    ShowStrip();
  }
  const files::FileFailure failure = document_.Write(*text);
  if (failure) {
    strip_.SetWidth(before);
    ShowStrip();
    // Every failed save is shown: a silent one would leave the user believing
    // the program is on disk.
    document_.ShowFailure(failure, MessageIcon::None, document_.SaveTarget());
    return;
  }
  strip_.SetWidth(static_cast<float>(full));
  ShowStrip();
  pathLabel_->setText(document_.SaveTarget());
  opening_->Remember(document_.SaveTargetPath());
  // The pane's history takes the saved text as its save point, which it
  // reports to the document.
  sourcePane_->setModified(false);
  ShowTitle();
}

void MainWindow::CompareWithFile() {
  if (!document_.IsOpened()) {
    WarnNoFile();
    return;
  }
  compare_->CompareWithFile();
}

void MainWindow::EscapePressed() { escapePressed_ = true; }

void MainWindow::EscapeReleased() {
  // Each Esc is spent on what it acts on; none is left over for a later key-up.
  if (!std::exchange(escapePressed_, false)) return;
  if (compare_->IsShown())
    compare_->Close();
  else if (workArea_->isEnabled())
    ConfirmExit();
  else
    insertion_->ClosePanel();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == logo_ && type == QEvent::MouseButtonRelease && workArea_->isEnabled()) {
    ShowAbout();
    return true;
  }
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // Key preview: keys for any control of this window reach it first. An
    // unused key event travels on to the parents; only its first receiver,
    // the focus widget or else the window itself, counts.
    QWidget* focus = QApplication::focusWidget();
    const bool focusHere = focus && focus->window() == this;
    if (key->key() == Qt::Key_Escape && widget && widget->window() == this && !key->isAutoRepeat() &&
        (focusHere ? widget == focus : widget == this)) {
      if (type == QEvent::KeyPress)
        EscapePressed();
      else
        EscapeReleased();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace stankopis::ui
