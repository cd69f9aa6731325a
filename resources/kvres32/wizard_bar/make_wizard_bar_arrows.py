#!/usr/bin/env python3
"""Draws the wizard bar's scroll arrows as 18 x 16 24-bit BMP files beside this
script, one per look of the owner-drawn arrow: idle, pressed (sunk, the arrow a
pixel down and right), focused (the mouse is over it: raised and lit) and
disabled (grey, embossed). The arrows are green as the wizard buttons' icons,
on the bar's own light yellow. Run it again after changing a picture; the BMP
files are kept in the tree."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import bmp_writer  # noqa: E402

WIDTH, HEIGHT = 18, 16
BAR = (255, 255, 176)     # the bar's colour on screens of more than 256 colours
LIT = (255, 255, 224)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
BLACK = (0, 0, 0)
GREENS = {"idle": (0, 128, 0), "pressed": (0, 160, 0), "focused": (0, 192, 0), "disabled": GREY}


def in_arrow(px, py, up, shift):
    """Whether a point lies in the triangle: apex at the top (up) or bottom."""
    px, py = px - shift, py - shift
    top, bottom = 4.0, 11.0
    depth = (py - top) if up else (bottom - py)
    if not (top <= py <= bottom):
        return False
    return abs(px - WIDTH / 2) <= depth * 0.8


def coverage(x, y, up, shift):
    """How much of a pixel the arrow covers, from a 4 x 4 grid of samples."""
    hits = sum(in_arrow(x + (i + 0.5) / 4, y + (j + 0.5) / 4, up, shift) for i in range(4) for j in range(4))
    return hits / 16


def blend(a, b, t):
    return tuple(round(a[k] * (1 - t) + b[k] * t) for k in range(3))


def frame(x, y, look):
    """The button's edge for its look, or None inside it."""
    right, bottom = WIDTH - 1, HEIGHT - 1
    corner = (x in (0, right)) and (y in (0, bottom))
    if look == "pressed":
        if corner:
            return BAR
        if x == 0 or y == 0:
            return GREY
        if x == right or y == bottom:
            return WHITE
        if x == 1 or y == 1:
            return BLACK
        return None
    if look == "focused":
        if corner:
            return BAR
        if x == right or y == bottom:
            return GREY
        if x == 0 or y == 0:
            return WHITE
        return None
    return None


def picture(look, up):
    inner = LIT if look in ("pressed", "focused") else BAR
    shift = 1 if look == "pressed" else 0

    def pixel(x, y):
        edge = frame(x, y, look)
        if edge:
            return edge
        if look == "disabled":
            # The grey arrow over its white shadow, a pixel down and right.
            c = coverage(x, y, up, 0)
            if c > 0:
                return blend(inner, GREY, c)
            return blend(inner, WHITE, coverage(x, y, up, 1))
        return blend(inner, GREENS[look], coverage(x, y, up, shift))
    return pixel


for look in ("idle", "pressed", "focused", "disabled"):
    for up in (True, False):
        name = "%s_%s.bmp" % ("up" if up else "down", look)
        bmp_writer.write_bmp(os.path.join(HERE, name), WIDTH, HEIGHT, picture(look, up))
