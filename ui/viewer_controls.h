#pragma once
// The viewer's controls at their places in the window: the run pictures, the
// offsets, the block list, the bottom rows and the drawing surface. The
// viewer wires them; this only builds them and keeps them on screen.

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollBar;
class QToolButton;
class QWidget;

namespace stankopis::ui {

class DrawSurface;

struct ViewerControls {
  QToolButton* resetButton = nullptr;
  QToolButton* runToggle = nullptr;
  QToolButton* drawRestButton = nullptr;
  QToolButton* stepToggle = nullptr;
  QScrollBar* delayScrollBar = nullptr;
  QLineEdit* offsetXBox = nullptr;
  QLineEdit* offsetYBox = nullptr;
  QLabel* blockNumberLabel = nullptr;
  QListView* blockList = nullptr;
  QPushButton* refreshButton = nullptr;
  QPushButton* exitButton = nullptr;
  QToolButton* arcsToggle = nullptr;
  QPushButton* fitButton = nullptr;
  QPushButton* savePictureButton = nullptr;
  QLabel* extentsLabel = nullptr;
  QToolButton* nextBlockButton = nullptr;
  DrawSurface* drawSurface = nullptr;
};

// The controls as children of the window, in the order of the focus chain;
// the surface is surfaceWidth by surfaceHeight twips.
ViewerControls BuildViewerControls(QWidget& window, int surfaceWidth, int surfaceHeight);

// The controls in the window's height: the list and the surface give up room.
void LayOutViewerControls(const ViewerControls& controls, const QWidget& window, int surfaceWidth,
                          int surfaceHeight);

}  // namespace stankopis::ui
