#!/usr/bin/env python3
"""Pillow's way with a layout: pillow_layout_break.py SHEET OX OY GX GY FW FH OUT_DIR.

Cuts the cells of a sheet with a margin and gaps, skipping cells whose alpha
is 0 throughout, and saves the rest as numbered BMP files.
"""
import sys

from PIL import Image


def main():
    sheet = sys.argv[1]
    ox, oy, gx, gy, fw, fh = (int(v) for v in sys.argv[2:8])
    out = sys.argv[8]
    image = Image.open(sheet)
    image.load()
    index = 0
    for top in range(oy, image.height - fh + 1, fh + gy):
        for left in range(ox, image.width - fw + 1, fw + gx):
            cell = image.crop((left, top, left + fw, top + fh))
            if cell.getchannel("A").getbbox() is None:
                continue
            index += 1
            cell.save(f"{out}/f_{index:05d}.bmp")


if __name__ == "__main__":
    main()
