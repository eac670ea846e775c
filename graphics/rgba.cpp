/*
 * Converts pixels of any Bitmap format to 8-bit RGBA. colourAt takes one pixel by one of three
 * routes: an indexed pixel goes through its colour table, a non-PNG masked format goes through
 * Channel, and a PNG layout goes through sampleAt and to8Bits, with the transparent colour as a
 * key. toRgbaSampled picks a Layout once per bitmap. It copies the common layouts byte by byte and
 * sends the rest to colourAt, writing every step-th pixel of every step-th row.
 */
#include "graphics/rgba.h"

#include <bit>

namespace tessarine {
namespace {

// One masked channel: the shift is the mask's trailing zero count and the maximum is the mask
// shifted down. Mask 0x7C00 gives shift 10 and maximum 31; a zero mask gives maximum 0, so scale
// returns `absent`.
class Channel {
  public:
    explicit Channel(std::uint32_t mask)
        : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0),
          m_max(mask ? (std::uint64_t(mask) >> m_shift) : 0)
    {
    }
    std::uint8_t scale(std::uint64_t pixel, std::uint8_t absent) const
    {
        if (m_max == 0)
            return absent;
        const std::uint64_t v = (pixel & m_mask) >> m_shift;
        // Rounds to the nearest 8-bit value: v = 16 with maximum 31 gives (4080 + 15) / 31 = 132.
        return std::uint8_t((v * 255 + m_max / 2) / m_max);
    }

  private:
    std::uint32_t m_mask;
    int m_shift;
    std::uint64_t m_max;
};

// The n-th sample of a PNG pixel at (x, y), as stored: big-endian when 16-bit.
std::uint32_t sampleAt(const Bitmap& bitmap, std::int32_t x, std::int32_t y, int n)
{
    const int depth = bitmap.format().bitDepth();
    const std::uint8_t* row = bitmap.row(y);
    // Below 8 bits a pixel is a single sample read through bitmap.pixel, so n is not used.
    if (depth < 8)
        return std::uint32_t(bitmap.pixel(x, y));
    // With 16-bit RGBA, x = 2 and n = 3 give (2 × 4 + 3) × 2 = byte 22.
    const std::size_t at =
        (std::size_t(x) * std::size_t(bitmap.format().sampleCount()) + std::size_t(n)) * (depth / 8);
    return depth == 8 ? row[at] : std::uint32_t(row[at] << 8 | row[at + 1]);
}

std::uint8_t to8Bits(std::uint32_t value, int depth)
{
    // At depth 16 the maximum is 65535, so 32768 maps to 128; at depth 1, 1 maps to 255.
    const std::uint32_t max = (1u << depth) - 1;
    return std::uint8_t((std::uint64_t(value) * 255 + max / 2) / max);
}

enum class Layout { bgr24, bgrx32, bgra32, rgb8, rgba8, indexed8, other };

Layout layoutOf(const Bitmap& bitmap)
{
    const PixelFormat& f = bitmap.format();
    // A transparent colour sends every pixel through colourAt, which compares it with the key.
    if (bitmap.pngChunks() && bitmap.pngChunks()->transparentColour)
        return Layout::other; // a transparent colour to look for
    if (f == PixelFormat::bgr24())
        return Layout::bgr24;
    // Bytes in memory are blue, green, red, then an unused byte; alpha comes out as 255.
    if (f == PixelFormat::xrgb32())
        return Layout::bgrx32;
    if (f == PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000))
        return Layout::bgra32;
    if (f == PixelFormat::png(Samples::rgb, 8))
        return Layout::rgb8;
    if (f == PixelFormat::png(Samples::rgba, 8))
        return Layout::rgba8;
    // Any 8-bit indexed format, PNG or not.
    if (f.isIndexed() && f.bitsPerPixel == 8)
        return Layout::indexed8;
    return Layout::other;
}

void copy(std::uint8_t* p, std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    p[0] = red;
    p[1] = green;
    p[2] = blue;
    p[3] = alpha;
}

} // namespace

