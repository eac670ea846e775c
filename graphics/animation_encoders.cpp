/*
 * Builds looping animations one frame at a time in two encoders, each used as construct, add every
 * frame, then finish once to take the bytes. The APNG encoder runs each frame through encodePng
 * and splits the result into chunks. It keeps the first frame's header chunks and rewrites every
 * frame's image data as the frame chunks of one file, numbering fcTL and fdAT chunks from one
 * running counter. The GIF encoder opens a giflib writer whose output callback appends to a byte
 * vector, and writes a screen descriptor and a loop-forever block up front. For each frame it then
 * builds a colour table of exactly that frame's colours and writes its rows through that table.
 */
#include "graphics/animation_encoders.h"

#include "graphics/error.h"
#include "graphics/png.h"
#include "graphics/rgba.h"

#include <gif_lib.h>
#include <libdeflate.h>

#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace tessarine {
namespace {

// Big-endian, as every PNG integer is: 0x0102 becomes 00 00 01 02.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (const int shift : {24, 16, 8, 0})
        out.push_back(std::uint8_t(v >> shift));
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// One PNG chunk: the length of the data alone, the four-letter type, the data, then a CRC-32 over
// type and data but not the length, which is why the CRC starts at `start`.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    putU32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// The chunks of a PNG file as our encoder writes it.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& png)
{
    std::vector<Chunk> chunks;
    // Starts past the 8-byte signature; each chunk takes 12 bytes (length, type, CRC) plus its
    // data, and the loop stops when fewer than 12 bytes remain.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
                                     std::uint32_t(png[at + 2]) << 8 | png[at + 3];
        chunks.push_back({std::string(reinterpret_cast<const char*>(png.data() + at + 4), 4),
                          std::vector<std::uint8_t>(png.begin() + std::ptrdiff_t(at + 8),
                                                    png.begin() + std::ptrdiff_t(at + 8 + length))});
        at += 12 + length;
    }
    return chunks;
}

} // namespace

// Kept across add calls: `sequence` numbers fcTL and fdAT chunks together, `added` tells the first
// frame from the rest, and `out` grows until finish moves it out.
struct ApngEncoder::State {
    std::uint32_t frames = 0;
    int framesPerSecond = 10;
    std::uint32_t added = 0;
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> header; // the first frame's IHDR data, which every frame must share
};

ApngEncoder::ApngEncoder(std::uint32_t frames, int framesPerSecond) : m_state(std::make_unique<State>())
{
    m_state->frames = frames;
    m_state->framesPerSecond = framesPerSecond;
}

ApngEncoder::~ApngEncoder() = default;

void ApngEncoder::add(const Bitmap& frame)
{
    State& s = *m_state;
    const std::vector<Chunk> chunks = chunksOf(encodePng(frame));
    // The first frame lays down the file head: the signature, then its own chunks up to the image
    // data, with acTL slotted in right after IHDR, so that frame's palette or colour chunks serve
    // every frame.
    if (s.added == 0) {
        static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        s.out.assign(signature, signature + 8);
        for (const Chunk& c : chunks) {
            if (c.type == "IDAT" || c.type == "IEND")
                break;
            putChunk(s.out, c.type.c_str(), c.data);
            if (c.type == "IHDR") {
                s.header = c.data;
                std::vector<std::uint8_t> control; // acTL: the frames, looping for ever
                // The frame count is the constructor's, written before any later frame is seen,
                // and is not compared with how many frames are added.
                putU32(control, s.frames);
                putU32(control, 0);
                putChunk(s.out, "acTL", control);
            }
        }
    } else if (chunks.empty() || chunks.front().data != s.header) {
        // Only IHDR, the first chunk, is compared; later frames add nothing but their image data,
        // so their header must match the first byte for byte.
        throw std::logic_error("the frames of one animation differ in size or layout");
    }
    // fcTL: the whole canvas, shown for 1/fps s, replacing what was there.
    std::vector<std::uint8_t> control;
    // With one IDAT per frame: frame 1 takes fcTL 0 and its IDAT carries no number; frame 2 takes
    // fcTL 1 and fdAT 2; frame 3 takes fcTL 3 and fdAT 4.
    putU32(control, s.sequence++);
    // The first 8 bytes of IHDR data are already big-endian, so they copy straight in.
    control.insert(control.end(), s.header.begin(), s.header.begin() + 8); // width, height
    // X and y offsets of 0, since every frame covers the canvas.
    putU32(control, 0);
    putU32(control, 0);
    // The delay as the fraction 1/fps: at 10 fps this writes 1 and 10, a tenth of a second.
    putU16(control, 1);
    putU16(control, std::uint16_t(s.framesPerSecond));
    control.push_back(0); // dispose: none
    control.push_back(0); // blend: source
    putChunk(s.out, "fcTL", control);
    for (const Chunk& c : chunks) {
        if (c.type != "IDAT")
            continue;
        // The first frame's data stays plain IDAT after its fcTL, which makes the default image
        // frame one of the animation.
        if (s.added == 0) {
            putChunk(s.out, "IDAT", c.data);
            continue;
        }
        std::vector<std::uint8_t> data;
        // An fdAT is an IDAT's data behind a four-byte sequence number.
        putU32(data, s.sequence++);
        data.insert(data.end(), c.data.begin(), c.data.end());
        putChunk(s.out, "fdAT", data);
    }
    ++s.added;
}

