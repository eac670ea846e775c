/*
 * Checks that the BMP reader refuses broken or unsupported files, each with its own reason, and
 * that it decodes RLE streams into the expected pictures. Each case starts from a small valid file
 * from encodeBmp and patches fields at their standard BMP header offsets: 10 for the pixel offset,
 * 14 for the header size, 18 and 22 for width and height, 26 for planes, 28 for bit count, 30 for
 * compression and 46 for the colour count. The fixtures are then fed to readBmp through
 * parameterised suites.
 */
#include "graphics/bmp.h"
#include "graphics/error.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace tessarine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes little-endian, as BMP stores its fields: the low byte goes to `at`, the high byte to `at
// + 3`.
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}
void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

// A valid 4 x 2, 8-bit file with a four-entry colour table; pixel data at 70.
Bytes indexedFile()
{
    // 14 file-header bytes, a 40-byte information header and 4 four-byte table entries put the
    // pixels at 70. Each row is 4 bytes, already a multiple of four, so the file ends at 78.
    Bitmap bitmap(4, 2, PixelFormat::indexed(8), {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 255, 0}});
    for (int x = 0; x < 4; ++x) {
        bitmap.setPixel(x, 0, std::uint32_t(x));
        bitmap.setPixel(x, 1, std::uint32_t(3 - x));
    }
    return encodeBmp(bitmap);
}

// A valid 2 x 1, 32-bit file with masks after a 40-byte header.
Bytes maskedFile()
{
    return encodeBmp(Bitmap(2, 1, PixelFormat::masked(32, 0xFF, 0xFF00, 0xFF0000)));
}

