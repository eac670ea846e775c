// Reads a BMP file and writes it back out: codec IN.bmp OUT.bmp.
#include "graphics/bmp.h"
#include "graphics/picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    // Status 2 is wrong usage; any failure after it, from loading, opening or writing, ends with
    // status 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: codec IN.bmp OUT.bmp\n");
        return 2;
    }
    try {
        const tessarine::Bitmap bitmap = tessarine::loadPicture(argv[1]);
        const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(argv[2]);
            return 1;
        }
        tessarine::writeBmp(bitmap, fd);
        // A close that fails also fails the run, so the status covers the whole file.
        return ::close(fd) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "codec: %s\n", e.what());
        return 1;
    }
}
