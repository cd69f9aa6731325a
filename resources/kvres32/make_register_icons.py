"""Draws the large icons the Personal window shows for its active register:
journal.ico (an open book with ruled lines) and expenses.ico (a ledger with a
coin). Each is a 32 by 32 icon of 32-bit colour with its mask."""
import os
import struct

SIZE = 32


def write_ico(path, pixel):
    """pixel(x, y) gives (r, g, b, a) for the point x, y counted from the top left."""
    colour = bytearray()
    for y in range(SIZE - 1, -1, -1):
        for x in range(SIZE):
            r, g, b, a = pixel(x, y)
            colour += bytes((b, g, r, a))
    mask = bytearray()
    for y in range(SIZE - 1, -1, -1):
        bits = 0
        for x in range(SIZE):
            if pixel(x, y)[3] == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = info + colour + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(header + entry + image)


CLEAR = (0, 0, 0, 0)
OUTLINE = (40, 40, 60, 255)


def journal(x, y):
    if not (3 <= x <= 28 and 5 <= y <= 27):
        return CLEAR
    if x in (3, 28) or y in (5, 27) or x in (15, 16):
        return OUTLINE
    if y % 4 == 1 and y > 8:
        return (90, 120, 200, 255)
    return (250, 248, 235, 255)


def expenses(x, y):
    dx, dy = x - 22, y - 22
    if dx * dx + dy * dy <= 36:
        return (210, 170, 30, 255) if dx * dx + dy * dy < 25 else (140, 100, 10, 255)
    if not (4 <= x <= 24 and 3 <= y <= 26):
        return CLEAR
    if x in (4, 24) or y in (3, 26):
        return OUTLINE
    if y in (8, 13, 18, 23) or x == 17:
        return (60, 150, 90, 255)
    return (240, 250, 240, 255)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_ico(os.path.join(here, "journal.ico"), journal)
    write_ico(os.path.join(here, "expenses.ico"), expenses)
