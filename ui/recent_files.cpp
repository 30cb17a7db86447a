/*
 * Holds the list of paths in memory, read once from the settings by the constructor. Add, Remove
 * and Clear change the list and then write it back whole through Store. The settings object is
 * kept by reference, so it must outlive this one.
 */
#include "ui/recent_files.h"

#include <QFile>
#include <QSettings>
#include <QVariantList>

namespace stankopis::ui {

namespace {
const QString kKey = QStringLiteral("recentFiles");
}

RecentFiles::RecentFiles(QSettings& settings) : settings_(settings) {
  // A list of one is read back as its entry alone; entries written as text
  // by earlier versions are read as text.
  const QVariant stored = settings_.value(kKey);
  const bool list = stored.typeId() == QMetaType::QVariantList || stored.typeId() == QMetaType::QStringList;
  for (const QVariant& entry : list ? stored.toList() : QVariantList{stored}) {
    const QByteArray path =
        entry.typeId() == QMetaType::QByteArray ? entry.toByteArray() : QFile::encodeName(entry.toString());
    // Empty paths are dropped, so a missing key, which comes here as one invalid entry, gives an
    // empty list.
    if (!path.isEmpty() && !paths_.contains(path)) paths_ << path;
  }
  while (paths_.size() > kLimit) paths_.removeLast();
}

void RecentFiles::Add(const QByteArray& path) {
  // Removed first, so that a known path moves to the front and is not listed twice.
  paths_.removeAll(path);
  paths_.prepend(path);
  while (paths_.size() > kLimit) paths_.removeLast();
  Store();
}

void RecentFiles::Remove(const QByteArray& path) {
  paths_.removeAll(path);
  Store();
}

void RecentFiles::Clear() {
  paths_.clear();
  Store();
}

void RecentFiles::Store() {
  QVariantList entries;
  for (const QByteArray& path : paths_) entries << QVariant(path);
  settings_.setValue(kKey, entries);
  settings_.sync();
}

}  // namespace stankopis::ui
