#!/usr/bin/env python3
"""Draws the company library's pictures as 24-bit BMP files beside this script:
the tree's images of 16 x 15 pixels (a closed and an open folder, a document, an
open document, a linked document and the library itself) and the Insert New
Document dialog's result pictures of 45 x 55 pixels (a new empty document, a
document copied from a file and a link to a file). Magenta is the transparent
colour. Run it again after changing a picture; the BMP files are kept in the
tree."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "kvres32"))
import bmp_writer  # noqa: E402
from sheet_drawing import EDGE, MAGENTA, PAPER, TEXT, sheet  # noqa: E402

FOLDER = (240, 200, 80)
FOLDER_DARK = (200, 150, 40)
FOLDER_LIGHT = (255, 230, 140)
LINK = (0, 0, 160)
WHITE = (255, 255, 255)
SPARK = (230, 170, 0)
GREEN = (0, 128, 0)
SPINES = [(170, 40, 40), (30, 60, 160), (0, 120, 60), (150, 80, 20)]

TREE_W, TREE_H = 16, 15
RESULT_W, RESULT_H = 45, 55


def first(*layers):
    """A picture of layers, the first one that draws a point wins."""
    def pixel(x, y):
        for layer in layers:
            c = layer(x, y)
            if c:
                return c
        return MAGENTA
    return pixel


def page(left, top, right, bottom, fold, lines=True, step=2):
    return sheet(left, top, right, bottom, fold, lines, step)


def folder(x, y):
    # The tab on the top left, the body below it.
    if 1 <= x <= 6 and 2 <= y <= 3:
        return EDGE if y == 2 or x in (1, 6) else FOLDER_DARK
    if 1 <= x <= 14 and 4 <= y <= 13:
        return EDGE if x in (1, 14) or y in (4, 13) else FOLDER
    return None


def open_flap(x, y):
    # The front of an open folder leans forward over its back.
    if 6 <= y <= 13:
        shift = (13 - y) * 0.4
        left, right = 1 + shift, 13 + shift + 1.5
        if left - 0.5 <= x <= right + 0.5:
            if y in (6, 13) or abs(x - left) < 0.6 or abs(x - right) < 0.6:
                return EDGE
            return FOLDER_LIGHT
    return None


def open_back(x, y):
    if 1 <= x <= 6 and 2 <= y <= 3:
        return EDGE if y == 2 or x in (1, 6) else FOLDER_DARK
    if 1 <= x <= 13 and 4 <= y <= 13:
        return EDGE if x in (1, 13) or y == 4 else FOLDER_DARK
    return None


def link_badge(left, top, size):
    """The short-cut mark: a white square with a blue arrow bending up to the right."""
    def draw(x, y):
        u, v = x - left, y - top
        if not (0 <= u < size and 0 <= v < size):
            return None
        if u in (0, size - 1) or v in (0, size - 1):
            return EDGE
        s = size - 1
        # The arrow's head in the top right corner and its shaft down to the left.
        head = v <= s * 0.55 and u >= s * 0.45 and (u - s * 0.45) + (s * 0.55 - v) >= s * 0.45 and u < s and v > 0
        shaft = abs((s - v) - u * 0.9) < max(1.0, s / 7) and 1 <= u <= s * 0.75 and v < s
        return LINK if head or shaft else WHITE
    return draw


def banded_page(x, y):
    # An open document: the sheet with a blue title band over its text.
    if 4 <= x <= 10 and y == 3:
        return LINK
    return page(2, 1, 13, 13, 3)(x, y)


def library(x, y):
    # Four book spines of different heights on a shelf.
    if y == 13 and 0 <= x <= 15:
        return EDGE
    if y == 14 and 1 <= x <= 14:
        return FOLDER_DARK
    books = ((1, 4, 2), (4, 7, 0), (7, 10, 3), (10, 14, 1))
    for i, (left, right, top) in enumerate(books):
        if left <= x <= right and top <= y <= 12:
            if y == top or x in (left, right):
                return EDGE
            if y in (top + 2, 10):
                return FOLDER
            return SPINES[i]
    return None


def sparkle(cx, cy, r):
    def draw(x, y):
        dx, dy = abs(x - cx), abs(y - cy)
        if (dx <= 0.5 and dy <= r) or (dy <= 0.5 and dx <= r) or (abs(dx - dy) <= 0.5 and dx <= r * 0.6):
            return SPARK
        return None
    return draw


def arrow_in(x, y):
    # A green arrow from the left into the sheet: the copy of a file.
    if 28 <= y <= 32 and 2 <= x <= 12:
        return GREEN
    if 12 <= x <= 19 and abs(y - 30) <= (19 - x) * 0.9 + 0.5:
        return GREEN
    return None


def dashed(picture):
    """A sheet drawn only in outline, its edge broken: a file that stays where it is."""
    def draw(x, y):
        c = picture(x, y)
        if c == EDGE and (x + y) % 4 >= 2:
            return MAGENTA
        if c in (PAPER, TEXT):
            return None
        return c
    return draw


TREE = {
    "folder_closed.bmp": first(folder),
    "folder_open.bmp": first(open_flap, open_back),
    "document.bmp": first(page(2, 1, 13, 13, 3)),
    "document_open.bmp": first(banded_page),
    "document_link.bmp": first(link_badge(0, 8, 7), page(2, 1, 13, 13, 3)),
    "library.bmp": first(library),
}
RESULTS = {
    "result_new.bmp": first(sparkle(9, 9, 6), page(8, 6, 40, 52, 9, lines=False)),
    "result_file.bmp": first(arrow_in, page(8, 6, 40, 52, 9, step=4)),
    "result_link.bmp": first(link_badge(2, 36, 17), dashed(page(8, 6, 40, 52, 9, step=4))),
}

for name, pixel in TREE.items():
    bmp_writer.write_bmp(os.path.join(HERE, name), TREE_W, TREE_H, pixel)
for name, pixel in RESULTS.items():
    bmp_writer.write_bmp(os.path.join(HERE, name), RESULT_W, RESULT_H, pixel)
