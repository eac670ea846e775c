#!/usr/bin/env python3
"""Whole-process benchmark: contenders run side by side in interleaved rounds.

Each suite makes its inputs deterministically in a temporary directory, runs
every contender once per round (clearing the output folder before each run,
untimed), and prints per contender the median wall time, the range, the ratio
to the suite's baseline and the peak resident memory. With --cores 1,2,4,all
every table is one interleaved run per number of cores, shown side by side.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


# Other builds of tessarine-break run beside this one, as (name, path): a
# change measured against what it changes, in the same interleaved rounds.
OTHERS = []


def with_others(contenders, tool):
    """The contenders, each run of `tool` that writes frames followed by the same run of every other build."""
    result = []
    for name, argv, env in contenders:
        result.append((name, argv, env))
        if argv[0] == tool and name in ("tessarine-break", "grid run", "--sprites"):
            result += [(f"{name} ({other})", [path] + argv[1:], env) for other, path in OTHERS]
    return result


def run_once(argv, env=None):
    """Runs argv, returning (seconds, peak RSS in KiB).

    The peak comes from GNU time, a small parent: the child's own figure from
    this script would count the Python process it was forked from.
    """
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv,
                              stdout=subprocess.DEVNULL, env=env)
        elapsed = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit(f"benchmark: {' '.join(argv)} failed with status {proc.returncode}")
        return elapsed, int(report.read().split()[-1])


def clear(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def output_bytes(folder):
    return sum(os.path.getsize(os.path.join(root, f)) for root, _, files in os.walk(folder) for f in files)


# Contenders left out of every table, to measure a change quickly.
WITHOUT = set()


# Numbers of cores to run every table on, side by side (--cores); empty: as started.
CORES = []


def cpus_for(count, allowed):
    """The first `count` of the CPUs this process was started on ("all": every one)."""
    ordered = sorted(allowed)
    return set(ordered if count == "all" else ordered[:int(count)])


def measure_on(contenders, out_dir, rounds):
    """Runs the contenders in interleaved rounds on the CPUs set now: their times, peaks and bytes written."""
    times = {name: [] for name, _, _ in contenders}
    peaks = {name: 0 for name, _, _ in contenders}
    written = {name: 0 for name, _, _ in contenders}
    for _ in range(rounds):
        for name, argv, env in contenders:
            clear(out_dir)
            os.sync()
            seconds, rss = run_once(argv, env)
            times[name].append(seconds)
            peaks[name] = max(peaks[name], rss)
            written[name] = output_bytes(out_dir)
    return times, peaks, written


def measure(title, contenders, baseline, out_dir, rounds, note="", sizes=False):
    """contenders: list of (name, argv, env). Prints one table, with the bytes
    each contender wrote when `sizes`; with --cores, one interleaved run per
    number of cores and their medians side by side."""
    contenders = [c for c in contenders if c[0] not in WITHOUT or c[0] == baseline]
    if not CORES:
        times, peaks, written = measure_on(contenders, out_dir, rounds)
        base = statistics.median(times[baseline])
        print(f"\n{title}{note}  ({rounds} rounds, ratio to {baseline})")
        print(f"  {'contender':<18} {'median ms':>10} {'min-max ms':>17} {'ratio':>7} {'peak MiB':>9}"
              + (f" {'output MiB':>11}" if sizes else ""))
        for name, _, _ in contenders:
            t = times[name]
            med = statistics.median(t)
            print(f"  {name:<18} {med * 1000:>10.1f} {min(t) * 1000:>8.1f}-{max(t) * 1000:<8.1f} "
                  f"{med / base:>7.2f} {peaks[name] / 1024:>9.1f}"
                  + (f" {written[name] / 2**20:>11.2f}" if sizes else ""))
        return times
    allowed = os.sched_getaffinity(0)
    runs = {}
    try:
        for count in CORES:
            os.sched_setaffinity(0, cpus_for(count, allowed))
            runs[count] = measure_on(contenders, out_dir, rounds)
    finally:
        os.sched_setaffinity(0, allowed)
    print(f"\n{title}{note}  ({rounds} rounds per number of cores; median ms, ratio to {baseline})")
    heading = "".join(f" {f'{c} core' + ('s' if c != '1' else ''):>17}" for c in CORES)
    print(f"  {'contender':<26}{heading} {'peak MiB':>9}" + (f" {'output MiB':>11}" if sizes else ""))
    for name, _, _ in contenders:
        cells = ""
        for count in CORES:
            times = runs[count][0]
            med = statistics.median(times[name])
            cells += f" {med * 1000:>9.1f} {med / statistics.median(times[baseline]):>6.2f}x"
        peak = max(runs[c][1][name] for c in CORES)
        print(f"  {name:<26}{cells} {peak / 1024:>9.1f}"
              + (f" {runs[CORES[-1]][2][name] / 2**20:>11.2f}" if sizes else ""))
    return runs


def codec_suite(build, work, rounds):
    sheet = os.path.join(work, "sheet4096.bmp")
    subprocess.run([os.path.join(build, "bench", "make_sheet"), "4096", "4096", "bgr24", sheet], check=True)
    out = os.path.join(work, "out")
    target = os.path.join(out, "copy.bmp")
    measure("Read and write a 4096 x 4096 24-bit BMP (48 MiB)",
            [("cp", ["cp", sheet, target], None),
             ("tessarine codec", [os.path.join(build, "bench", "bench_codec"), sheet, target], None)],
            "cp", out, rounds)


SHEETS = [
    # (name, width, height, format, frame width, frame height)
    ("4096x4096 24-bit, 64x64", 4096, 4096, "bgr24", 64, 64),
    ("8192x8192 24-bit, 128x128", 8192, 8192, "bgr24", 128, 128),
    ("2048x2048 8-bit, 32x32", 2048, 2048, "indexed8", 32, 32),
    ("300x200 24-bit, 1x1", 300, 200, "bgr24", 1, 1),
    ("16384x256 32-bit alpha, 256x256", 16384, 256, "argb32", 256, 256),
]


def break_suite(build, work, rounds):
    here = os.path.dirname(os.path.abspath(__file__))
    magick_env = dict(os.environ, MAGICK_CONFIGURE_PATH=os.path.join(here, "imagemagick"))
    out = os.path.join(work, "out")
    for name, width, height, kind, fw, fh in SHEETS:
        sheet = os.path.join(work, "sheet.bmp")
        subprocess.run([os.path.join(build, "bench", "make_sheet"), str(width), str(height), kind, sheet],
                       check=True)
        frames = (width // fw) * (height // fh)
        contenders = [
            ("floor", [os.path.join(build, "bench", "bench_floor"), "1", sheet, str(fw), str(fh), out], None),
            ("floor, 2 threads", [os.path.join(build, "bench", "bench_floor"), "2", sheet, str(fw), str(fh), out],
             None),
            ("tessarine-break", [os.path.join(build, "cli", "tessarine-break"), "-q", "-W", str(fw), "-H", str(fh),
                                 "-p", "f_#####", "-o", out, sheet], None),
            # What durability costs: each frame's data on disk before it is named.
            ("--sync", [os.path.join(build, "cli", "tessarine-break"), "-q", "--sync", "-W", str(fw), "-H",
                        str(fh), "-p", "f_#####", "-o", out, sheet], None),
            ("Pillow", [sys.executable, os.path.join(here, "pillow_break.py"), sheet, str(fw), str(fh), out], None),
            ("ImageMagick", ["/usr/bin/convert", sheet, "-crop", f"{fw}x{fh}", "+repage", "+adjoin",
                             os.path.join(out, "f_%04d.bmp")], magick_env),
        ]
        contenders = with_others(contenders, os.path.join(build, "cli", "tessarine-break"))
        size_mib = os.path.getsize(sheet) / 2**20
        measure(f"{name}: {frames} frames", contenders, "floor", out, rounds,
                note=f" (sheet {size_mib:.1f} MiB)")
        os.remove(sheet)


def layout_suite(build, work, rounds):
    """A 4096 x 4096 32-bit sheet with alpha, an 8 px margin, 2 px gaps and
    62 x 62 cells, a quarter of them empty."""
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(work, "out")
    sheet = os.path.join(work, "layout.bmp")
    subprocess.run([os.path.join(build, "bench", "make_layout_sheet"), "4096", "4096", "8", "2", "62", "argb32",
                    sheet], check=True)
    tool = os.path.join(build, "cli", "tessarine-break")
    layout = ["--offset", "8,8", "--gap", "2,2", "-W", "62", "-H", "62"]
    # The floor writes the very frames the run writes, from their corners.
    listed = subprocess.run([tool, "-n", "-q"] + layout + ["--skip-empty", "-o", out, sheet], check=True,
                            capture_output=True, text=True).stdout.splitlines()
    corners = os.path.join(work, "corners.txt")
    with open(corners, "w") as f:
        for line in listed:
            _, x, y, _ = line.split("\t")
            f.write(f"{x} {y}\n")
    contenders = [
        ("floor", [os.path.join(build, "bench", "bench_floor"), "1", sheet, "62", "62", out, corners], None),
        ("floor, 2 threads", [os.path.join(build, "bench", "bench_floor"), "2", sheet, "62", "62", out, corners],
         None),
        ("tessarine-break", [tool, "-q"] + layout + ["--skip-empty", "-p", "f_#####", "-o", out, sheet], None),
        ("Pillow", [sys.executable, os.path.join(here, "pillow_layout_break.py"), sheet, "8", "8", "2", "2", "62", "62",
                    out], None),
        # The skip test's cost: a dry run that plans with it, and one that does not.
        ("plan, no skipping", [tool, "-n", "-q"] + layout + ["-o", out, sheet], None),
        ("plan, skipping", [tool, "-n", "-q"] + layout + ["--skip-empty", "-o", out, sheet], None),
        # Finding the grid costs a small part of the run that writes the frames.
        ("--detect", [tool, "--detect", sheet], None),
    ]
    contenders = with_others(contenders, tool)
    size_mib = os.path.getsize(sheet) / 2**20
    measure(f"4096x4096 32-bit alpha, margin 8, gap 2, 62x62 cells: {len(listed)} frames, a quarter of the cells empty",
            contenders, "floor", out, rounds, note=f" (sheet {size_mib:.1f} MiB)")
    os.remove(sheet)


PNG_SHEETS = [
    # (name, width, height, kind, frame side)
    ("4096x4096 RGBA 8 PNG, 64x64", 4096, 4096, "rgba", 64),
    ("2048x2048 palette PNG, 32x32", 2048, 2048, "palette", 32),
]


def png_suite(build, work, rounds):
    """PNG sheets cut into PNG frames, against Pillow, ImageMagick and libvips."""
    here = os.path.dirname(os.path.abspath(__file__))
    magick_env = dict(os.environ, MAGICK_CONFIGURE_PATH=os.path.join(here, "imagemagick"))
    out = os.path.join(work, "out")
    for name, width, height, kind, side in PNG_SHEETS:
        sheet = os.path.join(work, "sheet.png")
        subprocess.run([sys.executable, os.path.join(here, "make_png_sheet.py"), str(width), str(height), str(side),
                        kind, sheet], check=True)
        contenders = [
            ("tessarine-break", [os.path.join(build, "cli", "tessarine-break"), "-q", "-W", str(side), "-H", str(side),
                                 "-p", "f_#####", "-o", out, sheet], None),
            ("--detect", [os.path.join(build, "cli", "tessarine-break"), "--detect", sheet], None),
            ("Pillow", [sys.executable, os.path.join(here, "pillow_break.py"), sheet, str(side), str(side), out, "png"],
             None),
            ("ImageMagick", ["/usr/bin/convert", sheet, "-crop", f"{side}x{side}", "+repage", "+adjoin",
                             os.path.join(out, "f_%04d.png")], magick_env),
            # One pyramid level of tiles without overlap is exactly the frames.
            ("libvips dzsave", ["/usr/bin/vips", "dzsave", sheet, os.path.join(out, "tiles"), "--depth", "one",
                                "--overlap", "0", "--tile-size", str(side), "--suffix", ".png"], None),
        ]
        contenders = with_others(contenders, os.path.join(build, "cli", "tessarine-break"))
        frames = (width // side) * (height // side)
        measure(f"{name}: {frames} PNG frames", contenders, "tessarine-break", out, rounds,
                note=f" (sheet {os.path.getsize(sheet) / 2**20:.1f} MiB)", sizes=True)
        os.remove(sheet)


def sprites_suite(build, work, rounds):
    """A 4096 x 4096 32-bit sheet with alpha of 768 sprites of up to 61 x 61 pixels, 128 pixels apart (a
    quarter of 1024 places empty): cut with --sprites, against a grid run that writes as many frames of
    the same size from the same sheet (cells of the sprites' frame size, 128 pixels apart, empty ones
    skipped), and the sprites' dry run, which finds them and plans the frames."""
    out = os.path.join(work, "out")
    sheet = os.path.join(work, "sprites.bmp")
    subprocess.run([os.path.join(build, "bench", "make_layout_sheet"), "4096", "4096", "0", "65", "63", "argb32",
                    sheet], check=True)
    tool = os.path.join(build, "cli", "tessarine-break")
    # The sprites' frame size, from one frame written.
    clear(out)
    subprocess.run([tool, "-q", "--sprites", "-s", "0", "-p", "f_#####", "-o", out, sheet], check=True)
    with open(os.path.join(out, "f_00000.bmp"), "rb") as f:
        header = f.read(26)
    side_w, side_h = int.from_bytes(header[18:22], "little"), abs(int.from_bytes(header[22:26], "little", signed=True))
    frames = len(os.listdir(out))
    grid = ["--gap", f"{128 - side_w},{128 - side_h}", "-W", str(side_w), "-H", str(side_h), "--skip-empty"]
    contenders = [
        ("grid run", [tool, "-q"] + grid + ["-p", "f_#####", "-o", out, sheet], None),
        ("--sprites", [tool, "-q", "--sprites", "-p", "f_#####", "-o", out, sheet], None),
        ("--sprites, dry run", [tool, "-n", "-q", "--sprites", "-o", out, sheet], None),
    ]
    contenders = with_others(contenders, tool)
    measure(f"4096x4096 32-bit alpha, {frames} sprites in frames of {side_w}x{side_h}", contenders, "grid run", out,
            rounds, note=f" (sheet {os.path.getsize(sheet) / 2**20:.1f} MiB)")
    os.remove(sheet)


