/*
 * Builds the main window from positions in twips and sends its menu, buttons and keys to the
 * operations. A tool button goes through Dispatch, which refuses to run without an opened file and
 * disables most of the tool buttons while an operation runs. The source pane holds the program and
 * the result pane the outcome, until Apply copies it back. The panes hold UTF-8 while the
 * operations use code page bytes, so text is converted on the way between them. Esc is watched by
 * an application-wide filter, and what it does depends on whether Frame2 is enabled.
 */
#include "ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include "core/code_page.h"
#include "core/coordinate_scan.h"
#include "ui/entry_text.h"
#include "ui/frm_splash.h"
#include "ui/pictures.h"
#include "ui/program_pane.h"
#include "ui/shapes.h"
#include "ui/twips.h"
#include "ui/viewer_window.h"

namespace stankopis::ui {

namespace {

// index is the number Dispatch switches on and the place in Command1, not the order on screen;
// positions and sizes are in twips.
struct ToolButtonLayout {
  int index;
  const char* caption;
  const char* toolTip;
  int left, top, width, height;
};

// Index 6 stands between 3 and 4 because the first seven entries run from left to right on screen.
// An empty caption makes an icon-only button.
constexpr ToolButtonLayout kToolButtons[] = {
    {0, "Убираем нули", "Убрать лишние/незначащие нули", 75, 465, 1305, 525},
    {1, "Нумерация", "Формирует новую нумерацию", 1455, 465, 1305, 525},
    {2, "Убираем +", "Очистка от плюсов", 2820, 465, 1305, 525},
    {3, "Пробелы", "Вставка пробелов", 4200, 465, 1305, 525},
    {6, "Вставка", "Вставка строк для выбранных", 5580, 465, 1305, 525},
    {4, "Сумма", "Подсчет суммы для выявления отклонений", 6945, 465, 1305, 525},
    {5, "Визуально", "Визуальная прорисовка программы", 8325, 465, 1305, 525},
    {7, "", "Поиск и замена значения", 4905, 1905, 585, 525},
    {8, "1/100", "Деление на коэффициент", 4905, 2505, 585, 525},
};

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

}  // namespace

// The build calls come first because the code after them uses their widgets: Command1[8], Label3
// and the menu bar's height.
Form1::Form1(Services& services, core::BlockTable& blockTable, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      blockTable_(blockTable),
      sums_(std::make_unique<core::ScanSums>()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Станкопис"));
  setWindowIcon(QIcon(WindowPicture()));
  BuildMenu();
  BuildControls();
  CreateInsertionPanel();
  CreateDivisorPanel();
  // Raised after both panels are made, since a sibling created later lies on top.
  Command1[8]->raise();

  // Load: the program's own folder, ending with a separator.
  AppFolder = QApplication::applicationDirPath();
  if (!AppFolder.endsWith(QLatin1Char('/'))) AppFolder += QLatin1Char('/');
  Label3->setText(AppFolder);

  // The client area holds the whole of Frame2 below the menu bar.
  const QSize client = TwipsRect(0, 0, 10770, 10410).size();
  // The menu bar takes its height out of the window, so it is added to the client size.
  resize(client.width(), client.height() + menuBar()->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  qApp->installEventFilter(this);  // key preview
}

// viewer_ is deleted in the body, before sums_ and the other members are destroyed; deleting a
// null viewer_ does nothing.
Form1::~Form1() {
  qApp->removeEventFilter(this);
  delete viewer_;
}

void Form1::BuildMenu() {
  mnu_fil = menuBar()->addMenu(QStringLiteral("Файл"));
  mnu_fil->setObjectName(QStringLiteral("mnu_fil"));
  struct Entry {
    const char* caption;
    QKeySequence key;
  };
  // A null caption makes a separator, which still takes an index: «О программе...» is 4 and
  // «Выход» is 6, and MenuClick relies on those numbers.
  const Entry entries[] = {
      {"Открыть...", QKeySequence(Qt::Key_F2)},       {"Сохранить", QKeySequence(Qt::Key_F5)},
      {"Сохранить как...", QKeySequence(Qt::Key_F6)}, {nullptr, {}},
      {"О программе...", QKeySequence(Qt::Key_F1)},   {nullptr, {}},
      {"Выход", QKeySequence(Qt::CTRL | Qt::Key_Q)},
  };
  for (int i = 0; i < 7; ++i) {
    QAction* action = entries[i].caption ? mnu_fil->addAction(QString::fromUtf8(entries[i].caption))
                                         : mnu_fil->addSeparator();
    action->setObjectName(QStringLiteral("mnu_file_%1").arg(i));
    if (entries[i].caption) {
      action->setShortcut(entries[i].key);
      // Shortcuts stay live while a panel disables Frame2, which holds the focus.
      addAction(action);
    }
    connect(action, &QAction::triggered, this, [this, i] { MenuClick(i); });
    mnu_file[static_cast<std::size_t>(i)] = action;
  }
}

void Form1::BuildControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("Form1Client"));
  setCentralWidget(central);

  Frame2 = new QWidget(central);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  Frame2->setGeometry(TwipsRect(0, 0, 10725, 10350));

  Label1 = PlaceLabel(Frame2, "Label1", QStringLiteral("Путь:"), 90, 135);
  Label3 = new QLabel(Frame2);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setFrameShape(QFrame::Box);
  Label3->setGeometry(TwipsRect(615, 150, 9705, 255));

  for (const ToolButtonLayout& layout : kToolButtons) {
    // Button 8 hangs on the client widget, not on Frame2, so disabling Frame2 does not disable it.
    QWidget* owner = layout.index == 8 ? central : Frame2;
    auto* button = new QToolButton(owner);
    button->setObjectName(QStringLiteral("Command1_%1").arg(layout.index));
    button->setText(QString::fromUtf8(layout.caption));
    button->setToolTip(QString::fromUtf8(layout.toolTip));
    button->setIcon(QIcon(ToolPicture(layout.index)));
    button->setIconSize(QSize(16, 16));
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    button->setToolButtonStyle(*layout.caption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    button->setGeometry(TwipsRect(layout.left, layout.top, layout.width, layout.height));
    const int index = layout.index;
    connect(button, &QToolButton::clicked, this, [this, index] { Dispatch(index); });
    Command1[static_cast<std::size_t>(index)] = button;
  }

  Picture1 = new QLabel(Frame2);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setPixmap(WindowPicture());
  Picture1->move(TwipsToPixels(9885), TwipsToPixels(465));
  Picture1->adjustSize();
  Picture1->setCursor(PointerPicture());
  // A label has no clicked signal; eventFilter acts on the mouse release instead.
  Picture1->installEventFilter(this);

  Text2 = new ProgramPane(Frame2);
  Text2->setObjectName(QStringLiteral("Text2"));
  Text2->setGeometry(TwipsRect(75, 1020, 4770, 9060));

  Command2 = new QPushButton(QStringLiteral("<<<"), Frame2);
  Command2->setObjectName(QStringLiteral("Command2"));
  Command2->setToolTip(QStringLiteral("Применить"));
  Command2->setGeometry(TwipsRect(4905, 1035, 585, 765));
  connect(Command2, &QPushButton::clicked, this, &Form1::Apply);

  Text3 = new ProgramPane(Frame2);
  Text3->setObjectName(QStringLiteral("Text3"));
  Text3->setGeometry(TwipsRect(5565, 1020, 4770, 8850));

  StripView = new ProgressStripWidget(Frame2);
  StripView->move(TwipsToPixels(5580), TwipsToPixels(9990));

  Label2 = PlaceLabel(Frame2, "Label2", QStringLiteral("Кол-во строк:"), 45, 10080);
}

// Repaints when the request count has moved since the last call, so several requests make one
// repaint. repaint draws at once, where update would wait for the event loop.
void Form1::ShowStrip() {
  StripView->SetBarWidth(strip_.Width());
  if (strip_.RedrawRequests() != stripRedraws_) {
    stripRedraws_ = strip_.RedrawRequests();
    StripView->repaint();
  }
}

// On false the user has been told why and text is as it was, so the caller has just to stop.
// purpose, when given, heads the message on a line of its own.
bool Form1::ReadSourceText(std::string& text, const QString& purpose) {
  core::Conversion1251 conversion = core::Utf8To1251(Text2->Utf8());
  if (!conversion.ok) {
    QString message = UnwritableCharacterMessage(conversion.badCharacter, conversion.badLine);
    if (!purpose.isEmpty()) message = purpose + QLatin1Char('\r') + message;
    services_.Message(message, {}, MessageIcon::Warning, MessageButtons::Ok);
    return false;
  }
  text = std::move(conversion.bytes);
  return true;
}

void Form1::SetSourceText(std::string_view text) { Text2->SetUtf8(core::Utf8From1251(text)); }
void Form1::SetResultText(std::string_view text) { Text3->SetUtf8(core::Utf8From1251(text)); }
void Form1::AppendResultText(std::string_view text) { Text3->AppendUtf8(core::Utf8From1251(text)); }

void Form1::Dispatch(int index) {
  if (OpenedFile.isEmpty()) {
    WarnNoFile();
    return;
  }
  // This call inverts the buttons, so it must be matched by the one after the switch. The cases
  // leave by break; a return would leave buttons 0 to 6 disabled.
  ToggleToolButtons();
  switch (index) {
    case 0:
      RemoveZeros();
      break;
    case 1:
      RenumberBlocks();
      break;
    case 2:
      RemovePlusSigns();
      break;
    case 3:
      InsertSpaces();
      break;
    case 4:
      ScanCoordinates();
      ShowSumReport();
      break;
    case 5:
      ScanCoordinates();
      if (scanUnread_) break;  // already told why
      SplitBlockTexts();
      ShowViewer();
      break;
    case 6:
      PrepareInsertion();
      break;
    case 7:
      SearchAndReplace();
      break;
    case 8:
      ShowDivisorPanel();
      break;
    default:
      break;
  }
  ToggleToolButtons();
}

// Inverts the state rather than setting it, so a nested call would enable the buttons midway.
// Buttons 7 and 8 are left alone.
void Form1::ToggleToolButtons() {
  for (int i = 0; i <= 6; ++i)
    Command1[static_cast<std::size_t>(i)]->setEnabled(!Command1[static_cast<std::size_t>(i)]->isEnabled());
}

void Form1::WarnNoFile() {
  static const QString notice = QStringLiteral("Необходимо открыть файл");
  // The notice must not destroy a program that is in the pane.
  const std::string kept(Text2->Utf8());
  Text2->setText(notice);
  Text2->SetTextColour(kRed);
  services_.Wait(1.0);
  Text2->SetTextColour(kBlack);
  // The old program goes back while the notice still stands there; a text put in during the wait
  // is kept. A pane that was empty keeps the notice.
  if (!kept.empty() && Text2->text() == notice) Text2->SetUtf8(kept);
}

// Replaces the whole source with the result, then flashes both panes for about 0.15 s. The button
// is off meanwhile, so a second click cannot start another copy during the waits.
void Form1::Apply() {
  Command2->setEnabled(false);
  Text2->SetUtf8(Text3->Utf8());
  Text3->SetBackgroundColour(kYellow);
  services_.Wait(0.05);
  Text2->SetBackgroundColour(kYellow);
  services_.Wait(0.05);
  Text3->SetBackgroundColour(kWhite);
  services_.Wait(0.05);
  Text2->SetBackgroundColour(kWhite);
  Command2->setEnabled(true);
}

QString Form1::AboutText() {
  const QString rule(60, QLatin1Char('='));
  const QString crlf = QStringLiteral("\r\n");
  return QStringLiteral("Станкопис 2011г.") + QLatin1Char('\r') +
         QStringLiteral("https://stankopis.example") + crlf + rule + crlf +
         QStringLiteral("Убирает лишние '0' и '+', вставляет пробелы, перенумерация программы,") + crlf +
         QStringLiteral("подсчёт суммы по всем координатам (XYZ) - проверка выхода в ноль.") + crlf +
         QStringLiteral("Поиск и замена элементов в программе. Вставка строк до и после нужных кадров") +
         crlf + QStringLiteral("Умножение/Деление xyz для подгонки под разные стойки.") + crlf +
         QStringLiteral("Простенькая графическая прорисовка") + crlf + rule;
}

void Form1::ShowAbout() {
  services_.Message(AboutText(), QStringLiteral("О программе..."), MessageIcon::Information,
                    MessageButtons::Ok);
}

void Form1::ConfirmExit() {
  const MessageAnswer answer =
      services_.Message(QStringLiteral("Вы действительно хотите выйти?"), QStringLiteral("Выход"),
                        MessageIcon::Question, MessageButtons::YesNo, 2);
  if (answer != MessageAnswer::Yes) return;
  // Set before close, so that closeEvent does not ask the same question again.
  ExitConfirmed = true;
  close();
}

// A close that did not come through ConfirmExit, such as from the window frame, is asked about
// here; ignore keeps the window open.
void Form1::closeEvent(QCloseEvent* event) {
  if (!ExitConfirmed) {
    const MessageAnswer answer =
        services_.Message(QStringLiteral("Вы действительно хотите выйти?"), QStringLiteral("Выход"),
                          MessageIcon::Question, MessageButtons::YesNo, 2);
    if (answer != MessageAnswer::Yes) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

void Form1::MenuClick(int index) {
  switch (index) {
    case 0:
      OpenFile();
      break;
    case 1:
      SaveFile();
      break;
    case 2:
      SaveFileAs();
      break;
    case 4:
      ShowAbout();
      break;
    case 6:
      ConfirmExit();
      break;
    default:
      break;
  }
}

void Form1::KeyDown(int key) {
  if (key == Qt::Key_Escape) EscPressed = true;
}

// Acts on the release, and only after a press seen here, so a release whose press went to another
// window does nothing. With Frame2 enabled Esc asks about leaving; with it disabled, as while a
// panel is open, it goes to Command3Click.
void Form1::KeyUp(int key) {
  if (key != Qt::Key_Escape || !EscPressed) return;
  if (Frame2->isEnabled()) {
    ConfirmExit();
    EscPressed = false;
  } else {
    Command3Click();
  }
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The filter sits on both the picture and the application; returning true stops the event at the
  // first, so the box opens once.
  if (watched == Picture1 && type == QEvent::MouseButtonRelease && Frame2->isEnabled()) {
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
    // Auto-repeats are dropped, so a held key counts once. The copies of an event passed up to the
    // parents fail the receiver test, which keeps KeyUp from asking about leaving more than once.
    if (widget && widget->window() == this && !key->isAutoRepeat() &&
        (focusHere ? widget == focus : widget == this)) {
      if (type == QEvent::KeyPress)
        KeyDown(key->key());
      else
        KeyUp(key->key());
    }
  }
  // Keys are watched, not taken: the control with the focus still gets them.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace stankopis::ui
