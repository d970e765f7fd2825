#!/usr/bin/env python3
"""Draws the pictures of the style service into resources/pkdata/images/.

Plain shapes, antialiased by supersampling; only the standard library is used.
Run from anywhere: python3 tests/tools/make_style_images.py
"""
import math
import os

from png_writer import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'resources', 'pkdata', 'images'))
SS = 4  # supersampling factor


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


class Canvas:
    """A picture drawn at SS times its size and averaged down on saving."""

    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.W, self.H = w * SS, h * SS
        self.px = [list(bg) for _ in range(self.W * self.H)]

    def blend(self, X, Y, color):
        if 0 <= X < self.W and 0 <= Y < self.H:
            d = self.px[Y * self.W + X]
            a = color[3] / 255.0 if len(color) > 3 else 1.0
            da = d[3] / 255.0
            oa = a + da * (1 - a)
            if oa <= 0:
                return
            for i in range(3):
                d[i] = (color[i] * a + d[i] * da * (1 - a)) / oa
            d[3] = oa * 255

    def fill(self, inside, color):
        """inside(x, y) in picture units; color may be a function of (x, y)."""
        for Y in range(self.H):
            y = (Y + 0.5) / SS
            for X in range(self.W):
                x = (X + 0.5) / SS
                if inside(x, y):
                    self.blend(X, Y, color(x, y) if callable(color) else color)

    def rect(self, x0, y0, x1, y1, color, radius=0.0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            if radius <= 0:
                return True
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
        self.fill(inside, color)

    def ellipse(self, cx, cy, rx, ry, color):
        self.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, color)

    def ring(self, cx, cy, r, width, color):
        self.fill(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2, color)

    def line(self, points, width, color):
        def inside(x, y):
            for (ax, ay), (bx, by) in zip(points, points[1:]):
                dx, dy = bx - ax, by - ay
                L = dx * dx + dy * dy
                t = 0 if L == 0 else max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / L))
                if math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= width / 2:
                    return True
            return False
        self.fill(inside, color)

    def polygon(self, pts, color):
        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.fill(inside, color)

    def wedge(self, cx, cy, r, a0, a1, color):
        def inside(x, y):
            if math.hypot(x - cx, y - cy) > r:
                return False
            a = math.degrees(math.atan2(cy - y, x - cx)) % 360
            return a0 <= a <= a1
        self.fill(inside, color)

    def save(self, name):
        out = []
        n = SS * SS
        for y in range(self.h):
            for x in range(self.w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    for sx in range(SS):
                        p = self.px[(y * SS + sy) * self.W + x * SS + sx]
                        a = p[3]
                        for i in range(3):
                            acc[i] += p[i] * a
                        acc[3] += a
                alpha = acc[3] / n
                if acc[3] > 0:
                    rgb = [int(round(acc[i] / acc[3])) for i in range(3)]
                else:
                    rgb = [0, 0, 0]
                out.append(bytes(rgb + [int(round(alpha))]))
        write_png(os.path.join(OUT, name), self.w, self.h, out)


def vgrad(top, bottom, y0, y1):
    return lambda x, y: lerp(top, bottom, max(0.0, min(1.0, (y - y0) / max(1e-9, y1 - y0))))


DARK = (60, 60, 60, 255)
GREY = (150, 150, 150, 255)
LIGHT = (240, 240, 240, 255)


def funnel(name, color, glow):
    c = Canvas(24, 24)
    if glow:
        c.ellipse(12, 12, 11, 11, (255, 220, 120, 90))
    c.polygon([(3, 4), (21, 4), (14, 12), (14, 20), (10, 18), (10, 12)], color)
    c.line([(3, 4), (21, 4)], 1.2, lerp(color, (0, 0, 0, 255), 0.35))
    c.save(name)


def tag(name, color, dot=(255, 255, 255, 255), second=None):
    c = Canvas(24, 24)
    if second:
        c.polygon([(9, 2), (17, 2), (22, 7), (22, 15), (16, 15)], second)
    shape = [(2, 9), (9, 4), (20, 4), (20, 19), (9, 19)]
    c.polygon(shape, color)
    c.ellipse(7.5, 11.5, 1.8, 1.8, dot)
    c.save(name)


def letter_b():
    c = Canvas(16, 16)
    c.line([(5, 2.5), (5, 13.5)], 2.4, DARK)
    c.line([(5, 2.5), (9, 2.5), (11, 4.2), (11, 6), (9, 7.6), (5, 7.6)], 2.2, DARK)
    c.line([(5, 7.6), (9.5, 7.6), (12, 9.5), (12, 11.6), (9.5, 13.5), (5, 13.5)], 2.2, DARK)
    c.save('text-bold.png')


def letter_i():
    c = Canvas(16, 16)
    c.line([(9.5, 2.5), (6.5, 13.5)], 1.6, DARK)
    c.line([(7.5, 2.5), (12, 2.5)], 1.2, DARK)
    c.line([(4.5, 13.5), (9, 13.5)], 1.2, DARK)
    c.save('text-italic.png')


def letter_u():
    c = Canvas(16, 16)
    c.line([(4.5, 2), (4.5, 8.5), (6, 10.8), (8, 11.4), (10, 10.8), (11.5, 8.5), (11.5, 2)], 1.5, DARK)
    c.line([(3, 14), (13, 14)], 1.3, DARK)
    c.save('text-under.png')


def chip_list(name, width):
    c = Canvas(width, 24)
    c.rect(0, 0, width, 24, vgrad((120, 120, 120, 255), (86, 86, 86, 255), 0, 24), 5)
    c.rect(1, 1, width - 1, 12, (255, 255, 255, 28), 4)
    c.save(name)


def chip(name, w, h):
    c = Canvas(w, h)
    c.rect(0, 0, w, h, (150, 150, 150, 255), 5)
    c.rect(1, 1, w - 1, h - 1, vgrad((252, 252, 252, 255), (222, 222, 222, 255), 1, h - 1), 4)
    c.save(name)


def icon_list_item():
    c = Canvas(96, 96)
    c.rect(0, 0, 96, 96, (170, 170, 170, 255), 8)
    c.rect(1, 1, 95, 95, vgrad((255, 255, 255, 255), (228, 228, 228, 255), 1, 95), 7)
    c.save('ilitem.png')


def stat_icons():
    blue, green, orange = (60, 120, 200, 255), (80, 170, 80, 255), (235, 150, 40, 255)
    c = Canvas(32, 32)  # a small table of figures
    c.rect(3, 5, 29, 27, (255, 255, 255, 255), 2)
    c.rect(3, 5, 29, 10, blue, 2)
    for y in (15, 20):
        c.line([(4, y), (28, y)], 0.8, GREY)
    c.line([(12, 10), (12, 27)], 0.8, GREY)
    c.line([(3, 5), (29, 5), (29, 27), (3, 27), (3, 5)], 1.0, DARK)
    c.save('statcomp32.png')
    c = Canvas(32, 32)  # pie
    c.wedge(16, 16, 13, 0, 130, blue)
    c.wedge(16, 16, 13, 130, 250, green)
    c.wedge(16, 16, 13, 250, 360, orange)
    c.save('pchart32.png')
    c = Canvas(32, 32)  # line
    c.line([(4, 3), (4, 28), (29, 28)], 1.4, DARK)
    c.line([(6, 22), (12, 14), (18, 18), (27, 6)], 2.0, blue)
    c.save('lchart32.png')
    c = Canvas(32, 32)  # columns
    c.line([(3, 28.5), (29, 28.5)], 1.4, DARK)
    c.rect(6, 16, 11, 28, blue)
    c.rect(13.5, 8, 18.5, 28, green)
    c.rect(21, 12, 26, 28, orange)
    c.save('cchart32.png')
    c = Canvas(32, 32)  # sum sign
    c.line([(24, 7), (24, 5), (8, 5), (17, 16), (8, 27), (24, 27), (24, 25)], 2.6, DARK)
    c.save('sum32.png')
    c = Canvas(32, 32)  # x with a bar: the mean
    c.line([(8, 6), (24, 6)], 2.4, blue)
    c.line([(9, 11), (23, 27)], 2.6, DARK)
    c.line([(23, 11), (9, 27)], 2.6, DARK)
    c.save('average32.png')
    c = Canvas(32, 32)  # f(x)
    c.line([(15, 5), (12, 5), (10, 8), (8, 27), (6, 29), (3, 29)], 2.0, DARK)
    c.line([(5, 13), (14, 13)], 1.8, DARK)
    c.line([(18, 14), (16, 20), (18, 26)], 1.6, blue)
    c.line([(27, 14), (29, 20), (27, 26)], 1.6, blue)
    c.line([(20, 17), (25, 23)], 1.6, DARK)
    c.line([(25, 17), (20, 23)], 1.6, DARK)
    c.save('formula32.png')
    c = Canvas(32, 32)  # a script page
    c.polygon([(6, 3), (21, 3), (27, 9), (27, 29), (6, 29)], (255, 255, 255, 255))
    c.line([(6, 3), (21, 3), (27, 9), (27, 29), (6, 29), (6, 3)], 1.2, DARK)
    c.line([(21, 3), (21, 9), (27, 9)], 1.0, DARK)
    for i, y in enumerate((13, 17, 21, 25)):
        c.line([(10 + 3 * (i % 2), y), (23 - 2 * (i % 3), y)], 1.4, green if i % 2 else blue)
    c.save('script32.png')


# Report page frame: a soft shadow falling from the page onto the grey desk.
DESK = (128, 128, 128, 255)
EDGE = 8


def shadow(d):
    """Colour at distance d (0 = page border, EDGE = desk)."""
    t = min(1.0, max(0.0, d / EDGE))
    return lerp((70, 70, 70, 255), DESK, t ** 0.6)


def page_frame():
    c = Canvas(EDGE, 1)  # left edge, page on the right
    c.fill(lambda x, y: True, lambda x, y: shadow(EDGE - x))
    c.save('repage-left.png')
    c = Canvas(EDGE, 1)
    c.fill(lambda x, y: True, lambda x, y: shadow(x))
    c.save('repage-right.png')
    c = Canvas(1, EDGE)
    c.fill(lambda x, y: True, lambda x, y: shadow(EDGE - y))
    c.save('repage-top.png')
    c = Canvas(1, EDGE)
    c.fill(lambda x, y: True, lambda x, y: shadow(y))
    c.save('repage-bot.png')
    corners = {'repage-lt.png': (EDGE, EDGE), 'repage-rt.png': (0, EDGE),
               'repage-lb.png': (EDGE, 0), 'repage-rb.png': (0, 0)}
    for name, (px, py) in corners.items():
        c = Canvas(EDGE, EDGE)
        c.fill(lambda x, y: True, lambda x, y, px=px, py=py: shadow(math.hypot(x - px, y - py)))
        c.save(name)


def handles():
    c = Canvas(9, 9)
    c.rect(0.5, 0.5, 8.5, 8.5, DARK)
    c.rect(1.5, 1.5, 7.5, 7.5, (255, 255, 255, 255))
    c.save('scale-s.png')
    c = Canvas(9, 9)
    c.ellipse(4.5, 4.5, 4, 4, DARK)
    c.ellipse(4.5, 4.5, 3, 3, (120, 200, 120, 255))
    c.save('rotate-s.png')
    c = Canvas(9, 9)
    c.rect(0.5, 0.5, 8.5, 8.5, DARK)
    c.rect(1.5, 1.5, 7.5, 7.5, (120, 170, 230, 255))
    c.save('move-s.png')
    c = Canvas(16, 16)  # scale: a diagonal double arrow
    c.line([(3.5, 12.5), (12.5, 3.5)], 1.4, DARK)
    c.polygon([(2, 14), (2, 8.5), (7.5, 14)], DARK)
    c.polygon([(14, 2), (8.5, 2), (14, 7.5)], DARK)
    c.save('scale-i.png')
    c = Canvas(16, 16)  # scale back to size: arrows into a frame
    c.line([(2, 2), (14, 2), (14, 14), (2, 14), (2, 2)], 1.0, GREY)
    c.line([(4, 12), (8, 8)], 1.4, DARK)
    c.polygon([(9.5, 6.5), (9.5, 11), (5, 6.5)], DARK)
    c.save('scale-res-i.png')
    c = Canvas(16, 16)  # data field
    c.rect(1, 4, 15, 12, (255, 255, 255, 255), 2)
    c.line([(1, 4), (15, 4), (15, 12), (1, 12), (1, 4)], 1.0, (60, 120, 200, 255))
    c.line([(4, 8), (11, 8)], 1.4, DARK)
    c.save('datafield-i.png')
    c = Canvas(16, 16)  # data field with its title
    c.line([(1, 3), (8, 3)], 1.6, (60, 120, 200, 255))
    c.rect(1, 6, 15, 14, (255, 255, 255, 255), 2)
    c.line([(1, 6), (15, 6), (15, 14), (1, 14), (1, 6)], 1.0, (60, 120, 200, 255))
    c.line([(4, 10), (11, 10)], 1.4, DARK)
    c.save('datafieldtitle-i.png')
    c = Canvas(64, 64)  # picture placeholder: hills under a sun
    c.rect(0, 0, 64, 64, vgrad((200, 225, 250, 255), (240, 248, 255, 255), 0, 64))
    c.ellipse(46, 16, 7, 7, (250, 200, 60, 255))
    c.polygon([(0, 52), (18, 28), (34, 48), (44, 38), (64, 56), (64, 64), (0, 64)], (90, 150, 90, 255))
    c.line([(0.5, 0.5), (63.5, 0.5), (63.5, 63.5), (0.5, 63.5), (0.5, 0.5)], 1.0, GREY)
    c.save('repimage.png')


def arrows():
    for name, color in (('darrow.png', (80, 80, 80, 255)), ('darrowh.png', (30, 30, 30, 255))):
        c = Canvas(9, 6)
        c.polygon([(0.5, 0.5), (8.5, 0.5), (4.5, 5.5)], color)
        c.save(name)


def main():
    os.makedirs(OUT, exist_ok=True)
    funnel('shon.png', (240, 160, 40, 255), True)
    funnel('shoff.png', (150, 150, 150, 255), False)
    tag('rszbut.png', (175, 175, 175, 255))
    tag('tagson.png', (60, 140, 220, 255), second=(120, 185, 240, 255))
    tag('tags.png', (150, 150, 150, 255), second=(190, 190, 190, 255))
    letter_b()
    letter_i()
    letter_u()
    for name, width in (('lmcont.png', 130), ('lmcont100.png', 100), ('lmcont160.png', 160),
                        ('lmcont190.png', 190), ('lmcont300.png', 300)):
        chip_list(name, width)
    chip('lmitem.png', 120, 22)
    chip('lmitembig.png', 180, 40)
    icon_list_item()
    stat_icons()
    page_frame()
    handles()
    arrows()


if __name__ == '__main__':
    main()
