#!/usr/bin/env python3
"""Writes the calendar's drag cursors (32 x 32, two colours) as .cur files.

Run in this folder; the files are checked in beside it. Each picture is drawn
below as rows of characters: '#' black, '.' white, ' ' transparent.
"""
import struct

ARROW = [
    "#",
    "##",
    "#.#",
    "#..#",
    "#...#",
    "#....#",
    "#.....#",
    "#......#",
    "#.......#",
    "#........#",
    "#.....#####",
    "#..#..#",
    "#.# #..#",
    "##  #..#",
    "#    #..#",
    "     #..#",
    "      ##",
]


def with_box(plus):
    rows = [list(r.ljust(32)) for r in ARROW] + [list(" " * 32) for _ in range(32 - len(ARROW))]
    # The appointment: a small box below right of the pointer, a plus in it for a copy.
    for y in range(18, 29):
        for x in range(12, 27):
            edge = y in (18, 28) or x in (12, 26)
            rows[y][x] = "#" if edge else "."
    if plus:
        for i in range(-3, 4):
            rows[23][19 + i] = "#"
            rows[23 + i][19] = "#"
    return ["".join(r) for r in rows]


def arrow(direction):
    grid = [[" "] * 32 for _ in range(32)]
    # A solid arrow pointing up, turned afterwards.
    for y in range(2, 16):
        half = y - 2
        for x in range(16 - half, 16 + half + 1):
            border = x in (16 - half, 16 + half) or y == 15
            grid[y][x] = "#" if border else "."
    for y in range(15, 30):
        for x in range(11, 22):
            border = x in (11, 21) or y == 29
            grid[y][x] = "#" if border else "."
    for x in range(12, 21):
        grid[15][x] = "."
    turns = {"UP": 0, "RIGHT": 1, "DOWN": 2, "LEFT": 3}[direction]
    for _ in range(turns):
        grid = [[grid[31 - x][y] for x in range(32)] for y in range(32)]
    return ["".join(r) for r in grid]


def write_cursor(path, rows, hot):
    rows = [r.ljust(32)[:32] for r in rows] + [" " * 32] * (32 - len(rows))
    xor_rows, and_rows = [], []
    for row in reversed(rows):  # bottom-up
        xor_bits = and_bits = 0
        for x, c in enumerate(row):
            bit = 1 << (31 - x)
            if c == " ":
                and_bits |= bit
            elif c == ".":
                xor_bits |= bit
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 2, 0, hot[0], hot[1], len(image), 22)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


write_cursor("move.cur", with_box(False), (0, 0))
write_cursor("copyappt.cur", with_box(True), (0, 0))
for name in ("LEFT", "RIGHT", "UP", "DOWN"):
    write_cursor(name.lower() + ".cur", arrow(name), (16, 16))
