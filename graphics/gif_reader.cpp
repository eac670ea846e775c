/*
 * Decodes GIF bytes through giflib's callback interface. Input feeds the span to giflib through
 * readInput, and OpenGif closes the handle however reading ends. GifImages walks the records and
 * stores a graphic control block's transparent index and disposal on the image that follows it,
 * then reads that image's rows in file order. readGif places the first image on a screen-sized
 * palette bitmap. readGifFrames draws every image onto an RGBA canvas, keeps a copy of the canvas
 * after each image, and stacks the copies into one strip. The screen, each image and the strip's
 * total are checked against the limits before their memory is taken.
 */
#include "graphics/error.h"
#include "graphics/limits.h"
#include "graphics/more_formats.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace tessarine {
namespace {

// The file's bytes, handed to giflib as it asks for them.
struct Input {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

int readInput(GifFileType* gif, GifByteType* into, int length)
{
    auto* input = static_cast<Input*>(gif->UserData);
    // Gives at most what is left, and a negative length counts as 0. Returning fewer bytes than
    // asked is how giflib learns the data ran out; `at` never passes the span's size, so the
    // subtraction cannot wrap.
    const std::size_t n = std::min(std::size_t(std::max(length, 0)), input->bytes.size() - input->at);
    std::memcpy(into, input->bytes.data() + input->at, n);
    input->at += n;
    return int(n);
}

// Closed however the reading ends.
struct OpenGif {
    GifFileType* gif = nullptr;
    ~OpenGif()
    {
        // A DGifOpen that failed leaves this null, and nothing is closed.
        if (gif)
            DGifCloseFile(gif, nullptr);
    }
};

[[noreturn]] void fail(const GifFileType* gif, const char* doing)
{
    // The giflib reason is appended only when giflib has text for the code.
    const char* why = gif ? GifErrorString(gif->Error) : nullptr;
    throw GifError(std::string(doing) + (why ? std::string(": ") + why : std::string()));
}

std::vector<ColourEntry> tableOf(const ColorMapObject* map)
{
    // Always 256 entries, so any 8-bit index names an entry; readGifFrames looks indices up here
    // without a bounds check.
    std::vector<ColourEntry> table(256);
    if (!map) {
        // No colour table at all: the indices are greys, as readers show them.
        for (int i = 0; i < 256; ++i)
            table[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 255};
        return table;
    }
    // Indices past a short table are black.
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        const GifColorType& c = map->Colors[i];
        // giflib gives red, green, blue; they are stored here blue first, opaque.
        table[std::size_t(i)] = {c.Blue, c.Green, c.Red, 255};
    }
    return table;
}

} // namespace

bool isGif(std::span<const std::uint8_t> file)
{
    return file.size() >= 6 &&
           (std::memcmp(file.data(), "GIF87a", 6) == 0 || std::memcmp(file.data(), "GIF89a", 6) == 0);
}

namespace {

// One image of a GIF, as the file gives it.
struct GifImage {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<ColourEntry> table; // 256 entries, the transparent one at alpha 0
    std::optional<int> transparent;
    int disposal = DISPOSAL_UNSPECIFIED;
    std::vector<std::uint8_t> indices; // width x height, rows top to bottom
};

// The images of a GIF one after another, each checked against the limits
// before its pixels are read.
class GifImages {
  public:
    // giflib keeps the address of m_input as its user data, so readInput reads through this
    // object's member for the handle's whole life.
    explicit GifImages(std::span<const std::uint8_t> file) : m_input{file}
    {
        int error = 0;
        m_open.gif = DGifOpen(&m_input, readInput, &error);
        if (!m_open.gif) {
            const char* why = GifErrorString(error);
            throw GifError(std::string("the GIF header cannot be read") +
                           (why ? std::string(": ") + why : ""));
        }
        // The screen is refused before any bitmap or canvas is sized from it.
        if (const std::optional<std::string> refusal = sizeRefusal(screenWidth(), screenHeight()))
            throw GifError(*refusal);
    }
    std::int32_t screenWidth() const { return m_open.gif->SWidth; }
    std::int32_t screenHeight() const { return m_open.gif->SHeight; }

