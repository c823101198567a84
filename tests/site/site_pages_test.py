#!/usr/bin/env python3
"""Publishes a small generated tree as a site with the bundled site templates
and checks the pages a browser gets: every src, srcset, href and data-
address that names a file names one inside the site that exists (no broken
picture, no link out of the site, no empty href or src that would lead back
to the page itself), the thumbnail grids ask for sharp, lazily loaded
thumbnails, and the picture pages step with keys and swipes and load the next
picture ahead.

Usage: site_pages_test.py CORVELLE_CLI [--spaces]
  --spaces  also gives pictures and folders names with spaces and commas
"""
import html.parser
import os
import re
import struct
import subprocess
import sys
import tempfile
import urllib.parse

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def write_bmp(path, width, height, shade):
    """A 24-bit BMP of a diagonal gradient, bottom row first."""
    row_size = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(((x * 255 // width) ^ shade, (y * 255 // height), shade))
        rows += row + bytes(row_size - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def make_tree(cli, root, spaces):
    """Pictures at the top, in a subfolder, deeper down only, and none at all
    beneath one folder; names with characters that links must encode."""
    pictures = [
        "Harbour.jpg", "Plain.bmp", "Odd#1&'q'%20.jpg", 'Caf\u00e9"x".jpg', "a:b.jpg",
        "Sub/c?d.jpg", "Sub/e.jpg", "Sub/Deep/f.jpg", "Only/Inner/g.jpg", ".hidden/h.jpg",
    ]
    if spaces:
        pictures += ["Wide shot.jpg", "Day 1/i.jpg", ",lead.jpg", "Sub/x,y 2.jpg"]
    os.makedirs(os.path.join(root, "Empty", "Deeper"))
    for shade, name in enumerate(pictures):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        width, height = (48, 32) if shade % 2 else (30, 44)
        if name.endswith(".bmp"):
            write_bmp(path, width, height, shade * 17 % 256)
        else:
            bmp = os.path.join(os.path.dirname(root), "scratch.bmp")
            write_bmp(bmp, width, height, shade * 17 % 256)
            subprocess.run([cli, "convert", bmp, path], check=True, stdout=subprocess.DEVNULL)


class Page(html.parser.HTMLParser):
    """The addresses of one page with their tags, and its picture page parts."""

    def __init__(self):
        super().__init__()
        self.addresses = []  # (tag, attribute, value)
        self.thumbnails = []  # attributes of each <img> in an albumtable
        self.figure = None  # attributes of the <figure>
        self.picture = None  # attributes of the <img> in it
        self.next_link = None
        self.tables = 0
        self.in_figure = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ("href", "src", "srcset", "data-next", "data-href"):
            if name in attrs:
                self.addresses.append((tag, name, attrs[name]))
        if tag == "table" and "albumtable" in (attrs.get("class") or ""):
            self.tables += 1
        if tag == "img" and self.tables:
            self.thumbnails.append(attrs)
        if tag == "figure":
            self.figure, self.in_figure = attrs, True
        if tag == "img" and self.in_figure:
            self.picture = attrs
        if tag == "a" and "next" in (attrs.get("class") or "").split():
            self.next_link = attrs.get("href")

    def handle_endtag(self, tag):
        if tag == "table" and self.tables:
            self.tables -= 1
        if tag == "figure":
            self.in_figure = False


def srcset_urls(value, where):
    """The URLs of a srcset as a browser parses it; a candidate that a
    browser would drop (a descriptor that is neither Nx nor Nw, as when a URL
    holds a space) is a failure."""
    urls, position = [], 0
    while True:
        while position < len(value) and (value[position].isspace() or value[position] == ","):
            position += 1
        if position >= len(value):
            return urls
        end = position
        while end < len(value) and not value[end].isspace():
            end += 1
        url, position = value[position:end], end
        descriptors = []
        if url.endswith(","):
            url = url.rstrip(",")
        else:
            end = value.find(",", position)
            end = len(value) if end < 0 else end
            descriptors, position = value[position:end].split(), end + 1
        if url and all(re.fullmatch(r"\d+(\.\d+)?x|\d+w", d) for d in descriptors) and len(descriptors) <= 1:
            urls.append(url)
        else:
            fail(f"{where}: a browser drops srcset candidate {url!r} {descriptors} of {value!r}")


def check_address(site, page_path, attribute, value):
    """VALUE names a file inside SITE, seen from PAGE_PATH."""
    where = f"{os.path.relpath(page_path, site)}: {attribute}={value!r}"
    if value.startswith("#"):
        return
    if re.match(r"[A-Za-z][A-Za-z0-9+.-]*:", value) or value.startswith("/") or value.startswith("\\"):
        fail(f"{where} leads out of the site")
        return
    path = urllib.parse.unquote(value.split("#")[0].split("?")[0])
    target = os.path.normpath(os.path.join(os.path.dirname(page_path), path))
    if os.path.commonpath([target, site]) != site:
        fail(f"{where} leads out of the site")
    elif not os.path.isfile(target):
        fail(f"{where} names no file")


def check_site(site, originals):
    index_features = ["display: contents", "grid-template-columns"]
    picture_features = ['addEventListener("keydown"', "ArrowLeft", "ArrowRight", "Escape", "ArrowUp",
                        "touchstart", "touchend", "dataset.next", "new Image()"]
    pages = pictures = 0
    for folder, _, files in os.walk(site):
        for name in files:
            if not name.endswith(".html"):
                continue
            pages += 1
            path = os.path.join(folder, name)
            text = open(path, encoding="utf-8").read()
            page = Page()
            page.feed(text)
            where = os.path.relpath(path, site)
            if re.search(r"https?://|@import", text):
                fail(f"{where} loads something from outside")
            for tag, attribute, value in page.addresses:
                if attribute in ("href", "src") and not value.strip():
                    fail(f"{where}: empty {attribute} on <{tag}>, which is the page itself")
                elif attribute == "srcset":
                    for url in srcset_urls(value, where):
                        check_address(site, path, attribute, url)
                elif value:
                    check_address(site, path, attribute, value)
            if name == "index.html":
                for feature in index_features:
                    if feature not in text:
                        fail(f"{where} lacks {feature!r}")
                for img in page.thumbnails:
                    if not (img.get("srcset", "").endswith(" 2x") and img.get("loading") == "lazy"
                            and img.get("width") and img.get("height")):
                        fail(f"{where}: thumbnail without a 2x source, lazy loading or size: {img}")
                continue
            pictures += 1
            for feature in picture_features:
                if feature not in text:
                    fail(f"{where} lacks {feature!r}")
            picture = page.picture or {}
            if not (picture.get("width") and picture.get("height") and picture.get("alt")):
                fail(f"{where}: the picture lacks its size or alt text: {picture}")
            next_picture = (page.figure or {}).get("data-next", None)
            if next_picture is None or (next_picture == "") != (page.next_link == "#"):
                fail(f"{where}: data-next {next_picture!r} does not match the next link {page.next_link!r}")
            original = [value for _, attribute, value in page.addresses if attribute == "data-href"]
            if len(original) != 1 or bool(original[0]) != originals:
                fail(f"{where}: the original's address is {original}, expected {'one' if originals else 'none'}")
    if pages == 0 or pictures == 0:
        fail(f"{site}: {pages} pages, {pictures} picture pages")
    return pages


def main():
    cli, spaces = sys.argv[1], "--spaces" in sys.argv[2:]
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "Trip & Co")
        make_tree(cli, source, spaces)
        checked = 0
        for label, options, originals in (("site", [], True), ("bare", ["--originals", "none"], False)):
            site = os.path.join(work, label)
            run = subprocess.run([cli, "album", source, "--output", site, "--quiet", *options],
                                 capture_output=True, text=True)
            if run.returncode != 0 or "Done" not in run.stdout:
                fail(f"corvelle-cli album --output {label} {options}: {run.returncode}\n{run.stdout}{run.stderr}")
                continue
            checked += check_site(site, originals)
    print(f"{checked} pages checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
