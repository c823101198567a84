#!/usr/bin/env python3
"""Times an album run over real photographs beside the tools people pick for
the same thumbnails.

Usage: album_peers.py CORVELLE_CLI CACHE_DIR [--rounds N] [--box N]

The corpus is the JPEG photographs that Debian's wallpaper packages ship
(bench/setup-album-corpus.sh installs them), re-encoded once into
CACHE_DIR/corpus as camera-like baseline JPEG at quality 92. Each contender
runs as one process per turn, the contenders taking turns round after round;
the figures are the medians of wall time, CPU time (user + system) and the
peak resident memory of the process and its children:

  corvelle -j1  corvelle-cli album --jobs 1 (one thread)
  corvelle      corvelle-cli album with its default number of jobs
  pillow        Pillow: draft mode, BOX filter, centred on white, quality 80
  vips          vipsthumbnail, one process for every picture
  djpeg 1/8     djpeg -scale 1/8 of every picture: entropy decoding alone

Our ratios are to Pillow's one-core time.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATES = os.path.join(HERE, "..", "examples", "templates")
WALLPAPER_FOLDERS = ["/usr/share/wallpapers", "/usr/share/backgrounds/mate"]

PILLOW_THUMBS = r"""
import sys
from PIL import Image
import os
box = int(sys.argv[1])
out = sys.argv[2]
for path in sys.argv[3:]:
    with Image.open(path) as picture:
        picture.draft("RGB", (box, box))
        picture = picture.convert("RGB")
        picture.thumbnail((box, box), Image.BOX)
        sheet = Image.new("RGB", (box, box), (255, 255, 255))
        sheet.paste(picture, ((box - picture.width) // 2, (box - picture.height) // 2))
        stem = os.path.splitext(os.path.basename(path))[0]
        sheet.save(os.path.join(out, stem + "_pil.jpg"), quality=80)
"""


def system_python():
    """Debian's python3-pil belongs to the system interpreter."""
    for candidate in ("/usr/bin/python3", "python3"):
        if shutil.which(candidate) and subprocess.run(
                [candidate, "-c", "import PIL"], capture_output=True).returncode == 0:
            return candidate
    return None


def build_corpus(cache):
    """Re-encodes every wallpaper photograph once; returns the corpus folder."""
    corpus = os.path.join(cache, "corpus")
    done = os.path.join(corpus, ".complete")
    if os.path.exists(done):
        return corpus
    python = system_python()
    if python is None:
        sys.exit("album_peers: Pillow (python3-pil) is needed to build the corpus")
    sources = []
    for folder in WALLPAPER_FOLDERS:
        for root, _, names in os.walk(folder):
            sources += [os.path.join(root, n) for n in sorted(names)
                        if n.lower().endswith((".jpg", ".jpeg"))]
    if not sources:
        sys.exit("album_peers: no wallpapers found; run bench/setup-album-corpus.sh")
    os.makedirs(corpus, exist_ok=True)
    script = r"""
import os, sys
from PIL import Image
corpus = sys.argv[1]
seen = set()
for index, path in enumerate(sys.argv[2:]):
    with Image.open(path) as picture:
        picture = picture.convert("RGB")
        key = (picture.size, picture.resize((8, 8)).tobytes())
        if key in seen:
            continue  # the same photograph in another size folder
        seen.add(key)
        name = "photo%03d.jpg" % index
        picture.save(os.path.join(corpus, name), quality=92, subsampling="4:2:0",
                     progressive=False, optimize=False)
"""
    subprocess.run([python, "-c", script, corpus] + sources, check=True)
    open(done, "w").close()
    return corpus


def pictures(folder):
    return sorted(os.path.join(folder, n) for n in os.listdir(folder)
                  if n.endswith(".jpg") and "_thumb" not in n)


def run_measured(command, cwd, who="album_peers"):
    """Wall seconds, CPU seconds and peak KiB of one process tree; a failure
    ends the script `who` with the command's message."""
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    error = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{who}: {command[0]} failed: {error.strip()}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def contenders(cli, box, work, out, python):
    album = [cli, "album", "--root", work, "--index-template", os.path.join(TEMPLATES, "index.html"),
             "--picture-template", os.path.join(TEMPLATES, "picture.html"),
             "--width", str(box), "--height", str(box), "--columns", "4"]
    files = pictures(work)
    has_jobs = b"--jobs" in subprocess.run([cli, "album", "--help"],
                                           capture_output=True).stdout
    result = []
    if has_jobs:
        result.append(("corvelle -j1", album + ["--jobs", "1"]))
        result.append(("corvelle", album))
    else:
        result.append(("corvelle -j1", album))
    if python:
        result.append(("pillow", [python, "-c", PILLOW_THUMBS, str(box), out] + files))
    if shutil.which("vipsthumbnail"):
        result.append(("vips", ["vipsthumbnail", "-s", f"{box}x{box}",
                                "-o", os.path.join(out, "%s_vips.jpg[Q=80]")] + files))
    if shutil.which("djpeg"):
        loop = 'for f in "$@"; do djpeg -scale 1/8 "$f" >/dev/null; done'
        result.append(("djpeg 1/8", ["bash", "-c", loop, "djpeg"] + files))
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("cache")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--box", type=int, default=200)
    args = parser.parse_args()

    corpus = build_corpus(os.path.abspath(args.cache))
    python = system_python()
    with tempfile.TemporaryDirectory() as scratch:
        work = os.path.join(scratch, "album")
        out = os.path.join(scratch, "peers")
        os.makedirs(work)
        os.makedirs(out)
        for path in pictures(corpus):
            shutil.copy(path, work)
        files = pictures(work)
        pixels = 0
        runs = contenders(os.path.abspath(args.cli), args.box, work, out, python)
        figures = {name: [] for name, _ in runs}
        for _ in range(args.rounds):
            for name, command in runs:
                figures[name].append(run_measured(command, work))
        if python:
            pixels = int(subprocess.run(
                [python, "-c", "import sys\nfrom PIL import Image\n"
                 "print(sum(Image.open(p).size[0] * Image.open(p).size[1] for p in sys.argv[1:]))"]
                + files, capture_output=True, text=True).stdout or 0)

    print()
    print(f"Album of {len(files)} photographs ({pixels / 1e6:.0f} megapixels), "
          f"box {args.box} x {args.box}, {os.cpu_count()} cores, "
          f"median of {args.rounds} rounds")
    header = f"{'contender':<14} {'wall s':>8} {'CPU s':>8} {'peak MiB':>9} {'wall/Pillow':>12}"
    print(header)
    print("-" * len(header))
    pillow_wall = None
    if "pillow" in figures:
        pillow_wall = statistics.median(w for w, _, _ in figures["pillow"])
    for name, samples in figures.items():
        wall = statistics.median(w for w, _, _ in samples)
        cpu = statistics.median(c for _, c, _ in samples)
        peak = statistics.median(m for _, _, m in samples) / 1024
        ratio = f"{wall / pillow_wall:12.2f}" if pillow_wall else f"{'-':>12}"
        print(f"{name:<14} {wall:8.2f} {cpu:8.2f} {peak:9.1f} {ratio}")


if __name__ == "__main__":
    main()