def many_suite(build, work, rounds):
    """A folder of 100 sheets of 512 x 256 24-bit pixels, 32 frames of 64 x 64 each: one process cutting
    them one after another (each on every core), against a process per sheet, as many at once as there
    are cores (xargs -P)."""
    out = os.path.join(work, "out")
    folder = os.path.join(work, "sheets")
    clear(folder)
    for k in range(100):
        subprocess.run([os.path.join(build, "bench", "make_sheet"), "512", "256", "bgr24",
                        os.path.join(folder, f"s{k:03}.bmp")], check=True)
    tool = os.path.join(build, "cli", "tessarine-break")
    cut = ["-q", "-W", "64", "-H", "64"]
    contenders = [
        ("one after another", [tool] + cut + ["-o", out, folder], None),
        ("several at once", ["/bin/sh", "-c", f'ls "{folder}"/*.bmp | xargs -P "$(nproc)" -n 1 "{tool}" '
                             + " ".join(cut) + f' -o "{out}"'], None),
    ]
    measure("100 sheets of 512x256 24-bit, 3200 frames of 64x64", contenders, "one after another", out, rounds)
    shutil.rmtree(folder, ignore_errors=True)


SUITES = {"codec": codec_suite, "break": break_suite, "layout": layout_suite, "png": png_suite,
          "sprites": sprites_suite, "many": many_suite}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build", help="the CMake build folder")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cpus", help="run everything on these CPUs only, e.g. 0,1 for a 2-core machine")
    parser.add_argument("--cores", help="run every table on each of these numbers of cores, side by side, "
                        "e.g. 1,2,4,all (the first N of the CPUs it was started on)")
    parser.add_argument("--other", action="append", default=[], metavar="NAME=PATH",
                        help="also run another build's tessarine-break beside this one's")
    parser.add_argument("--without", action="append", default=[], metavar="CONTENDER",
                        help="leave a contender out (not a suite's baseline), e.g. ImageMagick")
    parser.add_argument("suites", nargs="*", default=list(SUITES))
    args = parser.parse_args()
    WITHOUT.update(args.without)
    OTHERS.extend(tuple(o.split("=", 1)) for o in args.other)
    if args.cpus:
        os.sched_setaffinity(0, {int(c) for c in args.cpus.split(",")})
    if args.cores:
        # A number of cores the machine lacks, or has exactly, is "all" again.
        available = len(os.sched_getaffinity(0))
        CORES.extend(c.strip() for c in args.cores.split(",")
                     if c.strip() == "all" or int(c) < available)
    work = tempfile.mkdtemp(prefix="tessarine-bench-")
    try:
        for name in args.suites:
            SUITES[name](os.path.abspath(args.build), work, args.rounds)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
