#!/usr/bin/env python3
"""Draws the pictures of the open-collection chooser into resources/pkdata/images/:
the button pictures od-new, od-open, od-add, od-remove, od-backup and od-help
(64 x 64, each with a brighter hover variant ending in "h"), the small
"Backup Now" picture menuicons/backup.png (20 x 20) and the grid's corner
picture od-backg.jpg (a grey shelf of books, written as a baseline JPEG).

Plain shapes, antialiased by supersampling; only the standard library is used.
Run from anywhere: python3 tests/tools/make_chooser_images.py
"""
import math
import os
import struct

from png_writer import render, write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'resources', 'pkdata', 'images'))


# ---- Glyphs: functions (x, y) -> bool in a 64 x 64 square ----

def in_rect(x, y, x0, y0, x1, y1):
    return x0 <= x <= x1 and y0 <= y <= y1


def glyph_new(x, y):  # a plus
    return in_rect(x, y, 28, 16, 36, 48) or in_rect(x, y, 16, 28, 48, 36)


def glyph_remove(x, y):  # a cross
    u, v = x - 32, y - 32
    return (abs(u - v) < 5 or abs(u + v) < 5) and abs(u) < 15 and abs(v) < 15


def glyph_open(x, y):  # an arrow pointing right
    if in_rect(x, y, 14, 28, 36, 36):
        return True
    return 34 <= x <= 50 and abs(y - 32) <= (50 - x)


def glyph_add(x, y):  # a folder
    return in_rect(x, y, 14, 22, 50, 46) or in_rect(x, y, 14, 18, 28, 24)


def glyph_backup(x, y):  # a clock face
    d = math.hypot(x - 32, y - 32)
    if 14 <= d <= 18:
        return True
    return in_rect(x, y, 30, 20, 34, 34) or in_rect(x, y, 30, 30, 42, 34)


def glyph_help(x, y):  # a question mark
    d = math.hypot(x - 32, y - 26)
    if 6 <= d <= 11 and (y < 27 or x > 32):
        return True
    return in_rect(x, y, 30, 33, 34, 40) or in_rect(x, y, 30, 43, 34, 47)


def button(glyph, base, hover):
    r, g, b = base
    if hover:
        r, g, b = (min(255, c + 50) for c in (r, g, b))

    def shade(x, y):
        d = math.hypot(x - 32, y - 32)
        if d > 30:
            return (0, 0, 0, 0.0)
        if glyph(x, y):
            return (255, 255, 255, 1.0)
        # a soft vertical shine on the disc
        k = 1.0 + 0.25 * (32 - y) / 32
        return (min(255, int(r * k)), min(255, int(g * k)), min(255, int(b * k)), 1.0)
    return render(64, 64, shade)


def small_backup():
    def shade(x, y):
        s = x * 64 / 20, y * 64 / 20
        d = math.hypot(s[0] - 32, s[1] - 32)
        if d > 30:
            return (0, 0, 0, 0.0)
        if glyph_backup(*s):
            return (255, 255, 255, 1.0)
        return (60, 120, 190, 1.0)
    return render(20, 20, shade)


# ---- A baseline grey-scale JPEG writer ----

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48,
          41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22,
          15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55,
          62, 63]
DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALS = list(range(12))
AC_BITS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d]
AC_VALS = [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa]


