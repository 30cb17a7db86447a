#include "ui/recent_files.h"

#include <QSettings>

namespace stankopis::ui {

namespace {
const QString kKey = QStringLiteral("recentFiles");
}

RecentFiles::RecentFiles(QSettings& settings) : settings_(settings) {
  paths_ = settings_.value(kKey).toStringList();
  paths_.removeAll(QString());
  paths_.removeDuplicates();
  while (paths_.size() > kLimit) paths_.removeLast();
}

void RecentFiles::Add(const QString& path) {
  paths_.removeAll(path);
  paths_.prepend(path);
  while (paths_.size() > kLimit) paths_.removeLast();
  Store();
}

void RecentFiles::Remove(const QString& path) {
  paths_.removeAll(path);
  Store();
}

void RecentFiles::Clear() {
  paths_.clear();
  Store();
}

void RecentFiles::Store() {
  settings_.setValue(kKey, paths_);
  settings_.sync();
}

}  // namespace stankopis::ui
