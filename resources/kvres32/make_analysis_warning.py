"""Draws the Opportunity Analysis' warning sign (OPPANALWARN): a yellow triangle
with an exclamation mark, magenta around it (drawn as transparent)."""
import os
from bmp_writer import write_bmp

SIZE = 16


def pixel(x, y):
    # The triangle's point at the top middle, its base on the last row.
    half = (y + 1) / 2
    inside = abs(x + 0.5 - SIZE / 2) <= half and y >= 1
    if not inside:
        return (255, 0, 255)
    mark = 7 <= x <= 8 and (4 <= y <= 10 or 12 <= y <= 13)
    edge = abs(abs(x + 0.5 - SIZE / 2) - half) < 1 or y == SIZE - 1
    if mark or edge:
        return (0, 0, 0)
    return (255, 220, 0)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(here, "analysis", "oppanalwarn.bmp"), SIZE, SIZE, pixel)
