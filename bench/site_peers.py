#!/usr/bin/env python3
"""Times publishing a site of real photographs beside the tools people pick
for the same job.

Usage: site_peers.py CORVELLE_CLI CACHE_DIR [--rounds N] [--thumbsup PATH]

SOURCE is the photographs of the album benchmark's corpus (see
album_peers.py) of 1.7 to 16 megapixels, camera-like baseline JPEG at
quality 92. Corvelle and Pillow make, per photograph, a web copy whose
longer side is at most 1600 pixels, a 120 x 120 crop thumbnail and its
240 x 240 version for sharp screens, all JPEG at quality 85; thumbsup makes
its nearest equivalents:

  corvelle -j1   corvelle-cli album SOURCE --output SITE --jobs 1 (also
                 writes the pages and hard-links the originals)
  corvelle       the same with its default number of jobs (one per core)
  pillow         Pillow in one process: draft mode to the web size, LANCZOS
                 web copy, BOX-resampled crop thumbnails 120 and 240 made
                 from the web copy (site_files_pillow.py's steps)
  thumbsup -c1   thumbsup 2.18 (GraphicsMagick, exiftool) with one worker:
                 its 120 x 120 crop thumbnail, a small copy 300 pixels high
                 and a large one 1000 pixels high per photograph, the
                 original hard-linked, and its pages
  thumbsup       thumbsup with its default concurrency (as --help shows it)

The contenders take turns, each once per round after one warm-up round,
every run into a new folder; the figures are medians of wall time, CPU time
(user + system) and peak resident memory (the largest single process of the
run). Ratios are taken pair by pair within each round, so that they hold
while a shared machine's speed drifts, and their median is printed beside
the goals: Corvelle with one job at most half of Pillow's time, with its
default jobs at most 1/20 of thumbsup's, and at most 48 MiB of memory.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import album_peers  # noqa: E402  (the corpus)

HERE = os.path.dirname(os.path.abspath(__file__))
SMALLEST, LARGEST = 1.7e6, 16e6  # pixels of the photographs taken
WEB_SIDE, THUMB_SIDE, QUALITY = 1600, 120, 85
THUMBSUP_LARGE_HEIGHT = 1000  # thumbsup sizes its large copy by height

PILLOW_SITE = r"""
import os, sys
sys.path.insert(0, sys.argv[1])
from site_files_pillow import make_files
out = sys.argv[2]
for path in sys.argv[3:]:
    make_files(path, out, {}, os.path.splitext(os.path.basename(path))[0])
