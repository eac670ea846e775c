#include "main_window/picture_image.h"

#include "graphics/rgba.h"

#include <algorithm>

QImage previewImage(const tessarine::Bitmap& bitmap, int maxSide)
{
    if (bitmap.isEmpty())
        return {};
    const int longer = std::max(bitmap.width(), bitmap.height());
    const int step = (longer + maxSide - 1) / maxSide;
    tessarine::RgbaPixels pixels = tessarine::toRgbaSampled(bitmap, step);
    const QImage view(pixels.bytes.data(), pixels.width, pixels.height, pixels.width * 4,
                      QImage::Format_RGBA8888);
    return view.copy();
}
