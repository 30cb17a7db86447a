/*
 * Creates the viewer's widgets as children of the window and later refits some of them to its
 * size. Building runs once and hands back plain pointers in a ViewerControls; the widgets belong
 * to the window through Qt's parent link, so the struct may be copied freely. The viewer connects
 * its handlers only after building, so initial values set here raise none of them. Laying out runs
 * again on each load and resize, and moves only the list, the rows under it and the surface. Their
 * places are therefore written twice, in the builders and in the layout, and must be changed
 * together.
 */
#include "ui/viewer_controls.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

#include "ui/draw_surface.h"
#include "ui/twips.h"
#include "ui/viewer_pictures.h"

namespace stankopis::ui {

namespace {

QFont LabelFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  return font;
}

// A toggle keeps the whole icon, since Qt picks the On picture by itself while a checkable button
// is checked. A plain button is never checked, so its two pictures are split into separate icons
// and swapped by hand.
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
    // The button is also the connection's context, so the link ends with the button its lambda
    // points to. The icon is captured by value because the local one is gone by the time of a
    // press.
    QObject::connect(button, &QToolButton::pressed, button, [button, down] { button->setIcon(down); });
    QObject::connect(button, &QToolButton::released, button, [button, up] { button->setIcon(up); });
  }
  return button;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& text, const QString& tip,
                         QRect geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  if (!tip.isEmpty()) button->setToolTip(tip);
  button->setGeometry(geometry);
  return button;
}

void BuildRunButtons(QWidget& window, ViewerControls& c) {
  c.resetButton =
      PictureButton(&window, "resetButton", ViewerPicture::Reset, false, TwipsRect(90, 150, 450, 450));
  c.runToggle = PictureButton(&window, "runToggle", ViewerPicture::Run, true, TwipsRect(615, 150, 450, 450));
  c.drawRestButton = PictureButton(&window, "drawRestButton", ViewerPicture::DrawRest, false,
                                   TwipsRect(1125, 150, 450, 450));
  c.stepToggle =
      PictureButton(&window, "stepToggle", ViewerPicture::Step, true, TwipsRect(1635, 150, 450, 450));
  c.resetButton->setToolTip(QStringLiteral("Сначала"));
  c.runToggle->setToolTip(QStringLiteral("Пуск"));
  c.drawRestButton->setToolTip(QStringLiteral("До конца"));
  c.stepToggle->setToolTip(QStringLiteral("По кадрам"));

  c.delayScrollBar = new QScrollBar(Qt::Horizontal, &window);
  c.delayScrollBar->setObjectName(QStringLiteral("delayScrollBar"));
  c.delayScrollBar->setGeometry(TwipsRect(120, 690, 3090, 285));
  // The viewer divides the value by 100, so the bar gives delays from 0.01 to 1.00 and starts at
  // 0.5. Its Load sets 50 again and must agree with this start.
  c.delayScrollBar->setRange(1, 100);
  c.delayScrollBar->setValue(50);
}

void BuildOffsetBoxes(QWidget& window, ViewerControls& c) {
  PlaceLabel(&window, "offsetLabel", QStringLiteral("Смещение:"), 120, 1050);
  PlaceLabel(&window, "offsetXLabel", QStringLiteral("X"), 135, 1395);
  PlaceLabel(&window, "offsetYLabel", QStringLiteral("Y"), 1200, 1395);
  // 1000 means no shift: DrawPath subtracts 1000 from each box, so 1250 moves the picture by 250.
  // Load writes the same text back.
  c.offsetXBox = new QLineEdit(QStringLiteral("1000"), &window);
  c.offsetXBox->setObjectName(QStringLiteral("offsetXBox"));
  c.offsetXBox->setGeometry(TwipsRect(315, 1320, 855, 330));
  c.offsetYBox = new QLineEdit(QStringLiteral("1000"), &window);
  c.offsetYBox->setObjectName(QStringLiteral("offsetYBox"));
  c.offsetYBox->setGeometry(TwipsRect(1380, 1320, 855, 330));
}

void BuildBlockList(QWidget& window, ViewerControls& c) {
  QLabel* blockCaptionLabel = PlaceLabel(&window, "blockCaptionLabel", QStringLiteral("Кадр - "), 150, 1965);
  blockCaptionLabel->setFont(LabelFont());
  // PlaceLabel sized the label for its earlier font, so it is measured again after the change.
  blockCaptionLabel->adjustSize();
  c.blockNumberLabel = PlaceLabel(&window, "blockNumberLabel", QStringLiteral("1"), 1005, 1965);
  c.blockNumberLabel->setFont(LabelFont());
  QPalette blue = c.blockNumberLabel->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  c.blockNumberLabel->setPalette(blue);
  c.blockNumberLabel->adjustSize();

  c.blockList = new QListView(&window);
  c.blockList->setObjectName(QStringLiteral("blockList"));
  c.blockList->setGeometry(TwipsRect(120, 2310, 3255, 11565));
  // One row's size then serves for all, which spares the list measuring each line of a long
  // program.
  c.blockList->setUniformItemSizes(true);
  c.blockList->setSelectionMode(QAbstractItemView::SingleSelection);
  // A double click is left free for the viewer, which reports the clicked line.
  c.blockList->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void BuildViewButtons(QWidget& window, ViewerControls& c) {
  c.arcsToggle = new QToolButton(&window);
  c.arcsToggle->setObjectName(QStringLiteral("arcsToggle"));
  c.arcsToggle->setText(QStringLiteral("Дуги"));
  c.arcsToggle->setToolTip(QStringLiteral("G02/G03 дугами, а не хордами"));
  c.arcsToggle->setCheckable(true);
  // Load does not reset this toggle, so the user's choice outlasts closing and reopening the
  // viewer.
  c.arcsToggle->setChecked(true);
  c.arcsToggle->setGeometry(TwipsRect(180, 14520, 900, 375));
  c.fitButton = NamedButton(&window, "fitButton", QStringLiteral("Вписать"),
                            QStringLiteral("Весь путь в окне (Home)"), TwipsRect(1140, 14520, 900, 375));
  c.savePictureButton =
      NamedButton(&window, "savePictureButton", QStringLiteral("Сохранить"),
                  QStringLiteral("Сохранить рисунок в PNG (Ctrl+S)"), TwipsRect(2100, 14520, 1200, 375));
  // Empty until the viewer writes the path's extents; its height then follows the text, which the
  // layout takes into account.
  c.extentsLabel = PlaceLabel(&window, "extentsLabel", QString(), 180, 14985);
}

}  // namespace

