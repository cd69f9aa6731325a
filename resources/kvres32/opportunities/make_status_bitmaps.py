"""Draws the status pictures of the Opportunities list: a 16 x 16 picture per
status on magenta (the list draws magenta as transparent)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from bmp_writer import write_bmp  # noqa: E402

MAGENTA = (255, 0, 255)
PICTURES = {
    "newopp.bmp": (255, 215, 0),        # a gold star: new
    "updated.bmp": (30, 144, 255),      # blue: updated
    "workopp.bmp": (255, 140, 0),       # orange: in progress
    "successopp.bmp": (0, 160, 0),      # green: won
    "lostopp.bmp": (200, 0, 0),         # red: lost
    "abandonedopp.bmp": (128, 128, 128),  # grey: abandoned
}


def disc(colour):
    def pixel(x, y):
        dx, dy = x - 7.5, y - 7.5
        if dx * dx + dy * dy <= 42:
            return (0, 0, 0) if dx * dx + dy * dy > 30 else colour
        return MAGENTA
    return pixel


for name, colour in PICTURES.items():
    write_bmp(os.path.join(os.path.dirname(__file__), name), 16, 16, disc(colour))
