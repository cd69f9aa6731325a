#!/usr/bin/env python3
"""Draws the Standard bar's and the view bars' button strips as 24-bit BMP files
beside this script:
one square picture per button at 16, 24 and 32 pixels, on a magenta ground that
the bar leaves out. Run it again after changing a picture; the files are kept in
the tree."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
GROUND = (255, 0, 255)

# (shape, colour) per button, in the order of the bar's buttons.
BUTTONS = [
    ("card", (40, 120, 220)),      # new entry
    ("cross", (200, 30, 30)),      # delete entries
    ("printer", (90, 90, 90)),     # print
    ("lens", (30, 140, 60)),       # quick search
    ("arrow", (150, 80, 20)),      # undo search
    ("phone", (20, 20, 20)),       # phone log
    ("check", (0, 130, 130)),      # activities
    ("page", (30, 60, 160)),       # word processor
    ("play", (120, 40, 140)),      # macro list
    ("swap", (200, 120, 0)),       # transfer data
    ("info", (0, 90, 200)),        # the maker's page
    ("cart", (180, 60, 60)),       # e-commerce
    ("globe", (0, 110, 190)),      # web page
    ("bars", (60, 150, 60)),       # graph
    ("wand", (170, 120, 0)),       # wizards
]


def inside(shape, u, v):
    """Whether the point (u, v) in 0..1 belongs to the shape."""
    d = math.hypot(u - 0.5, v - 0.5)
    if shape == "card":
        return 0.1 < u < 0.9 and 0.2 < v < 0.8 and not (0.2 < u < 0.45 and 0.3 < v < 0.55)
    if shape == "cross":
        return abs(u - v) < 0.12 or abs(u + v - 1) < 0.12
    if shape == "printer":
        return (0.1 < u < 0.9 and 0.4 < v < 0.75) or (0.25 < u < 0.75 and 0.15 < v < 0.4 and v < 0.2 or
                                                       0.25 < u < 0.3 and 0.15 < v < 0.4 or 0.7 < u < 0.75 and 0.15 < v < 0.4)
    if shape == "lens":
        return (0.18 < math.hypot(u - 0.4, v - 0.4) < 0.3) or (abs(u - v) < 0.08 and u > 0.6 and u < 0.9)
    if shape == "arrow":
        return (0.2 < u < 0.8 and 0.45 < v < 0.58) or (u < 0.45 and abs(v - 0.5) < (0.45 - u) and u > 0.1)
    if shape == "phone":
        return (0.1 < u < 0.9 and 0.2 < v < 0.35) or (0.3 < u < 0.7 and 0.35 < v < 0.8)
    if shape == "check":
        return (abs(v - (0.5 + (u - 0.2))) < 0.1 and 0.15 < u < 0.45) or (abs(v - (0.8 - (u - 0.45) * 1.2)) < 0.1 and 0.4 < u < 0.9)
    if shape == "page":
        return 0.2 < u < 0.8 and 0.1 < v < 0.9 and not (0.3 < u < 0.7 and int(v * 10) % 2 == 0 and 0.25 < v < 0.8)
    if shape == "play":
        return u > 0.25 and abs(v - 0.5) < (0.8 - u) * 0.8
    if shape == "swap":
        return (0.15 < u < 0.85 and (0.25 < v < 0.35 or 0.65 < v < 0.75))
    if shape == "info":
        return d < 0.42 and not (0.44 < u < 0.56 and (0.2 < v < 0.3 or 0.38 < v < 0.8))
    if shape == "cart":
        return (0.1 < u < 0.85 and 0.25 < v < 0.6) or math.hypot(u - 0.3, v - 0.8) < 0.1 or math.hypot(u - 0.7, v - 0.8) < 0.1
    if shape == "globe":
        return d < 0.42 and not (abs(u - 0.5) < 0.04 or abs(v - 0.5) < 0.04)
    if shape == "bars":
        return (0.15 < u < 0.3 and v > 0.55) or (0.42 < u < 0.58 and v > 0.3) or (0.7 < u < 0.85 and v > 0.15)
    if shape == "wand":
        return abs(u - (1 - v)) < 0.07 and u < 0.75 or math.hypot(u - 0.8, v - 0.2) < 0.12
    if shape == "columns":
        return 0.1 < v < 0.9 and any(a < u < a + 0.2 for a in (0.1, 0.4, 0.7)) and not (0.2 < v < 0.3)
    if shape == "previous":
        return u > 0.2 and abs(v - 0.5) < (u - 0.2) * 0.7 and u < 0.8
    if shape == "next":
        return u < 0.8 and abs(v - 0.5) < (0.8 - u) * 0.7 and u > 0.2
    return False


def write_strip(name, pixels, buttons):
    width, height = pixels * len(buttons), pixels
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            shape, colour = buttons[x // pixels]
            u, v = (x % pixels + 0.5) / pixels, (y + 0.5) / pixels
            r, g, b = colour if inside(shape, u, v) else GROUND
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


write_strip("standard16.bmp", 16, BUTTONS)
write_strip("standard24.bmp", 24, BUTTONS)
# The 32-pixel set has no E-Commerce button.
write_strip("standard32.bmp", 32, [b for b in BUTTONS if b[0] != "cart"])

# The view bars: the Address Book's Column Setup and Search All Fields, the
# following windows' previous and next entry, and Contacts' three.
COLUMNS = ("columns", (40, 90, 170))
SEARCH_ALL = ("lens", (30, 140, 60))
PREVIOUS = ("previous", (30, 60, 160))
NEXT = ("next", (30, 60, 160))
for pixels, name in ((16, "addressbook_view16.bmp"), (24, "addressbook_view24.bmp"), (32, "addressbook_view32.bmp")):
    write_strip(name, pixels, [COLUMNS, SEARCH_ALL])
for pixels, name in ((16, "following_view16.bmp"), (24, "following_view24.bmp"), (32, "following_view32.bmp")):
    write_strip(name, pixels, [PREVIOUS, NEXT])
for pixels, name in ((16, "contacts_view16.bmp"), (24, "contacts_view24.bmp"), (32, "contacts_view32.bmp")):
    write_strip(name, pixels, [COLUMNS, PREVIOUS, NEXT])
