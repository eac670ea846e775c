// The PNG files frames were written as before the program had an encoder of
// its own: libspng at the same level, rows unfiltered. Kept to prove the
// files still say the same, chunk by chunk and row by row.
#include "tests/support/reference_png.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace tessarine::test {
namespace {

// Frees the libspng context when it goes out of scope, so a throw from check inside referencePng
// leaves no context behind.
struct SpngContext {
    explicit SpngContext(int flags) : ctx(spng_ctx_new(flags)) {}
    ~SpngContext() { spng_ctx_free(ctx); }
    spng_ctx* get() const { return ctx; }
    spng_ctx* ctx;
};

// Encoding fails only for a bitmap no PNG can hold, which is the caller's fault.
void check(int error)
{
    if (error != 0)
        throw std::logic_error(std::string("cannot encode the PNG file: ") + spng_strerror(error));
}

std::uint8_t colourTypeOf(Samples samples)
{
    // Samples::bmp breaks out to the throw below, and so does any value outside the enumerators.
    switch (samples) {
    case Samples::grey:
        return SPNG_COLOR_TYPE_GRAYSCALE;
    case Samples::rgb:
        return SPNG_COLOR_TYPE_TRUECOLOR;
    case Samples::palette:
        return SPNG_COLOR_TYPE_INDEXED;
    case Samples::greyAlpha:
        return SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    case Samples::rgba:
        return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    case Samples::bmp:
        break;
    }
    throw std::logic_error("a BMP pixel layout cannot be written as PNG");
}

// This is libspng's write callback. user is the vector given to spng_set_png_stream, each piece
// written is appended to it, and returning 0 lets encoding go on.
int appendTo(spng_ctx*, void* user, void* data, std::size_t length)
{
    auto& file = *static_cast<std::vector<std::uint8_t>*>(user);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    file.insert(file.end(), bytes, bytes + length);
    return 0;
}

void setPalette(spng_ctx* ctx, const std::vector<ColourEntry>& table)
{
    spng_plte plte{};
    // The size of the fixed entries array sets the 256-entry limit, and it is checked before any
    // entry is written.
    if (table.size() > std::size(plte.entries))
        throw std::logic_error("a PNG palette holds at most 256 entries, not " +
                               std::to_string(table.size()));
    plte.n_entries = std::uint32_t(table.size());
    spng_trns trns{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        plte.entries[i] = spng_plte_entry{table[i].red, table[i].green, table[i].blue, 255};
        trns.type3_alpha[i] = table[i].alpha;
        // n_type3_entries ends one past the last entry whose alpha is not 255, so trailing opaque
        // entries are left out: alphas {255, 0, 255, 255} give 2.
        if (table[i].alpha != 255)
            trns.n_type3_entries = std::uint32_t(i + 1);
    }
    check(spng_set_plte(ctx, &plte));
    // A table that is wholly opaque gets no tRNS chunk.
    if (trns.n_type3_entries > 0)
        check(spng_set_trns(ctx, &trns));
}

void setChunks(spng_ctx* ctx, Samples samples, const PngChunks& chunks)
{
    // A palette image takes its transparency from setPalette's tRNS instead. Grey images read
    // element 0 and truecolour images read elements 0 to 2, so element 0 fills both gray and red.
    if (chunks.transparentColour && samples != Samples::palette) {
        spng_trns trns{};
        trns.gray = (*chunks.transparentColour)[0];
        trns.red = (*chunks.transparentColour)[0];
        trns.green = (*chunks.transparentColour)[1];
        trns.blue = (*chunks.transparentColour)[2];
        check(spng_set_trns(ctx, &trns));
    }
    if (chunks.gamma)
        check(spng_set_gama_int(ctx, *chunks.gamma));
    if (chunks.chromaticities) {
        const auto& c = *chunks.chromaticities;
        // The eight values go into spng_chrm_int in the order of its fields.
        spng_chrm_int chrm{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
        check(spng_set_chrm_int(ctx, &chrm));
    }
    if (chunks.srgbIntent)
        check(spng_set_srgb(ctx, *chunks.srgbIntent));
    if (chunks.iccName) {
        spng_iccp iccp{};
        // profile_name starts zeroed and at most one byte less than its size is copied, so a long
        // name is cut and stays terminated.
        std::strncpy(iccp.profile_name, chunks.iccName->c_str(), sizeof iccp.profile_name - 1);
        iccp.profile_len = chunks.iccProfile.size();
        iccp.profile = reinterpret_cast<char*>(const_cast<std::uint8_t*>(chunks.iccProfile.data()));
        check(spng_set_iccp(ctx, &iccp));
    }
    if (chunks.density) {
        spng_phys phys{chunks.density->x, chunks.density->y, chunks.density->unit};
        check(spng_set_phys(ctx, &phys));
    }
}

} // namespace

void referencePng(const Bitmap& bitmap, int compression, std::vector<std::uint8_t>& file)
{
    const PixelFormat& format = bitmap.format();
    // Cleared first, so a reused vector ends up holding only this file.
    file.clear();
    const SpngContext context(SPNG_CTX_ENCODER);
    spng_ctx* ctx = context.get();
    if (!ctx)
        throw std::bad_alloc();
    check(spng_set_png_stream(ctx, appendTo, &file));
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(bitmap.width());
    ihdr.height = std::uint32_t(bitmap.height());
    ihdr.bit_depth = std::uint8_t(format.bitDepth());
    ihdr.color_type = colourTypeOf(format.samples);
    // The header is set before the palette and other chunks, and every option is set before
    // encoding starts.
    check(spng_set_ihdr(ctx, &ihdr));
    if (format.samples == Samples::palette)
        setPalette(ctx, bitmap.colourTable());
    if (bitmap.pngChunks())
        setChunks(ctx, format.samples, *bitmap.pngChunks());
    check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, compression));
    check(spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE));
    // Progressive encoding starts with no image buffer, and the rows are then handed over one by
    // one exactly as the bitmap stores them. Because SPNG_FMT_RAW converts nothing, rowBytes must
    // equal the PNG row size at this depth and colour type.
    check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_RAW, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    const std::size_t rowBytes = bitmap.rowBytes();
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
        const int error = spng_encode_row(ctx, bitmap.row(y), rowBytes);
        // SPNG_EOI on the last row marks the end of the image and is no failure. Any other code,
        // or SPNG_EOI on an earlier row, throws.
        if (error != 0 && !(error == SPNG_EOI && y == bitmap.height() - 1))
            check(error);
    }
}

