#pragma once
// The programs last opened or saved, most recent first, kept between runs.
// Paths are the file system's bytes: a name that is not UTF-8 would not
// survive a trip through a QString.

#include <QByteArrayList>

class QSettings;

namespace stankopis::ui {

class RecentFiles {
 public:
  static constexpr int kLimit = 10;

  explicit RecentFiles(QSettings& settings);

  const QByteArrayList& Paths() const { return paths_; }
  void Add(const QByteArray& path);
  void Remove(const QByteArray& path);
  void Clear();

 private:
  void Store();

  QSettings& settings_;
  QByteArrayList paths_;
};

}  // namespace stankopis::ui
