"""Draws the wizard bar's pictures: the picture of a wizard that has none of its
own (a magic wand with a star on a pale sky, 370), the bar's logo (a wand and
star on a blue badge, magenta around it drawn as transparent, 402) and the small
wand of the Wizard Options dialog (black around it drawn as transparent, 403)."""
import math
import os
from bmp_writer import write_bmp


def star_points(cx, cy, outer, inner):
    points = []
    for k in range(10):
        radius = outer if k % 2 == 0 else inner
        angle = -math.pi / 2 + k * math.pi / 5
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def inside(points, x, y):
    """Even-odd test of the point's centre against a polygon."""
    px, py = x + 0.5, y + 0.5
    result = False
    for i in range(len(points)):
        (x1, y1), (x2, y2) = points[i], points[i - 1]
        if (y1 > py) != (y2 > py) and px < (x2 - x1) * (py - y1) / (y2 - y1) + x1:
            result = not result
    return result


def near_segment(x, y, a, b, width):
    px, py = x + 0.5, y + 0.5
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= width / 2


def wand(x, y, start, end, width, star):
    """The colour of a wand from start to its starred end, or None off it."""
    if inside(star, x, y):
        return (255, 210, 0)
    if near_segment(x, y, start, end, width):
        tip = math.hypot(x - end[0], y - end[1]) < width * 2.5
        return (255, 255, 255) if tip else (40, 40, 60)
    return None


def default_picture():
    width, height = 160, 92
    star = star_points(112, 30, 22, 9)
    sparkles = [star_points(60, 18, 7, 3), star_points(140, 66, 6, 2.5), star_points(80, 50, 5, 2)]

    def pixel(x, y):
        colour = wand(x, y, (30, 84), (104, 38), 7, star)
        if colour:
            return colour
        for sparkle in sparkles:
            if inside(sparkle, x, y):
                return (255, 240, 150)
        # A sky lighter towards the bottom.
        shade = y / height
        return (int(90 + 120 * shade), int(140 + 90 * shade), 230)

    return width, height, pixel


def logo():
    width, height = 72, 22
    star = star_points(18, 9, 7, 3)

    def pixel(x, y):
        # A badge with rounded ends.
        r = height / 2 - 1
        cx = min(max(x + 0.5, r + 1), width - r - 1)
        if math.hypot(x + 0.5 - cx, y + 0.5 - height / 2) > r:
            return (255, 0, 255)
        colour = wand(x, y, (6, 19), (15, 12), 2.5, star)
        if colour:
            return colour
        # Three bars of growing length: the steps a wizard walks through.
        for row, length in ((5, 18), (10, 26), (15, 34)):
            if row <= y <= row + 2 and 32 <= x < 32 + length:
                return (255, 255, 255)
        return (30, 70, 170)

    return width, height, pixel


def options_wand():
    width, height = 24, 20
    star = star_points(16, 7, 6, 2.5)

    def pixel(x, y):
        return wand(x, y, (3, 18), (13, 10), 2.5, star) or (0, 0, 0)

    return width, height, pixel


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wizard_pictures")
    for name, picture in (("default.bmp", default_picture), ("logo.bmp", logo), ("options.bmp", options_wand)):
        width, height, pixel = picture()
        write_bmp(os.path.join(here, name), width, height, pixel)
