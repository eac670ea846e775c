#pragma once

#include <QSize>

class QWidget;

// Places `window` beside `main`, never over it and wholly on the screen: to
// its right, or to its left where only that side has `minimumSideWidth`
// pixels, sized to the room there up to `largest` (its whole height, where
// it fits); where neither side has the room, `main` moves to the screen's
// left edge first.
void placeBeside(QWidget& window, QWidget& main, QSize largest, int minimumSideWidth);