PixelColour colourAt(const Bitmap& bitmap, std::int32_t x, std::int32_t y)
{
    const PixelFormat& f = bitmap.format();
    if (f.isIndexed()) {
        const std::uint64_t index = bitmap.pixel(x, y);
        const auto& table = bitmap.colourTable();
        // An index past the table gives a default ColourEntry. Outside PNG the table's alpha is
        // ignored and the pixel is opaque.
        const ColourEntry c = index < table.size() ? table[index] : ColourEntry{};
        return {c.red, c.green, c.blue, f.isPng() ? c.alpha : std::uint8_t(255)};
    }
    if (!f.isPng()) {
        const std::uint64_t v = bitmap.pixel(x, y);
        // A channel whose mask is zero comes out as 0 for colour and 255 for alpha.
        return {Channel(f.redMask).scale(v, 0), Channel(f.greenMask).scale(v, 0),
                Channel(f.blueMask).scale(v, 0), Channel(f.alphaMask).scale(v, 255)};
    }
    const int depth = f.bitDepth();
    const bool grey = f.samples == Samples::grey || f.samples == Samples::greyAlpha;
    const std::uint32_t r = sampleAt(bitmap, x, y, 0);
    // A grey sample stands for all three colours.
    const std::uint32_t g = grey ? r : sampleAt(bitmap, x, y, 1);
    const std::uint32_t b = grey ? r : sampleAt(bitmap, x, y, 2);
    std::uint8_t alpha = 255;
    if (f.hasAlpha()) {
        // Alpha is always the last sample of the pixel.
        alpha = to8Bits(sampleAt(bitmap, x, y, f.sampleCount() - 1), depth);
    } else if (const auto& chunks = bitmap.pngChunks(); chunks && chunks->transparentColour) {
        const auto& key = *chunks->transparentColour;
        // The key is compared at the stored depth, before scaling to 8 bits, so only an exact
        // sample match becomes transparent.
        if (r == key[0] && (grey || (g == key[1] && b == key[2])))
            alpha = 0;
    }
    return {to8Bits(r, depth), to8Bits(g, depth), to8Bits(b, depth), alpha};
}

std::vector<std::uint8_t> toRgba(const Bitmap& bitmap)
{
    return toRgbaSampled(bitmap, 1).bytes;
}

RgbaPixels toRgbaSampled(const Bitmap& bitmap, std::int32_t step)
{
    RgbaPixels result;
    // Rounds up: width 10 with step 4 samples x = 0, 4 and 8, so the result is 3 pixels wide.
    result.width = (bitmap.width() + step - 1) / step;
    result.height = (bitmap.height() + step - 1) / step;
    result.bytes.resize(std::size_t(result.width) * std::size_t(result.height) * 4);
    toRgbaSampled(bitmap, step, result.bytes.data(), std::size_t(result.width) * 4);
    return result;
}

void toRgbaSampled(const Bitmap& bitmap, std::int32_t step, std::uint8_t* out, std::size_t stride)
{
    const PixelFormat& f = bitmap.format();
    const Layout layout = layoutOf(bitmap);
    const std::vector<ColourEntry>& table = bitmap.colourTable();
    for (std::int32_t y = 0; y < bitmap.height(); y += step) {
        const std::uint8_t* row = bitmap.row(y);
        // y is a multiple of step, so y / step is the output row.
        std::uint8_t* p = out + std::size_t(y / step) * stride;
        for (std::int32_t x = 0; x < bitmap.width(); x += step, p += 4) {
            // The usual layouts byte by byte; the rest through colourAt.
            const std::size_t at = std::size_t(x);
            switch (layout) {
            case Layout::bgr24:
                copy(p, row[3 * at + 2], row[3 * at + 1], row[3 * at], 255);
                break;
            case Layout::bgrx32:
                copy(p, row[4 * at + 2], row[4 * at + 1], row[4 * at], 255);
                break;
            case Layout::bgra32:
                copy(p, row[4 * at + 2], row[4 * at + 1], row[4 * at], row[4 * at + 3]);
                break;
            case Layout::rgb8:
                copy(p, row[3 * at], row[3 * at + 1], row[3 * at + 2], 255);
                break;
            case Layout::rgba8:
                copy(p, row[4 * at], row[4 * at + 1], row[4 * at + 2], row[4 * at + 3]);
                break;
            case Layout::indexed8:
                // An index past the table falls through to colourAt, which gives the default
                // entry.
                if (row[at] < table.size()) {
                    const ColourEntry& e = table[row[at]];
                    copy(p, e.red, e.green, e.blue, f.isPng() ? e.alpha : std::uint8_t(255));
                    break;
                }
                [[fallthrough]];
            case Layout::other: {
                const PixelColour c = colourAt(bitmap, x, y);
                copy(p, c.red, c.green, c.blue, c.alpha);
                break;
            }
            }
        }
    }
}

} // namespace tessarine
