#!/usr/bin/env python3
"""Times a second album run over an unchanged tree, with and without
--incremental.

Usage: incremental_rerun.py CORVELLE_CLI [--pictures N] [--folders N] [--rounds N]

Makes a tree of N pictures (640x480 JPEG photographs of a colour ramp, and
one BMP in ten) spread over the folders, runs the album once to make every
thumbnail and page, and then times further runs over the unchanged tree:
a full run (every thumbnail and page made anew, as without the option) and
an incremental one (each thumbnail judged by its header, each page compared
byte for byte, nothing written). The figures are medians of wall time.
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATES = os.path.join(HERE, "..", "examples", "templates")


def ramp_bmp(path, width, height):
    """A 24-bit BMP of a colour ramp."""
    row_bytes = (width * 3 + 3) // 4 * 4
    rows = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes((x * 255 // width, y * 255 // height, 128))
        row += b"\0" * (row_bytes - len(row))
        rows += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + rows)


def make_tree(cli, root, pictures, folders):
    source_bmp = os.path.join(root, "source.bmp")
    source_jpg = os.path.join(root, "source.jpg")
    ramp_bmp(source_bmp, 640, 480)
    subprocess.run([cli, "convert", source_bmp, source_jpg], check=True)
    album = os.path.join(root, "album")
    for i in range(pictures):
        folder = os.path.join(album, "folder%02d" % (i % folders))
        os.makedirs(folder, exist_ok=True)
        if i % 10 == 9:
            shutil.copyfile(source_bmp, os.path.join(folder, "picture%04d.bmp" % i))
        else:
            shutil.copyfile(source_jpg, os.path.join(folder, "picture%04d.jpg" % i))
    return album


def timed_run(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("--pictures", type=int, default=1000)
    parser.add_argument("--folders", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    with tempfile.TemporaryDirectory(prefix="corvelle-incremental-") as root:
        album = make_tree(cli, root, args.pictures, args.folders)
        command = [cli, "album", album,
                   "--index-template", os.path.join(TEMPLATES, "index.html"),
                   "--picture-template", os.path.join(TEMPLATES, "picture.html")]
        first = timed_run(command)
        full = [timed_run(command) for _ in range(max(1, args.rounds // 2))]
        incremental = [timed_run(command + ["--incremental"]) for _ in range(args.rounds)]
    full_time = statistics.median(full)
    incremental_time = statistics.median(incremental)
    print("Album re-run over an unchanged tree of %d pictures in %d folders"
          % (args.pictures, args.folders))
    print("  first run                 %8.3f s" % first)
    print("  full re-run               %8.3f s" % full_time)
    print("  --incremental re-run      %8.3f s  (%.0fx faster)"
          % (incremental_time, full_time / incremental_time))
    return 0


if __name__ == "__main__":
    sys.exit(main())
