// Writes a deterministic test sheet: make_sheet WIDTH HEIGHT FORMAT OUT.bmp,
// where FORMAT is indexed8, bgr24 or argb32.
#include "graphics/bmp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tessarine;

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_sheet WIDTH HEIGHT indexed8|bgr24|argb32 OUT.bmp\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const std::string kind = argv[3];
    PixelFormat format;
    std::vector<ColourEntry> table;
    // A full palette of 256 entries, one per 8-bit index; the third component is i * 7 cut to a
    // byte, so index 40 gives 280 - 256 = 24.
    if (kind == "indexed8") {
        format = PixelFormat::indexed(8);
        for (int i = 0; i < 256; ++i)
            table.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    } else if (kind == "bgr24") {
        format = PixelFormat::bgr24();
    } else if (kind == "argb32") {
        format = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    } else {
        std::fprintf(stderr, "make_sheet: unknown format %s\n", argv[3]);
        return 2;
    }
    Bitmap sheet(width, height, format, table);
    // A linear congruential generator seeded with 1 fills the raw bytes of each row with its top
    // byte, so the same arguments always give the same file.
    std::uint32_t state = 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = sheet.row(y);
        // The bytes are written whatever the format, so an argb32 sheet gets random alpha and an
        // indexed8 sheet any index of the table.
        for (std::size_t i = 0; i < sheet.rowBytes(); ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = std::uint8_t(state >> 24);
        }
    }
    // As in codec, 1 is the status where the output cannot be opened or closed.
    const int fd = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(argv[4]);
        return 1;
    }
    writeBmp(sheet, fd);
    return ::close(fd) == 0 ? 0 : 1;
}
