/*
 * Encodes a Bitmap, or a rectangle of it, as a PNG file in a byte vector, and can also hand that
 * file to a file descriptor. encodePart writes the signature and IHDR, then whichever of cHRM,
 * gAMA, iCCP, sRGB, PLTE, tRNS and pHYs the bitmap calls for. It then gathers every row of the
 * rectangle behind a zero filter byte, compresses them in one call and splits the zlib stream into
 * IDAT chunks before IEND. ChunkWriter appends to the output and patches each chunk's length and
 * CRC when the chunk ends, so each begin must be closed by end before the next. A PngEncoder keeps
 * one Stream, whose compressor and buffers are reused from call to call, and writePart reuses
 * m_file the same way.
 */
#include "graphics/png.h"

#include "graphics/file_calls.h"

#include <libdeflate.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

namespace tessarine {
namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Compressed rows go out in IDAT chunks of this size, as libpng and libspng write them.
constexpr std::size_t idatSize = 8192;

// Gives the PNG IHDR colour type code for each sample layout; Samples::bmp, or any value not
// listed, leaves the switch and throws.
std::uint8_t colourTypeOf(Samples samples)
{
    switch (samples) {
    case Samples::grey:
        return 0;
    case Samples::rgb:
        return 2;
    case Samples::palette:
        return 3;
    case Samples::greyAlpha:
        return 4;
    case Samples::rgba:
        return 6;
    case Samples::bmp:
        break;
    }
    throw std::logic_error("a BMP pixel layout cannot be written as PNG");
}

// Appends big-endian fields and whole chunks, each with its CRC.
class ChunkWriter {
  public:
    // Keeps a reference, so the vector must outlive the writer.
    explicit ChunkWriter(std::vector<std::uint8_t>& file) : m_file(file) {}
    void u32(std::uint32_t v)
    {
        // Most significant byte first: 0x01020304 appends 01 02 03 04.
        for (int shift = 24; shift >= 0; shift -= 8)
            m_file.push_back(std::uint8_t(v >> shift));
    }
    // Takes a 32-bit value but writes only its low 16 bits, high byte first.
    void u16(std::uint32_t v)
    {
        m_file.push_back(std::uint8_t(v >> 8));
        m_file.push_back(std::uint8_t(v));
    }
    void byte(std::uint8_t v) { m_file.push_back(v); }
    void bytes(const void* data, std::size_t length)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_file.insert(m_file.end(), p, p + length);
    }
    // Starts a chunk whose data follows; end() gives it its length and CRC.
    void begin(const char (&type)[5])
    {
        // Only one chunk can be open: a second begin before end would overwrite m_start.
        m_start = m_file.size();
        // A placeholder length that end() overwrites once the data is known.
        u32(0);
        bytes(type, 4);
    }
    void end()
    {
        // The data length leaves out the 4-byte length and 4-byte type: an IHDR grows the file by
        // 4 + 4 + 13 = 21 bytes, so 21 - 8 = 13.
        const std::size_t length = m_file.size() - m_start - 8;
        if (length > 0x7FFFFFFF)
            throw std::logic_error("a PNG chunk holds at most 2^31 - 1 bytes");
        for (int k = 0; k < 4; ++k)
            m_file[m_start + std::size_t(k)] = std::uint8_t(length >> (24 - 8 * k));
        // The CRC covers the type and data but not the length, so it starts 4 bytes in and runs
        // length + 4 bytes.
        u32(libdeflate_crc32(0, m_file.data() + m_start + 4, length + 4));
    }
    void chunk(const char (&type)[5], const std::uint8_t* data, std::size_t length)
    {
        begin(type);
        bytes(data, length);
        end();
    }

  private:
    std::vector<std::uint8_t>& m_file;
    std::size_t m_start = 0;
};

} // namespace

// One compressor, and its buffers, kept from file to file. libdeflate
// compresses a whole buffer at once, about twice as fast as zlib at the
// same level on frames (bench/deflate_levels), so the rows are gathered first.
struct PngEncoder::Stream {
    struct FreeCompressor {
        // Lets unique_ptr free the compressor through libdeflate.
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor;
    std::vector<std::uint8_t> rows;   // each row behind its filter byte
    std::vector<std::uint8_t> packed; // room for a zlib stream, only ever grown

