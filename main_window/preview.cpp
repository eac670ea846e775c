#include "main_window/preview.h"

#include <QPainter>

#include <cmath>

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

QRectF Preview::pictureRect() const
{
    if (m_image.isNull() || m_pictureSize.isEmpty())
        return {};
    QSizeF shown = m_pictureSize;
    if (shown.width() > width() || shown.height() > height())
        shown.scale(size(), Qt::KeepAspectRatio);
    // Whole-pixel corners keep an unscaled picture sharp.
    return {std::floor((width() - shown.width()) / 2.0), std::floor((height() - shown.height()) / 2.0), shown.width(),
            shown.height()};
}

void Preview::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), m_image);
}
