#include "main_window/window_placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void placeBeside(QWidget& window, QWidget& main, QSize largest, int minimumSideWidth)
{
    const QScreen* screen = main.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    QRect beside = main.frameGeometry();
    const int right = room.right() - beside.right(), left = beside.left() - room.left();
    const int height = std::min(largest.height(), room.height());
    int width = 0;
    int x = 0;
    if (right < minimumSideWidth && left >= minimumSideWidth) {
        width = std::min(largest.width(), left);
        x = beside.left() - width;
    } else {
        if (right < minimumSideWidth) {
            // Too narrow on both sides: the main window moves to the screen's left edge.
            main.move(room.left() + (main.x() - beside.left()), main.y());
            beside = main.frameGeometry();
        }
        width = std::min(largest.width(), room.right() - beside.right());
        x = beside.right() + 1;
    }
    const int y = std::clamp(beside.top(), room.top(), room.bottom() + 1 - height);
    // The view's frame is not known before it is shown; the main window's stands in for it.
    const QSize frame = main.frameGeometry().size() - main.geometry().size();
    window.resize(std::max(1, width - frame.width()), std::max(1, height - frame.height()));
    window.move(x, y);
}
