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
        if (gif)
            DGifCloseFile(gif, nullptr);
    }
};

[[noreturn]] void fail(const GifFileType* gif, const char* doing)
{
    const char* why = gif ? GifErrorString(gif->Error) : nullptr;
    throw GifError(std::string(doing) + (why ? std::string(": ") + why : std::string()));
}

std::vector<ColourEntry> tableOf(const ColorMapObject* map)
{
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

Bitmap readGif(std::span<const std::uint8_t> file)
{
    Input input{file};
    int error = 0;
    OpenGif open{DGifOpen(&input, readInput, &error)};
    if (!open.gif) {
        const char* why = GifErrorString(error);
        throw GifError(std::string("the GIF header cannot be read") + (why ? std::string(": ") + why : ""));
    }
    GifFileType* gif = open.gif;
    if (const std::optional<std::string> refusal = sizeRefusal(gif->SWidth, gif->SHeight))
        throw GifError(*refusal);
    std::optional<int> transparent;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            fail(gif, "the GIF ends before its first image");
        if (record == TERMINATE_RECORD_TYPE)
            throw GifError("the GIF holds no image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                fail(gif, "an extension block is damaged");
            // The graphic control block before the image gives its transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor >= 0 ? std::optional<int>(control.TransparentColor)
                                                                : std::nullopt;
            }
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    fail(gif, "an extension block is damaged");
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            fail(gif, "the first image's descriptor or the start of its data is damaged");
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
            throw GifError("the first image has no pixels");
        if (const std::optional<std::string> refusal = sizeRefusal(desc.Width, desc.Height))
            throw GifError(*refusal);
        std::vector<ColourEntry> table = tableOf(desc.ColorMap ? desc.ColorMap : gif->SColorMap);
        if (transparent)
            table[std::size_t(*transparent)].alpha = 0;
        Bitmap sheet(gif->SWidth, gif->SHeight, PixelFormat::png(Samples::palette, 8), std::move(table));
        if (transparent)
            for (std::int32_t y = 0; y < sheet.height(); ++y)
                std::memset(sheet.row(y), *transparent, std::size_t(sheet.width()));
        // The image's rows, in the order the file stores them: four passes when interlaced.
        std::vector<std::int32_t> order;
        if (desc.Interlace) {
            for (const auto& [first, step] :
                 {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
                for (std::int32_t y = first; y < desc.Height; y += step)
                    order.push_back(y);
        } else {
            for (std::int32_t y = 0; y < desc.Height; ++y)
                order.push_back(y);
        }
        std::vector<GifPixelType> line(std::size_t(desc.Width));
        for (const std::int32_t y : order) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                fail(gif, "the first image's data is damaged or ends early");
            // What lies past the screen's edge is not shown.
            const std::int64_t top = std::int64_t(desc.Top) + y;
            if (top >= sheet.height() || desc.Left >= sheet.width())
                continue;
            const std::size_t shown =
                std::size_t(std::min<std::int64_t>(desc.Width, sheet.width() - desc.Left));
            std::memcpy(sheet.row(std::int32_t(top)) + desc.Left, line.data(), shown);
        }
        return sheet;
    }
}

} // namespace tessarine
