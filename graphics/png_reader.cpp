#include "graphics/png.h"

#include "graphics/error.h"
#include "graphics/limits.h"
#include "graphics/spng_context.h"

#include <cstring>
#include <string>

namespace tessarine {
namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// No ancillary chunk a frame keeps is near this large; larger ones are refused
// before they are read, so that a file cannot make the reader allocate much.
constexpr std::size_t maxChunkBytes = std::size_t(16) << 20;
constexpr std::size_t maxCachedChunkBytes = std::size_t(64) << 20;

void check(int error)
{
    if (error != 0)
        throw PngError(std::string("the PNG data is damaged: ") + spng_strerror(error));
}

Samples samplesOf(std::uint8_t colourType)
{
    switch (colourType) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
        return Samples::grey;
    case SPNG_COLOR_TYPE_TRUECOLOR:
        return Samples::rgb;
    case SPNG_COLOR_TYPE_INDEXED:
        return Samples::palette;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return Samples::greyAlpha;
    default:
        return Samples::rgba;
    }
}

std::vector<ColourEntry> paletteOf(spng_ctx* ctx)
{
    spng_plte plte{};
    if (spng_get_plte(ctx, &plte) != 0)
        throw PngError("the palette image has no palette (PLTE)");
    std::vector<ColourEntry> table(plte.n_entries);
    for (std::uint32_t i = 0; i < plte.n_entries; ++i)
        table[i] = ColourEntry{plte.entries[i].blue, plte.entries[i].green, plte.entries[i].red};
    spng_trns trns{};
    if (spng_get_trns(ctx, &trns) == 0)
        for (std::uint32_t i = 0; i < trns.n_type3_entries && i < table.size(); ++i)
            table[i].alpha = trns.type3_alpha[i];
    return table;
}

std::shared_ptr<const PngChunks> chunksOf(spng_ctx* ctx, Samples samples)
{
    auto chunks = std::make_shared<PngChunks>();
    spng_trns trns{};
    if (samples != Samples::palette && spng_get_trns(ctx, &trns) == 0)
        chunks->transparentColour = samples == Samples::grey
                                        ? std::array<std::uint16_t, 3>{trns.gray, 0, 0}
                                        : std::array<std::uint16_t, 3>{trns.red, trns.green, trns.blue};
    std::uint32_t gamma = 0;
    if (spng_get_gama_int(ctx, &gamma) == 0)
        chunks->gamma = gamma;
    spng_chrm_int chrm{};
    if (spng_get_chrm_int(ctx, &chrm) == 0)
        chunks->chromaticities = {chrm.white_point_x, chrm.white_point_y, chrm.red_x,  chrm.red_y,
                                  chrm.green_x,       chrm.green_y,       chrm.blue_x, chrm.blue_y};
    std::uint8_t intent = 0;
    if (spng_get_srgb(ctx, &intent) == 0)
        chunks->srgbIntent = intent;
    spng_iccp iccp{};
    if (spng_get_iccp(ctx, &iccp) == 0) {
        chunks->iccName =
            std::string(iccp.profile_name, strnlen(iccp.profile_name, sizeof iccp.profile_name));
        chunks->iccProfile.assign(iccp.profile, iccp.profile + iccp.profile_len);
    }
    spng_phys phys{};
    if (spng_get_phys(ctx, &phys) == 0)
        chunks->density = PngChunks::Density{phys.ppu_x, phys.ppu_y, phys.unit_specifier};
    return chunks;
}

// Clears the bits after the last pixel of each row, which a file may leave set.
void clearRowTails(Bitmap& bitmap)
{
    const std::size_t bits = std::size_t(bitmap.width()) * std::size_t(bitmap.format().bitsPerPixel);
    if (bits % 8 == 0)
        return;
    for (std::int32_t y = 0; y < bitmap.height(); ++y)
        bitmap.row(y)[bits / 8] &= std::uint8_t(0xFF << (8 - bits % 8));
}

void checkIndices(const Bitmap& bitmap)
{
    const std::size_t tableSize = bitmap.colourTable().size();
    if (tableSize >= (std::size_t(1) << bitmap.format().bitsPerPixel))
        return;
    for (std::int32_t y = 0; y < bitmap.height(); ++y)
        for (std::int32_t x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) >= tableSize)
                throw PngError("the pixel at (" + std::to_string(x) + ", " + std::to_string(y) +
                               ") uses colour " + std::to_string(bitmap.pixel(x, y)) +
                               ", beyond the palette of " + std::to_string(tableSize) + " entries");
}

} // namespace

bool isPng(std::span<const std::uint8_t> file)
{
    return file.size() >= sizeof signature && std::memcmp(file.data(), signature, sizeof signature) == 0;
}

Bitmap readPng(std::span<const std::uint8_t> file)
{
    if (!isPng(file))
        throw PngError("not a PNG file: it does not start with the PNG signature");
    const SpngContext context(0);
    spng_ctx* ctx = context.get();
    if (!ctx)
        throw PngError("out of memory");
    // A bad checksum on a chunk the picture needs refuses the file; on another
    // chunk, that chunk is dropped.
    check(spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    check(spng_set_chunk_limits(ctx, maxChunkBytes, maxCachedChunkBytes));
    check(spng_set_image_limits(ctx, std::uint32_t(maxPictureSide), std::uint32_t(maxPictureSide)));
    check(spng_set_png_buffer(ctx, file.data(), file.size()));

    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx, &ihdr));
    const std::int64_t pixels = std::int64_t(ihdr.width) * ihdr.height;
    if (pixels > maxPicturePixels)
        throw PngError("the image has " + std::to_string(pixels) + " pixels; at most " +
                       std::to_string(maxPicturePixels) + " are accepted");
    const Samples samples = samplesOf(ihdr.color_type);
    const PixelFormat format = PixelFormat::png(samples, ihdr.bit_depth);
    std::vector<ColourEntry> table;
    if (samples == Samples::palette)
        table = paletteOf(ctx);

    std::size_t size = 0;
    check(spng_decoded_image_size(ctx, SPNG_FMT_RAW, &size));
    const std::size_t stride = size / ihdr.height;
    ByteBuffer pixelsBuffer(size);
    check(spng_decode_image(ctx, pixelsBuffer.data(), size, SPNG_FMT_RAW, 0));
    // Reading on to the end checks what the image data left: the last image
    // chunk's checksum and the chunks after it.
    check(spng_decode_chunks(ctx));
    std::shared_ptr<const PngChunks> chunks = chunksOf(ctx, samples);
    Bitmap bitmap = Bitmap::adoptRows(std::int32_t(ihdr.width), std::int32_t(ihdr.height), format,
                                      std::move(table), std::move(pixelsBuffer), stride);
    clearRowTails(bitmap);
    if (samples == Samples::palette)
        checkIndices(bitmap);
    bitmap.setPngChunks(std::move(chunks));
    return bitmap;
}

} // namespace tessarine
