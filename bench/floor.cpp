// The raw-write floor: floor SHEET.bmp FRAME_WIDTH FRAME_HEIGHT OUT_DIR [CORNERS].
// Maps an uncompressed bottom-up sheet and writes each whole frame of the
// plain grid from (0, 0), or each frame whose top-left corner is a line "X Y"
// of the file CORNERS, with one open, one write and one close from a single
// buffer that already holds the header, doing nothing else.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

std::uint32_t u32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: floor SHEET.bmp FRAME_WIDTH FRAME_HEIGHT OUT_DIR [CORNERS]\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    if (in < 0)
        return 1;
    // Mapped, not copied: the cheapest way to have the sheet in memory.
    const off_t size = ::lseek(in, 0, SEEK_END);
    void* mapped = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
    if (mapped == MAP_FAILED)
        return 1;
    ::close(in);
    const auto* sheet = static_cast<const std::uint8_t*>(mapped);

    const std::uint32_t offset = u32(&sheet[10]);
    const auto width = std::int32_t(u32(&sheet[18]));
    const auto height = std::int32_t(u32(&sheet[22]));
    const int bpp = sheet[28] | (sheet[29] << 8);
    const int fw = std::atoi(argv[2]), fh = std::atoi(argv[3]);
    const std::size_t bytesPerPixel = std::size_t(bpp) / 8;
    const std::size_t sheetStride = (std::size_t(width) * bpp + 31) / 32 * 4;
    const std::size_t frameStride = (std::size_t(fw) * bpp + 31) / 32 * 4;

    std::vector<std::uint8_t> frame(offset + frameStride * std::size_t(fh), 0);
    std::memcpy(frame.data(), sheet, offset);
    put32(&frame[2], std::uint32_t(frame.size()));
    put32(&frame[18], std::uint32_t(fw));
    put32(&frame[22], std::uint32_t(fh));
    put32(&frame[34], std::uint32_t(frameStride * std::size_t(fh)));

    std::vector<std::pair<int, int>> corners;
    if (argc == 6) {
        std::FILE* list = std::fopen(argv[5], "r");
        if (!list)
            return 1;
        for (int x, y; std::fscanf(list, "%d %d", &x, &y) == 2;)
            corners.emplace_back(x, y);
        std::fclose(list);
    } else {
        for (int top = 0; top + fh <= height; top += fh)
            for (int left = 0; left + fw <= width; left += fw)
                corners.emplace_back(left, top);
    }

    char name[4096];
    int index = 0;
    for (const auto& [left, top] : corners) {
        // File rows run bottom-up in both the sheet and the frame.
        for (int r = 0; r < fh; ++r) {
            const std::size_t sheetRow = std::size_t(height - 1 - (top + r));
            std::memcpy(frame.data() + offset + std::size_t(fh - 1 - r) * frameStride,
                        sheet + offset + sheetRow * sheetStride + std::size_t(left) * bytesPerPixel,
                        std::size_t(fw) * bytesPerPixel);
        }
        std::snprintf(name, sizeof name, "%s/f_%05d.bmp", argv[4], ++index);
        const int out = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || ::write(out, frame.data(), frame.size()) != ssize_t(frame.size()) || ::close(out) != 0)
            return 1;
    }
    return 0;
}
