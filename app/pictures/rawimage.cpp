/*
 * Manages one owned pixel buffer and moves pictures between it and QImage. Sizes pass through
 * byteCount in allocate, which turns a refused size into an exception. Replacement follows one
 * order: allocate, free the old buffer, then store pointer and size together, so a throw leaves
 * the old picture whole.
 */
#include "pictures/rawimage.h"

#include <QImage>

#include <climits>
#include <cstring>
#include <new>

qint64 CRAWImage::byteCount(qint64 w, qint64 h)
{
    if (w < 0 || h < 0)
        return -1;
    // Checked by division first, so that no product can overflow.
    if (w != 0 && h > INT_MAX / 4 / w)
        return -1;
    return w * h * 4;
}

unsigned char *CRAWImage::allocate(int w, int h)
{
    const qint64 bytes = byteCount(w, h);
    if (bytes < 0)
        throw std::bad_alloc();
    return new unsigned char[size_t(bytes)];
}

void CRAWImage::release()
{
    delete[] pixels;
    // Clearing the pointer makes a second release harmless and marks the image empty for the other
    // methods.
    pixels = nullptr;
    width = 0;
    height = 0;
}

void CRAWImage::New(int w, int h)
{
    // A zero side keeps the old picture and size instead of emptying the image.
    if (w == 0 || h == 0)
        return;
    unsigned char *fresh = allocate(w, h);
    delete[] pixels;
    pixels = fresh;
    width = w;
    height = h;
    std::memset(pixels, 0xFF, size_t(byteCount(w, h)));
}

void CRAWImage::CopyFrom(const CRAWImage *source)
{
    if (!source || source->width == 0 || source->height == 0 || !source->pixels)
        return;
    const size_t bytes = size_t(byteCount(source->width, source->height));
    // A buffer of the same size is reused, so pointers to it stay valid; otherwise it is replaced.
    if (!(width == source->width && height == source->height && pixels)) {
        unsigned char *fresh = allocate(source->width, source->height);
        delete[] pixels;
        pixels = fresh;
        width = source->width;
        height = source->height;
    }
    std::memcpy(pixels, source->pixels, bytes);
}

QImage *CRAWImage::toQImage() const
{
    if (width <= 0 || height <= 0 || !pixels)
        return nullptr;
    // The stride is passed because rows are packed. QImage does not take ownership of the pixels.
    return new QImage(pixels, width, height, width * 4, QImage::Format_ARGB32);
}

void CRAWImage::fromQImage(const QImage *picture, bool keepAlpha)
{
    if (!picture || picture->isNull() || picture->width() == 0 || picture->height() == 0)
        return;
    // Rows are read as four bytes per non-premultiplied pixel: anything else
    // (1-bit, palette, grey, premultiplied, 16-bit, ...) is converted first.
    QImage converted;
    // Points at the caller's picture or at the local converted copy, which must therefore outlive
    // the row loop.
    const QImage *source = picture;
    if (picture->format() != QImage::Format_ARGB32 && picture->format() != QImage::Format_RGB32) {
        converted = picture->convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            throw std::bad_alloc();
        source = &converted;
    }
    const int w = source->width();
    const int h = source->height();
    if (!(w == width && h == height && pixels)) {
        unsigned char *fresh = allocate(w, h);
        delete[] pixels;
        pixels = fresh;
        width = w;
        height = h;
    }
    const size_t rowBytes = size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one by one because a QImage's stride may differ from width * 4.
        const uchar *from = source->constScanLine(y);
        unsigned char *to = pixels + rowBytes * size_t(y);
        if (keepAlpha) {
            std::memcpy(to, from, rowBytes);
        } else {
            for (int x = 0; x < w; ++x) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 255;
                to += 4;
                from += 4;
            }
        }
    }
}
