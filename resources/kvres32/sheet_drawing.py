"""The colours and the sheet of paper the scripts that draw documents share, so
that a document looks the same in every list and dialog."""

MAGENTA = (255, 0, 255)
EDGE = (64, 64, 64)
PAPER = (255, 255, 230)
TEXT = (120, 120, 160)


def sheet(left, top, right, bottom, fold, lines=True, step=2, margin=2):
    """A sheet with its top right corner folded down, ruled with lines of text
    every `step` rows; draw(x, y) gives a colour, or None off the sheet."""
    def draw(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return None
        corner = x - (right - fold)
        if y - top < corner:
            return None  # cut off by the fold
        if y - top == corner or (corner >= 0 and y == top + fold) or (corner == 0 and y <= top + fold):
            return EDGE
        if x in (left, right) or y in (top, bottom):
            return EDGE
        if lines and left + margin <= x <= right - margin and y > top + fold and (y - top - fold) % step == 0 \
                and y < bottom - margin + 1:
            return TEXT
        return PAPER
    return draw