std::vector<std::uint8_t> ApngEncoder::finish()
{
    putChunk(m_state->out, "IEND", {});
    return std::move(m_state->out);
}

namespace {

// The output callback giflib calls: appends to the vector given to EGifOpen as user data and
// reports every byte as written.
int writeOutput(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Closed however the writing ends; the bytes are whole once closed.
struct OpenGifOutput {
    GifFileType* gif = nullptr;
    ~OpenGifOutput()
    {
        // Null once finish has closed the file, so the file is not closed twice.
        if (gif)
            EGifCloseFile(gif, nullptr);
    }
};

// Turns giflib's GIF_ERROR into an exception carrying the library's message, so each write step is
// one wrapped call.
void check(GifFileType* gif, int status)
{
    if (status == GIF_ERROR)
        throw std::runtime_error(std::string("cannot write the GIF: ") + GifErrorString(gif->Error));
}

} // namespace

// `out` is declared before `output`, so members are destroyed in reverse order and any closing
// write from ~OpenGifOutput still lands in a live vector.
struct GifEncoder::State {
    std::vector<std::uint8_t> out;
    OpenGifOutput output;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int delay = 10; // hundredths of a second
    int added = 0;
};

GifEncoder::GifEncoder(std::int32_t width, std::int32_t height, int framesPerSecond)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.width = width;
    s.height = height;
    // Rounded to hundredths and at least 1: 10 fps gives 10, 30 fps gives 3, and 300 fps would
    // round to 0 and becomes 1.
    s.delay = std::max(1, int(std::lround(100.0 / framesPerSecond)));
    int error = 0;
    s.output.gif = EGifOpen(&s.out, writeOutput, &error);
    if (!s.output.gif)
        throw std::runtime_error(std::string("cannot write the GIF: ") + GifErrorString(error));
    GifFileType* gif = s.output.gif;
    // GIF89a is needed for the graphics control and application extensions written later.
    EGifSetGifVersion(gif, true);
    // Colour resolution 8, background 0 and no global colour table, since each frame brings its
    // own.
    check(gif, EGifPutScreenDesc(gif, width, height, 8, 0, nullptr));
    // NETSCAPE2.0: loop for ever.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block 1 followed by a little-endian loop count of 0, which means loop for ever.
    static const GifByteType loops[] = {1, 0, 0};
    check(gif, EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
    check(gif, EGifPutExtensionBlock(gif, sizeof application, application));
    check(gif, EGifPutExtensionBlock(gif, sizeof loops, loops));
    check(gif, EGifPutExtensionTrailer(gif));
}

GifEncoder::~GifEncoder() = default;

void GifEncoder::add(const Bitmap& frame)
{
    State& s = *m_state;
    // Counted before any check, so refusals number frames from 1.
    ++s.added;
    const std::vector<std::uint8_t> rgba = toRgba(frame);
    // The frame's colours, each an index; the transparent pixels one more.
    std::map<std::uint32_t, int> colours;
    bool transparent = false;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::uint8_t alpha = rgba[i + 3];
        if (alpha == 0) {
            transparent = true;
            continue;
        }
        if (alpha != 255)
            throw Refusal(
                "Frame " + std::to_string(s.added) +
                " has pixels that are partly transparent, which a GIF cannot hold; write the animation "
                "as an APNG (.png).");
        // Keyed as 0xRRGGBB; emplace keeps one entry for a repeated colour. Transparent pixels
        // never reach here, whatever their colour bytes.
        colours.emplace(std::uint32_t(rgba[i]) << 16 | std::uint32_t(rgba[i + 1]) << 8 | rgba[i + 2], 0);
    }
    // One entry is held back for the transparent index when any pixel has alpha 0.
    const std::size_t room = transparent ? 255 : 256;
    if (colours.size() > room)
        throw Refusal("Frame " + std::to_string(s.added) + " has " + std::to_string(colours.size()) +
                      " colours, and a GIF frame holds at most " + std::to_string(room) +
                      "; write the animation as an APNG (.png).");
    // The smallest power-of-two table holding every colour plus the transparent entry, and at
    // least two entries. Example: 5 colours and transparency need 6, so bits becomes 3 and the
    // table has 8 entries, the last two left zero.
    int bits = 1;
    while ((1u << bits) < colours.size() + (transparent ? 1 : 0))
        ++bits;
    std::vector<GifColorType> table(std::size_t(1) << bits);
    int next = 0;
    // Indices follow the map's order, ascending by 0xRRGGBB.
    for (auto& [colour, index] : colours) {
        index = next++;
        table[std::size_t(index)] = {GifByteType(colour >> 16), GifByteType(colour >> 8),
                                     GifByteType(colour)};
    }
    const int transparentIndex = transparent ? next : NO_TRANSPARENT_COLOR;
    const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
        GifMakeMapObject(int(table.size()), table.data()), GifFreeMapObject);
    if (!map)
        throw std::bad_alloc();
    GifFileType* gif = s.output.gif;
    // Each frame replaces the last: the canvas is cleared to transparent after it, so that no
    // frame shows through a later one's transparent pixels.
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.DelayTime = s.delay;
    control.TransparentColor = transparentIndex;
    GifByteType block[4];
    // Packs the control block into the 4-byte extension body and returns its length.
    const std::size_t length = EGifGCBToExtension(&control, block);
    check(gif, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block));
    // Each frame covers the whole screen from (0, 0), not interlaced, with its own colour table.
    check(gif, EGifPutImageDesc(gif, 0, 0, s.width, s.height, false, map.get()));
    std::vector<GifPixelType> line(std::size_t(s.width));
    for (std::int32_t y = 0; y < s.height; ++y) {
        for (std::int32_t x = 0; x < s.width; ++x) {
            const std::uint8_t* p =
                rgba.data() + (std::size_t(y) * std::size_t(s.width) + std::size_t(x)) * 4;
            // Every opaque colour went into `colours` during the scan above, so `at` finds it.
            line[std::size_t(x)] =
                p[3] == 0
                    ? GifPixelType(transparentIndex)
                    : GifPixelType(colours.at(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]));
        }
        check(gif, EGifPutLine(gif, line.data(), s.width));
    }
}

// Closing writes the trailer through writeOutput; the pointer is taken out of `output` first, so
// the destructor does not close it again, even when this throws.
std::vector<std::uint8_t> GifEncoder::finish()
{
    State& s = *m_state;
    int error = 0;
    const int status = EGifCloseFile(std::exchange(s.output.gif, nullptr), &error);
    if (status == GIF_ERROR)
        throw std::runtime_error(std::string("cannot write the GIF: ") + GifErrorString(error));
    return std::move(s.out);
}

} // namespace tessarine
