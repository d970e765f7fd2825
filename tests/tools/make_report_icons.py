#!/usr/bin/env python3
"""Draws the six 64 x 64 button pictures of the report hub into
resources/pkdata/images/: a page with a mark of its output.

Plain shapes, antialiased by supersampling; only the standard library is used.
Run from anywhere: python3 tests/tools/make_report_icons.py
"""
import math
import os

from png_writer import render, write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'resources', 'pkdata', 'images'))
SIZE = 64

PAPER = (250, 250, 250)
EDGE = (90, 100, 115)
LINE = (150, 160, 175)
RED = (200, 45, 40)
BLUE = (45, 105, 190)
GREEN = (40, 150, 70)
GOLD = (225, 170, 30)


def page(x, y):
    """The sheet: its edge, its paper, or None outside."""
    if 10 <= x < 50 and 4 <= y < 60:
        if x < 12 or x >= 48 or y < 6 or y >= 58:
            return EDGE
        return PAPER
    return None


def text_lines(x, y, top=12, bottom=52, left=16, right=44):
    if left <= x < right and top <= y < bottom and (y - top) % 6 < 2:
        return LINE
    return None


def badge(x, y, colour):
    """A coloured label over the page's lower right corner."""
    if 30 <= x < 62 and 38 <= y < 56:
        return colour
    return None


def grid(x, y):
    if 16 <= x < 44 and 12 <= y < 36 and ((x - 16) % 7 < 1 or (y - 12) % 6 < 1):
        return EDGE
    return None


def check_marks(x, y):
    for row in range(4):
        cy = 15 + row * 10
        if 16 <= x < 22 and cy - 3 <= y < cy + 3:
            return GREEN if abs((x - 16) - (y - cy + 3)) < 1.5 or (x >= 19 and abs((22 - x) * 2 - (y - cy + 3)) < 1.5) else PAPER
        if 26 <= x < 44 and cy - 1 <= y < cy + 1:
            return LINE
    return None


def cards(x, y):
    for cx, cy in ((16, 10), (31, 10), (16, 30), (31, 30)):
        if cx <= x < cx + 13 and cy <= y < cy + 17:
            if x < cx + 1 or x >= cx + 12 or y < cy + 1 or y >= cy + 16:
                return EDGE
            return GOLD if y < cy + 8 else PAPER
    return None


def gear(x, y):
    cx, cy = 24.0, 40.0
    r = math.hypot(x - cx, y - cy)
    a = math.atan2(y - cy, x - cx)
    outer = 13 + (3 if math.cos(8 * a) > 0.3 else 0)
    if r < 5:
        return PAPER
    if r < outer:
        return BLUE
    return None


def globe(x, y):
    cx, cy, rr = 46.0, 46.0, 14.0
    r = math.hypot(x - cx, y - cy)
    if r > rr:
        return None
    if r > rr - 2 or abs(x - cx) < 1 or abs(y - cy) < 1 or abs(math.hypot((x - cx) * 2, y - cy) - rr) < 1.2:
        return BLUE
    return (220, 235, 250)


def letters_pdf(x, y):
    """Three white bars standing for "PDF" on the badge."""
    if 40 <= y < 50:
        for left in (34, 43, 52):
            if left <= x < left + 6 and (x < left + 2 or y < 42 or (44 <= y < 46)):
                return PAPER
    return None


def icon(*layers):
    def shade(x, y):
        for layer in layers:
            c = layer(x, y)
            if c is not None:
                return c + (1.0,)
        return (0, 0, 0, 0.0)
    return shade


PICTURES = {
    'rep-adv.png': icon(gear, text_lines, page),
    'rep-wiz-list.png': icon(check_marks, page),
    'rep-wiz-card.png': icon(cards, page),
    'rep-pdf.png': icon(letters_pdf, lambda x, y: badge(x, y, RED), grid, page),
    'rep-pdf-full.png': icon(letters_pdf, lambda x, y: badge(x, y, RED), text_lines, page),
    'rep-html.png': icon(globe, text_lines, page),
}


def main():
    for name, shade in PICTURES.items():
        write_png(os.path.join(OUT, name), SIZE, SIZE, [tuple(p) for p in render(SIZE, SIZE, shade)])


if __name__ == '__main__':
    main()