// A 4 x 2 RLE8 file with the given stream and a four-entry colour table.
Bytes rleFile(const Bytes& stream, std::int32_t height = 2)
{
    // Dropping everything from 70 keeps the headers and colour table but not the pixels.
    // Compression 1 marks the data as RLE8, and the stream is appended where the pixels were.
    Bytes b = indexedFile();
    b.resize(70);
    put32(b, 30, 1);
    // A negative height is stored as its two's complement, which makes the rows run top-down.
    put32(b, 22, std::uint32_t(height));
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

struct Hazard {
    const char* name;
    // Builds the bytes only when the test runs, so each case gets a fresh copy to patch.
    std::function<Bytes()> make;
    // Only a substring of the error text needs to match, not the whole message.
    const char* reason;
};

// Lets googletest print a failing case by its name rather than by its bytes.
void PrintTo(const Hazard& h, std::ostream* os)
{
    *os << h.name;
}

// Takes the file by value, so the change never touches the caller's bytes.
Bytes patched(Bytes b, const std::function<void(Bytes&)>& change)
{
    change(b);
    return b;
}

const Hazard hazards[] = {
    {"empty", [] { return Bytes{}; }, "the file is empty"},
    {"not_bm",
     [] {
         return Bytes{'P', 'K', 3, 4};
     },
     "does not start with \"BM\""},
    {"only_file_header",
     [] {
         Bytes b = indexedFile();
         // Keeps exactly the 14-byte file header, so the next read is the information header's
         // size.
         b.resize(14);
         return b;
     },
     "the information header is missing"},
    {"no_signature", [] { return patched(indexedFile(), [](Bytes& b) { b[0] = 'P'; }); },
     "does not start with \"BM\""},
    {"cut_in_file_header",
     [] {
         Bytes b = indexedFile();
         // 12 bytes ends two bytes short of the 14-byte file header.
         b.resize(12);
         return b;
     },
     "ends inside its file header"},
    {"cut_in_info_header",
     [] {
         Bytes b = indexedFile();
         // 30 bytes stops partway through the information header, which runs from 14 to 54.
         b.resize(30);
         return b;
     },
     "ends inside its information header"},
    {"unknown_header_size", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 14, 66); }); },
     "unknown header size 66"},
    {"two_planes", [] { return patched(indexedFile(), [](Bytes& b) { put16(b, 26, 2); }); },
     "plane count is 2, not 1"},
    {"bit_count_7", [] { return patched(indexedFile(), [](Bytes& b) { put16(b, 28, 7); }); },
     "bit count of 7 does not fit"},
    {"rle8_at_4_bits",
     [] {
         return patched(indexedFile(), [](Bytes& b) {
             // Compression 1 at 4 bits per pixel is RLE8 data in a 4-bit file, so the bit count is
             // refused rather than the compression.
             put16(b, 28, 4);
             put32(b, 30, 1);
         });
     },
     "bit count of 4 does not fit"},
    {"bitfields_at_8_bits", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 30, 3); }); },
     "bit count of 8 does not fit"},
    {"unknown_compression", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 30, 9); }); },
     "unknown compression 9"},
    {"jpeg", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 30, 4); }); },
     "embedded JPEG image are not supported"},
    {"png", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 30, 5); }); },
     "embedded PNG image are not supported"},
    {"64_bit", [] { return patched(indexedFile(), [](Bytes& b) { put16(b, 28, 64); }); },
     "64-bit images are not supported"},
    {"zero_width", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 18, 0); }); },
     "the width, 0, is not positive"},
    {"negative_width",
     [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 18, std::uint32_t(-4)); }); },
     "the width, -4, is not positive"},
    {"zero_height", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 22, 0); }); },
     "the height is 0"},
    {"int_min_height",
     [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 22, std::uint32_t(INT_MIN)); }); },
     "the height is out of range"},
    {"side_too_long",
     [] {
         return patched(indexedFile(), [](Bytes& b) {
             // The height of 1 keeps the pixel count small, so only the side limit is broken.
             put32(b, 18, 65536);
             put32(b, 22, 1);
         });
     },
     "a side may be at most 65535"},
    {"too_many_pixels",
     [] {
         return patched(indexedFile(), [](Bytes& b) {
             put32(b, 18, 20000);
             // The negative height is top-down, so each side fits in 65535 while 20000 × 20000 =
             // 400000000 exceeds the 268435456 limit.
             put32(b, 22, std::uint32_t(-20000));
         });
     },
     "the image has 400000000 pixels; at most 268435456"},
    {"colour_table_too_long", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 46, 5); }); },
     "colour table of 5 entries does not fit before the pixel data (room for 4)"},
    {"colour_table_absurd", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 46, 305402420); }); },
     "colour table of 305402420 entries"},
    {"no_colour_table",
     [] {
         return patched(indexedFile(), [](Bytes& b) {
             // With the pixel offset moved back to 54 and no table entries, the 8-bit file has no
             // palette at all.
             put32(b, 10, 54);
             put32(b, 46, 0);
         });
     },
     "has no colour table"},
    {"offset_in_headers", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 10, 20); }); },
     "offset, 20, lies inside the headers, which end at 54"},
    {"offset_past_end", [] { return patched(indexedFile(), [](Bytes& b) { put32(b, 10, 1000); }); },
     "offset, 1000, lies past the end of the file, at 78"},
    {"pixels_cut_short",
     [] {
         Bytes b = indexedFile();
         // 74 − 70 leaves 4 of the 8 pixel bytes the two 4-pixel rows need.
         b.resize(74);
         return b;
     },
     "it needs 8 bytes and the file has 4"},
    {"index_beyond_table", [] { return patched(indexedFile(), [](Bytes& b) { b[71] = 9; }); },
     "the pixel at (1, 1) uses colour 9, beyond the colour table of 4 entries"},
    {"masks_cut_short",
     [] {
         Bytes b = maskedFile();
         // The masks start at 54, so a 60-byte file stops inside the second one.
         b.resize(60);
         return b;
     },
     "ends inside its colour masks"},
    {"empty_red_mask", [] { return patched(maskedFile(), [](Bytes& b) { put32(b, 54, 0); }); },
     "the red mask is empty"},
    {"gappy_mask", [] { return patched(maskedFile(), [](Bytes& b) { put32(b, 54, 0xF0F); }); },
     "the red mask is not one run of bits"},
    {"overlapping_masks", [] { return patched(maskedFile(), [](Bytes& b) { put32(b, 58, 0x1F0); }); },
     "the green mask overlaps another mask"},
    {"mask_wider_than_pixel",
     [] {
         // 0x1F800 has a bit above bit 15, which a 16-bit pixel cannot hold.
         return patched(encodeBmp(Bitmap(2, 1, PixelFormat::masked(16, 0xF800, 0x7E0, 0x1F))),
                        [](Bytes& b) { put32(b, 54, 0x1F800); });
     },
     "the red mask does not fit in a 16-bit pixel"},
    {"huffman",
     [] {
         return patched(indexedFile(), [](Bytes& b) {
             // Under a 64-byte header the same compression codes name other schemes, as these two
             // cases' reasons show.
             put32(b, 14, 64);
             put16(b, 28, 1);
             put32(b, 30, 3);
         });
     },
     "OS/2 Huffman-compressed images are not supported"},
    {"rle24",
     [] {
         return patched(indexedFile(), [](Bytes& b) {
             put32(b, 14, 64);
             put16(b, 28, 24);
             put32(b, 30, 4);
         });
     },
     "RLE24-compressed images are not supported"},
    {"rle_cut_after_a_count",
     [] {
         // In these streams the fourth argument of rleFile is left at its default, so every
         // picture is 4 × 2 and bottom-up.
         return rleFile({4, 1, 0});
     },
     "the RLE data ends inside a run"},
    {"rle_run_past_row",
     [] {
         return rleFile({5, 1, 0, 0, 0, 1});
     },
     "an RLE run goes past the end of its row"},
    {"rle_run_on_without_line_ends",
     [] {
         return rleFile({8, 1, 0, 1});
     },
     "an RLE run goes past the end of its row"},
    {"rle_literal_past_row",
     [] {
         return rleFile({2, 1, 0, 3, 1, 2, 3, 0, 0, 1});
     },
     "literal run goes past the end of its row"},
    {"rle_literal_cut",
     [] {
         return rleFile({0, 4, 1, 2});
     },
     "ends inside a literal run"},
    {"rle_delta_past_row",
     [] {
         return rleFile({0, 2, 5, 0, 0, 1});
     },
     "delta moves past the end of its row"},
    {"rle_delta_past_last_row",
     [] {
         return rleFile({0, 2, 0, 3, 0, 1});
     },
     "delta moves past the last row"},
    {"rle_index_beyond_table",
     [] {
         // Colour 7 lies past the four table entries, so it must be refused even when it arrives
         // through a run.
         return rleFile({2, 7, 0, 1});
     },
     "uses colour 7, beyond the colour table of 4 entries"},
};

