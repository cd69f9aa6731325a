#!/usr/bin/env python3
"""Draws the Standard, Action, Formatting and view bars' button strips and the
Smart Tip bar's picture as 24-bit BMP files beside this script:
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
    if shape == "clock":
        return (0.32 < d < 0.42) or (abs(u - 0.5) < 0.05 and 0.22 < v < 0.5) or (abs(v - 0.5) < 0.05 and 0.5 < u < 0.72)
    if shape == "mail":
        return 0.1 < u < 0.9 and 0.25 < v < 0.75 and not (abs(v - 0.25 - (0.5 - abs(u - 0.5)) * 0.8) > 0.07 and 0.15 < u < 0.85 and 0.3 < v < 0.7)
    if shape == "fax":
        return (0.15 < u < 0.85 and 0.45 < v < 0.85) or (0.3 < u < 0.7 and 0.1 < v < 0.45 and not (0.35 < u < 0.65 and 0.15 < v < 0.45))
    if shape == "note":
        return 0.2 < u < 0.8 and 0.15 < v < 0.85 and not (0.3 < u < 0.7 and 0.25 < v < 0.75) or (abs(u - v) < 0.07 and 0.3 < u < 0.7)
    if shape == "envelope":
        return 0.08 < u < 0.92 and 0.28 < v < 0.72 and not (0.14 < u < 0.86 and 0.34 < v < 0.66 and abs(v - 0.34 - (0.5 - abs(u - 0.5)) * 0.6) > 0.06)
    if shape == "label":
        return 0.15 < u < 0.85 and 0.3 < v < 0.7 and not (0.25 < u < 0.75 and (0.4 < v < 0.45 or 0.52 < v < 0.57))
    if shape == "blank":
        return False
    if shape == "bold":
        return (0.25 < u < 0.42 and 0.15 < v < 0.85) or (0.25 < u < 0.7 and (0.15 < v < 0.28 or 0.44 < v < 0.56 or 0.72 < v < 0.85)) or (0.6 < u < 0.75 and 0.15 < v < 0.85 and abs(v - 0.5) > 0.04)
    if shape == "italic":
        return abs(u - (0.62 - (v - 0.15) * 0.35)) < 0.08 and 0.15 < v < 0.85
    if shape == "underline":
        return ((0.28 < u < 0.38 or 0.62 < u < 0.72) and 0.12 < v < 0.65) or (0.28 < u < 0.72 and 0.58 < v < 0.68) or (0.2 < u < 0.8 and 0.8 < v < 0.88)
    if shape == "palette":
        return d < 0.42 and not (math.hypot(u - 0.62, v - 0.62) < 0.1)
    if shape == "bulb":
        return math.hypot(u - 0.5, v - 0.38) < 0.3 or (0.38 < u < 0.62 and 0.6 < v < 0.82)
    if shape == "wand":
        return abs(u - (1 - v)) < 0.07 and u < 0.75 or math.hypot(u - 0.8, v - 0.2) < 0.12
    if shape == "columns":
        return 0.1 < v < 0.9 and any(a < u < a + 0.2 for a in (0.1, 0.4, 0.7)) and not (0.2 < v < 0.3)
    if shape == "previous":
        return u > 0.2 and abs(v - 0.5) < (u - 0.2) * 0.7 and u < 0.8
    if shape == "next":
        return u < 0.8 and abs(v - 0.5) < (0.8 - u) * 0.7 and u > 0.2
    if shape == "steps":
        # Three steps rising to the right, the sales steps of an opportunity.
        return 0.1 < u < 0.9 and 0.1 < v < 0.9 and v > 0.9 - (int((u - 0.1) / 0.267) + 1) * 0.267
    if shape == "pie":
        # A disc with a wedge drawn out of its top right.
        if math.hypot(u - 0.58, v - 0.42) < 0.36 and 10 <= math.degrees(math.atan2(0.42 - v, u - 0.58)) <= 80:
            return True
        return d < 0.36 and not 0 <= math.degrees(math.atan2(0.5 - v, u - 0.5)) <= 90
    if shape == "copy":
        # Two sheets, the second over the first.
        back = 0.1 < u < 0.6 and 0.1 < v < 0.65 and (u < 0.17 or v < 0.17 or u > 0.53 or v > 0.58)
        front = 0.4 < u < 0.9 and 0.35 < v < 0.9 and (u < 0.47 or v < 0.42 or u > 0.83 or v > 0.83)
        return back and not (0.4 < u < 0.9 and 0.35 < v < 0.9) or front
    if shape == "refresh":
        # A ring open at its top right, with an arrow's head where it ends.
        angle = math.degrees(math.atan2(0.5 - v, u - 0.5))
        ring = 0.24 < d < 0.38 and not (10 <= angle <= 85)
        head = 0.18 < v < 0.5 and abs(u - 0.81) < (v - 0.18) * 0.7
        return ring or head
    return False


def write_strip(name, pixels, buttons, height=None):
    width, height = pixels * len(buttons), height or pixels
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            shape, colour = buttons[x // pixels]
            u, v = (x % pixels + 0.5) / pixels, (y + 0.5) / height
            r, g, b = colour if inside(shape, u, v) else GROUND
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + data)


def write_sizes(stem, buttons):
    """One strip per button size: stem16.bmp, stem24.bmp and stem32.bmp."""
    for pixels in (16, 24, 32):
        write_strip("%s%d.bmp" % (stem, pixels), pixels, buttons)


write_strip("standard16.bmp", 16, BUTTONS)
write_strip("standard24.bmp", 24, BUTTONS)
# The 32-pixel set has no E-Commerce button.
write_strip("standard32.bmp", 32, [b for b in BUTTONS if b[0] != "cart"])

# The Action bar: phone, timer, e-mail, letter, fax, note, envelope, label.
ACTION = [
    ("phone", (20, 20, 20)),
    ("clock", (30, 60, 160)),
    ("mail", (200, 120, 0)),
    ("page", (30, 60, 160)),
    ("fax", (90, 90, 90)),
    ("note", (170, 120, 0)),
    ("envelope", (150, 80, 20)),
    ("label", (0, 130, 130)),
]
write_sizes("action", ACTION)

# The Formatting bar: the face and size places (covered by their boxes), bold,
# italic, underline and colours.
FORMAT = [
    ("blank", (0, 0, 0)),
    ("blank", (0, 0, 0)),
    ("bold", (0, 0, 0)),
    ("italic", (0, 0, 0)),
    ("underline", (0, 0, 0)),
    ("palette", (200, 60, 30)),
]
write_sizes("format", FORMAT)

# The Smart Tip bar's light bulb, 24 by 32 pixels.
write_strip("smart_tip.bmp", 24, [("bulb", (230, 190, 0))], 32)

# The view bars: the Address Book's Column Setup and Search All Fields, the
# following windows' previous and next entry, and Contacts' three.
COLUMNS = ("columns", (40, 90, 170))
SEARCH_ALL = ("lens", (30, 140, 60))
PREVIOUS = ("previous", (30, 60, 160))
NEXT = ("next", (30, 60, 160))



write_sizes("addressbook_view", [COLUMNS, SEARCH_ALL])
write_sizes("following_view", [PREVIOUS, NEXT])
write_sizes("contacts_view", [COLUMNS, PREVIOUS, NEXT])

# The Opportunities view bar (sets 425, 424 and 423): Sales Step Summary,
# Opportunity Analysis, search by company or individual, Create Duplicate
# Opportunity, View in Address Book and Update Opportunities.
OPPORTUNITIES = [
    ("steps", (0, 130, 130)),
    ("pie", (200, 120, 0)),
    ("lens", (30, 140, 60)),
    ("copy", (30, 60, 160)),
    ("card", (40, 120, 220)),
    ("refresh", (60, 150, 60)),
]
write_sizes("opportunities_view", OPPORTUNITIES)