    // The next image, or none after the last.
    std::optional<GifImage> next()
    {
        GifFileType* gif = m_open.gif;
        GifImage image;
        // Each call starts a fresh `image`, so a control block's settings apply only to the image
        // that follows it in the same call. Extension records are read past until an image
        // descriptor or the end.
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &record) == GIF_ERROR)
                fail(gif,
                     m_images == 0 ? "the GIF ends before its first image" : "the GIF ends inside an image");
            if (record == TERMINATE_RECORD_TYPE)
                return std::nullopt;
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                    fail(gif, "an extension block is damaged");
                // The graphic control block before an image gives its transparent index and disposal.
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                    GraphicsControlBlock control{};
                    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                        // A negative value is giflib's way of saying the image has no transparent
                        // index.
                        image.transparent = control.TransparentColor >= 0
                                                ? std::optional<int>(control.TransparentColor)
                                                : std::nullopt;
                        image.disposal = control.DisposalMode;
                    }
                }
                // The extension's remaining sub-blocks must be consumed before the next record can
                // be read; giflib sets `block` to null after the last one.
                while (block)
                    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                        fail(gif, "an extension block is damaged");
                continue;
            }
            if (record == IMAGE_DESC_RECORD_TYPE)
                break;
        }
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            fail(gif, "an image's descriptor or the start of its data is damaged");
        const GifImageDesc& desc = gif->Image;
        // Clipping in readGif and readGifFrames assumes positive sizes and offsets that are not
        // negative.
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
            throw GifError("an image has no pixels");
        // This check comes before `indices` is sized from the image.
        if (const std::optional<std::string> refusal = sizeRefusal(desc.Width, desc.Height))
            throw GifError(*refusal);
        image.left = desc.Left;
        image.top = desc.Top;
        image.width = desc.Width;
        image.height = desc.Height;
        // The image's own table, else the global one, else greys.
        image.table = tableOf(desc.ColorMap ? desc.ColorMap : gif->SColorMap);
        // The index comes from a single byte, so it lies within the 256 entries.
        if (image.transparent)
            image.table[std::size_t(*image.transparent)].alpha = 0;
        image.indices.resize(std::size_t(desc.Width) * std::size_t(desc.Height));
        // The rows in the order the file stores them: four passes when interlaced.
        std::vector<std::int32_t> order;
        // For a height of 10 the order is 0, 8; then 4; then 2, 6; then 1, 3, 5, 7, 9.
        if (desc.Interlace) {
            for (const auto& [first, step] :
                 {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
                for (std::int32_t y = first; y < desc.Height; y += step)
                    order.push_back(y);
        } else {
            for (std::int32_t y = 0; y < desc.Height; ++y)
                order.push_back(y);
        }
        // Each DGifGetLine fills one row of Width indices at its place in the image.
        for (const std::int32_t y : order)
            if (DGifGetLine(gif, image.indices.data() + std::size_t(y) * std::size_t(desc.Width),
                            desc.Width) == GIF_ERROR)
                fail(gif, "an image's data is damaged or ends early");
        // The count only picks the message when the next record cannot be read.
        ++m_images;
        return image;
    }

  private:
    Input m_input;
    OpenGif m_open;
    int m_images = 0;
};

} // namespace

