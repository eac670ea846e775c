#pragma once

#include "graphics/bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tessarine {

class FileCalls;

// True when the bytes start with the PNG signature.
bool isPng(std::span<const std::uint8_t> file);

// Decodes a whole PNG file into a Bitmap in the file's own sample layout:
// grey 1/2/4/8/16, RGB 8/16, palette 1/2/4/8 (with tRNS alpha in the colour
// table), grey + alpha 8/16 and RGBA 8/16; interlaced files are de-interlaced.
// The colour-space chunks, pHYs and a grey or RGB tRNS are kept with it.
// Within the limits of graphics/limits.h, sizes checked before anything is
// allocated. Throws PngError with the reason for a file it cannot decode.
Bitmap readPng(std::span<const std::uint8_t> file);

// The zlib level frames are written at unless a user asks for another. Rows
// are written unfiltered: on sprite sheets (flat colours, sharp edges) that
// gave files smaller than adaptive filtering at the same level, and libspng's
// adaptive choice costs more than the compression itself (see the README).
inline constexpr int defaultPngCompression = 6;

// The PNG file of a bitmap in a PNG sample layout, not interlaced, with its
// palette, tRNS and kept chunks, at zlib `compression` 0..9.
void encodePng(const Bitmap& bitmap, int compression, std::vector<std::uint8_t>& file);
std::vector<std::uint8_t> encodePng(const Bitmap& bitmap, int compression = defaultPngCompression);

// The same bytes written to an open file through `calls`, `scratch` kept
// from call to call. Throws std::system_error when a write fails.
void writePng(const Bitmap& bitmap, int compression, int fd, std::vector<std::uint8_t>& scratch,
              FileCalls& calls);

} // namespace tessarine
