#!/usr/bin/env python3
"""Draws "new-web.png" (64 x 64) into resources/pkdata/images/: the creation
chooser's "Browse On-line Templates" picture, a globe of meridians and
parallels on a blue disc.

Only the standard library is used. Run from anywhere:
python3 tests/tools/make_gallery_image.py
"""
import math
import os

from png_writer import render, write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'resources', 'pkdata', 'images'))


def globe(x, y):
    u, v = x - 32, y - 32
    d = math.hypot(u, v)
    if d > 30:
        return False
    if d > 26:
        return True
    if abs(v) < 1.6 or abs(u) < 1.6:
        return True
    for lat in (-13, 13):
        if abs(v - lat) < 1.4:
            return True
    # two meridians as ellipses
    for half in (13.0,):
        e = (u / half) ** 2 + (v / 26.0) ** 2
        if abs(e - 1.0) < 0.12:
            return True
    return False


def shade(x, y):
    d = math.hypot(x - 32, y - 32)
    if d > 30:
        return (0, 0, 0, 0.0)
    if globe(x, y):
        return (255, 255, 255, 1.0)
    k = 1.0 + 0.25 * (32 - y) / 32
    return (min(255, int(50 * k)), min(255, int(120 * k)), min(255, int(190 * k)), 1.0)


def main():
    write_png(os.path.join(OUT, 'new-web.png'), 64, 64, render(64, 64, shade))


if __name__ == '__main__':
    main()
