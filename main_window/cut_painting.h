#pragma once

#include <QList>
#include <QPainter>
#include <QRectF>

// How the preview and the sheet view draw a cut on a picture.
namespace cut_painting {

// Hatches the parts of the frames that lie past the picture's edge, since
// those pixels will be white in the files.
void hatchPastTheEdge(QPainter& painter, const QList<QRectF>& frames, const QRectF& picture);

// Outlines a frame: a black line under a dashed white one reads on light and
// dark pictures, and nothing covers the frame's pixels.
void outline(QPainter& painter, const QRectF& frame);

} // namespace cut_painting
