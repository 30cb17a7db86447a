/*
 * Keeps track of the open program file, the target it will be saved to and whether it has unsaved
 * changes, and runs the file dialogs, reading and writing around them. An open passes its chosen
 * name through ChooseOpened to ReadOpened, which drops the previous save target. A save takes two
 * steps: PrepareSave or PrepareSaveAs settles the target, and Write follows once that has returned
 * true. Paths are held both as text to show and as the file system's bytes, which the reads and
 * writes use.
 */
#include "ui/program_document.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "core/text/code_page.h"
#include "core/text/number_text.h"

namespace stankopis::ui {

namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Holds a program worth asking about before it is replaced: an empty file does not.
bool IsFileFound(const QString& path) { return files::IsFileFound(LocalPath(path)); }

// An empty file opens as an empty program.
bool IsFileToOpen(const std::string& localPath) {
  // With an error code passed in, a failed query gives false instead of throwing; a folder gives
  // false as well.
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(localPath), error);
}

}  // namespace

QString DisplayPath(const std::string& localPath) {
  const QByteArray bytes = QByteArray::fromStdString(localPath);
  // Invalid bytes decode to U+FFFD: a lone CF comes back as EF BF BD, fails the comparison and is
  // then read as Windows-1251, "П".
  QString path = QString::fromUtf8(bytes);
  // A name that is not UTF-8 comes back different from its bytes.
  if (path.toUtf8() != bytes) path = QString::fromStdString(core::Utf8From1251(localPath));
  return path;
}

ProgramDocument::ProgramDocument(Services& services, QString appFolder)
    : services_(services), appFolder_(std::move(appFolder)) {
  // File names are appended directly, so "/opt/app" without the slash would give "/opt/app*.*".
  if (!appFolder_.endsWith(QLatin1Char('/'))) appFolder_ += QLatin1Char('/');
}

void ProgramDocument::ShowFailure(const files::FileFailure& failure, MessageIcon icon, const QString& file) {
  services_.Message(QString::fromStdString(core::PlainDecimal(failure.Code())) + QLatin1Char('\r') +
                        QString::fromStdString(failure.description) +
                        (file.isEmpty() ? QString() : QStringLiteral(": ") + file),
                    {}, icon, MessageButtons::Ok);
}

ProgramDocument::OpenResult ProgramDocument::Open() {
  if (!ShowOpenDialog()) return {};
  return ReadOpened();
}

ProgramDocument::OpenResult ProgramDocument::OpenPath(const std::string& localPath) {
  const QString path = DisplayPath(localPath);
  if (!IsFileToOpen(localPath)) {
    ShowFailure(files::MakeFailure(files::FailureNumber::FileNotFound), MessageIcon::Information, path);
    return {};
  }
  // Filled in as the dialog would leave them, so the next file dialog starts from this file.
  dialog_.fileName = path;
  dialog_.fileTitle = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  ChooseOpened(dialog_.fileName, dialog_.fileTitle, localPath);
  return ReadOpened();
}

ProgramDocument::OpenResult ProgramDocument::ReadOpened() {
  OpenResult result;
  // ChooseOpened leaves the name empty when there is nothing to open; returning here keeps the
  // save target and the unsaved mark as they were.
  if (openedFile_.isEmpty()) {
    result.outcome = OpenOutcome::NotFound;
    return result;
  }
  saveTarget_.clear();
  // Read or not, the text the pane held goes.
  modified_ = false;
  files::ReadResult read = files::ReadProgramFile(openedBytes_, services_.FileCalls());
  if (read.failure) {
    // A file that vanished since the dialog is passed over in silence.
    if (read.failure.number != files::FailureNumber::FileNotFound)
      ShowFailure(read.failure, MessageIcon::Information, openedFile_);
    result.outcome = OpenOutcome::Failed;
    return result;
  }
  result.outcome = OpenOutcome::Read;
  result.program = std::move(read.program);
  return result;
}

