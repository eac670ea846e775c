// Writes a deterministic sheet of sprites on a grid with a margin and gaps:
// make_layout_sheet WIDTH HEIGHT MARGIN GAP CELL argb32|bgr24 OUT.bmp.
// The background is transparent (argb32) or magenta (bgr24); every fourth
// cell is left empty, and the rest hold a blob of a size of its own.
#include "graphics/bmp.h"
#include "tests/support/shaded_cells.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tessarine;

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: make_layout_sheet WIDTH HEIGHT MARGIN GAP CELL argb32|bgr24 OUT.bmp\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const int margin = std::atoi(argv[3]), gap = std::atoi(argv[4]), cell = std::atoi(argv[5]);
    const bool alpha = std::string(argv[6]) == "argb32";
    const PixelFormat format =
        alpha ? PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000) : PixelFormat::bgr24();
    const std::uint32_t background = alpha ? 0x00000000 : 0xFF00FF;
    Bitmap sheet(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sheet.setPixel(x, y, background);
    // Every fourth cell left empty, so that the layout's empty cells are skipped.
    test::drawShadedCells(sheet, margin, gap, cell, 4, true, alpha ? 0xFF000000 : 0);
    const int fd = ::open(argv[7], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(argv[7]);
        return 1;
    }
    writeBmp(sheet, fd);
    return ::close(fd) == 0 ? 0 : 1;
}
