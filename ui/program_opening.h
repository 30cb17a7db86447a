#pragma once
// Where a program to open comes from besides the file dialog: the recent
// files menu and files dropped on the window. The window reads the file and
// puts it in the source pane; this keeps the list and picks the file.

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QMenu;
class QDropEvent;
class QMimeData;

namespace stankopis::ui {

class ProgramDocument;
class RecentFiles;
class Services;

class ProgramOpening : public QObject {
  Q_OBJECT

 public:
  // mayReplace asks whether the source pane's program may go (no send reads
  // it, no unsaved change is kept); open reads a file named in the file
  // system's bytes into the window.
  ProgramOpening(Services& services, ProgramDocument& document, QMenu& recentMenu,
                 std::function<bool()> mayReplace, std::function<void(const std::string&)> open,
                 QObject* parent = nullptr);
  ~ProgramOpening() override;

  // Puts a file just opened or saved at the top of the recent files.
  void Remember(const std::string& localPath);
  // Whether a drag carries something a drop could open.
  static bool MayDrop(const QMimeData& data);
  // Opens the first file a drop carries, and says so when it carried more.
  void Drop(QDropEvent& event);

 private:
  void FillRecentMenu();
  void OpenRecentFile(const QByteArray& path);

  Services& services_;
  ProgramDocument& document_;
  QMenu& recentMenu_;
  std::function<bool()> mayReplace_;
  std::function<void(const std::string&)> open_;
  std::unique_ptr<RecentFiles> recentFiles_;
};

}  // namespace stankopis::ui
