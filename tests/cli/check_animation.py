"""Reads tessarine-break's --animate files back with Pillow, frame by frame.

Cuts a generated sheet into frames and into an APNG and a GIF of them, with
and without --trim, and checks that every image of each animation is the
frame file of its place, that both loop for ever at the speed asked for, and
that a GIF whose frames have too many colours, or partly transparent pixels,
is refused with the reason and not written. Exits 77 (skipped) without Pillow.
Usage: check_animation.py TESSARINE_BREAK
"""
import os
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("Pillow is not installed")
    sys.exit(77)

tool = sys.argv[1]


def rgba(image):
    """The image as RGBA bytes, a transparent pixel as four zeros."""
    data = bytearray(image.convert("RGBA").tobytes())
    for i in range(0, len(data), 4):
        if data[i + 3] == 0:
            data[i:i + 4] = b"\0\0\0\0"
    return bytes(data)


def run(*args, ok=True):
    result = subprocess.run([tool, "-q", *args], capture_output=True, text=True)
    if ok and result.returncode != 0:
        sys.exit(f"FAIL: {' '.join(args)}: {result.stderr}")
    return result


def check(condition, what):
    if not condition:
        sys.exit(f"FAIL: {what}")


with tempfile.TemporaryDirectory() as work:
    # 4 x 2 cells of 16: sprites of a few colours on a transparent background, one cell empty.
    sheet = Image.new("RGBA", (64, 32), (0, 0, 0, 0))
    for cell in range(7):
        left, top = cell % 4 * 16, cell // 4 * 16
        for y in range(2 + cell % 3, 12 + cell % 4):
            for x in range(1 + cell, 14):
                sheet.putpixel((left + x, top + y), (40 * cell, 255 - 30 * cell, (x * 16) % 256, 255))
    path = os.path.join(work, "walk.png")
    sheet.save(path)
    frames = os.path.join(work, "frames")
    run("-W", "16", "-H", "16", "-p", "f#", "-o", frames, path)
    expected = [rgba(Image.open(os.path.join(frames, f"f{k}.png"))) for k in range(1, 9)]
    for options in ([], ["--trim"]):
        for kind in ("png", "gif"):
            animation = os.path.join(work, f"walk-{len(options)}.{kind}")
            run("-W", "16", "-H", "16", "--fps", "20", "--animate", animation, *options, "-o",
                os.path.join(work, f"out-{kind}-{len(options)}"), path)
            image = Image.open(animation)
            check(image.n_frames == 8, f"{animation}: {image.n_frames} frames")
            check(image.info.get("loop") == 0, f"{animation}: loop {image.info.get('loop')}")
            for k in range(8):
                image.seek(k)
                check(image.info.get("duration") == 50, f"{animation} frame {k + 1}: {image.info.get('duration')} ms")
                check(rgba(image) == expected[k], f"{animation} frame {k + 1} differs from f{k + 1}.png")
    # A GIF refuses frames of more than 256 colours, and partly transparent pixels.
    many = Image.new("RGB", (32, 32))
    for y in range(32):
        for x in range(32):
            many.putpixel((x, y), (x * 8, y * 8, 7))
    many.save(os.path.join(work, "many.png"))
    refused = run("--animate", os.path.join(work, "many.gif"), "-o", os.path.join(work, "m"),
                  os.path.join(work, "many.png"), ok=False)
    check(refused.returncode == 1 and "Frame 1 has 1024 colours, and a GIF frame holds at most 256" in refused.stderr,
          f"too many colours: {refused.stderr}")
    check(not os.path.exists(os.path.join(work, "many.gif")), "a refused GIF was written")
    glass = Image.new("RGBA", (8, 8), (10, 20, 30, 128))
    glass.save(os.path.join(work, "glass.png"))
    refused = run("--animate", os.path.join(work, "glass.gif"), "-o", os.path.join(work, "g"),
                  os.path.join(work, "glass.png"), ok=False)
    check(refused.returncode == 1 and "partly transparent" in refused.stderr, f"partly transparent: {refused.stderr}")
print("APNG and GIF animations read back by Pillow, frame by frame")
