#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/rgba.h"
#include "tests/support/png_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <string>

namespace tessarine {
namespace {

const std::string suite = TESSARINE_BMPSUITE_DIR;

struct SuiteCase {
    const char* file;
    // The reference rendering the decoded picture must match, or nullptr where
    // the reader must refuse the file.
    const char* reference;
};

void PrintTo(const SuiteCase& c, std::ostream* os)
{
    *os << c.file;
}

class BmpSuite : public testing::TestWithParam<SuiteCase> {};

TEST_P(BmpSuite, DecodesToItsReferenceOrIsRefused)
{
    const SuiteCase& c = GetParam();
    const ByteBuffer bytes = readFileBytes(suite + "/" + c.file);
    if (c.reference == nullptr) {
        try {
            readBmp(bytes);
            FAIL() << c.file << " was decoded, but should be refused";
        } catch (const BmpError& e) {
            EXPECT_STRNE(e.what(), "");
        }
        return;
    }
    const Bitmap bitmap = readBmp(bytes);
    const test::RgbaImage reference = test::readPng(suite + "/" + c.reference);
    ASSERT_EQ(bitmap.width(), reference.width);
    ASSERT_EQ(bitmap.height(), reference.height);
    const std::vector<std::uint8_t> rgba = toRgba(bitmap);
    ASSERT_EQ(rgba.size(), reference.pixels.size());
    // Channels of more than 8 bits, and 16-bit references, are rounded to 8
    // bits on both sides, so they may differ by one.
    const PixelFormat& f = bitmap.format();
    const bool wide = reference.bitDepth == 16 || std::popcount(f.redMask) > 8 ||
                      std::popcount(f.greenMask) > 8 || std::popcount(f.blueMask) > 8 ||
                      std::popcount(f.alphaMask) > 8;
    const int tolerance = wide ? 1 : 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const int x = int(i / 4) % reference.width, y = int(i / 4) / reference.width;
        // A fully transparent pixel's colour is not part of the picture.
        const std::size_t channels = reference.pixels[i + 3] == 0 ? 1 : 4;
        for (std::size_t k = 4 - channels; k < 4; ++k)
            ASSERT_NEAR(int(rgba[i + k]), int(reference.pixels[i + k]), tolerance)
                << c.file << " at (" << x << ", " << y << ") channel " << k;
    }
}

// The good files must all decode; the bad ones must be refused unless only a
// field the reader ignores is wrong. The questionable ones are decided here.
const SuiteCase cases[] = {
    {"g/pal1.bmp", "html/pal1.png"},
    {"g/pal1bg.bmp", "html/pal1bg.png"},
    {"g/pal1wb.bmp", "html/pal1.png"},
    {"g/pal4.bmp", "html/pal4.png"},
    {"g/pal4gs.bmp", "html/pal4gs.png"},
    {"g/pal4rle.bmp", "html/pal4.png"},
    {"g/pal8-0.bmp", "html/pal8.png"},
    {"g/pal8.bmp", "html/pal8.png"},
    {"g/pal8gs.bmp", "html/pal8gs.png"},
    {"g/pal8nonsquare.bmp", "html/pal8nonsquare-e.png"},
    {"g/pal8os2.bmp", "html/pal8.png"},
    {"g/pal8rle.bmp", "html/pal8.png"},
    {"g/pal8topdown.bmp", "html/pal8.png"},
    {"g/pal8v4.bmp", "html/pal8.png"},
    {"g/pal8v5.bmp", "html/pal8.png"},
    {"g/pal8w124.bmp", "html/pal8w124.png"},
    {"g/pal8w125.bmp", "html/pal8w125.png"},
    {"g/pal8w126.bmp", "html/pal8w126.png"},
    {"g/rgb16-565.bmp", "html/rgb16-565.png"},
    {"g/rgb16-565pal.bmp", "html/rgb16-565.png"},
    {"g/rgb16.bmp", "html/rgb16.png"},
    {"g/rgb16bfdef.bmp", "html/rgb16.png"},
    {"g/rgb24.bmp", "html/rgb24.png"},
    {"g/rgb24pal.bmp", "html/rgb24.png"},
    {"g/rgb32.bmp", "html/rgb24.png"},
    {"g/rgb32bf.bmp", "html/rgb24.png"},
    {"g/rgb32bfdef.bmp", "html/rgb24.png"},

    {"q/pal1huffmsb.bmp", nullptr},      // OS/2 Huffman: unsupported
    {"q/pal1p1.bmp", "html/pal1p1.png"}, // one-entry colour table
    {"q/pal2.bmp", "html/pal2.png"},
    {"q/pal2color.bmp", "html/pal2color.png"},
    {"q/pal4rlecut.bmp", "html/pal4rlecut-0.png"}, // skipped pixels take entry 0
    {"q/pal4rletrns.bmp", "html/pal4rletrns-0.png"},
    {"q/pal8offs.bmp", "html/pal8.png"}, // gap before the pixel data
    {"q/pal8os2-hs.bmp", "html/pal8.png"},
    {"q/pal8os2-sz.bmp", "html/pal8.png"},
    {"q/pal8os2sp.bmp", "html/pal8.png"}, // short OS/2 colour table
    {"q/pal8os2v2-16.bmp", "html/pal8.png"},
    {"q/pal8os2v2-40sz.bmp", "html/pal8.png"},
    {"q/pal8os2v2-sz.bmp", "html/pal8.png"},
    {"q/pal8os2v2.bmp", "html/pal8.png"},
    {"q/pal8oversizepal.bmp", "html/pal8.png"}, // 300 entries; the first 256 count
    {"q/pal8rlecut.bmp", "html/pal8rlecut-0.png"},
    {"q/pal8rletrns.bmp", "html/pal8rletrns-0.png"},
    {"q/rgb16-231.bmp", "html/rgb16-231.png"},
    {"q/rgb16-3103.bmp", "html/rgb16-3103.png"},
    {"q/rgb16faketrns.bmp", "html/rgb16.png"}, // the unused bit is not alpha
    {"q/rgb24jpeg.bmp", nullptr},              // embedded JPEG: unsupported
    {"q/rgb24largepal.bmp", "html/rgb24.png"},
    {"q/rgb24lprof.bmp", "html/rgb24.png"}, // the linked profile is never opened
    {"q/rgb24png.bmp", nullptr},            // embedded PNG: unsupported
    {"q/rgb24prof.bmp", "html/rgb24.png"},
    {"q/rgb24rle24.bmp", nullptr}, // RLE24: unsupported
    {"q/rgb32-111110.bmp", "html/rgb24.png"},
    {"q/rgb32-7187.bmp", "html/rgb32-7187.png"},
    {"q/rgb32-xbgr.bmp", "html/rgb24.png"},
    {"q/rgb32fakealpha.bmp", "html/rgb24.png"}, // the fourth byte is not alpha
    {"q/rgb32h52.bmp", "html/rgb24.png"},
    {"q/rgba16-1924.bmp", "html/rgba16-1924.png"},
    {"q/rgba16-4444.bmp", "html/rgba16-4444.png"},
    {"q/rgba16-5551.bmp", "html/rgba16-5551.png"},
    {"q/rgba32-1.bmp", "html/rgba32.png"},
    {"q/rgba32-1010102.bmp", "html/rgba32-1010102.png"},
    {"q/rgba32-2.bmp", "html/rgba32.png"},
    {"q/rgba32-61754.bmp", "html/rgba32-61754.png"},
    {"q/rgba32-81284.bmp", "html/rgba32-81284.png"},
    {"q/rgba32abf.bmp", "html/rgba32.png"},
    {"q/rgba32h56.bmp", "html/rgba32.png"},
    {"q/rgba64.bmp", nullptr}, // 64-bit: unsupported

    {"b/badbitcount.bmp", nullptr},
    {"b/badbitssize.bmp", "html/pal1.png"}, // only the ignored image size is wrong
    {"b/baddens1.bmp", "html/pal1.png"},    // only the ignored resolution is odd
    {"b/baddens2.bmp", "html/pal1.png"},
    {"b/badfilesize.bmp", "html/pal1.png"}, // only the ignored file size is wrong
    {"b/badheadersize.bmp", nullptr},
    {"b/badpalettesize.bmp", nullptr},
    {"b/badplanes.bmp", nullptr},
    {"b/badrle.bmp", nullptr},
    {"b/badrle4.bmp", nullptr},
    {"b/badrle4bis.bmp", nullptr},
    {"b/badrle4ter.bmp", nullptr},
    {"b/badrlebis.bmp", nullptr},
    {"b/badrleter.bmp", nullptr},
    {"b/badwidth.bmp", nullptr},
    {"b/pal8badindex.bmp", nullptr},
    {"b/reallybig.bmp", nullptr},
    {"b/rgb16-880.bmp", nullptr},          // an empty blue mask
    {"b/rletopdown.bmp", "html/pal8.png"}, // top-down RLE, decoded from the top row as others do
    {"b/shortfile.bmp", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Files, BmpSuite, testing::ValuesIn(cases), [](const auto& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace
} // namespace tessarine
