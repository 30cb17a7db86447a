/*
 * Brings each way of choosing a program to the same end: the host is asked whether the source pane
 * may be replaced, the document opens the file, and Take passes the result to the host and updates
 * the recent files. The recent files menu is a copy of the stored list, so code that changes the
 * list refills the menu straight after.
 */
#include "ui/program_opening.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/text/counted_nouns.h"
#include "ui/recent_files.h"
#include "ui/services.h"

namespace stankopis::ui {

ProgramOpening::ProgramOpening(Services& services, ProgramDocument& document, OpeningHost& host,
                               QMenu& recentMenu, QObject* parent)
    : QObject(parent),
      services_(services),
      document_(document),
      host_(host),
      recentMenu_(recentMenu),
      recentFiles_(std::make_unique<RecentFiles>(services.Settings())) {
  FillRecentMenu();
}

// Defined here because the header only declares RecentFiles, and unique_ptr needs the whole type
// to delete it.
ProgramOpening::~ProgramOpening() = default;

void ProgramOpening::OpenChosen() {
  if (host_.MayReplaceSource(true)) Take(document_.Open());
}

// False skips only the save question: a send still reading the pane can refuse, and the file is
// then not opened.
void ProgramOpening::OpenNamed(const std::string& localPath) {
  if (host_.MayReplaceSource(false)) Take(document_.OpenPath(localPath));
}

// Kept and NotFound leave the panes and the recent files as they were; a failed read empties the
// panes and is not remembered.
void ProgramOpening::Take(ProgramDocument::OpenResult opened) {
  using Outcome = ProgramDocument::OpenOutcome;
  if (opened.outcome == Outcome::Kept || opened.outcome == Outcome::NotFound) return;
  if (opened.outcome == Outcome::Failed) {
    host_.ClearPanes();
    return;
  }
  host_.PutOpened(std::move(opened.program));
  Remember(document_.OpenedPath());
}

void ProgramOpening::Remember(const std::string& localPath) {
  std::error_code error;
  // A relative name would mean another file after a change of working folder. Normalising works on
  // the text alone: /a/b/../c.nc becomes /a/c.nc. If no absolute path can be had, the name is kept
  // as given.
  const std::filesystem::path absolute = std::filesystem::absolute(localPath, error);
  recentFiles_->Add(QByteArray::fromStdString(error ? localPath : absolute.lexically_normal().string()));
  FillRecentMenu();
}

void ProgramOpening::FillRecentMenu() {
  recentMenu_.clear();
  int number = 0;
  for (const QByteArray& path : recentFiles_->Paths()) {
    ++number;
    const QString shown = DisplayPath(path.toStdString());
    // The digit is the entry's access key: the tenth gets 0. Without a slash lastIndexOf gives -1,
    // so mid(0) shows the whole name.
    QAction* action = recentMenu_.addAction(
        QStringLiteral("&%1 %2").arg(number % 10).arg(shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1)));
    action->setToolTip(shown);
    connect(action, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
  }
  recentMenu_.addSeparator();
  QAction* clear = recentMenu_.addAction(QStringLiteral("Очистить список"));
  clear->setObjectName(QStringLiteral("clearRecentAction"));
  clear->setEnabled(!recentFiles_->Paths().isEmpty());
  connect(clear, &QAction::triggered, this, [this] {
    recentFiles_->Clear();
    FillRecentMenu();
  });
}

void ProgramOpening::OpenRecentFile(const QByteArray& path) {
  std::error_code error;
  // Checked before the host is asked, so a vanished file raises no save question.
  if (!std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()), error)) {
    recentFiles_->Remove(path);
    FillRecentMenu();
    document_.ShowFailure(files::MakeFailure(files::FailureNumber::FileNotFound), MessageIcon::Information,
                          DisplayPath(path.toStdString()));
    return;
  }
  if (host_.MayReplaceSource(true)) Take(document_.OpenPath(path.toStdString()));
}

bool ProgramOpening::MayDrop(const QMimeData& data) { return data.hasUrls(); }

void ProgramOpening::Drop(QDropEvent& event) {
  QStringList files;
  for (const QUrl& url : event.mimeData()->urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
  // Folders and anything that is not a file are passed over in silence.
  if (files.isEmpty()) return;
  event.acceptProposedAction();
  if (!host_.MayReplaceSource(true)) return;
  // OpenPath takes the file system's bytes, so the QString is encoded back into them.
  Take(document_.OpenPath(QFile::encodeName(files.front()).toStdString()));
  if (files.size() > 1)
    services_.Message(QStringLiteral("Открыт только первый из ") +
                          QString::fromStdString(core::CountedNoun(files.size(), core::kFilesAfterOf)) +
                          QStringLiteral(": ") + QFileInfo(files.front()).fileName(),
                      {}, MessageIcon::Information, MessageButtons::Ok);
}

}  // namespace stankopis::ui