std::vector<std::uint8_t> referencePng(const Bitmap& bitmap, int compression)
{
    std::vector<std::uint8_t> file;
    referencePng(bitmap, compression, file);
    return file;
}

namespace {

std::uint32_t bigEndian(const std::uint8_t* p)
{
    // Reads four bytes most significant first, the inverse of put32.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A zlib stream's bytes, or a mark where it does not inflate whole.
std::vector<std::uint8_t> inflated(const std::uint8_t* data, std::size_t length)
{
    std::vector<std::uint8_t> out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::bad_alloc();
    z.next_in = const_cast<std::uint8_t*>(data);
    z.avail_in = uInt(length);
    std::uint8_t buffer[16384];
    int status = Z_OK;
    // Each pass inflates into the 16 KiB buffer and appends what it produced. The loop ends on
    // Z_STREAM_END or on any error, including input that runs out before the stream ends.
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    // A stream that never ended, or one with bytes left after its end, gives the mark instead of
    // partial data.
    if (status != Z_STREAM_END || z.avail_in != 0) {
        const std::string mark = "<data that does not inflate whole>";
        out.assign(mark.begin(), mark.end());
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> unpackedPng(const std::vector<std::uint8_t>& file)
{
    // The signature, or as much of the first 8 bytes as the file has, is copied as it stands.
    std::vector<std::uint8_t> out(file.begin(),
                                  file.begin() + std::ptrdiff_t(std::min<std::size_t>(8, file.size())));
    const auto put = [&](const std::string& text) { out.insert(out.end(), text.begin(), text.end()); };
    std::vector<std::uint8_t> rows;
    bool rowsPut = false;
    // Each chunk takes 12 bytes besides its data (length, type and CRC), so fewer than 12 bytes
    // left at the end are ignored.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = bigEndian(&file[at]);
        if (at + 12 + length > file.size()) {
            put("<a chunk past the end>");
            break;
        }
        const std::uint8_t* type = &file[at + 4];
        const std::uint8_t* data = type + 4;
        // A wrong CRC is marked, but the chunk is still written out after the mark.
        if (crc32(crc32(0, nullptr, 0), type, uInt(length + 4)) != bigEndian(data + length))
            put("<a wrong CRC>");
        const std::string name(reinterpret_cast<const char*>(type), 4);
        // IDAT data is gathered rather than written, so the same rows split into chunks of any
        // size give the same output. The size mark is the only trace left of the split.
        if (name == "IDAT") {
            if (length > 8192)
                put("<an IDAT chunk over 8 KiB>");
            rows.insert(rows.end(), data, data + length);
        } else {
            // The gathered rows go out once, as IDAT followed by their inflated bytes, before the
            // first other chunk after them. Chunks are written as type and data, without their
            // length.
            if (!rows.empty() && !rowsPut) {
                put("IDAT");
                const std::vector<std::uint8_t> unpacked = inflated(rows.data(), rows.size());
                out.insert(out.end(), unpacked.begin(), unpacked.end());
                rowsPut = true;
            }
            put(name);
            const std::uint8_t* end = data + length;
            // For iCCP, profile points at the 0 that ends the name. For every other chunk it is
            // end, so the test below fails and the data is copied whole. A two-letter name copies
            // 4 bytes before inflating the rest.
            const std::uint8_t* profile = name == "iCCP" ? std::find(data, end, std::uint8_t(0)) : end;
            if (profile + 2 <= end) { // the name, its 0, the method; then the profile, deflated
                out.insert(out.end(), data, profile + 2);
                const std::vector<std::uint8_t> unpacked =
                    inflated(profile + 2, std::size_t(end - (profile + 2)));
                out.insert(out.end(), unpacked.begin(), unpacked.end());
            } else {
                out.insert(out.end(), data, end);
            }
        }
        // Steps past the length, type, data and CRC to the next chunk.
        at += 12 + length;
    }
    return out;
}

} // namespace tessarine::test
