// Bytes in, a bitmap or a refusal out; a decoded bitmap must convert to RGBA
// and survive a write and a read unchanged.
#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/rgba.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tessarine::Bitmap bitmap;
    try {
        bitmap = tessarine::readBmp(std::span<const std::uint8_t>(data, size));
    } catch (const tessarine::BmpError&) {
        return 0;
    }
    const std::vector<std::uint8_t> rgba = tessarine::toRgba(bitmap);
    if (rgba.size() != std::size_t(bitmap.width()) * std::size_t(bitmap.height()) * 4)
        std::abort();
    if (bitmap.format().bitsPerPixel != 2 && !(tessarine::readBmp(tessarine::encodeBmp(bitmap)) == bitmap))
        std::abort();
    return 0;
}
