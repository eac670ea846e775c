#pragma once

#include "frame_export/sheet_layout.h"
#include "graphics/bitmap.h"
#include "main_window/sheet_canvas.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The sheet view: a window of its own, owned by the main window, that shows
// the sheet large with the cut drawn on it, and holds the layout settings.
// Its frame width and height mirror the main window's boxes. Until a layout
// field is changed it keeps the classic rule, and "Classic" returns to it.
class SheetView : public QWidget {
    Q_OBJECT

  public:
    explicit SheetView(QWidget* owner);

    // A newly opened sheet: shown at fit, and every field back to the classic rule.
    void showSheet(const tessarine::Bitmap& sheet);
    // The main window's frame size, shown without a signal back.
    void setFrameSize(int width, int height);
    // The cut to draw, or none where a run would be refused, and the status line.
    void showCut(std::optional<PlannedCut> cut, const QString& status);
    // The layout of the fields, or none for the classic rule.
    std::optional<tessarine::SheetLayout> layout() const { return m_layout; }
    // Locked while a run goes.
    void setInputsEnabled(bool enabled);

    SheetCanvas* canvas;
    QSpinBox* frameWidth;
    QSpinBox* frameHeight;
    QSpinBox* offsetX;
    QSpinBox* offsetY;
    QSpinBox* gapX;
    QSpinBox* gapY;
    QCheckBox* useGrid;
    QSpinBox* columns;
    QSpinBox* rows;
    QComboBox* order;
    QComboBox* partial;
    QCheckBox* skipEmpty;
    QPushButton* pickColour;
    QCheckBox* keepNumbers;
    QPushButton* classic;
    QPushButton* detect;
    QPushButton* zoomFit;
    QPushButton* zoomOne;
    QPushButton* zoomIn;
    QPushButton* zoomOut;
    QLabel* status;

  signals:
    void layoutChanged();
    void frameSizeEdited(int width, int height);

  private:
    QWidget* createPanel();
    void fieldsChanged();
    void resetFields();
    void colourPicked(QPoint sheetPixel);
    void detectGrid();

    const tessarine::Bitmap* m_sheet = nullptr;
    std::optional<tessarine::SheetLayout> m_layout;
    std::optional<tessarine::Rgb> m_emptyColour;
    bool m_picking = false;
    bool m_filling = false; // fields being set by the program, not the user
};
