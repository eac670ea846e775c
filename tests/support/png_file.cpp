/*
 * Decodes a PNG file with libpng into 8-bit RGBA, so tests can compare pixels whatever the file's
 * colour type and depth. readPng opens the file and asks libpng to widen every layout to four
 * samples per pixel. It then reads all rows into one buffer and narrows 16-bit samples to 8 bits
 * with rounding.
 */
#include "tests/support/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace tessarine::test {

RgbaImage readPng(const std::string& path)
{
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    RgbaImage out;
    std::vector<std::uint16_t> wide;
    std::vector<png_bytep> rows;
    // libpng jumps back here on a decode error after this point, and its structures are freed
    // before the throw. The FILE is closed by its unique_ptr.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("cannot decode " + path);
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    out.bitDepth = png_get_bit_depth(png, info) == 16 ? 16 : 8;
    // Palettes and low-depth grey are widened and tRNS becomes alpha. Grey is copied to red, green
    // and blue, and files with no alpha get an opaque filler after the colour.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, out.bitDepth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    // PNG stores 16-bit samples big-endian. Once swapped, each sample is read below as its low
    // byte, then its high byte.
    if (out.bitDepth == 16)
        png_set_swap(png); // native little-endian words
    // This call must follow the transforms, so that the row size below counts four samples at the
    // output depth.
    png_read_update_info(png, info);

    const std::size_t samples = std::size_t(out.width) * std::size_t(out.height) * 4;
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::uint8_t> raw(rowBytes * std::size_t(out.height));
    rows.resize(std::size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        rows[std::size_t(y)] = raw.data() + std::size_t(y) * rowBytes;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);

    out.pixels.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        if (out.bitDepth == 16) {
            const unsigned v = raw[2 * i] | (raw[2 * i + 1] << 8);
            // Rounds to the nearest value: 0x8080 (32896) gives 8421247 / 65535 = 128, and 65535
            // gives 255.
            out.pixels[i] = std::uint8_t((v * 255 + 32767) / 65535);
        } else {
            out.pixels[i] = raw[i];
        }
    }
    return out;
}

} // namespace tessarine::test
