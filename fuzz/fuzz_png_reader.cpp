// Bytes in, a bitmap or a refusal out; a decoded bitmap must convert to RGBA
// and survive a write and a read unchanged, chunks included.
#include "graphics/error.h"
#include "graphics/png.h"
#include "graphics/rgba.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tessarine::Bitmap bitmap;
    try {
        bitmap = tessarine::readPng(std::span<const std::uint8_t>(data, size));
    } catch (const tessarine::PngError&) {
        return 0;
    }
    // Large pictures decode quickly but convert and encode slowly; the small
    // ones find the same faults.
    if (std::int64_t(bitmap.width()) * bitmap.height() > 512 * 512)
        return 0;
    const std::vector<std::uint8_t> rgba = tessarine::toRgba(bitmap);
    if (rgba.size() != std::size_t(bitmap.width()) * std::size_t(bitmap.height()) * 4)
        std::abort();
    const tessarine::Bitmap again = tessarine::readPng(tessarine::encodePng(bitmap));
    if (!(again == bitmap) || bool(again.pngChunks()) != bool(bitmap.pngChunks()) ||
        again.pngChunks()->gamma != bitmap.pngChunks()->gamma ||
        again.pngChunks()->transparentColour != bitmap.pngChunks()->transparentColour ||
        again.pngChunks()->iccProfile != bitmap.pngChunks()->iccProfile)
        std::abort();
    return 0;
}
