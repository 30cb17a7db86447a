#pragma once
// Pictures of the viewer's four small buttons, drawn in code. Each icon holds
// the picture for the button at rest (Off) and pressed down (On).

#include <QIcon>

namespace stankopis::ui {

enum class ViewerPicture { Reset, Run, DrawRest, Step };

QIcon ViewerIcon(ViewerPicture which);

}  // namespace stankopis::ui
