#pragma once
// The program being edited: which file it came from, where it is saved, the
// file dialog's state, and whether the text differs from what is on disk.
// Open, save and save-as ask through the services and read and write
// through files/; the window supplies and shows the text.

#include <QString>
#include <string>
#include <string_view>

#include "core/text/program_reader.h"
#include "files/program_file.h"
#include "ui/services.h"

namespace stankopis::ui {

// A path as the file system has it, for the eye: UTF-8 where its bytes are
// UTF-8, else the bytes read as Windows-1251, what such a name is on the
// shops' disks. Only for showing: files are reached by the bytes.
QString DisplayPath(const std::string& localPath);

class ProgramDocument {
 public:
  ProgramDocument(Services& services, QString appFolder);

  enum class OpenOutcome {
    Kept,      // cancelled, or the dialog failed: nothing changes
    NotFound,  // the name chosen is no file: the program counts as not opened
    Failed,    // the file could not be read: the source pane is emptied
    Read,
  };
  struct OpenResult {
    OpenOutcome outcome = OpenOutcome::Kept;
    core::ProgramText program;
  };
  OpenResult Open();
  // Opens a file named without the dialog, as if the dialog had chosen it;
  // the path is the file system's bytes, which need not be UTF-8. A file
  // that is not there is reported.
  OpenResult OpenPath(const std::string& localPath);

  // "Сохранить": false when no program was opened; otherwise the save goes
  // to the last target, or to the opened file.
  bool PrepareSave();
  // "Сохранить как...": false when no program was opened or the dialog was
  // cancelled.
  bool PrepareSaveAs();
  // The text followed by CR LF to the save target.
  files::FileFailure Write(std::string_view text);

  bool IsOpened() const { return !openedFile_.isEmpty(); }
  // "Сохранить" has a file to write to.
  bool CanSave() const { return !openedFolder_.isEmpty(); }
  // A program that came from elsewhere (a machine) and has no file yet:
  // it counts as opened under that title, and its first save asks for a name.
  void StartUntitled(const QString& title);
  // The name of the file "Сохранить" writes to.
  QString SaveName() const;
  const QString& OpenedFile() const { return openedFile_; }
  const QString& OpenedFolder() const { return openedFolder_; }
  const QString& SaveTarget() const { return saveTarget_; }
  const QString& AppFolder() const { return appFolder_; }
  // The same paths as the file system's bytes.
  const std::string& OpenedPath() const { return openedBytes_; }
  const std::string& SaveTargetPath() const { return saveTargetBytes_; }

  // Whether the text differs from the one last read or written. The pane
  // holding the text reports every change of that (its undo history knows
  // when an undo comes back to the saved text); reading and writing clear it.
  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  // Changes that would be lost: modified, with a file to save them to.
  bool HasUnsavedChanges() const { return modified_ && CanSave(); }

  // The failure message; it names the file when there is one.
  void ShowFailure(const files::FileFailure& failure, MessageIcon icon, const QString& file = {});

 private:
  // False when the dialog was cancelled or failed.
  bool ShowOpenDialog();
  void ChooseOpened(const QString& name, const QString& title, const std::string& localPath);
  OpenResult ReadOpened();
  bool ShowSaveAsDialog();

  Services& services_;
  QString appFolder_;  // ends with a separator
  QString openedFile_;
  QString openedTitle_;
  QString openedFolder_;
  QString saveTarget_;
  // The same paths as the file system's bytes: a name given on the command
  // line need not survive a trip through QString.
  std::string openedBytes_;
  std::string saveTargetBytes_;
  FileDialogState dialog_;
  bool modified_ = false;
  bool untitled_ = false;
};

}  // namespace stankopis::ui
