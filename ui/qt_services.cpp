#include "ui/qt_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <cmath>

#include "ui/twips.h"

namespace stankopis::ui {

QString WithNewLines(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

int TitleRoomWidth(const QString& title, const QFont& font) {
  // The frame draws the title beside its icon and its buttons; about 160
  // pixels go to those on the usual window managers.
  QFont bold = font;
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(title) + 160;
}

namespace {

QWidget* DialogOwner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  // Asked while no window of the program is active, the box still belongs over the main window.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && qobject_cast<QMainWindow*>(widget)) return widget;
  return nullptr;
}

void CentreOver(QWidget& dialog, const QWidget* owner) {
  if (!owner) return;
  dialog.adjustSize();
  const QRect frame = owner->frameGeometry();
  dialog.move(frame.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

// The filter as the dialog shows it, from "shown text|pattern".
QString NameFilter(const QString& filter) {
  const qsizetype bar = filter.indexOf(QLatin1Char('|'));
  const QString shown = bar < 0 ? filter : filter.left(bar);
  const QString pattern = bar < 0 ? filter : filter.mid(bar + 1);
  // Shown as "*.*", but the pattern is "*": names without a dot are listed too.
  if (pattern.isEmpty() || pattern == QLatin1String("*.*")) return QStringLiteral("*.* (*)");
  return shown.contains(QLatin1Char('(')) ? shown : shown + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

}  // namespace

MessageAnswer QtServices::Message(const QString& text, const QString& title, MessageIcon icon,
                                  MessageButtons buttons, int defaultButton) {
  QWidget* owner = DialogOwner();
  QMessageBox box(owner);
  box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
  box.setText(WithNewLines(text));
  switch (icon) {
    case MessageIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case MessageIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case MessageIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
  }
  QList<QMessageBox::StandardButton> order;
  switch (buttons) {
    case MessageButtons::Ok:
      order = {QMessageBox::Ok};
      break;
    case MessageButtons::YesNo:
      order = {QMessageBox::Yes, QMessageBox::No};
      break;
    case MessageButtons::YesNoCancel:
      order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
      break;
    case MessageButtons::RewriteAnyway:
      order = {QMessageBox::Yes, QMessageBox::Cancel};
      break;
  }
  for (auto button : order) box.addButton(button);
  if (buttons == MessageButtons::RewriteAnyway)
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Всё равно переписать"));
  const int index = std::clamp(defaultButton, 1, static_cast<int>(order.size())) - 1;
  box.setDefaultButton(order[index]);
  // A box narrower than its title cuts the title off (a short text under a
  // long title). Last, since setting the text or icon lays the box out anew.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleRoomWidth(box.windowTitle(), box.font()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  CentreOver(box, owner);
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    case QMessageBox::Cancel:
      return MessageAnswer::Cancel;
    default:
      break;
  }
  // Closing the box by its frame answers like its last button.
  switch (buttons) {
    case MessageButtons::Ok:
      return MessageAnswer::Ok;
    case MessageButtons::YesNo:
      return MessageAnswer::No;
    case MessageButtons::YesNoCancel:
    case MessageButtons::RewriteAnyway:
      return MessageAnswer::Cancel;
  }
  return MessageAnswer::Ok;
}

std::optional<QString> QtServices::Input(const QString& prompt, const QString& title,
                                         const QString& defaultText, QPoint topLeftTwips) {
  QWidget* owner = DialogOwner();
  QInputDialog dialog(owner);
  dialog.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
  dialog.setLabelText(WithNewLines(prompt));
  dialog.setTextValue(defaultText);
  // Too narrow a box cuts its title off; its layout, made when it is first
  // measured, sets its least size.
  (void)dialog.sizeHint();
  if (QLayout* layout = dialog.layout())
    layout->addItem(new QSpacerItem(TitleRoomWidth(dialog.windowTitle(), dialog.font()), 0,
                                    QSizePolicy::Minimum, QSizePolicy::Fixed));
  // The caller's place only when there is no window to stand over.
  dialog.move(TwipsToPixels(topLeftTwips.x()), TwipsToPixels(topLeftTwips.y()));
  CentreOver(dialog, owner);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

files::FailureNumber QtServices::ShowFileDialog(FileDialogState& state, FileDialogKind kind) {
  QFileDialog dialog(DialogOwner());
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);  // the program asks its own question
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  const QString nameFilter = NameFilter(state.filter);
  // "*.* (*)" is shown as "*.*"; other filters show their pattern.
  dialog.setOption(QFileDialog::HideNameFilterDetails, nameFilter == QLatin1String("*.* (*)"));
  dialog.setNameFilter(nameFilter);
  const QFileInfo current(state.fileName);
  if (!state.fileName.isEmpty()) {
    dialog.setDirectory(current.absolutePath());
    if (!current.fileName().contains(QLatin1Char('*'))) dialog.selectFile(current.fileName());
  }
  if (kind == FileDialogKind::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowTitle(QStringLiteral("Открыть"));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(QStringLiteral("Сохранить как"));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return state.cancelError ? files::FailureNumber::Cancelled : files::FailureNumber::None;
  state.fileName = dialog.selectedFiles().constFirst();
  state.fileTitle = QFileInfo(state.fileName).fileName();
  return files::FailureNumber::None;
}

QtServices::QtServices() = default;
QtServices::~QtServices() = default;

QSettings& QtServices::Settings() {
  if (!settings_)
    settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("stankopis"), QStringLiteral("stankopis"));
  return *settings_;
}

double QtServices::Clock() {
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void QtServices::ProcessEventsFor(double seconds) {
  // A nested loop that sleeps until the timer or an event wakes it.
  QEventLoop loop;
  const int ms = std::max(1, static_cast<int>(std::ceil(seconds * 1000.0)));
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace stankopis::ui
