// How zlib and libdeflate compress a sheet's frames at each level:
// deflate_levels SHEET FRAME_SIDE. Cuts the sheet into frames of the side
// given, as the run writes their rows (unfiltered, a filter byte before each
// row), and prints per library and level the time to compress them all, one
// thread, best of three, and the bytes they take.
#include "graphics/picture.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Every frame's rows as the encoder feeds them to deflate.
std::vector<std::vector<std::uint8_t>> framesOf(const tessarine::Bitmap& sheet, int side)
{
    // Whole bytes per pixel from the format's bit count: 32 bits gives 4, so a frame of side 16
    // copies 64 bytes from each sheet row.
    const std::size_t pixelBytes = std::size_t(sheet.format().bitsPerPixel) / 8;
    std::vector<std::vector<std::uint8_t>> frames;
    // Frames are taken row by row of the grid, left to right, and only where the whole side fits:
    // for a sheet 100 high and side 32, the tops are 0, 32 and 64, and the strip from 96 down is
    // left out.
    for (int top = 0; top + side <= sheet.height(); top += side)
        for (int left = 0; left + side <= sheet.width(); left += side) {
            std::vector<std::uint8_t>& rows = frames.emplace_back();
            for (int y = top; y < top + side; ++y) {
                // A 0 before each row is the filter byte for an unfiltered row, so a frame of side
                // s at 4 bytes per pixel gives s * (4s + 1) bytes.
                rows.push_back(0);
                const std::uint8_t* from = sheet.row(y) + std::size_t(left) * pixelBytes;
                rows.insert(rows.end(), from, from + std::size_t(side) * pixelBytes);
            }
        }
    return frames;
}

// Runs the compression three times and keeps the fastest time in milliseconds; the byte count
// returned is the last round's.
template <class Compress> std::pair<double, std::size_t> timed(const Compress& compress)
{
    double best = 1e30;
    std::size_t bytes = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        bytes = compress();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return {best, bytes};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: deflate_levels SHEET FRAME_SIDE\n");
        return 2;
    }
    try {
        const tessarine::Bitmap sheet = tessarine::loadSheet(argv[1]);
        const auto frames = framesOf(sheet, std::stoi(argv[2]));
        std::size_t raw = 0;
        for (const auto& f : frames)
            raw += f.size();
        // The total of every frame's row bytes, filter bytes included, shown in MiB (1 << 20
        // bytes).
        std::printf("%zu frames, %.1f MiB of rows\n", frames.size(), double(raw) / (1 << 20));
        std::printf("%-11s %5s %9s %11s\n", "library", "level", "ms", "KiB");
        // One output buffer serves every frame of both libraries; it is sized from zlib's bound
        // for the first frame, plus 64 bytes, since every frame has the same side.
        std::vector<std::uint8_t> out(compressBound(uLong(frames.front().size())) + 64);
        for (int level = 0; level <= 9; ++level) {
            z_stream z{};
            // Window bits 15 and memory level 8 give zlib's own wrapper at its default sizes, the
            // same stream type libdeflate_zlib_compress makes below.
            deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
            const auto [ms, bytes] = timed([&] {
                std::size_t total = 0;
                for (const auto& f : frames) {
                    // Resetting, not initialising again, makes each frame a stream of its own
                    // while the stream's memory is reused across frames and rounds.
                    deflateReset(&z);
                    z.next_in = const_cast<std::uint8_t*>(f.data());
                    z.avail_in = uInt(f.size());
                    z.next_out = out.data();
                    z.avail_out = uInt(out.size());
                    deflate(&z, Z_FINISH);
                    // The frame's compressed size is the part of the buffer deflate filled, the
                    // buffer's size less what is left in avail_out.
                    total += out.size() - z.avail_out;
                }
                return total;
            });
            deflateEnd(&z);
            std::printf("%-11s %5d %9.1f %11.1f\n", "zlib", level, ms, double(bytes) / 1024);
        }
        // libdeflate takes levels up to 12; a level it refuses gives a null compressor and is
        // skipped without a line.
        for (int level = 0; level <= 12; ++level) {
            libdeflate_compressor* c = libdeflate_alloc_compressor(level);
            if (!c)
                continue;
            const auto [ms, bytes] = timed([&] {
                std::size_t total = 0;
                for (const auto& f : frames)
                    total += libdeflate_zlib_compress(c, f.data(), f.size(), out.data(), out.size());
                return total;
            });
            libdeflate_free_compressor(c);
            std::printf("%-11s %5d %9.1f %11.1f\n", "libdeflate", level, ms, double(bytes) / 1024);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "deflate_levels: %s\n", e.what());
        return 1;
    }
}