ViewerControls BuildViewerControls(QWidget& window, int surfaceWidth, int surfaceHeight) {
  ViewerControls c;
  // In the order of the focus chain: the pictures, the offsets, the list,
  // the bottom rows with the surface among them, then the fifth picture.
  BuildRunButtons(window, c);
  BuildOffsetBoxes(window, c);
  BuildBlockList(window, c);
  c.refreshButton =
      NamedButton(&window, "refreshButton", QStringLiteral("Обновить"), {}, TwipsRect(180, 14055, 1380, 375));
  c.exitButton =
      NamedButton(&window, "exitButton", QStringLiteral("Выход"), {}, TwipsRect(1740, 14055, 1380, 375));
  c.drawSurface = new DrawSurface(surfaceWidth, surfaceHeight, &window);
  c.drawSurface->setObjectName(QStringLiteral("drawSurface"));
  c.drawSurface->move(TwipsToPixels(3480), TwipsToPixels(90));
  BuildViewButtons(window, c);
  // Fifth in the row of pictures, named by its tool tip as the others are.
  c.nextBlockButton = new QToolButton(&window);
  c.nextBlockButton->setObjectName(QStringLiteral("nextBlockButton"));
  c.nextBlockButton->setArrowType(Qt::RightArrow);
  c.nextBlockButton->setToolTip(QStringLiteral("Следующий кадр"));
  c.nextBlockButton->setGeometry(TwipsRect(2145, 150, 450, 450));
  return c;
}

void LayOutViewerControls(const ViewerControls& c, const QWidget& window, int surfaceWidth,
                          int surfaceHeight) {
  // The table's places hold while the window is tall enough; below that the
  // bottom rows move up with the window's edge, the list gives up its height
  // and the surface is cut at the edge, so that every control stays on screen.
  constexpr int kMargin = 4;
  // The lowest edge in the full design: the extents label or the button row beside it, whichever
  // reaches further down.
  const int designBottom =
      std::max(TwipsToPixels(14985) + c.extentsLabel->height(), TwipsToPixels(14520 + 375));
  // Pixels the window falls short: a bottom at 1000 in a window 904 high gives 1000 + 4 - 904 =
  // 100. A tall enough window gives 0.
  const int shift = std::max(0, designBottom + kMargin - window.height());
  const int listTop = TwipsToPixels(2310);
  const int rowHeight = c.blockList->fontMetrics().height() + 2;
  // The list keeps room for about three rows. With a design height of 771 and rows of 18, a shift
  // of 100 leaves 671, while a shift of 750 stops at 54 instead of 21.
  const int listHeight = std::max(3 * rowHeight, TwipsToPixels(11565) - shift);
  // Taken from the height the list really gave up, not from shift, so the rows below never climb
  // over a list already at its minimum: 771 - 54 = 717 in that last case.
  const int up = TwipsToPixels(11565) - listHeight;
  c.blockList->setGeometry(TwipsToPixels(120), listTop, TwipsToPixels(3255), listHeight);
  const struct {
    QWidget* widget;
    int left, top, width, height;
  } bottom[] = {
      {c.refreshButton, 180, 14055, 1380, 375},      {c.exitButton, 1740, 14055, 1380, 375},
      {c.arcsToggle, 180, 14520, 900, 375},          {c.fitButton, 1140, 14520, 900, 375},
      {c.savePictureButton, 2100, 14520, 1200, 375},
  };
  for (const auto& b : bottom) {
    QRect place = TwipsRect(b.left, b.top, b.width, b.height);
    place.translate(0, -up);
    b.widget->setGeometry(place);
  }
  // Only moved, as its size comes from its text.
  c.extentsLabel->move(TwipsToPixels(180), TwipsToPixels(14985) - up);
  const QPoint corner(TwipsToPixels(3480), TwipsToPixels(90));
  // The surface never outgrows its design size nor shrinks below one pixel. std::clamp needs its
  // lower bound no greater than the upper, so both surface sizes must come to at least one pixel.
  // The viewer compares the surface's size before and after this call to decide whether to fit the
  // path again.
  c.drawSurface->setGeometry(
      corner.x(), corner.y(),
      std::clamp(window.width() - corner.x() - kMargin, 1, TwipsToPixels(surfaceWidth)),
      std::clamp(window.height() - corner.y() - kMargin, 1, TwipsToPixels(surfaceHeight)));
}

}  // namespace stankopis::ui
