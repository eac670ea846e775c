/*
 * Paints a cut over a picture: a red diagonal hatch on the frames' parts outside the picture, and
 * a two-pen outline of a frame.
 */
#include "main_window/cut_painting.h"

#include <QPainterPath>

namespace cut_painting {

void hatchPastTheEdge(QPainter& painter, const QList<QRectF>& frames, const QRectF& picture)
{
    QPainterPath outside;
    for (const QRectF& frame : frames)
        outside.addRect(frame);
    QPainterPath inside;
    inside.addRect(picture);
    // The union of the frames minus the picture's rectangle leaves only the overhang.
    painter.fillPath(outside.subtracted(inside), QBrush(QColor(220, 40, 40, 170), Qt::BDiagPattern));
}

void outline(QPainter& painter, const QRectF& frame)
{
    // Width 0 makes a cosmetic pen, one device pixel wide at any scale.
    static const QPen dark(QColor(0, 0, 0, 200), 0);
    static const QPen light(QColor(255, 255, 255, 230), 0, Qt::DashLine);
    // Shrunk by one so the outline lies on the frame's last column and row rather than just past
    // them.
    const QRectF edge = frame.adjusted(0, 0, -1, -1);
    painter.setPen(dark);
    painter.drawRect(edge);
    painter.setPen(light);
    painter.drawRect(edge);
}

} // namespace cut_painting