bool ProgramDocument::ShowOpenDialog() {
  if (openedFile_.isEmpty()) dialog_.fileName = appFolder_ + QStringLiteral("*.*");
  dialog_.filter = QStringLiteral("*.*|*.*");
  // Cancelling must leave everything as it was, unsaved edits included, so
  // the dialog reports a cancel instead of returning the last name again.
  dialog_.cancelError = true;
  const files::FailureNumber failure = services_.ShowFileDialog(dialog_, FileDialogKind::Open);
  if (failure == files::FailureNumber::Cancelled) return false;
  if (failure != files::FailureNumber::None) {
    ShowFailure(files::MakeFailure(failure), MessageIcon::Information);
    return false;
  }
  ChooseOpened(dialog_.fileName, dialog_.fileTitle, LocalPath(dialog_.fileName));
  return true;
}

void ProgramDocument::ChooseOpened(const QString& name, const QString& title, const std::string& localPath) {
  // Only the file name is cleared: the folder and title of the previous program stay, and
  // ReadOpened then reports NotFound.
  if (!name.isEmpty() && !IsFileToOpen(localPath)) {
    openedFile_.clear();
    return;
  }
  openedFile_ = name;
  openedBytes_ = localPath;
  openedTitle_ = title;
  // The title must be the tail of the name: "/nc/part.txt" less the 8 characters of "part.txt"
  // leaves "/nc/", slash included.
  openedFolder_ = name.isEmpty() ? QString() : name.left(name.size() - openedTitle_.size());
}

QString ProgramDocument::SaveName() const {
  const QString target = saveTarget_.isEmpty() ? openedFolder_ + openedTitle_ : saveTarget_;
  return target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
}

void ProgramDocument::StartUntitled(const QString& title) {
  // Both prepare steps refuse to save while the folder is empty, so a program that came without a
  // file gets the application's folder.
  if (openedFolder_.isEmpty()) openedFolder_ = appFolder_;
  openedFile_ = openedTitle_ = title;
  openedBytes_.clear();
  saveTarget_.clear();
  saveTargetBytes_.clear();
  // An empty name makes the save dialog propose the folder with the new title rather than the file
  // chosen before.
  dialog_.fileName.clear();
  untitled_ = true;
  modified_ = true;
}

bool ProgramDocument::PrepareSave() {
  if (openedFolder_.isEmpty()) return false;
  if (untitled_) return ShowSaveAsDialog();
  if (saveTarget_.isEmpty()) {
    // The shown path and its bytes are set together, since SaveName reads the first and Write the
    // second.
    saveTarget_ = openedFolder_ + openedTitle_;
    saveTargetBytes_ = openedBytes_;
  }
  return true;
}

bool ProgramDocument::PrepareSaveAs() {
  if (openedFolder_.isEmpty()) return false;
  return ShowSaveAsDialog();
}

bool ProgramDocument::ShowSaveAsDialog() {
  if (dialog_.fileName.isEmpty()) dialog_.fileName = openedFolder_ + openedTitle_;
  dialog_.filter = QStringLiteral("*.*|*.*");
  for (;;) {
    dialog_.cancelError = true;
    const files::FailureNumber failure = services_.ShowFileDialog(dialog_, FileDialogKind::Save);
    if (failure == files::FailureNumber::Cancelled) {
      saveTarget_.clear();
      saveTargetBytes_.clear();
      return false;
    }
    if (failure != files::FailureNumber::None) {
      // The save goes on to the target it had.
      ShowFailure(files::MakeFailure(failure), MessageIcon::Information);
      return true;
    }
    const QString name = dialog_.fileName;
    if (IsFileFound(name)) {
      const MessageAnswer answer = services_.Message(
          QStringLiteral("Файл '") + name + QStringLiteral("' уже существует.") + QLatin1Char('\r') +
              QStringLiteral("Заменить его?"),
          QStringLiteral("Сохранить как..."), MessageIcon::Warning, MessageButtons::YesNoCancel, 3);
      if (answer == MessageAnswer::Cancel) return false;
      // Shows the dialog again, still holding the refused name; the target changes only after a
      // name is accepted.
      if (answer == MessageAnswer::No) continue;
    }
    saveTarget_ = name;
    saveTargetBytes_ = LocalPath(name);
    untitled_ = false;
    return true;
  }
}

files::FileFailure ProgramDocument::Write(std::string_view text) {
  files::FileFailure failure = files::WriteProgramFile(saveTargetBytes_, text, services_.FileCalls());
  // A failed write leaves the changes marked as unsaved.
  if (!failure) modified_ = false;
  return failure;
}

}  // namespace stankopis::ui
