#include "graphics/rgba.h"

#include <bit>

namespace tessarine {
namespace {

class Channel {
  public:
    explicit Channel(std::uint32_t mask)
        : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0),
          m_max(mask ? (std::uint64_t(mask) >> m_shift) : 0)
    {
    }
    std::uint8_t scale(std::uint32_t pixel, std::uint8_t absent) const
    {
        if (m_max == 0)
            return absent;
        const std::uint64_t v = (pixel & m_mask) >> m_shift;
        return std::uint8_t((v * 255 + m_max / 2) / m_max);
    }

  private:
    std::uint32_t m_mask;
    int m_shift;
    std::uint64_t m_max;
};

} // namespace

std::vector<std::uint8_t> toRgba(const Bitmap& bitmap)
{
    return toRgbaSampled(bitmap, 1).bytes;
}

RgbaPixels toRgbaSampled(const Bitmap& bitmap, std::int32_t step)
{
    RgbaPixels result;
    result.width = (bitmap.width() + step - 1) / step;
    result.height = (bitmap.height() + step - 1) / step;
    std::vector<std::uint8_t>& out = result.bytes;
    out.resize(std::size_t(result.width) * std::size_t(result.height) * 4);
    const PixelFormat& f = bitmap.format();
    const auto& table = bitmap.colourTable();
    const Channel red(f.redMask), green(f.greenMask), blue(f.blueMask), alpha(f.alphaMask);
    std::uint8_t* p = out.data();
    for (std::int32_t y = 0; y < bitmap.height(); y += step) {
        for (std::int32_t x = 0; x < bitmap.width(); x += step, p += 4) {
            const std::uint32_t v = bitmap.pixel(x, y);
            if (f.isIndexed()) {
                const ColourEntry c = v < table.size() ? table[v] : ColourEntry{};
                p[0] = c.red;
                p[1] = c.green;
                p[2] = c.blue;
                p[3] = 255;
            } else {
                p[0] = red.scale(v, 0);
                p[1] = green.scale(v, 0);
                p[2] = blue.scale(v, 0);
                p[3] = alpha.scale(v, 255);
            }
        }
    }
    return result;
}

} // namespace tessarine
