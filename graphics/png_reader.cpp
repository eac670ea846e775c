#include "graphics/png.h"

#include "graphics/colour_indices.h"
#include "graphics/error.h"
#include "graphics/limits.h"
#include "graphics/png_chunk_list.h"
#include "graphics/spng_context.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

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

// Chromaticities a strict reader accepts: each x and y from 0 to 1 with x + y
// at most 1, a white point above the horizon, and primaries that span a triangle.
bool validChromaticities(const spng_chrm_int& c)
{
    constexpr std::int64_t one = 100000;
    const std::int64_t xy[4][2] = {
        {c.white_point_x, c.white_point_y}, {c.red_x, c.red_y}, {c.green_x, c.green_y}, {c.blue_x, c.blue_y}};
    for (const auto& [x, y] : xy)
        if (x > one || y > one - x)
            return false;
    const std::int64_t area =
        (xy[2][0] - xy[1][0]) * (xy[3][1] - xy[1][1]) - (xy[3][0] - xy[1][0]) * (xy[2][1] - xy[1][1]);
    return xy[0][1] > 0 && area != 0;
}

std::shared_ptr<const PngChunks> chunksOf(spng_ctx* ctx, Samples samples, const PngChunkList& list)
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
    if (spng_get_chrm_int(ctx, &chrm) == 0 && validChromaticities(chrm))
        chunks->chromaticities = {chrm.white_point_x, chrm.white_point_y, chrm.red_x,  chrm.red_y,
                                  chrm.green_x,       chrm.green_y,       chrm.blue_x, chrm.blue_y};
    std::uint8_t intent = 0;
    if (spng_get_srgb(ctx, &intent) == 0 && !list.iccpBeforeSrgb)
        chunks->srgbIntent = intent;
    spng_iccp iccp{};
    if (spng_get_iccp(ctx, &iccp) == 0 && (list.iccpBeforeSrgb || !chunks->srgbIntent)) {
        chunks->iccName =
            std::string(iccp.profile_name, strnlen(iccp.profile_name, sizeof iccp.profile_name));
        chunks->iccProfile.assign(iccp.profile, iccp.profile + iccp.profile_len);
    }
    spng_phys phys{};
    if (spng_get_phys(ctx, &phys) == 0)
        chunks->density = PngChunks::Density{phys.ppu_x, phys.ppu_y, phys.unit_specifier};
    return chunks;
}

// Clears the bits after the last pixel of each row from `top` to `bottom`,
// which a file may leave set.
void clearRowTails(Bitmap& bitmap, std::int32_t top, std::int32_t bottom)
{
    const std::size_t bits = std::size_t(bitmap.width()) * std::size_t(bitmap.format().bitsPerPixel);
    if (bits % 8 == 0)
        return;
    for (std::int32_t y = top; y < bottom; ++y)
        bitmap.row(y)[bits / 8] &= std::uint8_t(0xFF << (8 - bits % 8));
}

// Rows `tight` bytes apart at the buffer's start move to their places
// `stride` bytes apart, the last first, so that no row is overwritten before
// it has moved; the padding is cleared.
void spreadRows(ByteBuffer& pixels, std::size_t tight, std::size_t stride, std::int32_t height)
{
    if (tight == stride)
        return;
    for (std::int32_t y = height - 1; y >= 0; --y) {
        std::uint8_t* row = pixels.data() + std::size_t(y) * stride;
        std::memmove(row, pixels.data() + std::size_t(y) * tight, tight);
        std::memset(row + tight, 0, stride - tight);
    }
}

// A file opened by libspng up to its image data: its header, palette and
// the sizes of its rows, checked against the limits before anything is allocated.
struct OpenedPng {
    PngChunkList list;
    SpngContext context{0};
    Samples samples = Samples::rgba;
    PixelFormat format;
    std::vector<ColourEntry> table;
    std::int32_t width = 0, height = 0;
    bool interlaced = false;
    std::size_t size = 0;   // the decoded rows, one after another
    std::size_t tight = 0;  // a decoded row's bytes
    std::size_t stride = 0; // a row's bytes in the bitmap

    explicit OpenedPng(std::span<const std::uint8_t> file)
    {
        if (!isPng(file))
            throw PngError("not a PNG file: it does not start with the PNG signature");
        list = listPngChunks(file);
        if (list.mended)
            file = *list.mended;
        spng_ctx* ctx = context.get();
        if (!ctx)
            throw std::bad_alloc();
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
        samples = samplesOf(ihdr.color_type);
        format = PixelFormat::png(samples, ihdr.bit_depth);
        if (samples == Samples::palette)
            table = paletteOf(ctx);
        interlaced = ihdr.interlace_method != 0;
        check(spng_decoded_image_size(ctx, SPNG_FMT_RAW, &size));
        width = std::int32_t(ihdr.width);
        height = std::int32_t(ihdr.height);
        tight = size / std::size_t(height);
        stride = Bitmap::strideFor(width, format.bitsPerPixel);
    }
    spng_ctx* ctx() const { return context.get(); }
};

