#!/usr/bin/env python3
"""Draws the icons of the picture list editor, the picture adjustment dialog
and the camera widgets into resources/pkdata/images/.

Plain shapes, antialiased by supersampling; only the standard library is used.
Run from anywhere: python3 tests/tools/make_picture_icons.py
"""
import colorsys
import math
import os

from png_writer import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'resources', 'pkdata', 'images'))
SS = 4


def icon(name, size, paint):
    """paint(x, y) -> (r, g, b, a) or None, in icon units (0..size)."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    c = paint(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS)
                    if c:
                        a = c[3] / 255.0
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if acc[3] > 0:
                px = (int(acc[0] / acc[3] + 0.5), int(acc[1] / acc[3] + 0.5),
                      int(acc[2] / acc[3] + 0.5), int(alpha * 255 + 0.5))
            else:
                px = (0, 0, 0, 0)
            row.append(px)
        rows.append(row)
    write_png(os.path.join(OUT, name), size, size, [px for row in rows for px in row])


DARK = (70, 70, 70, 255)
GREEN = (40, 160, 60, 255)
RED = (200, 50, 40, 255)


def rect(x, y, x0, y0, x1, y1):
    return x0 <= x < x1 and y0 <= y < y1


def disc(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(x, y, cx, cy, r0, r1):
    d = math.hypot(x - cx, y - cy)
    return r0 <= d <= r1


def line(x, y, ax, ay, bx, by, w):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= w / 2.0


def main():
    os.makedirs(OUT, exist_ok=True)
    # The editor's 12-pixel tool icons.
    icon('edit-add12.png', 12, lambda x, y: GREEN if rect(x, y, 5, 1, 7, 11) or rect(x, y, 1, 5, 11, 7) else None)
    icon('remove12.png', 12, lambda x, y: RED if rect(x, y, 1, 5, 11, 7) else None)
    icon('delete-all12.png', 12, lambda x, y: RED if line(x, y, 2, 2, 10, 10, 2) or line(x, y, 10, 2, 2, 10, 2) else None)
    icon('edit12.png', 12, lambda x, y: DARK if line(x, y, 2, 10, 10, 2, 2.2) or rect(x, y, 1, 10, 4, 11) else None)
    icon('nav-left12.png', 12, lambda x, y: DARK if line(x, y, 7.5, 2, 3, 6, 2) or line(x, y, 3, 6, 7.5, 10, 2) else None)
    # Camera buttons.
    icon('camon.png', 24, lambda x, y: GREEN if disc(x, y, 12, 12, 9) else None)
    icon('camoff.png', 24, lambda x, y: RED if rect(x, y, 4, 4, 20, 20) else None)
    icon('camcapt.png', 24, lambda x, y: (DARK if (rect(x, y, 2, 7, 22, 20) and not disc(x, y, 12, 13.5, 5)) or rect(x, y, 8, 4, 16, 7)
                                          else ((120, 160, 220, 255) if disc(x, y, 12, 13.5, 3.5) else None)))
    # Pages of the adjustment dialog.
    icon('iad1.png', 24, lambda x, y: ((250, 250, 250, 255) if x < 12 else DARK) if disc(x, y, 12, 12, 9)
         else (DARK if ring(x, y, 12, 12, 9, 10.5) else None))
    icon('iad2.png', 24, lambda x, y: DARK if (ring(x, y, 12, 12, 6.5, 8.5) and not (x > 12 and y < 12))
         or (y < 12 and x > 12 and line(x, y, 12, 4.5, 16, 1.5, 2) or line(x, y, 12, 4.5, 16, 7.5, 2)) else None)
    icon('iad3.png', 24, lambda x, y: (RED if rect(x, y, 3, 8, 8, 21) else GREEN if rect(x, y, 10, 4, 15, 21)
                                       else (50, 90, 210, 255) if rect(x, y, 17, 12, 22, 21) else None))

    def hue(x, y):
        if not disc(x, y, 12, 12, 10):
            return None
        h = (math.atan2(y - 12, x - 12) / (2 * math.pi)) % 1.0
        r, g, b = colorsys.hsv_to_rgb(h, min(1.0, math.hypot(x - 12, y - 12) / 10), 1.0)
        return (int(r * 255), int(g * 255), int(b * 255), 255)
    icon('iad4.png', 24, hue)
    icon('iad5.png', 24, lambda x, y: DARK if rect(x, y, 5, 2, 7, 19) or rect(x, y, 5, 17, 22, 19)
         or rect(x, y, 2, 5, 19, 7) or rect(x, y, 17, 5, 19, 22) else None)


if __name__ == '__main__':
    main()
