#!/usr/bin/env python3
"""Draws the pictures that stand for a program or a file when the desktop has no
icon of its own for it, beside this script: the default application (a window
with its blue title bar) as an 18 x 18 24-bit BMP for the E-mail message's
attachment list (magenta is the transparent colour) and as a 32 x 32 icon, and a
plain document as a 32 x 32 icon, for the Paste dialog's list. Run it again after
changing a picture; the files are kept in the tree."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import bmp_writer  # noqa: E402
from make_register_icons import write_ico  # noqa: E402
from sheet_drawing import EDGE, MAGENTA, sheet  # noqa: E402

TITLE = (0, 0, 160)
FACE = (255, 255, 255)
BUTTON = (192, 192, 192)


def application(size):
    """A window seen from the front: frame, title bar with its close box, client."""
    inset = max(1, size // 16)
    left, top, right, bottom = inset, inset + size // 8, size - 1 - inset, size - 1 - inset - size // 8
    bar = top + max(3, size // 5)

    def draw(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return None
        if x in (left, right) or y in (top, bottom):
            return EDGE
        if y <= bar:
            box = size // 6
            if right - 1 - box <= x <= right - 2 and top + 2 <= y <= bar - 1 and bar - top > 3:
                return BUTTON
            return TITLE
        if y == bar + 1:
            return EDGE
        return FACE
    return draw


def document(size):
    """A sheet with its top right corner folded and lines of text."""
    return sheet(size // 5, size // 16, size - 1 - size // 5, size - 1 - size // 16, size // 4, step=3, margin=3)


def as_bitmap(shape):
    return lambda x, y: shape(x, y) or MAGENTA


def as_icon(shape):
    def pixel(x, y):
        c = shape(x, y)
        return (0, 0, 0, 0) if c is None else c + (255,)
    return pixel


bmp_writer.write_bmp(os.path.join(HERE, "default_app18.bmp"), 18, 18, as_bitmap(application(18)))
write_ico(os.path.join(HERE, "default_app.ico"), as_icon(application(32)))
write_ico(os.path.join(HERE, "document.ico"), as_icon(document(32)))
