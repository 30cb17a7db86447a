// Opening and saving program files.

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include "core/number_text.h"
#include "files/program_file.h"
#include "ui/form1.h"
#include "ui/frm_splash.h"
#include "ui/program_pane.h"

namespace stankopis::ui {

namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

void Form1::ShowFailure(int number, const QString& description, MessageIcon icon) {
  services_.Message(QString::fromStdString(core::PlainDecimal(number)) + QLatin1Char('\r') + description, {},
                    icon, MessageButtons::Ok);
}

bool Form1::IsFileFound(const QString& path) { return files::IsFileFound(LocalPath(path)); }

// A true result from the dialog does not yet mean a file: OpenedFile is left empty when the chosen
// name was not found, and then nothing is read and the pane keeps its text.
void Form1::OpenFile() {
  if (!ShowOpenDialog()) return;
  if (OpenedFile.isEmpty()) return;
  // Forget the target of an earlier save, or SaveFile would write the newly opened program over
  // that other file.
  SaveTarget.clear();
  ReadProgramFile();
}

// Writes to SaveTarget when one is set, otherwise back to the opened file. SaveCancelled is
// cleared because a cancelled Save As leaves it true, and WriteProgramFile would then return at
// once.
void Form1::SaveFile() {
  if (OpenedFolder.isEmpty()) return;
  if (SaveTarget.isEmpty()) SaveTarget = OpenedFolder + OpenedTitle;
  SaveCancelled = false;
  WriteProgramFile();
}

void Form1::SaveFileAs() {
  if (OpenedFolder.isEmpty()) return;
  ShowSaveAsDialog();
  WriteProgramFile();
}

bool Form1::ShowOpenDialog() {
  if (OpenedFile.isEmpty()) CommonDialog1.fileName = AppFolder + QStringLiteral("*.*");
  CommonDialog1.filter = QStringLiteral("*.*|*.*");
  // Cancelling must leave everything as it was, unsaved edits included, so
  // the dialog reports a cancel instead of returning the last name again.
  CommonDialog1.cancelError = true;
  const int failure = services_.ShowFileDialog(CommonDialog1, FileDialogKind::Open);
  if (failure == kDialogCancelled) return false;
  if (failure != 0) {
    ShowFailure(
        failure,
        QString::fromStdString(files::MakeFailure(static_cast<files::FailureNumber>(failure)).description),
        MessageIcon::Information);
    return false;
  }
  if (CommonDialog1.flags == 8) {
    OpenedFile.clear();
    return true;
  }
  const QString name = CommonDialog1.fileName;
  if (!name.isEmpty() && !IsFileFound(name)) {
    OpenedFile.clear();
    return true;
  }
  OpenedFile = name;
  OpenedTitle = CommonDialog1.fileTitle;
  // The folder keeps its trailing separator, which SaveFile relies on when it joins folder and
  // title: C:/nc/part.txt less the 8 characters of part.txt leaves C:/nc/.
  OpenedFolder = name.isEmpty() ? QString() : name.left(name.size() - OpenedTitle.size());
  return true;
}

void Form1::ReadProgramFile() {
  // The pane is emptied before the read, so after a failure it does not go on showing the previous
  // program. A missing file is not reported here; other failures are.
  Text2->SetUtf8({});
  const files::ReadResult read = files::ReadProgramFile(LocalPath(OpenedFile));
  if (read.failure) {
    if (read.failure.number != files::FailureNumber::FileNotFound)
      ShowFailure(read.failure.Code(), QString::fromStdString(read.failure.description),
                  MessageIcon::Information);
    return;
  }
  SetSourceText(read.program.text);
  Label2->setText(QStringLiteral("Кол-во строк:") +
                  QString::fromStdString(core::TrimmedNumberText(read.program.lineCount)));
  Label2->adjustSize();
  Label3->setText(OpenedFile);
}

// Sets SaveTarget only once the name is free or the user has agreed to replace the file.
// Cancelling, in the dialog or at the question, sets SaveCancelled, which stops WriteProgramFile.
void Form1::ShowSaveAsDialog() {
  SaveCancelled = false;
  if (CommonDialog1.fileName.isEmpty()) CommonDialog1.fileName = OpenedFolder + OpenedTitle;
  CommonDialog1.filter = QStringLiteral("*.*|*.*");
  for (;;) {
    CommonDialog1.cancelError = true;
    const int failure = services_.ShowFileDialog(CommonDialog1, FileDialogKind::Save);
    if (failure == kDialogCancelled) {
      SaveTarget.clear();
      SaveCancelled = true;
      return;
    }
    if (failure != 0) {
      ShowFailure(
          failure,
          QString::fromStdString(files::MakeFailure(static_cast<files::FailureNumber>(failure)).description),
          MessageIcon::Information);
      return;
    }
    const QString name = CommonDialog1.fileName;
    if (IsFileFound(name)) {
      const MessageAnswer answer = services_.Message(
          QStringLiteral("Файл '") + name + QStringLiteral("' уже существует.") + QLatin1Char('\r') +
              QStringLiteral("Заменить его?"),
          QStringLiteral("Сохранить как..."), MessageIcon::Warning, MessageButtons::YesNoCancel, 3);
      if (answer == MessageAnswer::Cancel) {
        SaveCancelled = true;
        return;
      }
      // No refuses only this name, so the dialog opens again for another.
      if (answer == MessageAnswer::No) continue;
    }
    SaveTarget = name;
    return;
  }
}

void Form1::WriteProgramFile() {
  if (SaveCancelled) return;
  // The QPointer turns null when the splash is deleted, so a new one is made only then or on the
  // first save.
  if (!splash_) {
    splash_ = new FrmSplash(this);
    splash_->show();
  }
  splash_->raise();
  splash_->repaint();

  std::string text;
  if (!ReadSourceText(text, QStringLiteral("Файл не сохранён."))) return;
  const float before = strip_.Width();
  const auto length = static_cast<double>(text.size());
  // An empty program is not written: its length is the divisor below, so the save ends here with
  // the division message.
  if (text.empty()) {
    ShowFailure(11,
                QString::fromStdString(files::MakeFailure(files::FailureNumber::DivisionByZero).description),
                MessageIcon::None);
    return;
  }
  // The strip shows half before the write and full after it: a width of 3000 and 1000 bytes give a
  // step of 3 and a strip of 1000 / 2 * 3 = 1500, then 3000 again once the file is written.
  const std::int32_t step = core::WholeNumber(static_cast<double>(strip_.Width()) / length);
  const std::int32_t full = core::WholeNumber(strip_.Width());
  strip_.SetWidth(static_cast<float>(length / 2.0 * step));
  ShowStrip();
  const files::FileFailure failure = files::WriteProgramFile(LocalPath(SaveTarget), text);
  if (failure) {
    // Every failed save is shown: a silent one would leave the user believing
    // the program is on disk.
    strip_.SetWidth(before);
    ShowStrip();
    ShowFailure(failure.Code(), QString::fromStdString(failure.description), MessageIcon::None);
    return;
  }
  strip_.SetWidth(static_cast<float>(full));
  ShowStrip();
  Label3->setText(SaveTarget);
}

}  // namespace stankopis::ui