    // Levels outside 0 to 9 are refused before any allocation, and a null compressor is reported
    // as bad_alloc.
    explicit Stream(int level)
    {
        if (level < 0 || level > 9)
            throw std::invalid_argument("a deflate level is 0 to 9, not " + std::to_string(level));
        compressor.reset(libdeflate_alloc_compressor(level));
        if (!compressor)
            throw std::bad_alloc();
    }

    // The zlib stream of `length` bytes, in `packed`.
    std::span<const std::uint8_t> compress(const std::uint8_t* data, std::size_t length)
    {
        // The buffer is grown to libdeflate's bound and never shrunk, so a small image after a
        // large one reuses the larger buffer. The returned span points into `packed` and stays
        // good only until the next compress.
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), length);
        if (packed.size() < bound)
            packed.resize(bound);
        const std::size_t size =
            libdeflate_zlib_compress(compressor.get(), data, length, packed.data(), packed.size());
        if (size == 0)
            throw std::logic_error("libdeflate found its own bound too small");
        return {packed.data(), size};
    }

    // The rows as IDAT chunks of at most idatSize bytes each.
    void writeRows(ChunkWriter& w)
    {
        const std::span<const std::uint8_t> stream = compress(rows.data(), rows.size());
        // A 20000-byte stream goes out as IDAT chunks of 8192, 8192 and 3616 bytes.
        for (std::size_t at = 0; at < stream.size(); at += idatSize)
            w.chunk("IDAT", stream.data() + at, std::min(idatSize, stream.size() - at));
    }
};

// `compression` is the deflate level, which Stream checks.
PngEncoder::PngEncoder(int compression) : m_stream(std::make_unique<Stream>(compression)) {}

PngEncoder::~PngEncoder() = default;

void PngEncoder::encode(const Bitmap& bitmap, std::vector<std::uint8_t>& file)
{
    // The whole bitmap, as the part with its corner at the origin.
    encodePart(bitmap, 0, 0, bitmap.width(), bitmap.height(), file);
}

