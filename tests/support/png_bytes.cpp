// PNG files put together chunk by chunk, for tests of what readers make of them.
#include "tests/support/png_bytes.h"

#include <zlib.h>

namespace tessarine::test {

void put32(Bytes& out, std::uint32_t v)
{
    // Writes the most significant byte first, as PNG stores its lengths and fields, so 13 becomes
    // 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

Bytes chunk(const char* type, const Bytes& data)
{
    Bytes out;
    put32(out, std::uint32_t(data.size()));
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(type[i]));
    for (std::uint8_t byte : data)
        out.push_back(byte);
    // The CRC covers the type and the data but not the length, which is why it starts four bytes
    // in.
    const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + 4, uInt(4 + data.size()));
    put32(out, std::uint32_t(crc));
    return out;
}

Bytes ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType)
{
    Bytes data;
    put32(data, width);
    put32(data, height);
    // After the depth and colour type come the compression, filter and interlace methods, all 0.
    for (std::uint8_t field : {depth, colourType, std::uint8_t(0), std::uint8_t(0), std::uint8_t(0)})
        data.push_back(field);
    return chunk("IHDR", data);
}

Bytes palette(int entries)
{
    Bytes data;
    for (int i = 0; i < entries; ++i)
        for (int channel : {i * 40, 255 - i, i})
            data.push_back(std::uint8_t(channel));
    return chunk("PLTE", data);
}

// The image data of rows, unfiltered unless a row's filter byte is given.
Bytes idat(const std::vector<Bytes>& rows, std::size_t badFilterRow)
{
    Bytes raw;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Filter type 0 is None, while 9 lies above the highest filter type, 4. The default of ~0
        // matches no row.
        raw.push_back(r == badFilterRow ? 9 : 0);
        raw.insert(raw.end(), rows[r].begin(), rows[r].end());
    }
    // compressBound gives the largest size deflate can reach, and the buffer is then cut to the
    // size compress reports.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    return chunk("IDAT", packed);
}

Bytes pngOf(const std::vector<Bytes>& chunks)
{
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& c : chunks)
        file.insert(file.end(), c.begin(), c.end());
    // IEND is appended here, so callers pass only the chunks that go between the signature and it.
    const Bytes end = chunk("IEND", {});
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

} // namespace tessarine::test
