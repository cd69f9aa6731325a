#!/usr/bin/env python3
"""Makes the cursor of moving messages onto a folder (HANDMOVE) from the list's
hand cursor: the hand with a small arrow at its lower right. The hand alone
(HAND) copies. Run it again after changing a picture; the cursor is kept in the
tree."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "list", "hand.cur")

data = bytearray(open(SOURCE, "rb").read())
offset = struct.unpack_from("<I", data, 18)[0]
header_size, width, height2, _, bits = struct.unpack_from("<IiiHH", data, offset)
assert bits == 32 and width == 32, "the hand cursor is a 32 x 32 picture of 32 bits"
height = height2 // 2
pixels = offset + header_size
mask = pixels + width * height * 4
mask_row = ((width + 31) // 32) * 4


def arrow(x, y):
    # A shaft from x 20 to 28 on row 27 and a head pointing right.
    shaft = 20 <= x <= 27 and 26 <= y <= 28
    head = 26 <= x <= 30 and abs(y - 27) <= 30 - x
    return shaft or head


for y in range(height):
    for x in range(width):
        if not arrow(x, y):
            continue
        row = height - 1 - y
        at = pixels + (row * width + x) * 4
        data[at:at + 4] = bytes((0, 0, 0, 255))
        bit = mask + row * mask_row + x // 8
        data[bit] &= ~(0x80 >> (x % 8)) & 0xFF

open(os.path.join(HERE, "handmove.cur"), "wb").write(data)