def huffman_codes(bits, vals):
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[vals[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = 0
                self.n = 0

    def flush(self):
        while self.n:
            self.put(1, 1)


def magnitude(v):
    size = 0
    a = abs(v)
    while a:
        size += 1
        a >>= 1
    bits = v if v >= 0 else v + (1 << size) - 1
    return size, bits


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            cu = 1 / math.sqrt(2) if u == 0 else 1.0
            cv = 1 / math.sqrt(2) if v == 0 else 1.0
            s = 0.0
            for y in range(8):
                for x in range(8):
                    s += (block[y * 8 + x] * math.cos((2 * x + 1) * u * math.pi / 16)
                          * math.cos((2 * y + 1) * v * math.pi / 16))
            out[v * 8 + u] = 0.25 * cu * cv * s
    return out


def write_grey_jpeg(path, w, h, grey):
    """grey: list of h*w ints 0..255. Quantisation 1 everywhere: near lossless."""
    dc = huffman_codes(DC_BITS, DC_VALS)
    ac = huffman_codes(AC_BITS, AC_VALS)
    bw = BitWriter()
    previous = 0
    for by in range(0, h, 8):
        for bx in range(0, w, 8):
            block = []
            for y in range(8):
                for x in range(8):
                    px = min(bx + x, w - 1)
                    py = min(by + y, h - 1)
                    block.append(grey[py * w + px] - 128)
            coef = [int(round(c)) for c in fdct(block)]
            zz = [coef[ZIGZAG[i]] for i in range(64)]
            diff = zz[0] - previous
            previous = zz[0]
            size, bits = magnitude(diff)
            bw.put(*dc[size])
            if size:
                bw.put(bits, size)
            run = 0
            for i in range(1, 64):
                if zz[i] == 0:
                    run += 1
                    continue
                while run > 15:
                    bw.put(*ac[0xF0])
                    run -= 16
                size, bits = magnitude(zz[i])
                bw.put(*ac[(run << 4) | size])
                bw.put(bits, size)
                run = 0
            if run:
                bw.put(*ac[0x00])
    bw.flush()

    def segment(marker, payload):
        return struct.pack('>BBH', 0xFF, marker, len(payload) + 2) + payload

    data = b'\xff\xd8'
    data += segment(0xE0, b'JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00')
    data += segment(0xDB, b'\x00' + bytes([1] * 64))
    data += segment(0xC0, struct.pack('>BHHB', 8, h, w, 1) + b'\x01\x11\x00')
    data += segment(0xC4, b'\x00' + bytes(DC_BITS) + bytes(DC_VALS))
    data += segment(0xC4, b'\x10' + bytes(AC_BITS) + bytes(AC_VALS))
    data += segment(0xDA, b'\x01\x01\x00\x00\x3f\x00')
    data += bytes(bw.out) + b'\xff\xd9'
    with open(path, 'wb') as f:
        f.write(data)


def background(w, h):
    """Pale books on a shelf, fading into the white grid area."""
    books = [(10, 30, 16), (28, 18, 20), (48, 40, 12), (62, 24, 18), (82, 12, 22),
             (106, 34, 14), (122, 20, 18), (142, 28, 16), (160, 16, 20), (182, 36, 14)]
    grey = []
    for y in range(h):
        for x in range(w):
            v = 255
            if y >= h - 12:
                v = 225
            else:
                for left, top, width in books:
                    if left <= x < left + width and y >= top + 40:
                        v = 232 if (x - left) % 6 else 220
            fade = min(1.0, (x / w) * 1.2 + (y / h) * 0.4)
            grey.append(int(round(255 - (255 - v) * fade)))
    return grey


def main():
    os.makedirs(os.path.join(OUT, 'menuicons'), exist_ok=True)
    buttons = [('od-new', glyph_new, (70, 150, 70)), ('od-open', glyph_open, (60, 110, 180)),
               ('od-add', glyph_add, (190, 140, 50)), ('od-remove', glyph_remove, (180, 60, 60)),
               ('od-backup', glyph_backup, (60, 120, 190)), ('od-help', glyph_help, (110, 110, 130))]
    for name, glyph, colour in buttons:
        write_png(os.path.join(OUT, name + '.png'), 64, 64, button(glyph, colour, False))
        write_png(os.path.join(OUT, name + 'h.png'), 64, 64, button(glyph, colour, True))
    write_png(os.path.join(OUT, 'menuicons', 'backup.png'), 20, 20, small_backup())
    w, h = 200, 120
    write_grey_jpeg(os.path.join(OUT, 'od-backg.jpg'), w, h, background(w, h))


if __name__ == '__main__':
    main()