// Rows a band holds: the decoding gives rows out a band at a time.
constexpr std::int32_t bandRows = 16;

} // namespace

bool isPng(std::span<const std::uint8_t> file)
{
    return file.size() >= sizeof signature && std::memcmp(file.data(), signature, sizeof signature) == 0;
}

Bitmap readPng(std::span<const std::uint8_t> file)
{
    OpenedPng png(file);
    spng_ctx* ctx = png.ctx();
    ByteBuffer pixelsBuffer(png.stride * std::size_t(png.height));
    check(spng_decode_image(ctx, pixelsBuffer.data(), png.size, SPNG_FMT_RAW, 0));
    // Reading on to the end checks what the image data left: the last image
    // chunk's checksum and the chunks after it.
    check(spng_decode_chunks(ctx));
    std::shared_ptr<const PngChunks> chunks = chunksOf(ctx, png.samples, png.list);
    spreadRows(pixelsBuffer, png.tight, png.stride, png.height);
    Bitmap bitmap = Bitmap::adopt(png.width, png.height, png.format, std::move(png.table),
                                  std::move(pixelsBuffer), 0, RowOrder::topDown);
    clearRowTails(bitmap, 0, bitmap.height());
    if (png.samples == Samples::palette)
        checkColourIndices<PngError>(bitmap, "palette");
    bitmap.setPngChunks(std::move(chunks));
    return bitmap;
}

struct PngRowsDecoding::State {
    ByteBuffer file;
    std::optional<OpenedPng> png;
    Bitmap sheet;
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable decoded;
    std::atomic<std::int32_t> rows{0}; // rows given out
    std::atomic<bool> stop{false};
    std::exception_ptr error; // under the mutex, as `done`
    bool done = false;

    // Decodes band by band, each checked before it is given out.
    void decode()
    {
        try {
            spng_ctx* ctx = png->ctx();
            for (std::int32_t top = 0; top < sheet.height() && !stop.load(std::memory_order_relaxed);) {
                const std::int32_t bottom = std::min(sheet.height(), top + bandRows);
                for (std::int32_t y = top; y < bottom; ++y) {
                    const int status = spng_decode_row(ctx, sheet.row(y), png->tight);
                    if (status != SPNG_EOI)
                        check(status);
                }
                clearRowTails(sheet, top, bottom);
                if (png->samples == Samples::palette)
                    checkColourIndices<PngError>(sheet, "palette", top, bottom);
                if (!file.intact())
                    throw LoadError(fileChangedWhileRead);
                top = bottom;
                const std::lock_guard lock(mutex);
                rows.store(bottom, std::memory_order_release);
                decoded.notify_all();
            }
            if (!stop.load(std::memory_order_relaxed))
                check(spng_decode_chunks(ctx));
        } catch (...) {
            const std::lock_guard lock(mutex);
            error = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        done = true;
        decoded.notify_all();
    }
};

std::unique_ptr<PngRowsDecoding> PngRowsDecoding::start(ByteBuffer file)
{
    auto state = std::make_unique<State>();
    state->file = std::move(file);
    const std::span<const std::uint8_t> bytes(state->file.data(), state->file.size());
    OpenedPng& png = state->png.emplace(bytes);
    if (png.interlaced || !png.list.whole)
        return nullptr;
    check(spng_decode_image(png.ctx(), nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE));
    // The kept chunks all come before the image data.
    std::shared_ptr<const PngChunks> chunks = chunksOf(png.ctx(), png.samples, png.list);
    state->sheet = Bitmap::adopt(png.width, png.height, png.format, png.table,
                                 ByteBuffer(png.stride * std::size_t(png.height)), 0, RowOrder::topDown);
    state->sheet.setPngChunks(std::move(chunks));
    State* s = state.get();
    state->thread = std::thread([s] { s->decode(); });
    return std::unique_ptr<PngRowsDecoding>(new PngRowsDecoding(std::move(state)));
}

PngRowsDecoding::PngRowsDecoding(std::unique_ptr<State> state) : m_state(std::move(state)) {}

PngRowsDecoding::~PngRowsDecoding()
{
    m_state->stop.store(true, std::memory_order_relaxed);
    if (m_state->thread.joinable())
        m_state->thread.join();
}

const Bitmap& PngRowsDecoding::sheet() const
{
    return m_state->sheet;
}

void PngRowsDecoding::waitForRows(std::int32_t end) const
{
    const State& s = *m_state;
    if (s.rows.load(std::memory_order_acquire) >= end)
        return;
    std::unique_lock lock(s.mutex);
    s.decoded.wait(lock, [&] { return s.rows.load(std::memory_order_acquire) >= end || s.done; });
    if (s.rows.load(std::memory_order_acquire) >= end)
        return;
    if (s.error)
        std::rethrow_exception(s.error);
    throw std::logic_error("rows past the sheet's end were waited for");
}

void PngRowsDecoding::finish()
{
    if (m_state->thread.joinable())
        m_state->thread.join();
    if (m_state->error)
        std::rethrow_exception(m_state->error);
}

} // namespace tessarine
