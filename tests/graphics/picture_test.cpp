/*
 * Checks that loadPicture picks its reader from the file extension, ignoring case, and reports
 * failures through LoadError. Small files with chosen names and contents are written into a
 * temporary directory, and each is loaded. An extension with contents of another kind must fail,
 * as must an extension that names no picture kind. readFileBytes must refuse a file over its byte
 * limit without reading it.
 */
#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/picture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tessarine {
namespace {

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> smallBmp()
{
    // A real 3 x 2 BMP, so that a .bmp name loads with width 3.
    return encodeBmp(Bitmap(3, 2, PixelFormat::bgr24()));
}

std::vector<std::uint8_t> iconHeader()
{
    return {0, 0, 1, 0, 1, 0, 16, 16, 0, 0};
}

std::vector<std::uint8_t> emfHeader()
{
    // The EMF signature text is placed at bytes 40 to 43 of an otherwise zeroed 88-byte header.
    std::vector<std::uint8_t> b(88, 0);
    b[0] = 1;
    b[40] = ' ';
    b[41] = 'E';
    b[42] = 'M';
    b[43] = 'F';
    return b;
}

std::vector<std::uint8_t> wmfHeader()
{
    return {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0, 0};
}

struct Kind {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t width; // -1: the load fails
};

TEST(LoadPicture, PicksTheReaderByExtensionInAnyCase)
{
    const test::TempDir dir;
    // Each reader gets a wrong-kind file, and a .png or extension-less name must fail even with
    // valid BMP bytes.
    const Kind kinds[] = {
        {"sheet.bmp", smallBmp(), 3},  {"SHEET.BMP", smallBmp(), 3},    {"icon.ico", iconHeader(), 0},
        {"Icon.ICO", iconHeader(), 0}, {"drawing.emf", emfHeader(), 0}, {"drawing.wmf", wmfHeader(), 0},
        {"bad.ico", smallBmp(), -1},   {"bad.emf", iconHeader(), -1},   {"bad.wmf", emfHeader(), -1},
        {"sheet.png", smallBmp(), -1}, {"sheet", smallBmp(), -1},       {"broken.bmp", iconHeader(), -1},
    };
    for (const Kind& kind : kinds) {
        writeFile(dir / kind.name, kind.bytes);
        if (kind.width < 0) {
            EXPECT_THROW(loadPicture((dir / kind.name).string()), LoadError) << kind.name;
            continue;
        }
        const Bitmap bitmap = loadPicture((dir / kind.name).string());
        EXPECT_EQ(bitmap.width(), kind.width) << kind.name;
        // The icon, EMF and WMF headers carry no pixels, so their loads give an empty bitmap with
        // width 0.
        EXPECT_EQ(bitmap.isEmpty(), kind.width == 0) << kind.name;
    }
}

TEST(LoadPicture, FailuresCarryTheirReason)
{
    const test::TempDir dir;
    // A directory with a .bmp name passes the extension check, so the failure comes from opening
    // it.
    std::filesystem::create_directory(dir / "folder.bmp");
    const auto reason = [](const std::filesystem::path& path) {
        try {
            loadPicture(path.string());
        } catch (const LoadError& e) {
            return std::string(e.what());
        }
        return std::string("loaded");
    };
    // The reasons are the system's error texts, passed through unchanged.
    EXPECT_EQ(reason(dir / "missing.bmp"), "No such file or directory");
    EXPECT_EQ(reason(dir / "folder.bmp"), "Is a directory");
    EXPECT_EQ(reason(dir / "x.png"), "its extension names no picture kind that can be opened");
}

TEST(ReadFileBytes, RefusesAFileLargerThanAnyPictureBeforeReadingIt)
{
    const test::TempDir dir;
    const std::string path = (dir / "huge.bmp").string();
    // A sparse file: it takes no room on disk, and reading it would take minutes.
    std::filesystem::resize_file((std::ofstream(path), path), maxPictureFileBytes + 1);
    try {
        readFileBytes(path);
        FAIL() << "read";
    } catch (const LoadError& e) {
        EXPECT_STREQ(e.what(), "the file is larger than 5368709120 bytes, more than any picture takes");
    }
    // A small limit holds the same way.
    std::filesystem::resize_file(path, 100);
    // The second argument replaces the default limit, and a file exactly at the limit is accepted.
    EXPECT_THROW(readFileBytes(path, 99), LoadError);
    EXPECT_EQ(readFileBytes(path, 100).size(), 100u);
}

} // namespace
} // namespace tessarine
