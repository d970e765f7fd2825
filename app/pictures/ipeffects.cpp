/*
 * Recolours, crops, mirrors and turns four-byte pixel buffers with static methods that keep no
 * state between calls. The colour operations walk source and destination in step and pass the
 * alpha byte through unchanged. HSVColorAdj takes each pixel through RGBtoHSV, scales it in
 * fixed-point units and sends the coloured ones back through HSVtoRGB, clamping last. Failed null
 * or size checks return silently, so callers get no sign that nothing was written.
 */
#include "pictures/ipeffects.h"

#include <algorithm>
#include <cstring>

#include "pictures/rawimage.h"

namespace {
const int kHueRange = 92160; // 360 degrees in 1/256 degree

inline int clampByte(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

inline size_t pixelCount(const CRAWImage &image)
{
    return size_t(image.width) * size_t(image.height);
}
}

bool CIPEffects::samePair(const CRAWImage &src, const CRAWImage &dst)
{
    return src.pixels && dst.pixels && src.width > 0 && src.height > 0
           && src.width == dst.width && src.height == dst.height;
}

// The largest channel picks the hue sector and the other two give the offset in it, 256 steps per
// 60 degrees. For r 0, g 128, b 255, k is -128 + 1024 = 896, so h is 53760 (210 degrees), s 256
// and v 255.
void CIPEffects::RGBtoHSV(int r, int g, int b, int &h, int &s, int &v)
{
    const int max = std::max(r, std::max(g, b));
    const int min = std::min(r, std::min(g, b));
    v = max;
    if (max == 0) {
        s = 0;
        h = -256;
        return;
    }
    const int d = max - min;
    s = (d * 256) / max;
    // Greys leave here, since d is 0 and would divide by zero below.
    if (max == min) {
        h = 0;
        return;
    }
    int k;
    if (r == max)
        k = ((g - b) * 256) / d;
    else if (g == max)
        k = ((b - r) * 256) / d + 512;
    else
        k = ((r - g) * 256) / d + 1024;
    h = k * 60;
    // Only the red sector goes negative, when blue exceeds green: 255, 0, 255 gives k = -256, h =
    // -15360, wrapped to 76800 (300 degrees).
    if (k < 0)
        h += kHueRange;
}

// Needs h already wrapped into 0..92159. For h 53760, s 256, v 255: hh is 896, sector i 3,
// fraction f 128, giving 0, 127, 255. Rounding down can thus lose a step on a round trip.
void CIPEffects::HSVtoRGB(int &r, int &g, int &b, int h, int s, int v)
{
    if (s == 0) {
        r = g = b = v;
        return;
    }
    const int hh = h / 60;
    const int i = hh >> 8;
    const int f = hh & 255;
    const int p = ((256 - s) * v) >> 8;
    const int q = ((256 - ((f * s) >> 8)) * v) >> 8;
    const int t = ((256 - (((256 - f) * s) >> 8)) * v) >> 8;
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
}

void CIPEffects::ColorAdj(int blue, int green, int red, CRAWImage &src, CRAWImage &dst)
{
    if (!samePair(src, dst))
        return;
    const int factor[3] = {blue, green, red};
    const unsigned char *from = src.pixels;
    unsigned char *to = dst.pixels;
    for (size_t n = pixelCount(src); n > 0; --n) {
        for (int c = 0; c < 3; ++c)
            to[c] = (unsigned char)clampByte(from[c] * factor[c] / 100);
        to[3] = from[3];
        from += 4;
        to += 4;
    }
}

void CIPEffects::HSVColorAdj(int hue, int saturation, int value, bool colorize, CRAWImage &src,
                             CRAWImage &dst)
{
    if (!samePair(src, dst))
        return;
    // Per cent becomes 1/256 units, truncated: 30 gives 76.
    const int satFactor = int(saturation * 2.56);
    const int valFactor = int(value * 2.56);
    const int hueOffset = hue * 256;
    const unsigned char *from = src.pixels;
    unsigned char *to = dst.pixels;
    for (size_t n = pixelCount(src); n > 0; --n) {
        int h, s, v;
        RGBtoHSV(from[2], from[1], from[0], h, s, v);
        if (colorize)
            h = 0;
        h += hueOffset;
        // One correction in each direction is enough for shifts from -360 to 360 degrees.
        if (h < 0)
            h += kHueRange;
        // Saturation above 256 would make p negative in HSVtoRGB. Value is not capped here, so the
        // dimmer channels can go on rising after the brightest passes 255; clampByte limits the
        // results.
        s = std::min((s * satFactor) >> 8, 256);
        v = (v * valFactor) >> 8;
        int r, g, b;
        // Greys and black skip the hue maths, so black's hue of -256 never reaches HSVtoRGB.
        if (s == 0) {
            r = g = b = v;
        } else {
            if (h >= kHueRange)
                h -= kHueRange;
            HSVtoRGB(r, g, b, h, s, v);
        }
        to[2] = (unsigned char)clampByte(r);
        to[1] = (unsigned char)clampByte(g);
        to[0] = (unsigned char)clampByte(b);
        to[3] = from[3];
        from += 4;
        to += 4;
    }
}

void CIPEffects::BRCColorAdj(int brightness, int contrast, CRAWImage &src, CRAWImage &dst)
{
    if (!samePair(src, dst))
        return;
    // The result depends only on the byte, so 256 entries serve the whole picture. Contrast pivots
    // on 127: at brightness 0 and contrast 300, 200 becomes 73 * 300 / 200 + 127 = 236.
    unsigned char table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = (unsigned char)clampByte((i + brightness - 127) * contrast / 200 + 127);
    const unsigned char *from = src.pixels;
    unsigned char *to = dst.pixels;
    for (size_t n = pixelCount(src); n > 0; --n) {
        to[0] = table[from[0]];
        to[1] = table[from[1]];
        to[2] = table[from[2]];
        to[3] = from[3];
        from += 4;
        to += 4;
    }
}

void CIPEffects::Crop(int x, int y, CRAWImage &dst, CRAWImage &src)
{
    if (!dst.pixels || !src.pixels || x < 0 || y < 0)
        return;
    // Only the part of the window that lies inside the source is copied.
    const qint64 columns = std::min<qint64>(dst.width, qint64(src.width) - x);
    const qint64 rows = std::min<qint64>(dst.height, qint64(src.height) - y);
    // A 20-wide window at x 90 of a 100-wide source gets 10 columns; one starting at x 100 gets
    // none.
    if (columns <= 0 || rows <= 0)
        return;
    for (qint64 r = 0; r < rows; ++r) {
        // Each side steps by its own width, because the window and the source usually differ in
        // size.
        const unsigned char *from = src.pixels + ((y + r) * qint64(src.width) + x) * 4;
        unsigned char *to = dst.pixels + r * qint64(dst.width) * 4;
        std::memcpy(to, from, size_t(columns) * 4);
    }
}

void CIPEffects::FlipH(CRAWImage &src, CRAWImage &dst)
{
    if (!samePair(src, dst))
        return;
    const qint64 w = src.width;
    for (qint64 r = 0; r < src.height; ++r) {
        // Whole 32-bit pixels are moved, so the channel order inside each one is kept.
        const quint32 *from = reinterpret_cast<const quint32 *>(src.pixels) + r * w;
        quint32 *to = reinterpret_cast<quint32 *>(dst.pixels) + r * w;
        for (qint64 c = 0; c < w; ++c)
            to[c] = from[w - 1 - c];
    }
}

void CIPEffects::FlipW(CRAWImage &src, CRAWImage &dst)
{
    if (!samePair(src, dst))
        return;
    const size_t rowBytes = size_t(src.width) * 4;
    for (qint64 r = 0; r < src.height; ++r)
        std::memcpy(dst.pixels + size_t(src.height - 1 - r) * rowBytes,
                    src.pixels + size_t(r) * rowBytes, rowBytes);
}

// New replaces dst's buffer before src is read, so the two must not be the same image.
void CIPEffects::Rotate90(CRAWImage &src, CRAWImage &dst, bool clockwise)
{
    if (src.width <= 0 || src.height <= 0 || !src.pixels)
        return;
    const qint64 W = src.width;
    const qint64 H = src.height;
    // The turned picture is H wide and W high.
    dst.New(src.height, src.width);
    const quint32 *from = reinterpret_cast<const quint32 *>(src.pixels);
    quint32 *to = reinterpret_cast<quint32 *>(dst.pixels);
    for (qint64 j = 0; j < W; ++j) {
        for (qint64 i = 0; i < H; ++i) {
            // With W 3 and H 2, the top left source pixel lands at index 1 (top right) when
            // clockwise and at index 4 (bottom left) otherwise.
            if (clockwise)
                to[j * H + i] = from[(H - 1 - i) * W + j];
            else
                to[(W - 1 - j) * H + i] = from[i * W + j];
        }
    }
}
