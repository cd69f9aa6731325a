#!/usr/bin/env python3
"""Draws the icon bar's pictures as 24-bit BMP files beside this script: one
picture per window at 16, 24 and 32 pixels, the frame drawn behind the current
button's picture (8 pixels larger) and the scroll arrows (12 x 12, normal,
pressed and disabled), all on a magenta ground that the bar leaves out. Run it
again after changing a picture; the files are kept in the tree."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import bmp_writer  # noqa: E402
GROUND = (255, 0, 255)

# (file stem, shape, colour) in the order of the bar's buttons.
WINDOWS = [
    ("addressbook", "book", (40, 90, 200)),
    ("contacts", "person", (200, 120, 40)),
    ("fields", "grid", (90, 150, 60)),
    ("notes", "note", (230, 200, 40)),
    ("documents", "page", (80, 80, 180)),
    ("opportunities", "bars", (40, 160, 90)),
    ("hotlist", "flame", (220, 60, 30)),
    ("calendar", "calendar", (180, 40, 40)),
    ("email", "envelope", (60, 120, 200)),
    ("journal", "lines", (120, 80, 40)),
    ("expenses", "coin", (200, 170, 0)),
    ("personal", "house", (150, 60, 150)),
]


def inside(shape, u, v):
    """Whether the point (u, v) in 0..1 belongs to the shape."""
    d = math.hypot(u - 0.5, v - 0.5)
    if shape == "book":
        return 0.15 < u < 0.85 and 0.1 < v < 0.9 and not (0.45 < u < 0.55)
    if shape == "person":
        return math.hypot(u - 0.5, v - 0.3) < 0.18 or (0.2 < u < 0.8 and 0.55 < v < 0.9 and d < 0.5)
    if shape == "grid":
        return 0.1 < u < 0.9 and 0.1 < v < 0.9 and (int(u * 4) + int(v * 4)) % 2 == 0
    if shape == "note":
        return 0.15 < u < 0.85 and 0.15 < v < 0.85 and not (u + v > 1.45)
    if shape == "page":
        return 0.2 < u < 0.8 and 0.1 < v < 0.9 and not (0.3 < u < 0.7 and int(v * 10) % 2 == 0 and 0.25 < v < 0.8)
    if shape == "bars":
        return (0.15 < u < 0.3 and v > 0.55) or (0.42 < u < 0.58 and v > 0.3) or (0.7 < u < 0.85 and v > 0.15)
    if shape == "flame":
        return math.hypot(u - 0.5, v - 0.65) < 0.28 or (abs(u - 0.5) < (v - 0.1) * 0.4 and v < 0.65)
    if shape == "calendar":
        return 0.1 < u < 0.9 and 0.15 < v < 0.9 and not (0.2 < u < 0.8 and 0.35 < v < 0.8 and int(u * 6) % 2)
    if shape == "envelope":
        return 0.1 < u < 0.9 and 0.25 < v < 0.75 and not (abs(v - 0.25 - (u if u < 0.5 else 1 - u) * 0.8) < 0.05)
    if shape == "lines":
        return 0.15 < u < 0.85 and 0.1 < v < 0.9 and int(v * 8) % 2 == 0
    if shape == "coin":
        return d < 0.4 and not (0.25 < d < 0.3)
    if shape == "house":
        return (0.2 < u < 0.8 and 0.5 < v < 0.9) or (v > 0.15 and v < 0.5 and abs(u - 0.5) < (v - 0.1))
    return False


def write_bmp(name, width, height, pixel):
    bmp_writer.write_bmp(os.path.join(HERE, name), width, height, pixel)

def picture(shape, colour, pixels):
    def pixel(x, y):
        u, v = (x + 0.5) / pixels, (y + 0.5) / pixels
        return colour if inside(shape, u, v) else GROUND
    return pixel


def frame(pixels):
    size = pixels + 8

    def pixel(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y)
        return (255, 255, 255) if edge < 2 else (255, 255, 160) if edge < 4 else GROUND
    return pixel


def arrow(up, colour):
    def pixel(x, y):
        v = (y + 0.5) / 12 if up else 1 - (y + 0.5) / 12
        u = (x + 0.5) / 12
        return colour if 0.15 < v < 0.85 and abs(u - 0.5) < (v - 0.15) * 0.6 else (192, 192, 192)
    return pixel


for stem, shape, colour in WINDOWS:
    for pixels in (16, 24, 32):
        write_bmp("%s%d.bmp" % (stem, pixels), pixels, pixels, picture(shape, colour, pixels))
for pixels in (16, 24, 32):
    write_bmp("frame%d.bmp" % pixels, pixels + 8, pixels + 8, frame(pixels))
for up in (True, False):
    stem = "arrow_up" if up else "arrow_down"
    write_bmp(stem + "_u.bmp", 12, 12, arrow(up, (0, 0, 0)))
    write_bmp(stem + "_d.bmp", 12, 12, arrow(up, (0, 0, 128)))
    write_bmp(stem + "_x.bmp", 12, 12, arrow(up, (128, 128, 128)))
