#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora: a few small valid inputs of each kind.

Usage: make-seeds.py OUT_DIR   (makes OUT_DIR/<fuzzer>/...)
Only the standard library, plus Pillow for the JPEG, PNG, WebP, GIF and TIFF
seeds and heif-enc (libheif-examples) for the HEIF seeds when they are there.
"""

import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def bmp(width, height, bits, pixels, palette=(), compression=0, header_size=40,
        masks=None):
    """A BMP file: file header, info header (zero-padded to header_size),
    bit masks after a 40-byte header, colour table, pixel bytes."""
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression,
                       len(pixels), 2835, 2835, len(palette), 0)
    if header_size > 40:
        tail = struct.pack("<IIII", *(masks or (0, 0, 0, 0)))[: header_size - 40]
        info += tail + bytes(header_size - 40 - len(tail))
    extra = struct.pack("<III", *masks[:3]) if masks and header_size == 40 else b""
    table = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0) for c in palette)
    offset = 14 + len(info) + len(extra) + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + extra + table + bytes(pixels)


def bmp_seeds():
    grey = [i * 0x010101 for i in range(256)]
    return {
        "rgb24.bmp": bmp(2, 2, 24, [0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0]),
        "pal8.bmp": bmp(3, 2, 8, [0, 1, 2, 0, 3, 4, 5, 0], grey),
        "pal4.bmp": bmp(4, 1, 4, [0x12, 0x34, 0, 0], grey[:16]),
        "mono.bmp": bmp(9, 1, 1, [0xAA, 0x80, 0, 0], [0, 0xFFFFFF]),
        "rle8.bmp": bmp(4, 2, 8, [2, 1, 0, 3, 1, 2, 3, 0, 0, 0, 2, 7, 0, 1], grey, 1),
        "rle4.bmp": bmp(4, 2, 4, [4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1], grey[:16], 2),
        "top-down.bmp": bmp(1, -2, 24, [1, 2, 3, 0, 4, 5, 6, 0]),
        "rgb555.bmp": bmp(2, 1, 16, [0xFF, 0x7F, 0x1F, 0x00]),
        "bitfields565.bmp": bmp(2, 1, 16, [0xFF, 0xFF, 0x1F, 0x00], compression=3,
                                masks=(0xF800, 0x07E0, 0x001F)),
        "v5-32.bmp": bmp(1, 1, 32, [1, 2, 3, 4], compression=3, header_size=124,
                         masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
    }


def jpeg_seeds():
    try:
        from PIL import Image
    except ImportError:
        return {}
    seeds = {}
    picture = Image.new("RGB", (33, 17))
    for x in range(33):
        for y in range(17):
            picture.putpixel((x, y), (x * 7 % 256, y * 15 % 256, (x * y) % 256))
    for name, image, options in [
            ("baseline.jpg", picture, {}),
            ("progressive.jpg", picture, {"progressive": True}),
            ("optimised.jpg", picture, {"optimize": True, "quality": 50}),
            ("gray.jpg", picture.convert("L"), {}),
            ("restarts.jpg", picture, {"restart_marker_blocks": 1})]:
        out = io.BytesIO()
        image.save(out, "JPEG", **options)
        seeds[name] = out.getvalue()
    return seeds


def _pillow_pictures():
    """A small colour picture with alpha, and Pillow's Image module; nothing
    without Pillow."""
    try:
        from PIL import Image
    except ImportError:
        return None, None
    picture = Image.new("RGBA", (19, 11))
    for x in range(19):
        for y in range(11):
            picture.putpixel((x, y), (x * 13 % 256, y * 23 % 256, (x * y) % 256, (x * 40) % 256))
    return Image, picture


def _saved(image, kind, **options):
    out = io.BytesIO()
    image.save(out, kind, **options)
    return out.getvalue()


def png_seeds():
    Image, picture = _pillow_pictures()
    if Image is None:
        return {}
    rgb = picture.convert("RGB")
    palette = rgb.convert("P", palette=Image.ADAPTIVE, colors=16)
    return {
        "rgba.png": _saved(picture, "PNG"),
        "rgb-interlaced.png": _saved(rgb, "PNG", interlace=1),
        "gray.png": _saved(rgb.convert("L"), "PNG"),
        "gray-alpha.png": _saved(picture.convert("LA"), "PNG"),
        "mono.png": _saved(rgb.convert("1"), "PNG"),
        "palette4.png": _saved(palette, "PNG", bits=4),
        "palette-trns.png": _saved(palette, "PNG", transparency=3),
        "gray16.png": _saved(rgb.convert("L").convert("I"), "PNG"),
    }


def webp_seeds():
    Image, picture = _pillow_pictures()
    if Image is None:
        return {}
    from PIL import features
    if not features.check("webp"):
        return {}
    exif = Image.Exif()
    exif[0x0112] = 6
    return {
        "lossy.webp": _saved(picture.convert("RGB"), "WEBP", quality=60),
        "lossy-alpha.webp": _saved(picture, "WEBP", quality=60),
        "lossless-alpha.webp": _saved(picture, "WEBP", lossless=True),
        "exif.webp": _saved(picture.convert("RGB"), "WEBP", exif=exif.tobytes()),
    }


def gif_seeds():
    Image, picture = _pillow_pictures()
    if Image is None:
        return {}
    palette = picture.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=8)
    second = palette.transpose(Image.FLIP_LEFT_RIGHT)
    return {
        "plain.gif": _saved(palette, "GIF"),
        "transparent.gif": _saved(palette, "GIF", transparency=2),
        "interlaced.gif": _saved(palette, "GIF", interlace=True),
        "two-frames.gif": _saved(palette, "GIF", save_all=True, append_images=[second],
                                 duration=50),
    }


def seed_picture():
    """A small RGB picture with colours that differ everywhere, or None
    without Pillow."""
    try:
        from PIL import Image
    except ImportError:
        return None
    picture = Image.new("RGB", (33, 17))
    for x in range(33):
        for y in range(17):
            picture.putpixel((x, y), (x * 7 % 256, y * 15 % 256, (x * y) % 256))
    return picture


def tiff_seeds():
    picture = seed_picture()
    if picture is None:
        return {}
    seeds = {}
    for name, image, options in [
            ("rgb.tif", picture, {}),
            ("lzw.tif", picture, {"compression": "tiff_lzw"}),
            ("deflate.tif", picture, {"compression": "tiff_deflate"}),
            ("packbits.tif", picture, {"compression": "packbits"}),
            ("turned.tif", picture, {"tiffinfo": {274: 6}}),
            ("gray.tif", picture.convert("L"), {}),
            ("gray16.tif", picture.convert("L").convert("I").convert("I;16"), {}),
            ("bilevel.tif", picture.convert("1"), {"compression": "group4"}),
            ("palette.tif", picture.convert("P"), {}),
            ("cmyk.tif", picture.convert("CMYK"), {}),
            ("rgba.tif", picture.convert("RGBA"), {}),
            ("jpeg.tif", picture, {"compression": "jpeg"})]:
        out = io.BytesIO()
        try:
            image.save(out, "TIFF", **options)
        except (OSError, ValueError, KeyError):
            continue  # a compression this Pillow lacks
        seeds[name] = out.getvalue()
    return seeds


def heif_seeds():
    """HEIC and AVIF files from heif-enc, with a thumbnail and with alpha;
    none where heif-enc or Pillow is missing or fails."""
    picture = seed_picture()
    encoder = shutil.which("heif-enc")
    if picture is None or encoder is None:
        return {}
    seeds = {}
    with tempfile.TemporaryDirectory() as folder:
        large = picture.resize((132, 68))
        sources = {"rgb.png": picture, "large.png": large,
                   "rgba.png": picture.convert("RGBA")}
        for name, image in sources.items():
            image.save(os.path.join(folder, name))
        for name, source, options in [
                ("plain.heic", "rgb.png", []),
                ("thumbnail.heic", "large.png", ["-t", "32"]),
                ("alpha.heic", "rgba.png", []),
                ("plain.avif", "rgb.png", ["-A"]),
                ("alpha.avif", "rgba.png", ["-A"])]:
            target = os.path.join(folder, name)
            try:
                subprocess.run([encoder, "-q", "50", *options, "-o", target,
                                os.path.join(folder, source)],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=120)
                with open(target, "rb") as handle:
                    seeds[name] = handle.read()
            except (OSError, subprocess.SubprocessError):
                continue
    return seeds


def template_seeds():
    return {
        "index.html": b"<html><#FOLDERS><#THUMBSTABLE captions lazy>< #x><#PICNAME a='b c' d=\"e>f\">\n",
        "picture.html": b"<a href=\"<#LINK_PREV>\">p</a><#PICTURE><a href=\"<#LINK_NEXT>\">n</a>\0tail",
        "long.html": b"x" * 5000 + b"\n<#PICNAME>",
    }


def settings_seeds():
    return {
        "config.xml": b'<?xml version="1.0"?>\r\n<root>\r\n  <TConfig>\r\n'
                      b"    <LastDir>/pics/Tom &amp; Jerry</LastDir>\r\n"
                      b"    <LastMainTemplate>/tpl/index.html</LastMainTemplate>\r\n"
                      b"    <LastPictureTemplate></LastPictureTemplate>\r\n"
                      b"    <ThumbWidth>120</ThumbWidth>\r\n    <ThumbHeight>90</ThumbHeight>\r\n"
                      b"    <Cols>4</Cols>\r\n  </TConfig>\r\n</root>\r\n",
        "prefixed.xml": b'<r><a:TConfig xmlns:a="u"><a:Cols>3</a:Cols></a:TConfig></r>',
    }


def resize_seeds():
    # Bytes: width, height, format, new width, new height, kernel, flags, then pixels.
    return {
        "small.bin": bytes([5, 4, 5, 3, 2, 0, 1]) + bytes(range(64)),
        "enlarge.bin": bytes([2, 2, 2, 9, 7, 4, 1]) + bytes(range(16)),
        "halftone.bin": bytes([40, 30, 5, 7, 5, 0, 0]) + bytes(200),
    }


def _tiff_data(width=0, height=0):
    """Little-endian TIFF data: a first directory with the size (when given),
    a make and the Exif directory's place, and an Exif directory with a date."""
    date = b"2024:05:01 14:03:22\0"
    first = ([(256, 3, 1, struct.pack("<HH", width, 0)), (257, 3, 1, struct.pack("<HH", height, 0))]
             if width else [])
    first_at = 8
    exif_at = first_at + 2 + 12 * (len(first) + 2) + 4
    data_at = exif_at + 2 + 12 + 4
    first += [(271, 2, 4, b"Cam\0"), (0x8769, 4, 1, struct.pack("<I", exif_at))]
    out = b"II*\0" + struct.pack("<IH", first_at, len(first))
    for tag, kind, count, value in first:
        out += struct.pack("<HHI", tag, kind, count) + value
    out += struct.pack("<IH", 0, 1) + struct.pack("<HHII", 0x9003, 2, len(date), data_at)
    return out + struct.pack("<I", 0) + date


