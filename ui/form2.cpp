/*
 * Draws the program's blocks as a toolpath, one after another, beside a list of their texts. Every
 * start goes through DrawPath, which draws from NextBlock and handles events while it waits
 * between blocks, so button handlers run in the middle of its loop. They steer it through shared
 * state: StopAfterBlock and the step toggle pause it, WaitBetweenBlocks and BlockDelay set its
 * pace, and a changed epoch or table generation ends it. Closing the window unloads the viewer,
 * and the next ShowWindow loads it again with its initial settings.
 */
#include "ui/form2.h"

#include <QAbstractListModel>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "core/code_page.h"
#include "core/coordinate_scan.h"
#include "core/number_text.h"
#include "ui/draw_surface.h"
#include "ui/twips.h"
#include "ui/viewer_pictures.h"

namespace stankopis::ui {

// The list over BlockText, so a million entries cost no more than the rows
// on screen. Rows: the first BlockCount texts, as far as there are texts.
class BlockListModel : public QAbstractListModel {
 public:
  explicit BlockListModel(const core::BlockTable& table, QObject* parent)
      : QAbstractListModel(parent), table_(table) {}

  // The row count is fixed here until the next refill, inside a model reset so that the view drops
  // its old indexes. A count of 5 with 3 texts gives 3 rows, and a negative count gives none.
  void Refill(bool empty) {
    beginResetModel();
    rows_ = empty ? 0
                  : static_cast<int>(std::min<std::size_t>(
                        static_cast<std::size_t>(std::max(table_.BlockCount, 0)), table_.BlockText.size()));
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }

  QVariant data(const QModelIndex& index, int role) const override {
    const auto row = static_cast<std::size_t>(index.row());
    // The table can change before the next refill, so the row is checked against the texts it
    // holds now.
    if (role != Qt::DisplayRole || !index.isValid() || row >= table_.BlockText.size()) return {};
    return QString::fromUtf8(core::Utf8From1251(table_.BlockText[row]));
  }

 private:
  const core::BlockTable& table_;
  int rows_ = 0;
};

namespace {

constexpr double kWaitSlice = 0.01;  // the delay is read again this often during a wait
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

QFont LabelFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  return font;
}

QToolButton* PictureButton(QWidget* parent, const char* name, ViewerPicture picture, bool toggle,
                           QRect geometry) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(geometry);
  button->setIconSize(QSize(24, 24));
  const QIcon icon = ViewerIcon(picture);
  if (toggle) {
    button->setCheckable(true);
    button->setIcon(icon);
  } else {
    // A command button shows its second picture while held down.
    const QIcon up(icon.pixmap(24, QIcon::Normal, QIcon::Off));
    const QIcon down(icon.pixmap(24, QIcon::Normal, QIcon::On));
    button->setIcon(up);
    QObject::connect(button, &QToolButton::pressed, button, [button, down] { button->setIcon(down); });
    QObject::connect(button, &QToolButton::released, button, [button, up] { button->setIcon(up); });
  }
  return button;
}

}  // namespace

QString NormalisedOffset(const QString& text, bool typing) {
  if (typing) {
    // "-", "-0", "-2." and "10.0" stand while typed, so -0.5 and 10.05 can be
    // typed key by key.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString number = negative ? text.mid(1) : text;
    if ((negative && (number.isEmpty() || number == QLatin1String("0"))) ||
        core::IsNumberBeingTyped(number.toStdString()))
      return text;
  }
  const std::string bytes = text.toStdString();
  return QString::fromStdString(core::TrimmedNumberText(core::TextValue(bytes)));
}

Form2::Form2(Services& services, core::BlockTable& table, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), table_(table) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Проектор"));
  setGeometry(TwipsRect(60, 345, 14805, 11115));
  BuildControls();
}

Form2::~Form2() = default;

