#!/usr/bin/env python3
"""Draws the "Expand All" and "Collapse All" icons of the category tree into
resources/pkdata/images/: two stacked chevrons pointing down (expand) or up
(collapse), grey on transparent.

Only the standard library is used. Run from anywhere:
python3 tests/tools/make_tree_icons.py
"""
import os

from png_writer import render, write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'resources', 'pkdata', 'images'))
SIZE = 16
INK = (80, 80, 80)


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return ((x - px) ** 2 + (y - py) ** 2) ** 0.5


def chevrons(down):
    def shade(x, y):
        for top in (3.5, 8.5):
            tip = top + 4 if down else top
            wing = top if down else top + 4
            if (segment_distance(x, y, 3, wing, 8, tip) < 1.1
                    or segment_distance(x, y, 8, tip, 13, wing) < 1.1):
                return INK + (1.0,)
        return (0, 0, 0, 0.0)
    return shade


def main():
    for name, down in (('expand.png', True), ('collapse.png', False)):
        write_png(os.path.join(OUT, name), SIZE, SIZE, render(SIZE, SIZE, chevrons(down)))


if __name__ == '__main__':
    main()
