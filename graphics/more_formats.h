#pragma once

#include "graphics/bitmap.h"

#include <span>

namespace tessarine {

// Sheets in GIF, TGA and WebP, decoded into the PNG sample layouts their
// frames are written from. Each holds the limits of graphics/limits.h,
// checked before anything is allocated, and throws its LoadError (GifError,
// TgaError, WebpError) with the reason for a file it cannot decode.

// "GIF87a" or "GIF89a".
bool isGif(std::span<const std::uint8_t> file);
// The first image on the GIF's screen, as 8-bit palette indices: its colour
// table (the local one, else the global one, else greys), padded to 256
// entries, with its transparent index at alpha 0; interlaced rows in their
// places. Pixels of the screen outside the image are its transparent index
// where it has one, else 0.
Bitmap readGif(std::span<const std::uint8_t> file);

// Every image of an animated GIF as the screen shows it at that step, as
// browsers compose them (transparency, and each image's disposal applied;
// a disposed image's place is cleared to transparent): RGBA 8 pictures of
// the screen's size, one under another in one strip. Records that cannot be
// read after an image end the animation there, as browsers show it.
struct GifFrames {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Bitmap strip;
};
GifFrames readGifFrames(std::span<const std::uint8_t> file);

// "RIFF", a size, "WEBP".
bool isWebp(std::span<const std::uint8_t> file);
// A lossless or lossy WebP, as RGBA 8 where it has alpha, else RGB 8; of an
// animation, its first frame.
Bitmap readWebp(std::span<const std::uint8_t> file);

// Whether the 18 bytes of a TGA header could start the file: an image type
// and a colour map that fit together, a depth the type has.
bool looksLikeTga(std::span<const std::uint8_t> file);
// An uncompressed or RLE TGA: colour-mapped as an 8-bit palette, grey as
// grey 8 (with its alpha byte as grey + alpha 8), 15 and 16-bit pixels as RGB
// 8 (RGBA 8 where the descriptor gives one alpha bit), 24-bit as RGB 8 and
// 32-bit as RGBA 8; in either origin.
Bitmap readTga(std::span<const std::uint8_t> file);

} // namespace tessarine