"""

# (name, numerator, denominator, goal): the ratios of wall time reported.
GOALS = (("corvelle -j1 / pillow", "corvelle -j1", "pillow", 0.5),
         ("corvelle / thumbsup", "corvelle", "thumbsup", 1 / 20))
MEMORY_GOAL_MIB = 48


def photographs(corpus, python):
    """The corpus pictures whose pixel count is in [SMALLEST, LARGEST]."""
    script = ("import sys\nfrom PIL import Image\n"
              "for p in sys.argv[1:]:\n"
              "    with Image.open(p) as i: print(i.size[0] * i.size[1], p)\n")
    listing = subprocess.run([python, "-c", script] + album_peers.pictures(corpus),
                             capture_output=True, text=True, check=True).stdout
    chosen = []
    for line in listing.splitlines():
        pixels, path = line.split(" ", 1)
        if SMALLEST <= int(pixels) <= LARGEST:
            chosen.append((path, int(pixels)))
    return chosen


def thumbsup_command(thumbsup, source, jobs):
    """thumbsup making its three files per photograph: a 120 x 120 crop
    thumbnail, a small copy 300 pixels high (where we make the 240 x 240
    thumbnail) and a large one 1000 pixels high (a 1600 x 1000 web copy of a
    16:10 photograph); the original hard-linked. `jobs` None for its default
    concurrency."""
    command = [thumbsup, "--input", source, "--output", "{out}",
               "--thumb-size", str(THUMB_SIDE), "--small-size", "300",
               "--large-size", str(THUMBSUP_LARGE_HEIGHT), "--photo-quality", str(QUALITY),
               "--photo-download", "link", "--no-usage-stats"]
    if jobs:
        command += ["--concurrency", str(jobs)]
    return command


def contenders(cli, source, python, thumbsup):
    album = [cli, "album", source, "--output", "{out}", "--quiet"]
    result = [("corvelle -j1", album + ["--jobs", "1"]), ("corvelle", album)]
    files = sorted(os.path.join(source, n) for n in os.listdir(source))
    if python:
        result.append(("pillow", [python, "-c", PILLOW_SITE, HERE, "{out}"] + files))
    if thumbsup:
        result.append(("thumbsup -c1", thumbsup_command(thumbsup, source, 1)))
        result.append(("thumbsup", thumbsup_command(thumbsup, source, None)))
    return result


def made_bytes(folder):
    """Bytes of the web copies and thumbnails that a run left in `folder`."""
    total = 0
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if name.lower().endswith(".jpg") and os.stat(path).st_nlink == 1:
                total += os.path.getsize(path)
    return total


def run_measured(command, cwd):
    """Wall seconds, CPU seconds and peak KiB of one process tree (the peak
    of its largest process); what it prints goes to a file, however long."""
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=errors)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            errors.seek(0)
            message = errors.read().decode(errors="replace").strip()[-2000:]
            sys.exit(f"site_peers: {os.path.basename(command[0])} failed: {message}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def run_round(runs, scratch):
    """Runs every contender once into a new folder; returns their figures."""
    figures = {}
    for name, command in runs:
        out = os.path.join(scratch, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        wall, cpu, peak = run_measured(
            [out if part == "{out}" else part for part in command], scratch)
        figures[name] = (wall, cpu, peak, made_bytes(out))
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("cache")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--thumbsup", help="thumbsup's command (default: the cache's)")
    args = parser.parse_args()

    cache = os.path.abspath(args.cache)
    python = album_peers.system_python()
    if python is None:
        sys.exit("site_peers: Pillow (python3-pil) is needed to build the corpus")
    corpus = album_peers.build_corpus(cache)
    thumbsup = args.thumbsup or os.path.join(cache, "thumbsup", "node_modules", ".bin", "thumbsup")
    if not (shutil.which(thumbsup) and subprocess.run(
            [thumbsup, "--version"], capture_output=True).returncode == 0):
        print(f"site_peers: thumbsup not found at {thumbsup}: no comparison with it",
              file=sys.stderr)
        thumbsup = None

    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "source")
        os.makedirs(source)
        chosen = photographs(corpus, python)
        for path, _ in chosen:
            shutil.copy(path, source)
        runs = contenders(os.path.abspath(args.cli), source, python, thumbsup)
        # Warm-up: the file cache and first-run set-up; thumbsup, which
        # takes minutes, only once its figures count.
        run_round([run for run in runs if not run[0].startswith("thumbsup")], scratch)
        rounds = [run_round(runs, scratch) for _ in range(args.rounds)]

    pixels = sum(p for _, p in chosen)
    print()
    print(f"Site of {len(chosen)} photographs ({pixels / 1e6:.0f} megapixels): web copy "
          f"{WEB_SIDE}, crop thumbnails {THUMB_SIDE} and {2 * THUMB_SIDE}, quality {QUALITY}; "
          f"{os.cpu_count()} cores, median of {args.rounds} rounds")
    header = f"{'contender':<14} {'wall s':>8} {'CPU s':>8} {'peak MiB':>9} {'images MiB':>11}"
    print(header)
    print("-" * len(header))
    for name, _ in runs:
        wall, cpu, peak, size = (statistics.median(r[name][i] for r in rounds) for i in range(4))
        print(f"{name:<14} {wall:8.2f} {cpu:8.2f} {peak / 1024:9.1f} {size / 2**20:11.1f}")
    print()
    print(f"{'ratio (median of rounds)':<24} {'wall':>6} {'CPU':>6}  goal")
    for label, ours, theirs, goal in GOALS:
        if theirs not in rounds[0]:
            continue
        wall = statistics.median(r[ours][0] / r[theirs][0] for r in rounds)
        cpu = statistics.median(r[ours][1] / r[theirs][1] for r in rounds)
        verdict = "met" if wall <= goal else "NOT met"
        print(f"{label:<24} {wall:6.3f} {cpu:6.3f}  <= {goal:.3f} in wall time: {verdict}")
    peak = statistics.median(r["corvelle"][2] for r in rounds) / 1024
    verdict = "met" if peak <= MEMORY_GOAL_MIB else "NOT met"
    print(f"{'corvelle peak memory':<24} {peak:6.1f} MiB (goal <= {MEMORY_GOAL_MIB} MiB: {verdict})")


if __name__ == "__main__":
    main()
