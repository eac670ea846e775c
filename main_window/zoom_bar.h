#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class SheetCanvas;

// The sheet view's zoom: "Fit", "1:1", "-" and "+" for the canvas, and the
// level in force ("Fit (31 %)", "1:2", "4x"), read as "Zoom Fit (31 %)".
class ZoomBar : public QWidget {
    Q_OBJECT

  public:
    ZoomBar(QWidget* parent, SheetCanvas* canvas);

    QPushButton* fit;
    QPushButton* actualSize;
    QPushButton* zoomIn;
    QPushButton* zoomOut;
    QLabel* level;
};
