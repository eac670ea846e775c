#pragma once

#include "graphics/bitmap.h"
#include "graphics/byte_buffer.h"

#include <cstdint>
#include <memory>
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

// A PNG file decoded on a thread of its own, a band of rows at a time, as
// readPng decodes it, so that a run can write the frames of the rows done
// while later rows decode. The rows are checked as readPng checks them
// before they are given out.
class PngRowsDecoding {
  public:
    // Starts decoding, or gives none for a file better read whole by
    // readPng: an interlaced image, whose rows are done only at its last
    // pass, or a file whose chunks do not all end inside it with their
    // checksums right and IEND last, so that readPng refuses a damaged or
    // cut file before any frame is written. Throws PngError for what
    // readPng refuses before the image data.
    static std::unique_ptr<PngRowsDecoding> start(ByteBuffer file);
    PngRowsDecoding(const PngRowsDecoding&) = delete;
    PngRowsDecoding& operator=(const PngRowsDecoding&) = delete;
    // Stops the decoding where it is.
    ~PngRowsDecoding();
    // The sheet, whose rows before `end` may be read once waitForRows(end) returned.
    const Bitmap& sheet() const;
    // Waits until the rows before `end` are decoded; throws the LoadError
    // the decoding met before them.
    void waitForRows(std::int32_t end) const;
    // Waits for every row and the chunks after them; throws the LoadError the decoding met.
    void finish();

    struct State;

  private:
    explicit PngRowsDecoding(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// The zlib level frames are written at unless a user asks for another. Rows
// are written unfiltered: on sprite sheets (flat colours, sharp edges) that
// gave files smaller than adaptive filtering at the same level, and libspng's
// adaptive choice costs more than the compression itself (see the README).
inline constexpr int defaultPngCompression = 6;

// Encodes PNG files at one zlib level, keeping its compressor and buffers
// from file to file, so that many frames allocate nothing. Not to be shared
// between threads.
class PngEncoder {
  public:
    // `compression` is zlib's level, 0..9.
    explicit PngEncoder(int compression = defaultPngCompression);
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;
    ~PngEncoder();

    // The PNG file of a bitmap in a PNG sample layout, not interlaced, with
    // its palette, tRNS and kept chunks: IHDR, cHRM, gAMA, iCCP, sRGB, PLTE,
    // tRNS, pHYs, the rows unfiltered in IDAT chunks of 8 KiB, and IEND.
    void encode(const Bitmap& bitmap, std::vector<std::uint8_t>& file);
    // The same bytes written to an open file through `calls`. Throws
    // std::system_error when a write fails.
    void write(const Bitmap& bitmap, int fd, FileCalls& calls);

    // The file of a part of `source` for which source.partInsideOnWholeBytes()
    // holds, as write() gives it for the part copied out, with no copy:
    // frames cut from a sheet in its own layout.
    void writePart(const Bitmap& source, std::int64_t x, std::int64_t y, std::int32_t width,
                   std::int32_t height, int fd, FileCalls& calls);

  private:
    void encodePart(const Bitmap& bitmap, std::int64_t x, std::int64_t y, std::int32_t width,
                    std::int32_t height, std::vector<std::uint8_t>& file);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    std::vector<std::uint8_t> m_file;
};

std::vector<std::uint8_t> encodePng(const Bitmap& bitmap, int compression = defaultPngCompression);

} // namespace tessarine
