#include "main_window/preview.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Below this many pixels on screen a frame is not outlined on its own.
constexpr double smallestOutline = 4.0;

} // namespace

Preview::Preview(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Preview"));
}

void Preview::setPicture(const QImage& image, QSize pictureSize)
{
    m_image = image;
    m_pictureSize = pictureSize;
    update();
}

void Preview::setOverlay(std::optional<Overlay> overlay)
{
    m_overlay = std::move(overlay);
    update();
}

QSize Preview::sceneSize() const
{
    QSize scene = m_pictureSize;
    if (m_overlay) {
        // The last frame of a row reaches furthest right; the last row lowest.
        const tessarine::BreakPlan& plan = m_overlay->plan;
        const qint64 columns = (qint64(plan.width) + plan.frameWidth - 1) / plan.frameWidth;
        const qint64 rows = (qint64(plan.count) + columns - 1) / columns;
        const qint64 right = std::min<qint64>(plan.count, columns) * plan.frameWidth;
        const qint64 bottom = rows * plan.frameHeight;
        scene = scene.expandedTo(QSize(int(std::min<qint64>(right, INT_MAX)), int(std::min<qint64>(bottom, INT_MAX))));
    }
    return scene;
}

double Preview::scale() const
{
    const QSize scene = sceneSize();
    if (scene.isEmpty())
        return 1.0;
    return std::min({1.0, double(width()) / scene.width(), double(height()) / scene.height()});
}

QRectF Preview::pictureRect() const
{
    if (m_image.isNull() || m_pictureSize.isEmpty())
        return {};
    const double s = scale();
    const QSizeF scene = QSizeF(sceneSize()) * s;
    // Whole-pixel corners keep an unscaled picture sharp.
    const QPointF origin(std::floor((width() - scene.width()) / 2.0), std::floor((height() - scene.height()) / 2.0));
    return {origin, QSizeF(m_pictureSize) * s};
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
    const QFontMetrics metrics(font());
    for (tessarine::FrameScan scan(plan); !scan.done(); scan.advance()) {
        const QRectF rect(origin + QPointF(scan.x() * s, scan.y() * s), size);
        const auto index = static_cast<std::uint16_t>(m_overlay->firstIndex + scan.index());
        QString number = QString::fromStdString(m_overlay->names.number(index));
        if (metrics.horizontalAdvance(number) + 4 > rect.width() || metrics.height() + 2 > rect.height())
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = pictureRect();
    painter.drawImage(picture, m_image);
    if (!m_overlay)
        return;

    const QList<DrawnFrame> frames = drawnFrames();
    // Past the edge: hatched, since those pixels will be white in the file.
    painter.save();
    QPainterPath outside;
    for (const DrawnFrame& frame : frames)
        outside.addRect(frame.rect);
    QPainterPath inside;
    inside.addRect(picture);
    painter.fillPath(outside.subtracted(inside), QBrush(QColor(220, 40, 40, 170), Qt::BDiagPattern));
    painter.restore();

    // A black line under a dashed white one reads on light and dark pictures.
    QPen dark(QColor(0, 0, 0, 200), 0);
    QPen light(QColor(255, 255, 255, 230), 0, Qt::DashLine);
    for (const DrawnFrame& frame : frames) {
        const QRectF edge = frame.rect.adjusted(0, 0, -1, -1);
        painter.setPen(dark);
        painter.drawRect(edge);
        painter.setPen(light);
        painter.drawRect(edge);
    }
    for (const DrawnFrame& frame : frames) {
        if (frame.number.isEmpty())
            continue;
        const QRectF label = painter.fontMetrics().boundingRect(frame.number).adjusted(-2, 0, 2, 0);
        const QRectF box(frame.rect.topLeft() + QPointF(1, 1), label.size());
        painter.fillRect(box, QColor(0, 0, 0, 150));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, frame.number);
    }
}