Bitmap readGif(std::span<const std::uint8_t> file)
{
    GifImages images(file);
    const std::optional<GifImage> first = images.next();
    if (!first)
        throw GifError("the GIF holds no image");
    Bitmap sheet(images.screenWidth(), images.screenHeight(), PixelFormat::png(Samples::palette, 8),
                 first->table);
    // Screen pixels the image does not cover take the transparent index.
    if (first->transparent)
        for (std::int32_t y = 0; y < sheet.height(); ++y)
            std::memset(sheet.row(y), *first->transparent, std::size_t(sheet.width()));
    // What lies past the screen's edge is not shown.
    for (std::int32_t y = 0; y < first->height && first->top + y < sheet.height(); ++y) {
        // An image starting past the right edge shows no column at all.
        if (first->left >= sheet.width())
            break;
        const std::size_t shown =
            std::size_t(std::min<std::int64_t>(first->width, sheet.width() - first->left));
        std::memcpy(sheet.row(first->top + y) + first->left,
                    first->indices.data() + std::size_t(y) * std::size_t(first->width), shown);
    }
    return sheet;
}

GifFrames readGifFrames(std::span<const std::uint8_t> file)
{
    GifImages images(file);
    const std::int32_t width = images.screenWidth(), height = images.screenHeight();
    // The screen as a browser shows it, transparent where nothing is drawn yet.
    std::vector<std::uint8_t> canvas(std::size_t(width) * std::size_t(height) * 4, 0);
    std::vector<std::vector<std::uint8_t>> shown;
    while (std::optional<GifImage> image = images.next()) {
        // The canvas is copied only when the image asks for the earlier state to come back.
        const std::vector<std::uint8_t> before =
            image->disposal == DISPOSE_PREVIOUS ? canvas : std::vector<std::uint8_t>();
        // Both ends are clipped to the screen; the loops are empty where the image lies wholly
        // past an edge.
        const std::int32_t right = std::min(width, image->left + image->width);
        const std::int32_t bottom = std::min(height, image->top + image->height);
        for (std::int32_t y = image->top; y < bottom; ++y)
            for (std::int32_t x = image->left; x < right; ++x) {
                const ColourEntry& c =
                    image->table[image->indices[std::size_t(y - image->top) * std::size_t(image->width) +
                                                std::size_t(x - image->left)]];
                // A transparent pixel leaves what the canvas already shows.
                if (c.alpha == 0)
                    continue;
                std::uint8_t* p = canvas.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
                p[0] = c.red, p[1] = c.green, p[2] = c.blue, p[3] = 255;
            }
        // The check comes before the copy is kept. For a 1000 x 1000 screen, the 269th image is
        // refused: 269,000,000 pixels exceed 2^28 = 268,435,456. A screen 1000 high is refused at
        // 66 images, a strip 66,000 high.
        if (std::int64_t(shown.size() + 1) * height > maxPictureSide ||
            std::int64_t(shown.size() + 1) * height * width > maxPicturePixels)
            throw GifError("the GIF's images, one under another, would be more than a picture can hold");
        shown.push_back(canvas);
        // The disposal is applied after the copy was kept, so this step's picture still shows the
        // image. Its rectangle is then cleared to transparent zeros before the next image is
        // drawn.
        if (image->disposal == DISPOSE_BACKGROUND) {
            for (std::int32_t y = image->top; y < bottom; ++y)
                std::memset(canvas.data() +
                                (std::size_t(y) * std::size_t(width) + std::size_t(image->left)) * 4,
                            0, std::size_t(std::max(0, right - image->left)) * 4);
        } else if (image->disposal == DISPOSE_PREVIOUS) {
            // Back to the canvas as it was before this image was drawn.
            canvas = before;
        }
    }
    if (shown.empty())
        throw GifError("the GIF holds no image");
    // The strip's height passed the side check above, so it fits in 32 bits.
    GifFrames frames{width, height,
                     Bitmap(width, height * std::int32_t(shown.size()), PixelFormat::png(Samples::rgba, 8))};
    // Snapshot k fills rows k x height through (k + 1) x height - 1 of the strip.
    for (std::size_t k = 0; k < shown.size(); ++k)
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(frames.strip.row(std::int32_t(k) * height + y),
                        shown[k].data() + std::size_t(y) * std::size_t(width) * 4, std::size_t(width) * 4);
    return frames;
}

} // namespace tessarine
