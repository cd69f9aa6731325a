#!/usr/bin/env python3
"""Draws the program's own small pictures as 24-bit BMP files beside this script:
the tip-of-the-day lamp, the About box logo and the workspace backgrounds.
Run it again after changing a picture; the BMP files are kept in the tree."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_bmp(name, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


def lamp(x, y):
    cx, cy = 15.5, 12.0
    if (x - cx) ** 2 + (y - cy) ** 2 <= 81:
        return (255, 230, 60) if (x - 12) ** 2 + (y - 9) ** 2 > 6 else (255, 255, 210)
    if 11 <= x <= 20 and 21 <= y <= 28:
        return (150, 150, 150) if y % 2 else (110, 110, 110)
    return (255, 255, 255)


def logo(x, y):
    # A blue field with a white "C" ring and a gold bar beneath.
    r = math.hypot(x - 48, y - 44)
    angle = math.degrees(math.atan2(y - 44, x - 48))
    if 22 <= r <= 32 and not (-40 < angle < 40):
        return (255, 255, 255)
    if 82 <= y <= 88 and 18 <= x <= 78:
        return (230, 180, 40)
    return (20 + y // 2, 60 + y // 3, 140 + y // 2)


def title(x, y):
    # A soft banner with horizontal bands, centred on the workspace.
    band = (y // 6) % 2
    edge = min(x, y, 319 - x, 119 - y)
    if edge < 4:
        return (40, 70, 130)
    return (210, 220, 240) if band else (190, 205, 235)


def splash(x, y):
    fade = 150 + (x + y) * 100 // (400 + 200)
    return (fade, fade, min(255, fade + 30))


def pattern(seed):
    def draw(x, y):
        k = seed
        if k == 0:
            on = (x + y) % 8 < 2
        elif k == 1:
            on = x % 8 == 0 or y % 8 == 0
        elif k == 2:
            on = (x // 4 + y // 4) % 2 == 0
        elif k == 3:
            on = (x - 8) ** 2 + (y - 8) ** 2 < 20
        elif k == 4:
            on = abs(x - 8) + abs(y - 8) < 5
        elif k == 5:
            on = (x * y) % 7 == 0
        else:
            on = (x + 2 * y) % 6 < 2
        shade = 30 * (seed % 5)
        return (200 - shade, 210, 225 - shade // 2) if on else (235, 235, 230 + (seed % 3) * 8)
    return draw


write_bmp("tipofday.bmp", 32, 32, lamp)
write_bmp("about_logo.bmp", 96, 96, logo)
write_bmp("background_title.bmp", 320, 120, title)
write_bmp("background_splash.bmp", 400, 200, splash)
for n in range(16):
    write_bmp("pattern%02d.bmp" % (n + 1), 16, 16, pattern(n))
