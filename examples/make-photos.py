#!/usr/bin/env python3
"""Draws the sample pictures of the demo album into examples/photos/.

The scenes are synthetic (gradients and simple shapes) and drawn from fixed
seeds, so running the script again gives the same pictures. JPEG files are
written at quality 80 with an Exif block (a made-up camera and its
settings); the BMP files are one 8-bit palette and one 24-bit
picture, small enough to keep in the repository.

Usage: python3 examples/make-photos.py [OUTPUT_DIR]
"""
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

W, H = 480, 320


def gradient(size, top, bottom):
    """A vertical gradient from colour `top` to colour `bottom`."""
    w, h = size
    image = Image.new("RGB", size)
    draw = ImageDraw.Draw(image)
    for y in range(h):
        t = y / max(h - 1, 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        draw.line([(0, y), (w, y)], fill=colour)
    return image


def ridge(rng, width, base, amplitude, step=16):
    """Points of a jagged horizon line across the picture."""
    points = []
    y = base
    for x in range(0, width + step, step):
        y = max(base - amplitude, min(base + amplitude, y + rng.randint(-amplitude // 2, amplitude // 2)))
        points.append((x, y))
    return points


def sunset(rng):
    image = gradient((W, H), (250, 190, 90), (120, 40, 110))
    draw = ImageDraw.Draw(image)
    draw.ellipse([300, 120, 380, 200], fill=(255, 235, 170))
    draw.rectangle([0, 210, W, H], fill=(40, 30, 70))
    for i in range(14):
        y = 215 + i * 7
        half = 30 - i * 1.5
        draw.line([(340 - half - rng.randint(0, 20), y), (340 + half + rng.randint(0, 20), y)],
                  fill=(250, 200, 120), width=2)
    return image.filter(ImageFilter.GaussianBlur(0.8))


def meadow(rng):
    image = gradient((W, H), (110, 170, 235), (200, 230, 250))
    draw = ImageDraw.Draw(image)
    draw.ellipse([-120, 170, 300, 460], fill=(90, 160, 70))
    draw.ellipse([180, 190, 640, 520], fill=(70, 140, 55))
    for _ in range(160):
        x, y = rng.randint(0, W), rng.randint(215, H)
        colour = rng.choice([(250, 250, 250), (250, 220, 60), (230, 90, 120), (180, 120, 230)])
        draw.ellipse([x - 2, y - 2, x + 2, y + 2], fill=colour)
    for cx, cy in [(90, 60), (300, 45)]:
        for dx, dy, r in [(0, 0, 22), (25, 5, 18), (-24, 6, 16), (10, -12, 17)]:
            draw.ellipse([cx + dx - r, cy + dy - r, cx + dx + r, cy + dy + r], fill=(250, 250, 252))
    return image.filter(ImageFilter.GaussianBlur(0.6))


def harbour(rng):
    image = gradient((W, H), (160, 200, 230), (235, 240, 245))
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 190, W, H], fill=(40, 90, 140))
    for i in range(30):
        y = rng.randint(195, H)
        x = rng.randint(0, W)
        draw.line([(x, y), (x + rng.randint(20, 60), y)], fill=(120, 170, 210), width=1)
    for x, colour in [(80, (200, 60, 50)), (220, (240, 240, 235)), (360, (230, 170, 40))]:
        draw.polygon([(x, 200), (x + 90, 200), (x + 75, 222), (x + 12, 222)], fill=(60, 45, 40))
        draw.line([(x + 45, 200), (x + 45, 110)], fill=(60, 45, 40), width=3)
        draw.polygon([(x + 48, 115), (x + 48, 195), (x + 95, 195)], fill=colour)
    return image


def alpine(rng):
    image = gradient((W, H), (70, 120, 200), (190, 215, 240))
    draw = ImageDraw.Draw(image)
    for peak_x, peak_y, half in [(120, 70, 170), (300, 50, 190), (430, 100, 140)]:
        draw.polygon([(peak_x - half, 260), (peak_x, peak_y), (peak_x + half, 260)], fill=(95, 100, 120))
        cap = 0.28
        draw.polygon([(peak_x - half * cap, peak_y + (260 - peak_y) * cap), (peak_x, peak_y),
                      (peak_x + half * cap, peak_y + (260 - peak_y) * cap)], fill=(245, 248, 252))
    draw.polygon([(0, H)] + ridge(rng, W, 250, 18) + [(W, H)], fill=(40, 90, 60))
    return image


def glacier(rng):
    image = gradient((W, H), (200, 225, 245), (120, 170, 210))
    draw = ImageDraw.Draw(image)
    for _ in range(18):
        x, y = rng.randint(-40, W), rng.randint(120, H)
        w, h = rng.randint(60, 160), rng.randint(30, 90)
        shade = rng.randint(200, 250)
        draw.polygon([(x, y + h), (x + w * 0.3, y), (x + w * 0.8, y + h * 0.2), (x + w, y + h)],
                     fill=(shade - 30, shade - 5, 255))
    return image.filter(ImageFilter.GaussianBlur(1.2))


def skyline(rng):
    image = gradient((W, H), (30, 30, 70), (220, 120, 90))
    draw = ImageDraw.Draw(image)
    x = 0
    while x < W:
        w, h = rng.randint(30, 70), rng.randint(80, 230)
        draw.rectangle([x, H - h, x + w, H], fill=(25, 25, 35))
        for wy in range(H - h + 8, H - 8, 14):
            for wx in range(x + 6, x + w - 6, 12):
                if rng.random() < 0.45:
                    draw.rectangle([wx, wy, wx + 5, wy + 7], fill=(250, 215, 120))
        x += w + rng.randint(2, 8)
    return image


def lights(rng):
    image = Image.new("RGB", (W, H), (12, 14, 28))
    layer = Image.new("RGB", (W, H), (0, 0, 0))
    draw = ImageDraw.Draw(layer)
    for _ in range(45):
        x, y, r = rng.randint(0, W), rng.randint(0, H), rng.randint(10, 38)
        colour = rng.choice([(250, 180, 60), (240, 90, 120), (90, 170, 250), (140, 240, 190)])
        draw.ellipse([x - r, y - r, x + r, y + r], fill=colour)
    return Image.blend(image, layer.filter(ImageFilter.GaussianBlur(6)), 0.7)


def night(rng, size):
    w, h = size
    image = gradient(size, (5, 10, 35), (35, 45, 90))
    draw = ImageDraw.Draw(image)
    for _ in range(90):
        x, y = rng.randint(0, w), rng.randint(0, h * 2 // 3)
        draw.point((x, y), fill=(255, 255, 230))
    draw.ellipse([w - 70, 20, w - 30, 60], fill=(250, 245, 210))
    draw.ellipse([w - 58, 16, w - 22, 52], fill=(10, 16, 45))
    draw.polygon([(0, h)] + ridge(rng, w, h - 40, 14, 10) + [(w, h)], fill=(10, 12, 20))
    return image


def flower(size):
    w, h = size
    image = gradient(size, (250, 240, 210), (240, 200, 170))
    draw = ImageDraw.Draw(image)
    cx, cy = w // 2, h // 2
    for i in range(8):
        a = i * math.pi / 4
        px, py = cx + 30 * math.cos(a), cy + 30 * math.sin(a)
        draw.ellipse([px - 20, py - 20, px + 20, py + 20], fill=(220, 80, 110))
    draw.ellipse([cx - 16, cy - 16, cx + 16, cy + 16], fill=(250, 200, 50))
    return image


# What each JPEG's Exif block says: when it was taken, exposure time, f-number,
# ISO speed and focal length. Made up, but of the kind a camera writes, so that
# the picture pages of the demo album have facts to show.
SHOTS = {
    "Sunset.jpg": ("2024:06:21 21:14:05", (1, 500), (80, 10), 100, (35, 1)),
    "Meadow.jpg": ("2024:05:12 10:02:48", (1, 320), (56, 10), 100, (24, 1)),
    "Harbour.jpg": ("2024:08:03 07:45:10", (1, 200), (110, 10), 200, (50, 1)),
    "Mountains/Alpine.jpg": ("2024:07:19 13:30:02", (1, 1000), (80, 10), 100, (70, 1)),
    "Mountains/Glacier.jpg": ("2024:07:20 09:12:37", (1, 640), (110, 10), 100, (28, 1)),
    "City/Skyline.jpg": ("2024:09:14 18:52:21", (1, 125), (40, 10), 400, (85, 1)),
    "City/Lights.jpg": ("2024:09:14 22:05:59", (13, 10), (28, 10), 1600, (35, 1)),
}


def exif_block(shot):
    from PIL.TiffImagePlugin import IFDRational
    taken, exposure, f_number, iso, focal_length = shot
    exif = Image.Exif()
    exif[0x010F] = "Corvelle"  # Make
    exif[0x0110] = "Corvelle Sample Camera"  # Model
    exif[0x8769] = {  # the Exif IFD
        0x829A: IFDRational(*exposure),  # ExposureTime
        0x829D: IFDRational(*f_number),  # FNumber
        0x8827: iso,  # ISOSpeedRatings
        0x9003: taken,  # DateTimeOriginal
        0x920A: IFDRational(*focal_length),  # FocalLength
    }
    return exif.tobytes()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "photos")
    jpegs = {
        "Sunset.jpg": sunset, "Meadow.jpg": meadow, "Harbour.jpg": harbour,
        "Mountains/Alpine.jpg": alpine, "Mountains/Glacier.jpg": glacier,
        "City/Skyline.jpg": skyline, "City/Lights.jpg": lights,
    }
    for seed, (name, scene) in enumerate(sorted(jpegs.items())):
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        scene(random.Random(seed)).save(path, "JPEG", quality=80, optimize=True,
                                        exif=exif_block(SHOTS[name]))
    # One 8-bit palette BMP and one 24-bit BMP.
    night(random.Random(100), (200, 140)).quantize(colors=256).save(os.path.join(out, "Mountains", "Night.bmp"))
    flower((150, 110)).save(os.path.join(out, "Flower.bmp"))


if __name__ == "__main__":
    main()
