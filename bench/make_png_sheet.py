#!/usr/bin/env python3
"""Writes a deterministic PNG sheet of sprites: make_png_sheet.py WIDTH HEIGHT CELL rgba|palette OUT.png.

Each cell holds a shaded blob of a size of its own on a transparent (rgba) or
flat (palette) background, as sprite sheets do, so that the frames compress
as real ones would.
"""
import sys

from PIL import Image, ImageDraw


def main():
    width, height, cell = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    kind, out = sys.argv[4], sys.argv[5]
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    index = 0
    for top in range(0, height, cell):
        for left in range(0, width, cell):
            index += 1
            inset = 2 + index * 7 % (cell // 4)
            for ring in range(0, cell // 2 - inset, 2):
                shade = (index * 37 + ring * 9) % 256
                draw.ellipse((left + inset + ring, top + inset + ring // 2, left + cell - inset - ring,
                              top + cell - inset - ring), fill=(shade, 255 - shade, (index * 11) % 256, 255))
    if kind == "palette":
        image = image.convert("RGB").quantize(256)
    image.save(out)


if __name__ == "__main__":
    main()
