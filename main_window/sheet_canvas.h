#pragma once

#include "graphics/bitmap.h"
#include "main_window/planned_cut.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>

#include <optional>

// The sheet view's picture: the whole sheet at a zoom of its own (fit, 1:8,
// 1:4 and 1:2 smoothly scaled, 1:1, or a whole multiple up to 32, sharp
// pixels when enlarged) over a checkerboard,
// with the cut drawn on it from the core's plan: every frame outlined and
// numbered as its file will be where the number fits, skipped empty cells
// crossed out, pixels no frame takes shaded and the parts of frames past the
// edge hatched. Only what is visible is drawn: at a fitting zoom below 1:1
// from a sampled picture made once per size, enlarged from tiles of the sheet
// converted as they come into view.
class SheetCanvas : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit SheetCanvas(QWidget* parent = nullptr);

    // The sheet to show, which must outlive the canvas or the next call.
    void setSheet(const tessarine::Bitmap* sheet);
    void setCut(std::optional<PlannedCut> cut);

    // 0 is fit; 1 and more the whole multiple shown; -2, -4 and -8 the
    // reductions 1:2, 1:4 and 1:8, smoothly scaled.
    int zoom() const { return m_zoom; }
    double scale() const;
    // The zoom in force, as the view shows it: "Fit (31 %)", "1:2", "1:1", "4x".
    QString zoomText() const;
    void setZoom(int zoom);
    void zoomIn();
    void zoomOut();

    // Where a sheet pixel lies in the viewport, and back.
    QPointF toView(QPointF sheetPoint) const;
    QPointF toSheet(QPointF viewPoint) const;
    // The frames drawn, as rectangles in the viewport, in scan order.
    QList<QRectF> frameRects() const;

    static constexpr int maxZoom = 32;

  signals:
    // A plain click on the picture, at this sheet pixel.
    void clicked(QPoint sheetPixel);
    // A Ctrl + click: the cell under it is left out, or taken back.
    void cellToggled(QPoint sheetPixel);
    // A Shift + drag drew the first cell: these sheet pixels, both corners in.
    void firstCellDrawn(QRect sheetRect);
    // The frame under the pointer: its file name and rectangle, or "".
    void hovered(const QString& text);
    // The zoom changed to this, as zoomText() gives it.
    void zoomChanged(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    // The scale a fitting zoom gives: the sheet shrunk to the view, or enlarged by whole multiples.
    double fitScale() const;
    // The zoom one step in or out from a scale; out never enlarges.
    static int zoomInFrom(double scale);
    int zoomOutFrom(double scale) const;
    void updateScrollBars();
    void zoomAround(int zoom, QPointF viewPoint);
    QRectF sheetRectInView(double x, double y, double w, double h) const;
    // The sheet pixel under a viewport point, kept inside the sheet.
    QPoint sheetPixelAt(QPointF viewPoint) const;
    void paintCut(QPainter& painter, const QRectF& visible);
    const QImage& scaledPicture();
    const QImage& tile(int column, int row);

    const tessarine::Bitmap* m_sheet = nullptr;
    QSize m_size;
    QImage m_scaled;                // the picture at a fitting zoom below 1:1, made once per size
    QHash<quint64, QImage> m_tiles; // squares of the sheet at 1:1, as they were needed
    std::optional<PlannedCut> m_cut;
    int m_zoom = 0;
    QPoint m_dragFrom;
    QPoint m_pressedAt;
    bool m_dragging = false;
    QPoint m_drawingFrom; // where a Shift + drag began, in sheet pixels
    QRect m_drawn;        // the first cell while it is drawn; null otherwise
};
