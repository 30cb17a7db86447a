#pragma once
// The program's own pictures, drawn in code.

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace stankopis::ui {

QPixmap ToolPicture(int index);  // 16x16, one for each tool button 0-8
QPixmap WindowPicture();         // 32x32 window icon
QCursor PointerPicture();        // 32x32 pointer over the icon

}  // namespace stankopis::ui
