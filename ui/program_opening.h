#pragma once
// Opening a program: through the file dialog, the recent files menu, a file
// dropped on the window or a name given without the dialog. This picks the
// file, has the document read it and hands what was read to the window,
// which puts it in the source pane; it keeps the recent files.

#include <QByteArray>
#include <QObject>
#include <memory>
#include <string>

#include "ui/program_document.h"

class QMenu;
class QDropEvent;
class QMimeData;

namespace stankopis::ui {

class RecentFiles;
class Services;

// What an opening asks of the window and hands it.
class OpeningHost {
 public:
  // Whether the source pane's program may go: no send reads it and, when
  // askToSave, the user keeps no unsaved change.
  virtual bool MayReplaceSource(bool askToSave) = 0;
  // The program read from the file the document has just opened.
  virtual void PutOpened(core::ProgramText program) = 0;
  // A file that could not be read leaves both panes empty.
  virtual void ClearPanes() = 0;

 protected:
  ~OpeningHost() = default;
};

class ProgramOpening : public QObject {
  Q_OBJECT

 public:
  ProgramOpening(Services& services, ProgramDocument& document, OpeningHost& host, QMenu& recentMenu,
                 QObject* parent = nullptr);
  ~ProgramOpening() override;

  // "Открыть...": the file dialog, after the save question.
  void OpenChosen();
  // A file named without the dialog, in the file system's bytes (the
  // command line's): read as if the dialog had chosen it, with no question.
  void OpenNamed(const std::string& localPath);

  // Puts a file just opened or saved at the top of the recent files.
  void Remember(const std::string& localPath);
  // Whether a drag carries something a drop could open.
  static bool MayDrop(const QMimeData& data);
  // Opens the first file a drop carries, and says so when it carried more.
  void Drop(QDropEvent& event);

 private:
  void FillRecentMenu();
  void OpenRecentFile(const QByteArray& path);
  // What the document read, put where it goes.
  void Take(ProgramDocument::OpenResult opened);

  Services& services_;
  ProgramDocument& document_;
  OpeningHost& host_;
  QMenu& recentMenu_;
  std::unique_ptr<RecentFiles> recentFiles_;
};

}  // namespace stankopis::ui
