#!/usr/bin/env python3
"""Times the resizes of resize_bench with Pillow and prints both side by side.

Usage: compare_pillow.py [RESIZE_BENCH_JSON]

The JSON file is resize_bench's --benchmark_out (JSON format); without it
only Pillow's figures are printed. Figures are source megapixels per second.
Each of our modes is paired with the Pillow filter closest to it in kind and
support: the averaging stretch with BOX, the nearest-pixel stretch with
NEAREST, the triangle with BILINEAR, the support-1 Hermite with HAMMING, the
cubics (Bell, B-spline, Mitchell) with BICUBIC and Lanczos3 with LANCZOS.
"""

import json
import os
import sys
import time

from PIL import Image

RESIZES = [(3000, 2000, 160, 107), (400, 300, 600, 450)]

PAIRS = [
    ("halftone", "BOX"),
    ("nearest", "NEAREST"),
    ("triangle", "BILINEAR"),
    ("hermite", "HAMMING"),
    ("bell", "BICUBIC"),
    ("bspline", "BICUBIC"),
    ("lanczos3", "LANCZOS"),
    ("mitchell", "BICUBIC"),
]

MIN_SECONDS = 0.5


def resample_filter(name):
    # Pillow 9.1 moved the constants into Image.Resampling.
    holder = getattr(Image, "Resampling", Image)
    return getattr(holder, name)


def pillow_rate(picture, size, filter_name):
    """Source megapixels per second (of CPU time, as resize_bench counts)."""
    chosen = resample_filter(filter_name)
    picture.resize(size, chosen)  # warm-up
    runs = 0
    start = time.process_time()
    elapsed = 0.0
    while elapsed < MIN_SECONDS or runs < 3:
        picture.resize(size, chosen)
        runs += 1
        elapsed = time.process_time() - start
    return picture.width * picture.height / 1e6 * runs / elapsed


def label(mode, resize):
    sw, sh, dw, dh = resize
    return f"{mode}/{sw}x{sh}->{dw}x{dh}"


def our_rates(path):
    if not path:
        return {}
    with open(path, encoding="utf-8") as handle:
        report = json.load(handle)
    rates = {}
    for entry in report.get("benchmarks", []):
        if entry.get("run_type", "iteration") != "iteration" or "MP/s" not in entry:
            continue
        # Options such as a minimum time are appended to the name: "/min_time:0.500".
        name = entry["name"].split("/min_time:")[0]
        rates[name] = entry["MP/s"]
    return rates


def main():
    ours = our_rates(sys.argv[1] if len(sys.argv) > 1 else None)
    print()
    print(f"Resize speed, source megapixels per second (Pillow {Image.__version__}, one thread)")
    header = f"{'resize':<32} {'Corvelle':>10}   {'Pillow':<9} {'Pillow MP/s':>11}   ratio"
    print(header)
    print("-" * len(header))
    pillow_cache = {}
    for resize in RESIZES:
        sw, sh, dw, dh = resize
        picture = Image.frombytes("RGB", (sw, sh), os.urandom(sw * sh * 3))
        for mode, filter_name in PAIRS:
            key = (resize, filter_name)
            if key not in pillow_cache:
                pillow_cache[key] = pillow_rate(picture, (dw, dh), filter_name)
            theirs = pillow_cache[key]
            name = label(mode, resize)
            mine = ours.get(name)
            mine_text = f"{mine:10.1f}" if mine is not None else f"{'-':>10}"
            ratio = f"{mine / theirs:5.2f}x" if mine is not None else ""
            print(f"{name:<32} {mine_text}   {filter_name:<9} {theirs:11.1f}   {ratio}")


if __name__ == "__main__":
    main()
