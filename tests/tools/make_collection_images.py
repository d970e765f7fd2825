#!/usr/bin/env python3
"""Draws the pictures of collection creation into resources/pkdata/images/:
the sixteen stock collection icons ctbook01.png .. ctbook16.png (96 x 96),
their mask aimg.png (96 x 96, a rounded square in the alpha channel), the
entry-form page icons grp1.png and grp2.png (32 x 32) and the pictures of the
creation chooser's choices new-gen.png and new-db.png (64 x 64).

Plain shapes, antialiased by supersampling; only the standard library is used.
Run from anywhere: python3 tests/tools/make_collection_images.py
"""
import colorsys
import math
import os

from png_writer import render, write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'resources', 'pkdata', 'images'))


def in_round_rect(x, y, x0, y0, x1, y1, radius):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + radius), x1 - radius)
    cy = min(max(y, y0 + radius), y1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def rgb_of(hue, sat, val):
    r, g, b = colorsys.hsv_to_rgb(hue, sat, val)
    return int(r * 255), int(g * 255), int(b * 255)


def book_shader(n):
    cover = rgb_of((n * 0.0625) % 1.0, 0.65, 0.80)
    spine = rgb_of((n * 0.0625) % 1.0, 0.75, 0.55)
    back = rgb_of((n * 0.0625 + 0.5) % 1.0, 0.10, 0.97)

    def shade(x, y):
        # Pages show on the right and at the bottom of the cover.
        if 26 <= x <= 74 and 16 <= y <= 82:
            if x < 33:
                return spine + (1.0,)
            if 38 <= x <= 68 and 26 <= y <= 36:
                return (245, 240, 225, 1.0)  # title label
            return cover + (1.0,)
        if 28 <= x <= 78 and 18 <= y <= 86:
            line = int(y) % 3 == 0
            return ((200, 200, 190) if line else (250, 250, 245)) + (1.0,)
        return back + (1.0,)

    return shade


def mask_shader(x, y):
    inside = in_round_rect(x, y, 2, 2, 94, 94, 16)
    return (255, 255, 255, 1.0 if inside else 0.0)


def page_shader(accent, lines):
    def shade(x, y):
        if not in_round_rect(x, y, 5, 2, 27, 30, 3):
            return (0, 0, 0, 0.0)
        if 9 <= x <= 23:
            for k in range(lines):
                top = 8 + k * 5
                if top <= y <= top + 2:
                    return accent + (1.0,)
        return (248, 248, 248, 1.0)
    return shade


def gen_shader(x, y):
    # A sheet with a star: the standard collection made for you.
    if in_round_rect(x, y, 12, 6, 52, 58, 4):
        dx, dy = x - 32, y - 30
        ang = math.atan2(dy, dx)
        rad = math.hypot(dx, dy)
        limit = 10 + 6 * math.cos(5 * ang)
        if rad <= limit:
            return (235, 170, 40, 1.0)
        return (250, 250, 250, 1.0)
    return (0, 0, 0, 0.0)


def db_shader(x, y):
    # A stack of three discs: an existing database.
    for k in range(3):
        top = 12 + k * 14
        if 12 <= x <= 52 and top <= y <= top + 12:
            return (70, 120, 190, 1.0) if y > top + 3 else (120, 170, 230, 1.0)
    return (0, 0, 0, 0.0)


def main():
    os.makedirs(OUT, exist_ok=True)
    for n in range(1, 17):
        write_png(os.path.join(OUT, 'ctbook%02d.png' % n), 96, 96, render(96, 96, book_shader(n)))
    write_png(os.path.join(OUT, 'aimg.png'), 96, 96, render(96, 96, mask_shader))
    write_png(os.path.join(OUT, 'grp1.png'), 32, 32, render(32, 32, page_shader((70, 120, 190), 4)))
    write_png(os.path.join(OUT, 'grp2.png'), 32, 32, render(32, 32, page_shader((190, 110, 60), 3)))
    write_png(os.path.join(OUT, 'new-gen.png'), 64, 64, render(64, 64, gen_shader))
    write_png(os.path.join(OUT, 'new-db.png'), 64, 64, render(64, 64, db_shader))


if __name__ == '__main__':
    main()
