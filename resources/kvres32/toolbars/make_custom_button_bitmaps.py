#!/usr/bin/env python3
"""Makes the standard pictures of custom buttons (custbutNN.bmp beside this script)
from the icon bar's 32-pixel pictures: their magenta ground becomes the button-face
grey, which the program turns into the screen's own face colour when it loads them.
Run it again after the icon bar's pictures change; the files are kept in the tree."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, "..", "icon_bar")
SOURCES = ["addressbook", "calendar", "contacts", "documents", "email", "expenses", "journal", "notes"]
GROUND = (255, 0, 255)
FACE = (192, 192, 192)

for number, name in enumerate(SOURCES, 1):
    data = bytearray(open(os.path.join(ICONS, name + "32.bmp"), "rb").read())
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    assert struct.unpack_from("<H", data, 28)[0] == 24
    stride = (width * 3 + 3) & ~3
    for y in range(abs(height)):
        for x in range(width):
            at = offset + y * stride + x * 3
            if (data[at + 2], data[at + 1], data[at]) == GROUND:
                data[at:at + 3] = bytes((FACE[2], FACE[1], FACE[0]))
    with open(os.path.join(HERE, "custbut%02d.bmp" % number), "wb") as out:
        out.write(data)
