#include "main_window/preview.h"

#include "frame_export/plan/frame_scan.h"
#include "main_window/cut_painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Below this many pixels on screen a frame is not outlined on its own.
constexpr double smallestOutline = 4.0;
// Frame numbers are small print, so that they hide little of a frame.
constexpr int numberPixelSize = 8;
constexpr int numberPadding = 1;

} // namespace

Preview::Preview(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Preview"));
}

void Preview::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void Preview::setPicture(const QImage& image, QSize pictureSize)
{
    m_image = image;
    m_shown = QImage();
    m_pictureSize = pictureSize;
    update();
}

void Preview::setOverlay(std::optional<PlannedCut> overlay)
{
    m_overlay = std::move(overlay);
    update();
}

double Preview::scale() const
{
    if (m_pictureSize.isEmpty())
        return 1.0;
    return std::min(
        {1.0, double(width()) / m_pictureSize.width(), double(height()) / m_pictureSize.height()});
}

QRectF Preview::pictureRect() const
{
    if (m_image.isNull() || m_pictureSize.isEmpty())
        return {};
    const QSizeF shown = QSizeF(m_pictureSize) * scale();
    // Whole-pixel corners keep an unscaled picture sharp.
    const QPointF origin(std::floor((width() - shown.width()) / 2.0),
                         std::floor((height() - shown.height()) / 2.0));
    return {origin, shown};
}

QFont Preview::numberFont() const
{
    QFont small = font();
    small.setPixelSize(numberPixelSize);
    return small;
}

QList<Preview::DrawnFrame> Preview::drawnFrames() const
{
    QList<DrawnFrame> frames;
    if (!m_overlay || !hasPicture())
        return frames;
    const tessarine::BreakPlan& plan = m_overlay->plan;
    const double s = scale();
    const QPointF origin = pictureRect().topLeft();
    const QSizeF size(plan.frameWidth * s, plan.frameHeight * s);
    if (size.width() < smallestOutline || size.height() < smallestOutline)
        return frames;
    const QFontMetrics metrics(numberFont());
    for (tessarine::FrameScan scan(plan); !scan.done(); scan.advance()) {
        const QRectF rect(origin + QPointF(double(scan.x()) * s, double(scan.y()) * s), size);
        QString number = QString::fromStdString(m_overlay->names.number(scan.number()));
        // The number's box takes at most a quarter of the frame.
        const QSizeF box(metrics.horizontalAdvance(number) + 2 * numberPadding, metrics.height());
        if (2 * box.width() > rect.width() || 2 * box.height() > rect.height())
            number.clear();
        frames.append({rect, number});
    }
    return frames;
}

void Preview::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRectF picture = pictureRect();
    // Shrunk by averaging its pixels, a large sheet shows no aliasing, which
    // a painter's sampling of a few of them leaves.
    const QSize size = picture.size().toSize();
    if (size != m_image.size() && m_shown.size() != size)
        m_shown = m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(picture.topLeft(), size == m_image.size() ? m_image : m_shown);
    if (!m_overlay)
        return;

    // What lies outside the view is clipped away.
    painter.setClipRect(rect());
    const QList<DrawnFrame> frames = drawnFrames();
    QList<QRectF> rects;
    for (const DrawnFrame& frame : frames)
        rects.append(frame.rect);
    if (!m_overlay->plan.sprites) // a sprite's frame is background past the edge, not white
        cut_painting::hatchPastTheEdge(painter, rects, picture);
    for (const QRectF& rect : rects)
        cut_painting::outline(painter, rect);
    painter.setFont(numberFont());
    const QFontMetrics metrics(painter.font());
    for (const DrawnFrame& frame : frames) {
        if (frame.number.isEmpty())
            continue;
        const QRectF box(
            frame.rect.topLeft() + QPointF(1, 1),
            QSizeF(metrics.horizontalAdvance(frame.number) + 2 * numberPadding, metrics.height()));
        painter.fillRect(box, QColor(0, 0, 0, 90));
        painter.setPen(QColor(255, 255, 255, 200));
        painter.drawText(box, Qt::AlignCenter, frame.number);
    }
}
