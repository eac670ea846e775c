#!/usr/bin/env python3
"""Pillow's way: pillow_break.py SHEET FRAME_WIDTH FRAME_HEIGHT OUT_DIR [EXTENSION].

Frames are saved at Pillow's defaults as EXTENSION files (bmp unless given).
"""
import sys

from PIL import Image


def main():
    sheet, fw, fh, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    extension = sys.argv[5] if len(sys.argv) > 5 else "bmp"
    image = Image.open(sheet)
    image.load()
    index = 0
    for top in range(0, image.height - fh + 1, fh):
        for left in range(0, image.width - fw + 1, fw):
            index += 1
            image.crop((left, top, left + fw, top + fh)).save(f"{out}/f_{index:05d}.{extension}")


if __name__ == "__main__":
    main()
