#!/usr/bin/env python3
"""Times Corvelle's thumbnails of a folder of pictures in each format beside
the same work done by the format's own command-line tools and by Pillow.

Usage: format_peers.py CORVELLE_CLI MAKE_THUMBNAILS CACHE_DIR
                       [--rounds N] [--box N] [--kinds KIND,...]

The corpus is CACHE_DIR/formats/KIND, which bench/setup-format-corpus.sh
makes from the wallpaper photographs: PNG, lossy WebP, HEIC without and
with a stored thumbnail, AVIF, LZW TIFF and GIF. For each kind every
contender makes a thumbnail of every picture of the folder (box BOX x BOX,
default 200), with one job:

  corvelle          `corvelle-cli thumbs --jobs 1` into an output folder, one
                    process for the folder; where that command does not take
                    the format, MAKE_THUMBNAILS (bench/make_thumbnails.cc),
                    which runs the picture maker of the album asked for one
                    box thumbnail per picture, the same thumbnail. Thumbnails
                    in the picture's format, JPEG for the formats that are
                    only read.
  pillow            Pillow in one process: Image.thumbnail (its reduce()
                    before the resampling), centred on white, saved as
                    Corvelle saves it (PNG, WebP quality 85, JPEG quality 80);
                    for PNG, WebP, TIFF and GIF
  dwebp -resize     dwebp -resize to the fitted size, PPM out, one process
                    per picture (libwebp's scaled decoding: decoding alone)
  heif-thumbnailer  heif-thumbnailer -s BOX, PNG out, one process per
                    picture (it takes a stored thumbnail where there is one)

The contenders of a kind take turns, round after round (in reverse order
every other round), and each ratio is Corvelle's time over the peer's in
the same round; the figures are the medians (and the range) of those
ratios, for wall time and for CPU time (user + system of the process and
its children). Before timing, each kind's pictures are read once as the
thumbnail creator reads them, to show how many were read reduced (a scaled
decoding, a stored thumbnail, a reduction by whole blocks).
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import album_peers  # noqa: E402  (measuring a process, finding Pillow)

KINDS = ["png", "webp", "heic", "heic-thumb", "avif", "tif", "gif"]
EXTENSIONS = {"png": ".png", "webp": ".webp", "heic": ".heic", "heic-thumb": ".heic",
              "avif": ".avif", "tif": ".tif", "gif": ".gif"}
PILLOW_KINDS = {"png", "webp", "tif", "gif"}
HEIF_KINDS = {"heic", "heic-thumb", "avif"}

PILLOW_THUMBS = r"""
import os
import sys
from PIL import Image
box = int(sys.argv[1])
out = sys.argv[2]
kind = sys.argv[3]
formats = {"png": ("PNG", ".png", {}), "webp": ("WEBP", ".webp", {"quality": 85})}
format, extension, options = formats.get(kind, ("JPEG", ".jpg", {"quality": 80}))
for path in sys.argv[4:]:
    with Image.open(path) as picture:
        picture.thumbnail((box, box))
        if picture.mode != "RGB":
            picture = picture.convert("RGB")
        sheet = Image.new("RGB", (box, box), (255, 255, 255))
        sheet.paste(picture, ((box - picture.width) // 2, (box - picture.height) // 2))
        stem = os.path.splitext(os.path.basename(path))[0]
        sheet.save(os.path.join(out, stem + "_pil" + extension), format, **options)
"""


def thumbs_takes(cli, picture, box):
    """Whether `corvelle-cli thumbs` makes a thumbnail of this picture's format."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([cli, "thumbs", "--jobs", "1", "-q", "--width", str(box),
                        "--height", str(box), "--output-folder", out, picture],
                       capture_output=True)
        return bool(os.listdir(out))


def corvelle_command(cli, maker, kind, folder, files, box, out):
    if thumbs_takes(cli, files[0], box):
        mask = os.path.join(folder, "*" + EXTENSIONS[kind])
        return "corvelle-cli thumbs", [cli, "thumbs", "--jobs", "1", "-q", "--width", str(box),
                                       "--height", str(box), "--output-folder", out, mask]
    return "make_thumbnails", [maker, str(box), out] + files


def contenders(cli, maker, kind, folder, files, sizes, box, out, python):
    how, command = corvelle_command(cli, maker, kind, folder, files, box, out)
    result = [("corvelle", command)]
    if python and kind in PILLOW_KINDS:
        result.append(("pillow", [python, "-c", PILLOW_THUMBS, str(box), out, kind] + files))
    if kind == "webp" and shutil.which("dwebp"):
        arguments = []
        for path, (width, height) in zip(files, sizes):
            if width < box and height < box:
                resize = ["0", "0"]  # smaller than the box: decoded whole
            elif width > height:
                resize = [str(box), "0"]
            else:
                resize = ["0", str(box)]
            stem = os.path.splitext(os.path.basename(path))[0]
            arguments += [path, *resize, os.path.join(out, stem + "_dwebp.ppm")]
        loop = ('while [ $# -gt 0 ]; do\n'
                '  if [ "$2" = 0 ] && [ "$3" = 0 ]; then dwebp -quiet "$1" -ppm -o "$4"\n'
                '  else dwebp -quiet "$1" -resize "$2" "$3" -ppm -o "$4"; fi\n'
                '  shift 4\n'
                'done')
        result.append(("dwebp -resize", ["bash", "-c", loop, "dwebp"] + arguments))
    if kind in HEIF_KINDS and shutil.which("heif-thumbnailer"):
        arguments = []
        for path in files:
            stem = os.path.splitext(os.path.basename(path))[0]
            arguments += [path, os.path.join(out, stem + "_heif.png")]
        loop = ('while [ $# -gt 0 ]; do heif-thumbnailer -s "$0" "$1" "$2"; shift 2; done')
        result.append(("heif-thumbnailer", ["bash", "-c", loop, str(box)] + arguments))
    return how, result


