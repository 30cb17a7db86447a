/*
 * Builds a small frameless window with a logo and a text, and puts it in the middle of the primary
 * screen. A one-shot timer, started at the end of the constructor, closes it. The second therefore
 * counts from construction, and the owner has only to show the notice.
 */
#include "ui/saving_notice.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "ui/pictures.h"
#include "ui/twips.h"

namespace stankopis::ui {

SavingNotice::SavingNotice(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("savingNotice"));
  // Closing deletes the notice, so it must be created with new, and a plain pointer to it is
  // invalid after the timeout.
  setAttribute(Qt::WA_DeleteOnClose);
  // The window in use keeps the keyboard focus.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(TwipsRect(0, 0, 5505, 1095).size());

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("noticeFrame"));
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(TwipsRect(112, 60, 5280, 975));

  auto* logo = new QLabel(frame);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setGeometry(TwipsRect(240, 285, 480, 480));
  logo->setScaledContents(true);
  logo->setPixmap(WindowPicture());

  auto* noticeLabel = new QLabel(QStringLiteral("Сохранение..."), frame);
  noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(18);
  font.setBold(true);
  noticeLabel->setFont(font);
  noticeLabel->move(TwipsToPixels(1545), TwipsToPixels(315));
  // Measured only after the font is set, since the size depends on it.
  noticeLabel->adjustSize();

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  auto* closeTimer = new QTimer(this);
  closeTimer->setObjectName(QStringLiteral("closeTimer"));
  closeTimer->setSingleShot(true);
  closeTimer->setInterval(1000);
  connect(closeTimer, &QTimer::timeout, this, &QWidget::close);
  closeTimer->start();
}

}  // namespace stankopis::ui
