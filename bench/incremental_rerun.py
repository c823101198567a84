#!/usr/bin/env python3
"""Times album runs over a tree and a second run over the unchanged tree.

Usage: incremental_rerun.py CORVELLE_CLI [--rounds N] [--quick] [--photos DIR]

Two trees made here: 1000 pictures of 640 x 480 (one BMP in ten) in 10
folders, and many small pictures (20,000 of 64 x 48 in 2,000 folders); with
--photos, a third of the JPEG photographs in DIR (the album benchmark's
corpus of real photographs), spread over 5 folders. For each it times, as
medians of wall time over fresh copies of the tree:
  - a first run without the record (the classic album),
  - a first run with --incremental (which writes the record as well),
  - a full re-run (every thumbnail and page made anew),
  - an --incremental re-run over the unchanged tree (nothing is written: the
    record lets it trust a stat of each file).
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


def make_tree(cli, root, pictures, folders, width, height):
    source_bmp = os.path.join(root, "source.bmp")
    source_jpg = os.path.join(root, "source.jpg")
    ramp_bmp(source_bmp, width, height)
    subprocess.run([cli, "convert", source_bmp, source_jpg], check=True)
    tree = os.path.join(root, "tree")
    for i in range(pictures):
        folder = os.path.join(tree, "folder%04d" % (i % folders))
        os.makedirs(folder, exist_ok=True)
        if i % 10 == 9:
            shutil.copyfile(source_bmp, os.path.join(folder, "picture%05d.bmp" % i))
        else:
            shutil.copyfile(source_jpg, os.path.join(folder, "picture%05d.jpg" % i))
    return tree


def timed_run(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def album_command(cli, album, *options):
    return [cli, "album", album,
            "--index-template", os.path.join(TEMPLATES, "index.html"),
            "--picture-template", os.path.join(TEMPLATES, "picture.html")] + list(options)


def photo_tree(root, photos):
    """The photographs of `photos` spread over 5 folders."""
    tree = os.path.join(root, "tree")
    names = sorted(n for n in os.listdir(photos) if n.lower().endswith((".jpg", ".jpeg")))
    for i, name in enumerate(names):
        folder = os.path.join(tree, "folder%d" % (i % 5))
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(os.path.join(photos, name), os.path.join(folder, name))
    return tree, len(names)


def measure(cli, root, name, tree, rounds):
    album = os.path.join(root, "album")

    def fresh():
        shutil.rmtree(album, ignore_errors=True)
        shutil.copytree(tree, album)

    first_plain, first_recorded = [], []
    for _ in range(rounds):
        fresh()
        first_plain.append(timed_run(album_command(cli, album)))
        fresh()
        first_recorded.append(timed_run(album_command(cli, album, "--incremental")))
    full = [timed_run(album_command(cli, album)) for _ in range(max(1, rounds // 2))]
    timed_run(album_command(cli, album, "--incremental"))  # the record, again
    incremental = [timed_run(album_command(cli, album, "--incremental")) for _ in range(rounds)]
    shutil.rmtree(album, ignore_errors=True)
    shutil.rmtree(tree, ignore_errors=True)

    plain = statistics.median(first_plain)
    recorded = statistics.median(first_recorded)
    rerun = statistics.median(incremental)
    print("%s (medians of %d)" % (name, rounds))
    print("  first run                    %8.3f s" % plain)
    print("  first run with the record    %8.3f s  (%.3f of the first run)" % (recorded, recorded / plain))
    print("  full re-run                  %8.3f s" % statistics.median(full))
    print("  --incremental re-run         %8.3f s  (%.3f of the first run)" % (rerun, rerun / plain))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="smaller trees, for a first look")
    parser.add_argument("--photos", help="a folder of JPEG photographs for a third tree")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    scale = 10 if args.quick else 1
    trees = [("pictures of 640 x 480", 1000 // scale, 10, 640, 480),
             ("small pictures of 64 x 48", 20000 // scale, 2000 // scale, 64, 48)]
    with tempfile.TemporaryDirectory(prefix="corvelle-incremental-") as root:
        for label, pictures, folders, width, height in trees:
            tree = make_tree(cli, root, pictures, folders, width, height)
            measure(cli, root, "%d %s in %d folders" % (pictures, label, folders), tree, args.rounds)
        if args.photos:
            tree, count = photo_tree(root, args.photos)
            measure(cli, root, "%d photographs (%s) in 5 folders" % (count, args.photos), tree,
                    args.rounds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
