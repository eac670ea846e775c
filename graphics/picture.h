#pragma once

#include "graphics/bitmap.h"
#include "graphics/png.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tessarine {

// Loads a picture by its file name's extension, in any letter case: "bmp" goes
// to the BMP reader; "ico", "emf" and "wmf" load once their header looks right,
// and since they are not bitmaps they give an empty 0 x 0 bitmap. Any other
// extension, a file that cannot be read, or one the reader refuses throws
// LoadError with the reason (which does not name the file).
Bitmap loadPicture(const std::string& path);

// The file formats a sheet is read from.
enum class SheetFormat { bmp, png, gif, webp, tga };

// The format a file's first bytes (18 are enough) tell: a signature ("BM",
// PNG's, "GIF8", RIFF WEBP), else a TGA header that holds together (a TGA
// has no signature); none for anything else.
std::optional<SheetFormat> sheetFormatOf(std::span<const std::uint8_t> head);
inline constexpr std::size_t sheetHeadBytes = 18;

// Loads a sprite sheet by what its bytes are, whatever its name: a PNG file
// (by its signature) goes to the PNG reader, anything else to the BMP reader.
// Throws LoadError with the reason when it cannot.
Bitmap loadSheet(const std::string& path);

// The same, with an uncompressed BMP sheet's pixels left in the file, mapped
// into memory, rather than copied: for a run that reads the sheet once and
// ends. Should the file shrink meanwhile, the pixels past its new end read
// as zeros and the bitmap's pixelsIntact() turns false. Throws LoadError
// when it cannot load the sheet, or when the file changed as it was read.
Bitmap mapSheet(const std::string& path);

// A PNG sheet's rows decoding on a thread of their own (PngRowsDecoding),
// for a run that writes each frame once its rows are there; none for a file
// that is no PNG or that is better read whole, which mapSheet reads. Throws
// LoadError for a file it cannot read, or that readPng refuses before its
// image data.
std::unique_ptr<PngRowsDecoding> startPngSheet(const std::string& path);

} // namespace tessarine
