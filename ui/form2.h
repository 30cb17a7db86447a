#pragma once
// Placeholder until the viewer window lands.
#include <QWidget>
namespace stankopis::ui {
class Form2 : public QWidget {};
}  // namespace stankopis::ui
