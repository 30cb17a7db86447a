#pragma once
// The program's own pictures, drawn in code.

#include <QCursor>
#include <QIcon>
#include <QPixmap>

#include "core/operations/operation_catalogue.h"

namespace stankopis::ui {

QPixmap ToolPicture(core::ButtonPicture picture);  // 16x16; None is blank
QPixmap WindowPicture(int size = 32);              // the window icon, drawn for 32x32 and scaled to size
QCursor PointerPicture();                          // 32x32 pointer over the icon

}  // namespace stankopis::ui