def read_sizes(maker, box, files):
    """Each picture's size as the thumbnail creator's reading delivers it, and
    as its file declares it."""
    output = subprocess.run([maker, "--show-reads", str(box)] + files, capture_output=True,
                            text=True, check=True).stdout
    sizes = []
    for line in output.splitlines():
        match = re.search(r": read (\d+) x (\d+) of (\d+) x (\d+)$", line)
        if match:
            sizes.append(((int(match[1]), int(match[2])), (int(match[3]), int(match[4]))))
    if len(sizes) != len(files):
        sys.exit(f"format_peers: {maker} --show-reads gave {len(sizes)} sizes for {len(files)} files")
    return sizes


def spread(values, digits=2):
    values = sorted(values)
    median = statistics.median(values)
    if len(values) == 1:
        return f"{median:.{digits}f}"
    return f"{median:.{digits}f} ({values[0]:.{digits}f}-{values[-1]:.{digits}f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("maker")
    parser.add_argument("cache")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--box", type=int, default=200)
    parser.add_argument("--kinds", default=",".join(KINDS))
    args = parser.parse_args()

    cli = os.path.abspath(args.cli)
    maker = os.path.abspath(args.maker)
    python = album_peers.system_python()
    rows = []
    for kind in args.kinds.split(","):
        folder = os.path.join(os.path.abspath(args.cache), "formats", kind)
        if not os.path.exists(os.path.join(folder, ".complete")):
            print(f"format_peers: no {kind} pictures; run bench/setup-format-corpus.sh",
                  file=sys.stderr)
            continue
        files = sorted(os.path.join(folder, n) for n in os.listdir(folder)
                       if n.endswith(EXTENSIONS[kind]) and not n.startswith("."))
        reads = read_sizes(maker, args.box, files)
        sizes = [whole for _, whole in reads]
        reduced = sum(1 for read, whole in reads if read != whole)
        pixels = sum(w * h for w, h in sizes) / 1e6
        with tempfile.TemporaryDirectory() as out:
            how, runs = contenders(cli, maker, kind, folder, files, sizes, args.box, out,
                                   python)
            figures = {name: [] for name, _ in runs}
            for round_number in range(args.rounds):
                order = runs if round_number % 2 == 0 else list(reversed(runs))
                for name, command in order:
                    figures[name].append(album_peers.run_measured(command, out, "format_peers"))
        rows.append((kind, len(files), pixels, reduced, how, figures))

    print()
    print(f"Thumbnails of each format, box {args.box} x {args.box}, one job, "
          f"{os.cpu_count()} cores, {args.rounds} rounds; ratio = Corvelle's time over the "
          f"peer's in the same round, median (range)")
    header = (f"{'kind':<11} {'files':>5} {'MP':>5} {'reduced':>7}  {'contender':<17} "
              f"{'wall s':>7} {'CPU s':>7} {'peak MiB':>8}  {'wall ratio':<18} {'CPU ratio':<18}")
    print(header)
    print("-" * len(header))
    makers = set()
    for kind, count, pixels, reduced, how, figures in rows:
        makers.add(how)
        ours = figures["corvelle"]
        lead = f"{kind:<11} {count:>5} {pixels:>5.0f} {reduced:>7}"
        for name, samples in figures.items():
            wall = statistics.median(w for w, _, _ in samples)
            cpu = statistics.median(c for _, c, _ in samples)
            peak = statistics.median(m for _, _, m in samples) / 1024
            wall_ratio = cpu_ratio = ""
            if name != "corvelle":
                wall_ratio = spread([o[0] / s[0] for o, s in zip(ours, samples)])
                cpu_ratio = spread([o[1] / s[1] for o, s in zip(ours, samples)])
            print(f"{lead:<30}  {name:<17} {wall:7.2f} {cpu:7.2f} {peak:8.1f}  "
                  f"{wall_ratio:<18} {cpu_ratio:<18}")
            lead = ""
        peers = [name for name in figures if name != "corvelle"]
        if len(peers) > 1:
            fastest = [min(figures[p][i][0] for p in peers) for i in range(len(ours))]
            print(f"{'':<30}  {'fastest peer':<17} {'':>7} {'':>7} {'':>8}  "
                  f"{spread([o[0] / f for o, f in zip(ours, fastest)]):<18}")
    print(f"corvelle: {', '.join(sorted(makers))}; reduced: pictures that the thumbnail "
          f"creator's reading delivered smaller than whole")

if __name__ == "__main__":
    main()
