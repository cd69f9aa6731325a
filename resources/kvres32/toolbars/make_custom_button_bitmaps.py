#!/usr/bin/env python3
"""Makes the pictures of custom buttons beside this script: the standard pictures
(custbutNN.bmp) from the icon bar's 32-pixel pictures, and the default pictures of
field and macro buttons at 16, 24 and 32 pixels (fieldbuttonNN.bmp from the icon
bar's fields picture, macrobuttonNN.bmp from the Standard bar's macro-list button).
Their magenta ground becomes the button-face grey, which the program turns into the
screen's own face colour when it loads them. Run it again after those pictures
change; the files are kept in the tree."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, "..", "icon_bar")
SOURCES = ["addressbook", "calendar", "contacts", "documents", "email", "expenses", "journal", "notes"]
GROUND = (255, 0, 255)
FACE = (192, 192, 192)

MACRO_BUTTON = 8  # the macro list's place on the Standard bar


def read(path):
    """The rows of a 24-bit BMP, bottom row first, as lists of (b, g, r)."""
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    assert struct.unpack_from("<H", data, 28)[0] == 24 and height > 0
    stride = (width * 3 + 3) & ~3
    return [[tuple(data[offset + y * stride + x * 3:offset + y * stride + x * 3 + 3]) for x in range(width)]
            for y in range(height)]


def write(path, rows):
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in rows:
        line = bytearray()
        for b, g, r in row:
            line += bytes((FACE[2], FACE[1], FACE[0])) if (r, g, b) == GROUND else bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, path), "wb") as out:
        out.write(header + info + pixels)


for number, name in enumerate(SOURCES, 1):
    write("custbut%02d.bmp" % number, read(os.path.join(ICONS, name + "32.bmp")))
for size in (16, 24, 32):
    write("fieldbutton%d.bmp" % size, read(os.path.join(ICONS, "fields%d.bmp" % size)))
    strip = read(os.path.join(HERE, "standard%d.bmp" % size))
    write("macrobutton%d.bmp" % size, [row[MACRO_BUTTON * size:(MACRO_BUTTON + 1) * size] for row in strip])