def declared_header_seeds():
    """The newer formats' headers for the picture facts that the JPEG fuzzer
    also reads: sizes and Exif blocks where each format keeps them."""
    def png_chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + b"CRC!"

    def webp_chunk(tag, data):
        return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")

    def webp(chunks):
        return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WEBP" + chunks

    tiff = _tiff_data()
    vp8 = webp_chunk(b"VP8 ", b"\0\0\0\x9d\x01\x2a" + struct.pack("<HH", 3, 2))
    seeds = {
        "facts-exif.png": b"\x89PNG\r\n\x1a\n" +
                          png_chunk(b"IHDR", struct.pack(">II", 3, 2) + b"\x08\x02\0\0\0") +
                          png_chunk(b"eXIf", tiff) + png_chunk(b"IDAT", b"") +
                          png_chunk(b"IEND", b""),
        "facts-exif.webp": webp(webp_chunk(b"VP8X", b"\x08\0\0\0" + b"\x02\0\0\x01\0\0") +
                                vp8 + webp_chunk(b"EXIF", tiff)),
        "facts-lossless.webp": webp(webp_chunk(b"VP8L", b"\x2f" + struct.pack("<I", 2 | (1 << 14)))),
        "facts-no-screen.gif": b"GIF89a\0\0\0\0\0\0\0" + b"\x21\xf9\x04\x01\0\0\0\0" +
                               b"\x2c\x01\0\x02\0\x03\0\x02\0\0\x02\x02\x44\x01\0\x3b",
        "facts-exif.tif": _tiff_data(3, 2),
    }
    for name, data in heif_seeds().items():
        seeds["facts-" + name] = data
    return seeds


def main():
    out = sys.argv[1]
    for fuzzer, seeds in [("bmp_reader", bmp_seeds()),
                          ("jpeg_reader", {**jpeg_seeds(), **declared_header_seeds()}),
                          ("png_reader", png_seeds()), ("webp_reader", webp_seeds()),
                          ("gif_reader", gif_seeds()),
                          ("heif_reader", heif_seeds()), ("tiff_reader", tiff_seeds()),
                          ("template", template_seeds()), ("settings", settings_seeds()),
                          ("resize", resize_seeds())]:
        folder = os.path.join(out, fuzzer)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as handle:
                handle.write(data)


if __name__ == "__main__":
    main()
