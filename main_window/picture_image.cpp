/*
 * Finds the smallest whole step that brings the longer side within maxSide, and fills an RGBA
 * image of the bitmap's sides divided by that step, rounded up.
 */
#include "main_window/picture_image.h"

#include "graphics/rgba.h"

#include <algorithm>

QImage previewImage(const tessarine::Bitmap& bitmap, int maxSide)
{
    if (bitmap.isEmpty())
        return {};
    const int longer = std::max(bitmap.width(), bitmap.height());
    // Ceiling division: a 1000-pixel side with maxSide 640 gives step 2 and a 500-pixel image.
    const int step = (longer + maxSide - 1) / maxSide;
    QImage image((bitmap.width() + step - 1) / step, (bitmap.height() + step - 1) / step,
                 QImage::Format_RGBA8888);
    if (image.isNull())
        return image; // no memory for it: no picture rather than a crash
    tessarine::toRgbaSampled(bitmap, step, image.bits(), std::size_t(image.bytesPerLine()));
    return image;
}
