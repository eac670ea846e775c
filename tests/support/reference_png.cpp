// The PNG files frames were written as before the program had an encoder of
// its own: libspng at the same level, rows unfiltered. Kept to prove the
// files still come out byte for byte the same.
#include "tests/support/reference_png.h"

#include <spng.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace tessarine::test {
namespace {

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
    if (table.size() > std::size(plte.entries))
        throw std::logic_error("a PNG palette holds at most 256 entries, not " +
                               std::to_string(table.size()));
    plte.n_entries = std::uint32_t(table.size());
    spng_trns trns{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        plte.entries[i] = spng_plte_entry{table[i].red, table[i].green, table[i].blue, 255};
        trns.type3_alpha[i] = table[i].alpha;
        if (table[i].alpha != 255)
            trns.n_type3_entries = std::uint32_t(i + 1);
    }
    check(spng_set_plte(ctx, &plte));
    if (trns.n_type3_entries > 0)
        check(spng_set_trns(ctx, &trns));
}

void setChunks(spng_ctx* ctx, Samples samples, const PngChunks& chunks)
{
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
        spng_chrm_int chrm{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
        check(spng_set_chrm_int(ctx, &chrm));
    }
    if (chunks.srgbIntent)
        check(spng_set_srgb(ctx, *chunks.srgbIntent));
    if (chunks.iccName) {
        spng_iccp iccp{};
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
    check(spng_set_ihdr(ctx, &ihdr));
    if (format.samples == Samples::palette)
        setPalette(ctx, bitmap.colourTable());
    if (bitmap.pngChunks())
        setChunks(ctx, format.samples, *bitmap.pngChunks());
    check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, compression));
    check(spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE));
    check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_RAW, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    const std::size_t rowBytes = bitmap.rowBytes();
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
        const int error = spng_encode_row(ctx, bitmap.row(y), rowBytes);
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

} // namespace tessarine::test
