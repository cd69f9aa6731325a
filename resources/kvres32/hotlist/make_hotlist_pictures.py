#!/usr/bin/env python3
"""Draws the Hotlist's small pictures as 16 x 16 24-bit BMP files beside this
script: the completed check mark, the alarm bell and the nine activity icons.
Magenta is the transparent colour. Run it again after changing a picture; the
BMP files are kept in the tree."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import bmp_writer  # noqa: E402
SIZE = 16
MAGENTA = (255, 0, 255)


def write_bmp(name, pixel):
    bmp_writer.write_bmp(os.path.join(HERE, name), SIZE, SIZE, pixel)

def check(x, y):
    # Two strokes: down from (2, 8) to (6, 12), up from (6, 12) to (13, 3).
    on = (2 <= x <= 6 and abs((y - 8) - (x - 2)) <= 1) or (6 <= x <= 13 and abs((12 - y) - (x - 6) * 9 / 7) <= 1.2)
    return (0, 128, 0) if on else MAGENTA


def bell(x, y):
    body = 3 <= y <= 11 and abs(x - 7.5) <= 2 + (y - 3) * 0.45
    rim = y == 12 and 2 <= x <= 13
    clapper = y in (13, 14) and 7 <= x <= 8
    return (200, 150, 0) if body or rim or clapper else MAGENTA


COLOURS = [(200, 0, 0), (0, 90, 200), (0, 150, 0), (220, 120, 0), (120, 0, 160),
           (0, 150, 150), (160, 80, 0), (90, 90, 90), (200, 0, 120)]


def activity(n):
    colour = COLOURS[n - 1]

    def pixel(x, y):
        # A coloured disc: the nine icons differ in colour.
        if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 49:
            return colour
        return MAGENTA
    return pixel


write_bmp("check.bmp", check)
write_bmp("alarm.bmp", bell)
for i in range(1, 10):
    write_bmp("ahtype%02d.bmp" % i, activity(i))
