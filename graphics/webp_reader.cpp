/*
 * Reads WebP files into 8-bit RGB or RGBA Bitmaps with libwebp. isWebp checks the RIFF and WEBP
 * tags. readWebp reads the features and decodes a still image straight into the Bitmap's rows. It
 * hands an animation to firstFrame, which composes only the first frame through the animation
 * decoder. Each size passes sizeRefusal before any Bitmap is made.
 */
#include "graphics/error.h"
#include "graphics/limits.h"
#include "graphics/more_formats.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <optional>

namespace tessarine {
namespace {

// An animation's decoder, deleted however the reading ends.
struct AnimationDecoder {
    WebPAnimDecoder* decoder = nullptr;
    // Runs on every way out of firstFrame, throws included.
    ~AnimationDecoder()
    {
        if (decoder)
            WebPAnimDecoderDelete(decoder);
    }
};

// The first frame of an animation, composed on its canvas, as RGBA.
Bitmap firstFrame(std::span<const std::uint8_t> file)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        throw WebpError("the WebP decoder cannot start");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{file.data(), file.size()};
    // The decoder reads from `file`, which outlives it inside this function.
    AnimationDecoder animation{WebPAnimDecoderNew(&data, &options)};
    if (!animation.decoder)
        throw WebpError("the WebP animation is damaged");
    WebPAnimInfo info{};
    if (!WebPAnimDecoderGetInfo(animation.decoder, &info))
        throw WebpError("the WebP animation is damaged");
    if (const std::optional<std::string> refusal = sizeRefusal(info.canvas_width, info.canvas_height))
        throw WebpError(*refusal);
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    // `pixels` belongs to the decoder, so it is copied out before `animation` is destroyed on
    // return.
    if (!WebPAnimDecoderGetNext(animation.decoder, &pixels, &timestamp))
        throw WebpError("the WebP animation's first frame cannot be decoded");
    Bitmap sheet(std::int32_t(info.canvas_width), std::int32_t(info.canvas_height),
                 PixelFormat::png(Samples::rgba, 8));
    const std::size_t rowBytes = std::size_t(sheet.width()) * 4;
    // The decoder's frame rows are packed width × 4 bytes apart, while the sheet's rows are
    // stride() apart, so each row is copied separately.
    for (std::int32_t y = 0; y < sheet.height(); ++y)
        std::memcpy(sheet.row(y), pixels + std::size_t(y) * rowBytes, rowBytes);
    return sheet;
}

} // namespace

bool isWebp(std::span<const std::uint8_t> file)
{
    // "RIFF" at offset 0 and "WEBP" at offset 8; the four bytes between are not checked.
    return file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
           std::memcmp(file.data() + 8, "WEBP", 4) == 0;
}

Bitmap readWebp(std::span<const std::uint8_t> file)
{
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK)
        throw WebpError("the WebP header is damaged");
    if (features.has_animation)
        return firstFrame(file);
    if (const std::optional<std::string> refusal = sizeRefusal(features.width, features.height))
        throw WebpError(*refusal);
    const bool alpha = features.has_alpha != 0;
    Bitmap sheet(features.width, features.height, PixelFormat::png(alpha ? Samples::rgba : Samples::rgb, 8));
    // Decoded straight into the sheet's rows, `stride()` apart.
    const std::size_t size = sheet.stride() * std::size_t(sheet.height());
    const int stride = int(sheet.stride());
    const std::uint8_t* decoded =
        alpha ? WebPDecodeRGBAInto(file.data(), file.size(), sheet.row(0), size, stride)
              : WebPDecodeRGBInto(file.data(), file.size(), sheet.row(0), size, stride);
    if (!decoded)
        throw WebpError("the WebP image data is damaged or ends early");
    // The decoder may write into the padding after each row; it stays zero.
    const std::size_t used = sheet.rowBytes();
    for (std::int32_t y = 0; y < sheet.height(); ++y)
        std::memset(sheet.row(y) + used, 0, sheet.stride() - used);
    return sheet;
}

} // namespace tessarine