class Hazards : public testing::TestWithParam<Hazard> {};

// Reaching FAIL means readBmp accepted the file, and any exception other than BmpError escapes and
// fails the test as well.
TEST_P(Hazards, AreRefusedWithTheirOwnReason)
{
    const Bytes file = GetParam().make();
    try {
        readBmp(file);
        FAIL() << "decoded";
    } catch (const BmpError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
    }
}

// The name lambda gives each instance its case name, so these names must stay unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Files, Hazards, testing::ValuesIn(hazards),
                         [](const auto& info) { return std::string(info.param.name); });

// RLE streams other readers decode, each with the picture they give (top row
// first); pixels the stream leaves unset take colour-table entry 0.
struct RleCase {
    const char* name;
    Bytes stream;
    // The sign is passed to rleFile as the stored height, while the decoded bitmap's height is
    // checked as 2 either way.
    std::int32_t height; // negative: rows run top-down
    // Rows are listed top first, whatever order the stream writes them in.
    std::vector<std::vector<std::uint32_t>> rows;
};

void PrintTo(const RleCase& c, std::ostream* os)
{
    *os << c.name;
}

const RleCase rleCases[] = {
    {"delta_and_end_of_bitmap", {4, 2, 0, 0, 0, 2, 1, 0, 1, 3, 0, 1}, 2, {{0, 3, 0, 0}, {2, 2, 2, 2}}},
    {"top_down", {4, 2, 0, 0, 1, 3, 0, 1}, -2, {{2, 2, 2, 2}, {3, 0, 0, 0}}},
    {"ends_without_a_marker", {4, 1, 0, 0, 2, 3}, 2, {{3, 3, 0, 0}, {1, 1, 1, 1}}},
    {"codes_after_the_last_row", {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 9, 9}, 2, {{2, 2, 2, 2}, {1, 1, 1, 1}}},
    {"only_an_end_marker", {0, 1}, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
};

class RleDecoding : public testing::TestWithParam<RleCase> {};

TEST_P(RleDecoding, GivesThePictureOtherReadersGive)
{
    const RleCase& c = GetParam();
    const Bitmap bitmap = readBmp(rleFile(c.stream, c.height));
    // However the data was compressed, decoding yields a plain 8-bit indexed bitmap.
    EXPECT_EQ(bitmap.format(), PixelFormat::indexed(8));
    ASSERT_EQ(bitmap.height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.pixel(x, y), c.rows[std::size_t(y)][std::size_t(x)])
                << "at (" << x << ", " << y << ")";
}

INSTANTIATE_TEST_SUITE_P(Streams, RleDecoding, testing::ValuesIn(rleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rle, ASparseImageOfFewBytesIsDecoded)
{
    // 160 x 120 pixels from two bytes: an end-of-bitmap marker alone.
    Bytes b = rleFile({0, 1}, 120);
    // Widening the 4-pixel fixture to 160 pixels needs no more bytes, because the end-of-bitmap
    // marker ends the data at once.
    put32(b, 18, 160);
    const Bitmap bitmap = readBmp(b);
    EXPECT_EQ(bitmap.width(), 160);
    EXPECT_EQ(bitmap.height(), 120);
    // The far corner lies beyond every decoded code, so it must take entry 0.
    EXPECT_EQ(bitmap.pixel(159, 119), 0u);
}

TEST(Rle, Rle4AlternatesNibbles)
{
    Bytes b = rleFile({3, 0x12, 0, 0, 0, 4, 0x31, 0x20, 0, 1});
    // Bit count 4 with compression 2 turns the same fixture into an RLE4 file.
    put16(b, 28, 4);
    put32(b, 30, 2);
    const Bitmap bitmap = readBmp(b);
    // The bottom row, stored first, is the run of three that alternates the nibbles of 0x12 as 1,
    // 2, 1. The literal of four nibbles then fills the top row, and the pixels left unset stay at
    // 0.
    const std::uint32_t expected[2][4] = {{3, 1, 2, 0}, {1, 2, 1, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.pixel(x, y), expected[y][x]) << "at (" << x << ", " << y << ")";
}

} // namespace
} // namespace tessarine
