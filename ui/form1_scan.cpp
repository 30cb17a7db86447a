// Placeholder until the sum check and the viewer land.
#include "ui/form1.h"

namespace stankopis::ui {
void Form1::ScanCoordinates() {}
void Form1::ShowSumReport() {}
void Form1::SplitBlockTexts() {}
void Form1::ShowViewer() {}
}  // namespace stankopis::ui
