#pragma once

#include "graphics/bitmap.h"

#include <QImage>

// The bitmap as a QImage for the screen, sampled down so that neither side
// exceeds `maxSide` pixels. A null image for an empty bitmap.
QImage previewImage(const tessarine::Bitmap& bitmap, int maxSide);
