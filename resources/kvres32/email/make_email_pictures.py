#!/usr/bin/env python3
"""Draws the E-mail list's status pictures as 16 x 12 24-bit BMP files beside this
script: a closed envelope for an unread message, an open one for a read message,
each also with a paper clip for a message with attachments, and the small envelope
of the status column's heading. Magenta is the transparent colour. Run it again
after changing a picture; the BMP files are kept in the tree."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import bmp_writer  # noqa: E402

WIDTH, HEIGHT = 16, 12
MAGENTA = (255, 0, 255)
EDGE = (64, 64, 64)
PAPER = (255, 255, 230)
FLAP = (200, 180, 120)
CLIP = (0, 0, 160)


def closed(x, y):
    if not (1 <= x <= 12 and 2 <= y <= 10):
        return None
    if x in (1, 12) or y in (2, 10):
        return EDGE
    # The flap's two edges meet in the middle.
    if abs((y - 2) - min(x - 1, 12 - x) * 0.7) < 0.6:
        return EDGE
    return PAPER


def opened(x, y):
    if 1 <= x <= 12 and 5 <= y <= 10:
        if x in (1, 12) or y == 10:
            return EDGE
        if abs((y - 5) - min(x - 1, 12 - x) * 0.7) < 0.6:
            return EDGE
        return PAPER
    # The open flap stands above the envelope.
    if 0 <= y <= 4 and abs(x - 6.5) <= y * 1.3:
        return EDGE if abs(abs(x - 6.5) - y * 1.3) < 0.8 or y == 4 else FLAP
    return None


def clip(x, y):
    return CLIP if (x in (13, 15) and 1 <= y <= 9) or (y in (0, 10) and x == 14) or (x == 14 and 3 <= y <= 7 and y % 4 == 3) else None


def picture(envelope, with_clip):
    def pixel(x, y):
        if with_clip:
            c = clip(x, y)
            if c:
                return c
        return envelope(x, y) or MAGENTA
    return pixel


def heading(x, y):
    return closed(x, y) or MAGENTA


for name, pixel in (("unread_attached.bmp", picture(closed, True)), ("unread.bmp", picture(closed, False)),
                    ("read_attached.bmp", picture(opened, True)), ("read.bmp", picture(opened, False)),
                    ("heading.bmp", heading)):
    bmp_writer.write_bmp(os.path.join(HERE, name), WIDTH, HEIGHT, pixel)
