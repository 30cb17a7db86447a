#pragma once
// The program's own pictures, drawn in code.

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace stankopis::ui {

QPixmap ToolPicture(int index);        // 16x16, one for each tool button 0-8
QPixmap WindowPicture(int size = 32);  // the window icon, drawn for 32x32 and scaled to size
QCursor PointerPicture();              // 32x32 pointer over the icon

}  // namespace stankopis::ui
