/*
 * Lays out a fixed-size frameless notice with a picture and a caption, centres it on the primary
 * screen and starts its own closing timer, all in the constructor. The second therefore counts
 * from construction, not from the first show.
 */
#include "ui/frm_splash.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "ui/pictures.h"
#include "ui/twips.h"

namespace stankopis::ui {

FrmSplash::FrmSplash(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmSplash"));
  // close() also deletes the notice, so a plain pointer to it is good only until the timer fires.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(TwipsRect(0, 0, 5505, 1095).size());

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame1"));
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(TwipsRect(112, 60, 5280, 975));

  imgLogo = new QLabel(frame);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setGeometry(TwipsRect(240, 285, 480, 480));
  imgLogo->setScaledContents(true);
  imgLogo->setPixmap(WindowPicture());

  lblCompanyProduct = new QLabel(QStringLiteral("Сохранение..."), frame);
  lblCompanyProduct->setObjectName(QStringLiteral("lblCompanyProduct"));
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(18);
  font.setBold(true);
  lblCompanyProduct->setFont(font);
  lblCompanyProduct->move(TwipsToPixels(1545), TwipsToPixels(315));
  // Needs the font set first, since the label takes its size from the text in that font.
  lblCompanyProduct->adjustSize();

  // rect().center() is half the notice's own size, so the two middles coincide.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setSingleShot(true);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &QWidget::close);
  Timer1->start();
}

}  // namespace stankopis::ui