void Form2::BuildControls() {
  Command2[0] = PictureButton(this, "Command2_0", ViewerPicture::Reset, false, TwipsRect(90, 150, 450, 450));
  Check1[1] = PictureButton(this, "Check1_1", ViewerPicture::Run, true, TwipsRect(615, 150, 450, 450));
  Command2[3] =
      PictureButton(this, "Command2_3", ViewerPicture::DrawRest, false, TwipsRect(1125, 150, 450, 450));
  Check1[0] = PictureButton(this, "Check1_0", ViewerPicture::Step, true, TwipsRect(1635, 150, 450, 450));
  Command2[0]->setToolTip(QStringLiteral("Сначала"));
  Check1[1]->setToolTip(QStringLiteral("Пуск"));
  Command2[3]->setToolTip(QStringLiteral("До конца"));
  Check1[0]->setToolTip(QStringLiteral("По кадрам"));

  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName(QStringLiteral("HScroll1"));
  HScroll1->setGeometry(TwipsRect(120, 690, 3090, 285));
  // Values 1 to 100 become a BlockDelay of 0.01 to 1.00, so the starting 50 stands for 0.5.
  HScroll1->setRange(1, 100);
  HScroll1->setValue(50);

  Label3 = PlaceLabel(this, "Label3", QStringLiteral("Смещение:"), 120, 1050);
  Label4 = PlaceLabel(this, "Label4", QStringLiteral("X"), 135, 1395);
  Label5 = PlaceLabel(this, "Label5", QStringLiteral("Y"), 1200, 1395);
  const int offsetLeft[2] = {315, 1380};
  for (int i = 0; i < 2; ++i) {
    Text1[static_cast<std::size_t>(i)] = new QLineEdit(QStringLiteral("1000"), this);
    QLineEdit* box = Text1[static_cast<std::size_t>(i)];
    box->setObjectName(QStringLiteral("Text1_%1").arg(i));
    box->setGeometry(TwipsRect(offsetLeft[i], 1320, 855, 330));
    connect(box, &QLineEdit::textChanged, this, [this, i] { Text1Change(i); });
    connect(box, &QLineEdit::editingFinished, this, [this, i] { Text1Done(i); });
  }

  Label1 = PlaceLabel(this, "Label1", QStringLiteral("Кадр - "), 150, 1965);
  Label1->setFont(LabelFont());
  Label1->adjustSize();
  Label2 = PlaceLabel(this, "Label2", QStringLiteral("1"), 1005, 1965);
  Label2->setFont(LabelFont());
  QPalette blue = Label2->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  Label2->setPalette(blue);
  Label2->adjustSize();

  List1 = new QListView(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setGeometry(TwipsRect(120, 2310, 3255, 11565));
  List1->setUniformItemSizes(true);
  List1->setSelectionMode(QAbstractItemView::SingleSelection);
  List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  model_ = new BlockListModel(table_, this);
  List1->setModel(model_);

  const char* captions[2] = {"Обновить", "Выход"};
  const int left[2] = {180, 1740};
  for (int i = 0; i < 2; ++i) {
    auto* button = new QPushButton(QString::fromUtf8(captions[i]), this);
    button->setObjectName(QStringLiteral("Command1_%1").arg(i));
    button->setGeometry(TwipsRect(left[i], 14055, 1380, 375));
    Command1[static_cast<std::size_t>(i)] = button;
  }

  Picture1 = new DrawSurface(kSurfaceWidth, kSurfaceHeight, this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->move(TwipsToPixels(3480), TwipsToPixels(90));

  connect(Command2[0], &QToolButton::clicked, this, &Form2::ResetClick);
  connect(Command2[3], &QToolButton::clicked, this, &Form2::DrawRestClick);
  // toggled, not clicked: the viewer's own releases raise the handlers too.
  connect(Check1[1], &QToolButton::toggled, this, [this] { StartRun(); });
  connect(Check1[0], &QToolButton::toggled, this, &Form2::StepClick);
  connect(Command1[0], &QPushButton::clicked, this, &Form2::RefreshClick);
  connect(Command1[1], &QPushButton::clicked, this, &Form2::ExitClick);
  connect(HScroll1, &QScrollBar::valueChanged, this, &Form2::HScroll1Change);
}

// Load runs only when the viewer is not loaded, so showing an open viewer again keeps its drawing
// and position.
void Form2::ShowWindow() {
  if (!loaded_) Load();
  showMaximized();
  raise();
  activateWindow();
}

void Form2::Load() {
  // Controls return to their initial settings without raising their events.
  for (QToolButton* toggle : Check1) {
    const QSignalBlocker block(toggle);
    toggle->setChecked(false);
  }
  {
    const QSignalBlocker block(HScroll1);
    HScroll1->setValue(50);
  }
  for (QLineEdit* box : Text1) {
    const QSignalBlocker block(box);
    box->setText(QStringLiteral("1000"));
  }
  Picture1->Clear();
  loaded_ = true;
  ResetView();
}

void Form2::Unload() {
  // A run waiting inside an event handler sees the epoch change and ends.
  loaded_ = false;
  running_ = false;
  ++epoch_;
}

void Form2::closeEvent(QCloseEvent* event) {
  Unload();
  event->accept();
}

// Fits the scale to the table: a PeakX of 250 gives a divisor of 1000, and a PeakX of -250 gives
// 0, for which the scale is 1 instead. The pen set here is provisional; with NextBlock at 1,
// DrawPath works out the real start from scale and offsets.
void Form2::ResetView() {
  const double divisor = 2.0 * static_cast<double>(table_.PeakX) + 500.0;
  ViewScale = divisor == 0.0 ? 1.0f : core::ToSingle(kSurfaceHeight / divisor);
  PenX = core::WholeNumber(table_.PeakX);
  PenY = core::WholeNumber(table_.PeakY);
  NextBlock = 1;
  ShowBlockNumber();
  model_->Refill(false);
}

void Form2::ShowBlockNumber() {
  Label2->setText(QString::fromStdString(core::PlainDecimal(NextBlock)));
  Label2->adjustSize();
}

void Form2::TableChanged() { model_->Refill(!loaded_); }

void Form2::StartRun() {
  // The toggle also raises this when it is released, hence the first test; running_ keeps a second
  // loop from starting inside a wait.
  if (!Check1[1]->isChecked() || running_) return;
  WaitBetweenBlocks = true;
  DrawPath();
}

void Form2::Release(QToolButton* toggle) { toggle->setChecked(false); }

void Form2::NormaliseOffsets() {
  for (QLineEdit* box : Text1) {
    const QString normal = NormalisedOffset(box->text(), false);
    if (normal != box->text()) box->setText(normal);
  }
}

// The row counts from 0 and must exist in all three coordinate lists. The coordinates are
// distances from the pen, which then moves to the block's end for the next call.
void Form2::DrawBlock(std::size_t row) {
  const float x = table_.BlockX[row], y = table_.BlockY[row], z = table_.BlockZ[row];
  const double penX = PenX, penY = PenY;
  const float endX = core::ToSingle(penX + static_cast<double>(x) * ViewScale);
  const float endY = core::ToSingle(penY + static_cast<double>(y) * ViewScale);
  // A block with a Z part is marked at its start with a red point and circle, and gets a line only
  // if X or Y moves too; other blocks are yellow lines.
  if (z != 0.0f) {
    if (x != 0.0f || y != 0.0f) Picture1->Line(penX, penY, endX, endY, kRed);
    Picture1->Point(penX, penY, kRed);
    Picture1->Circle(penX, penY, 10.0, kRed);
  } else {
    Picture1->Line(penX, penY, endX, endY, kYellow);
  }
  // The pen keeps whole numbers although the line ends at the finer value: from 100 with x = 12.5
  // and scale 0.5 the line ends at 106.25 and the next block starts at 106.
  PenX = core::WholeNumber(static_cast<double>(x) * ViewScale + penX);
  PenY = core::WholeNumber(static_cast<double>(y) * ViewScale + penY);
}

void Form2::ShowDrawn(std::int32_t block) {
  Label2->setText(QString::fromStdString(core::PlainDecimal(block)));
  Label2->adjustSize();
  // Blocks count from 1 and list rows from 0. The list may have fewer rows than there are blocks,
  // and then nothing is selected.
  const int row = block - 1;
  if (row >= 0 && row < model_->rowCount({})) {
    const QModelIndex index = model_->index(row);
    List1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    List1->scrollTo(index);
  } else {
    List1->selectionModel()->clearSelection();
  }
}

// Ends the run after a block so that the next start resumes at the following one. StopAfterBlock
// takes the step toggle's state, so a one-time stop set by ResetClick is used up here.
void Form2::Pause(std::int32_t block) {
  Picture1->EndBatch();
  StopAfterBlock = Check1[0]->isChecked();
  NextBlock = block + 1;
  ShowDrawn(block);
  running_ = false;
  Release(Check1[1]);
}

// False after a close, a reset or a change of table generation, which can come about while a wait
// handles events.
bool Form2::RunGoesOn(std::uint64_t generation, std::uint64_t epoch) const {
  return loaded_ && epoch_ == epoch && table_.Generation == generation;
}

// True means the run may go on. BlockDelay is read again on each pass, so lowering it from 0.5 to
// 0.1 when 0.2 has passed ends the wait at the next check.
bool Form2::WaitBlockDelay(std::uint64_t generation, std::uint64_t epoch) {
  const QPointer<Form2> self(this);
  const double t0 = services_.Clock();
  for (double now = t0; now < t0 + BlockDelay; now = services_.Clock()) {
    services_.ProcessEventsFor(std::min(kWaitSlice, t0 + BlockDelay - now));
    // An event handler may delete the viewer, so self is tested before any member is touched.
    if (!self || !RunGoesOn(generation, epoch)) return false;
  }
  return self && RunGoesOn(generation, epoch);
}

void Form2::DrawPath() {
  if (running_) return;
  NormaliseOffsets();
  // This also turns away an empty table, so the count is positive when it is cast to an unsigned
  // size below.
  if (NextBlock > table_.BlockCount) {
    Release(Check1[1]);
    return;
  }
  // A start from the first block places the pen anew and clears the surface: PeakX 250, scale 2
  // and offset 1000 put PenX at 1500. A resumed run keeps its pen and drawing.
  if (NextBlock <= 1) {
    NextBlock = 1;
    PenX = core::WholeNumber(static_cast<double>(table_.PeakX) * ViewScale +
                             core::TextValue(Text1[0]->text().toStdString()));
    PenY = core::WholeNumber(static_cast<double>(table_.PeakY) * ViewScale +
                             core::TextValue(Text1[1]->text().toStdString()));
    Picture1->Clear();
  }
  BlockDelay = Check1[0]->isChecked() ? 0.0f : core::ToSingle(HScroll1->value() / 100.0);

  // Nothing reads beyond the rows the table holds, whatever its count says.
  const std::int32_t last = static_cast<std::int32_t>(
      std::min<std::size_t>({static_cast<std::size_t>(table_.BlockCount), table_.BlockX.size(),
                             table_.BlockY.size(), table_.BlockZ.size()}));
  const std::uint64_t generation = table_.Generation;
  const std::uint64_t epoch = epoch_;
  running_ = true;
  Picture1->BeginBatch();
  for (std::int32_t i = NextBlock; i <= last; ++i) {
    DrawBlock(static_cast<std::size_t>(i - 1));
    if (StopAfterBlock || Check1[0]->isChecked()) return Pause(i);
    if (WaitBetweenBlocks) {
      // Only what is on screen during a wait has to be up to date.
      Picture1->EndBatch();
      ShowDrawn(i);
      // A false result with the viewer still loaded and the epoch unchanged means a new table
      // generation; such a run is paused after this block.
      if (!WaitBlockDelay(generation, epoch)) {
        // Reset and unload have set the viewer's state themselves.
        if (loaded_ && epoch_ == epoch) return Pause(i);
        running_ = false;
        return;
      }
      Picture1->BeginBatch();
    }
    // The step toggle may have gone down during the wait; without this second test one more block
    // would be drawn.
    if (StopAfterBlock || Check1[0]->isChecked()) return Pause(i);
  }
  Picture1->EndBatch();
  // DrawRestClick switches the waits off, and a run that reaches the end switches them on again.
  WaitBetweenBlocks = true;
  // One past the end, so another start with the same table draws nothing until ResetView sets it
  // back to 1.
  NextBlock = table_.BlockCount + 1;
  ShowDrawn(table_.BlockCount);
  running_ = false;
  Release(Check1[1]);
}

void Form2::ResetClick() {
  // The new epoch ends a run that is waiting further up the call stack. StopAfterBlock, set below,
  // makes the next start by the run toggle stop after block 1.
  ++epoch_;
  running_ = false;
  Picture1->Clear();
  Release(Check1[1]);
  StopAfterBlock = true;
  ResetView();
}

void Form2::DrawRestClick() {
  WaitBetweenBlocks = false;
  StopAfterBlock = false;
  Release(Check1[0]);
  // A run in progress needs no second call: its loop sees the changed flags once the current wait
  // is over.
  if (!Check1[1]->isChecked()) DrawPath();
}

// Goes on from NextBlock and clears the picture only when that is the first block.
void Form2::RefreshClick() { DrawPath(); }

void Form2::ExitClick() { close(); }

void Form2::StepClick(bool down) { StopAfterBlock = down; }

// A wait in progress uses the new value on its next pass.
void Form2::HScroll1Change(int value) { BlockDelay = core::ToSingle(value / 100.0); }

void Form2::Text1Change(int index) {
  QLineEdit* box = Text1[static_cast<std::size_t>(index)];
  const QString normal = NormalisedOffset(box->text(), true);
  // setText raises this handler again; the comparison ends that as soon as normalising changes
  // nothing.
  if (normal != box->text()) box->setText(normal);
}

// Leaving the box or pressing Enter settles a half-typed number that Text1Change let stand.
void Form2::Text1Done(int index) {
  QLineEdit* box = Text1[static_cast<std::size_t>(index)];
  const QString normal = NormalisedOffset(box->text(), false);
  if (normal != box->text()) box->setText(normal);
}

}  // namespace stankopis::ui
