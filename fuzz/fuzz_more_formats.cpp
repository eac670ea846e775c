// Bytes in, a GIF, TGA or WebP sheet or a refusal out (the first bytes tell
// which reader); a decoded sheet must convert to RGBA and survive a PNG
// write and read unchanged.
#include "graphics/error.h"
#include "graphics/more_formats.h"
#include "graphics/png.h"
#include "graphics/rgba.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    tessarine::Bitmap bitmap;
    try {
        if (tessarine::isGif(file)) {
            bitmap = tessarine::readGif(file);
            // Composing every image must hold too; small screens keep it quick.
            if (std::int64_t(bitmap.width()) * bitmap.height() <= 256 * 256)
                tessarine::readGifFrames(file);
        } else if (tessarine::isWebp(file))
            bitmap = tessarine::readWebp(file);
        else
            bitmap = tessarine::readTga(file);
    } catch (const tessarine::LoadError&) {
        return 0;
    }
    // Large pictures decode quickly but convert and encode slowly; the small
    // ones find the same faults.
    if (std::int64_t(bitmap.width()) * bitmap.height() > 512 * 512)
        return 0;
    const std::vector<std::uint8_t> rgba = tessarine::toRgba(bitmap);
    if (rgba.size() != std::size_t(bitmap.width()) * std::size_t(bitmap.height()) * 4)
        std::abort();
    if (!(tessarine::readPng(tessarine::encodePng(bitmap)) == bitmap))
        std::abort();
    return 0;
}
