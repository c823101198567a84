#!/usr/bin/env python3
"""Times Pillow making the files that picture_maker_bench's first case makes.

Usage: site_files_pillow.py PHOTO [PICTURE_MAKER_BENCH_JSON]

For one JPEG photograph: a web copy whose longer side is 1600 pixels,
read in draft mode at the web size (libjpeg's reduced decoding, as ours),
scaled with LANCZOS and saved at quality 85; then crop thumbnails of
120 x 120 and 240 x 240 made from the web copy with the BOX filter
(ImageOps.fit) and saved at quality 85. Figures are CPU seconds per
photograph (the median of several runs), as Google Benchmark's CPU column
counts them; Pillow's steps are timed apart too. With the benchmark's JSON
output (--benchmark_out, JSON format) our figures are set beside them.

Run it with the system interpreter (/usr/bin/python3), which Debian's
python3-pil belongs to.
"""

import json
import os
import statistics
import sys
import tempfile
import time

from PIL import Image, ImageOps

WEB_SIDE = 1600
THUMB_BOXES = (120, 240)
# The file names a site gives them, after the photograph's stem.
FILE_SUFFIXES = {"web": "_thumb_web.jpg", 120: "_thumb.jpg", 240: "_thumb@2x.jpg"}
QUALITY = 85
RUNS = 15


def resample(name):
    # Pillow 9.1 moved the constants into Image.Resampling.
    return getattr(getattr(Image, "Resampling", Image), name)


def web_size(size):
    width, height = size
    scale = WEB_SIDE / max(width, height)
    if scale >= 1:
        return size
    return max(1, round(width * scale)), max(1, round(height * scale))


def make_files(photo, out, steps, stem="photo"):
    """Makes the three files, named after `stem` as a site names them; adds
    each step's CPU seconds to `steps`."""
    clock = time.process_time
    start = clock()
    with Image.open(photo) as picture:
        picture.draft("RGB", web_size(picture.size))
        picture = picture.convert("RGB")
        orientation = picture.getexif().get(0x0112, 1)
        if orientation != 1:
            picture = ImageOps.exif_transpose(picture)
    decoded = clock()
    web = picture.resize(web_size(picture.size), resample("LANCZOS"))
    scaled = clock()
    web.save(os.path.join(out, stem + FILE_SUFFIXES["web"]), quality=QUALITY)
    encoded = clock()
    for box in THUMB_BOXES:
        thumb = ImageOps.fit(web, (box, box), method=resample("BOX"))
        thumb.save(os.path.join(out, stem + FILE_SUFFIXES[box]), quality=QUALITY)
    done = clock()
    for name, seconds in (("decode", decoded - start), ("scale", scaled - decoded),
                          ("encode", encoded - scaled), ("thumbnails", done - encoded),
                          ("total", done - start)):
        steps.setdefault(name, []).append(seconds)


def ours(json_path):
    """Our CPU milliseconds per benchmark, from Google Benchmark's JSON."""
    with open(json_path) as f:
        report = json.load(f)
    figures = {}
    for bench in report["benchmarks"]:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench.get("time_unit", "ns")]
        figures[bench["name"]] = bench["cpu_time"] * scale
    return figures


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    photo = sys.argv[1]
    steps = {}
    with tempfile.TemporaryDirectory() as out:
        make_files(photo, out, {})  # warm-up
        for _ in range(RUNS):
            make_files(photo, out, steps)
    pillow = {name: statistics.median(values) * 1e3 for name, values in steps.items()}
    print("Pillow %s, %s (CPU ms, median of %d)" % (Image.__version__, photo, RUNS))
    for name in ("decode", "scale", "encode", "thumbnails", "total"):
        print("  %-11s %7.1f" % (name, pillow[name]))
    if len(sys.argv) > 2:
        figures = ours(sys.argv[2])
        total = figures.get("BM_SiteFilesOfOnePhotograph")
        if total:
            print("Corvelle: %.1f ms for the three files, %.2f of Pillow's time"
                  % (total, total / pillow["total"]))
        for name, step in (("BM_StepDecodeReduced", "decode"), ("BM_StepScaleWebCopy", "scale"),
                           ("BM_StepEncodeWebCopy", "encode"),
                           ("BM_StepThumbnailsFromWebCopy", "thumbnails")):
            if name in figures:
                print("  %-11s %7.1f  (Pillow %.1f)" % (step, figures[name], pillow[step]))


if __name__ == "__main__":
    main()
