// Draws the window's icon at every size the icon theme installs, as
// FOLDER/NxN/stankopis.png. The scalable SVG beside them is drawn by hand
// from the same shapes.

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include "ui/pictures.h"

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QTextStream err(stderr);
  if (argc != 2) {
    err << "Использование: render_icons ПАПКА\n";
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const QString name = QStringLiteral("%1x%1").arg(size);
    const QString path = folder.filePath(name + QStringLiteral("/stankopis.png"));
    if (!folder.mkpath(name) || !stankopis::ui::WindowPicture(size).save(path, "PNG")) {
      err << "не удалось записать " << path << "\n";
      return 1;
    }
  }
  return 0;
}
