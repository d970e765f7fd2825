"""Writes 8-bit RGBA PNG files with the standard library only, and renders
antialiased pictures for them; shared by the picture generators in this folder."""
import struct
import zlib


def write_png(path, w, h, pixels):
    """pixels: w * h (r, g, b, a) values of 0..255, row by row from the top."""
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(pixels[y * w + x])

    def chunk(tag, data):
        c = struct.pack('>I', len(data)) + tag + data
        return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def render(w, h, shade, ss=4):
    """Pixels for write_png, antialiased by supersampling ss x ss times a pixel.
    shade(x, y) -> (r, g, b, a) at a sub-pixel centre in picture units, a in 0..1."""
    pixels = []
    for py in range(h):
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    r, g, b, a = shade(px + (sx + 0.5) / ss, py + (sy + 0.5) / ss)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (ss * ss)
            rgb = [int(round(c / acc[3])) for c in acc[:3]] if a > 0 else [0, 0, 0]
            pixels.append(bytes(rgb + [int(round(a * 255))]))
    return pixels
