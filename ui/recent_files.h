#pragma once
// The programs last opened or saved, most recent first, kept between runs.

#include <QStringList>

class QSettings;

namespace stankopis::ui {

class RecentFiles {
 public:
  static constexpr int kLimit = 10;

  explicit RecentFiles(QSettings& settings);

  const QStringList& Paths() const { return paths_; }
  void Add(const QString& path);
  void Remove(const QString& path);
  void Clear();

 private:
  void Store();

  QSettings& settings_;
  QStringList paths_;
};

}  // namespace stankopis::ui