void PngEncoder::encodePart(const Bitmap& bitmap, std::int64_t x, std::int64_t y, std::int32_t width,
                            std::int32_t height, std::vector<std::uint8_t>& file)
{
    const PixelFormat& format = bitmap.format();
    // Looked up before `file` is cleared, so a BMP layout throws with the caller's vector still
    // untouched.
    const std::uint8_t colourType = colourTypeOf(format.samples);
    // The vector holds only this file afterwards, but it keeps its capacity.
    file.clear();
    ChunkWriter w(file);
    w.bytes(signature, sizeof signature);
    w.begin("IHDR");
    w.u32(std::uint32_t(width));
    w.u32(std::uint32_t(height));
    w.byte(std::uint8_t(format.bitDepth()));
    w.byte(colourType);
    w.byte(0); // deflate
    w.byte(0); // adaptive filtering, of which the rows use none
    w.byte(0); // not interlaced
    w.end();
    const PngChunks none;
    // A bitmap without PNG chunks uses an empty set, so each optional chunk below is skipped.
    const PngChunks& chunks = bitmap.pngChunks() ? *bitmap.pngChunks() : none;
    // These chunks go before PLTE and IDAT, as the PNG standard orders them.
    if (chunks.chromaticities) {
        w.begin("cHRM");
        for (const std::uint32_t v : *chunks.chromaticities)
            w.u32(v);
        w.end();
    }
    if (chunks.gamma) {
        w.begin("gAMA");
        w.u32(*chunks.gamma);
        w.end();
    }
    if (chunks.iccName) {
        // The name is followed by a null separator and a compression method byte, and the PNG
        // standard allows it 1 to 79 bytes.
        if (chunks.iccName->empty() || chunks.iccName->size() > 79)
            throw std::logic_error("an ICC profile's name takes 1 to 79 bytes");
        w.begin("iCCP");
        w.bytes(chunks.iccName->data(), chunks.iccName->size());
        w.byte(0);
        w.byte(0); // deflate
        // Uses the same compressor and buffer as the rows; w.bytes copies the profile into the
        // file before writeRows compresses into `packed` again.
        const std::span<const std::uint8_t> profile =
            m_stream->compress(chunks.iccProfile.data(), chunks.iccProfile.size());
        w.bytes(profile.data(), profile.size());
        w.end();
    }
    if (chunks.srgbIntent) {
        w.begin("sRGB");
        w.byte(*chunks.srgbIntent);
        w.end();
    }
    if (format.samples == Samples::palette) {
        const std::vector<ColourEntry>& table = bitmap.colourTable();
        if (table.empty() || table.size() > 256)
            throw std::logic_error("a PNG palette holds 1 to 256 entries, not " +
                                   std::to_string(table.size()));
        w.begin("PLTE");
        for (const ColourEntry& c : table) {
            w.byte(c.red);
            w.byte(c.green);
            w.byte(c.blue);
        }
        w.end();
        // Alpha up to the last entry that is not opaque.
        std::size_t alphas = table.size();
        while (alphas > 0 && table[alphas - 1].alpha == 255)
            --alphas;
        if (alphas > 0) {
            w.begin("tRNS");
            for (std::size_t i = 0; i < alphas; ++i)
                w.byte(table[i].alpha);
            w.end();
        }
    } else if (chunks.transparentColour &&
               (format.samples == Samples::grey || format.samples == Samples::rgb)) {
        w.begin("tRNS");
        w.u16((*chunks.transparentColour)[0]);
        if (format.samples == Samples::rgb) {
            w.u16((*chunks.transparentColour)[1]);
            w.u16((*chunks.transparentColour)[2]);
        }
        w.end();
    }
    if (chunks.density) {
        w.begin("pHYs");
        w.u32(chunks.density->x);
        w.u32(chunks.density->y);
        w.byte(chunks.density->unit);
        w.end();
    }

    Stream& s = *m_stream;
    // Bits are rounded up to whole bytes: 5 pixels at 1 bit gives (5 + 7) / 8 = 1 byte, and 5
    // pixels at 24 bits gives 15.
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(format.bitsPerPixel) + 7) / 8;
    // The byte offset of column x in a source row: x = 3 at 24 bits gives 9.
    const std::size_t skip = std::size_t(x) * std::size_t(format.bitsPerPixel) / 8;
    // One filter byte plus rowBytes per row: 15-byte rows and 10 rows make 160 bytes.
    s.rows.resize((rowBytes + 1) * std::size_t(height));
    std::uint8_t* to = s.rows.data();
    for (std::int32_t r = 0; r < height; ++r) {
        *to++ = 0; // no filter
        // Each row is copied on its own, starting at source row y + r, so the source row layout
        // does not have to match rowBytes.
        std::memcpy(to, bitmap.row(std::int32_t(y + r)) + skip, rowBytes);
        to += rowBytes;
    }
    // The image data follows every ancillary chunk, and an empty IEND closes the file.
    s.writeRows(w);
    w.begin("IEND");
    w.end();
}

void PngEncoder::write(const Bitmap& bitmap, int fd, FileCalls& calls)
{
    writePart(bitmap, 0, 0, bitmap.width(), bitmap.height(), fd, calls);
}

void PngEncoder::writePart(const Bitmap& source, std::int64_t x, std::int64_t y, std::int32_t width,
                           std::int32_t height, int fd, FileCalls& calls)
{
    // Encodes into the member buffer, reused from call to call, and passes the whole file to
    // writeAll as one iovec.
    encodePart(source, x, y, width, height, m_file);
    iovec whole{m_file.data(), m_file.size()};
    writeAll(calls, fd, &whole, 1);
}

// Builds a new encoder each call, so nothing is reused between calls.
std::vector<std::uint8_t> encodePng(const Bitmap& bitmap, int compression)
{
    std::vector<std::uint8_t> file;
    PngEncoder(compression).encode(bitmap, file);
    return file;
}

} // namespace tessarine
