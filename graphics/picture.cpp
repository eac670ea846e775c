/*
 * Opens picture files and sprite sheets. loadPicture goes by the lower-cased extension: a .bmp
 * file's bytes go to readBmp, while .ico, .emf and .wmf only have their header checked and give an
 * empty Bitmap. The sheet loaders read or map the whole file, and sheetFrom picks a reader from
 * its bytes in this order: the PNG signature, a PNG signature damaged after its fourth byte, GIF,
 * WebP or TGA as sheetFormatOf finds them, and readBmp for the rest. After a PNG, GIF, WebP or TGA
 * decode, the buffer's intact() is checked, so a file that changed while it was read throws
 * LoadError instead of giving wrong pixels.
 */
#include "graphics/picture.h"

#include "graphics/bmp.h"
#include "graphics/byte_reader.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/more_formats.h"
#include "graphics/png.h"

#include <algorithm>
#include <cctype>

namespace tessarine {
namespace {

std::string lowerExtension(const std::string& path)
{
    // A dot before the last slash lies in a directory name, so "shots.v2/sheet" has no extension.
    // "Sheet.BMP" gives "bmp", and a trailing dot gives an empty extension.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

bool looksLikeIcon(const ByteReader& in)
{
    return in.has(0, 6) && in.u16(0) == 0 && in.u16(2) == 1 && in.u16(4) > 0;
}

bool looksLikeEnhancedMetafile(const ByteReader& in)
{
    constexpr std::uint32_t emrHeader = 1;
    constexpr std::uint32_t emfSignature = 0x464D4520; // " EMF"
    // The check needs 44 bytes to reach the word at offset 40, so a shorter file is refused before
    // either word is read.
    return in.has(0, 44) && in.u32(0) == emrHeader && in.u32(40) == emfSignature;
}

bool looksLikeMetafile(const ByteReader& in)
{
    constexpr std::uint32_t placeableKey = 0x9AC6CDD7;
    // The placeable key alone is enough, so four bytes suffice here; the plain header needs 18.
    if (in.has(0, 4) && in.u32(0) == placeableKey)
        return true;
    // A plain metafile header: type 1 (memory) or 2 (disk), 9 words long.
    return in.has(0, 18) && (in.u16(0) == 1 || in.u16(0) == 2) && in.u16(2) == 9;
}

// "\x89PNG" with the rest of the signature changed: line ends converted by
// a transfer in text mode.
bool looksLikeDamagedPng(const ByteBuffer& bytes)
{
    // This is only asked after isPng has failed, so a match means the first four bytes are right
    // and some later signature byte is not.
    return bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

Bitmap sheetFrom(ByteBuffer bytes)
{
    if (isPng(bytes)) {
        Bitmap sheet = readPng(bytes);
        // Decoded out of a mapping that lost pages, its pixels are not the file's.
        if (!bytes.intact())
            throw LoadError(fileChangedWhileRead);
        return sheet;
    }
    if (looksLikeDamagedPng(bytes))
        throw PngError("the PNG signature is damaged, as a transfer in text mode leaves it; copy the file "
                       "again in binary mode");
    const std::optional<SheetFormat> format = sheetFormatOf(bytes);
    // A bmp result, or none, falls through to readBmp. png cannot occur here because isPng was
    // tried first.
    if (format == SheetFormat::gif || format == SheetFormat::webp || format == SheetFormat::tga) {
        Bitmap sheet = format == SheetFormat::gif    ? readGif(bytes)
                       : format == SheetFormat::webp ? readWebp(bytes)
                                                     : readTga(bytes);
        if (!bytes.intact())
            throw LoadError(fileChangedWhileRead);
        return sheet;
    }
    // Anything else is the BMP reader's, which says why it is none.
    return readBmp(std::move(bytes));
}

} // namespace

std::optional<SheetFormat> sheetFormatOf(std::span<const std::uint8_t> head)
{
    if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M')
        return SheetFormat::bmp;
    if (isPng(head))
        return SheetFormat::png;
    if (isGif(head))
        return SheetFormat::gif;
    if (isWebp(head))
        return SheetFormat::webp;
    if (looksLikeTga(head))
        return SheetFormat::tga;
    return std::nullopt;
}

Bitmap loadPicture(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    const bool bmp = extension == "bmp";
    const bool vector = extension == "ico" || extension == "emf" || extension == "wmf";
    // The extension is refused before the file is opened, so an unknown kind never costs a read.
    if (!bmp && !vector)
        throw LoadError("its extension names no picture kind that can be opened");
    ByteBuffer bytes = readFileBytes(path);
    if (bmp)
        return readBmp(std::move(bytes));

    const ByteReader in(bytes);
    const bool fits = extension == "ico"   ? looksLikeIcon(in)
                      : extension == "emf" ? looksLikeEnhancedMetafile(in)
                                           : looksLikeMetafile(in);
    if (!fits)
        throw LoadError("it is not a valid ." + extension + " file");
    return Bitmap();
}

Bitmap loadSheet(const std::string& path)
{
    return sheetFrom(readFileBytes(path));
}

std::unique_ptr<PngRowsDecoding> startPngSheet(const std::string& path)
{
    // The result is null both for a file that is not a PNG and when PngRowsDecoding::start
    // declines an interlaced or damaged file.
    ByteBuffer bytes = mapFileBytes(path);
    if (!isPng(bytes))
        return nullptr;
    return PngRowsDecoding::start(std::move(bytes));
}

Bitmap mapSheet(const std::string& path)
{
    Bitmap sheet = sheetFrom(mapFileBytes(path));
    // sheetFrom checks intact() only for the decoded formats. A BMP sheet's pixels can stay in the
    // mapping, and this check covers them.
    if (!sheet.pixelsIntact())
        throw LoadError(fileChangedWhileRead);
    return sheet;
}

} // namespace tessarine
