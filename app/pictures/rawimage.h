#ifndef RAWIMAGE_H
#define RAWIMAGE_H

#include <QtGlobal>

class QImage;

// A plain buffer of 32-bit pixels in the toolkit's non-premultiplied ARGB
// format (0xAARRGGBB in native byte order: blue, green, red, alpha bytes on
// the little-endian machines we run on), rows top first and packed
// (width * 4 bytes each). The owner zero-fills it before first use and frees
// the last buffer with release() (or delete[] pixels) when done.
//
// Operations that allocate throw std::bad_alloc when the memory can't be had
// or when width * height * 4 doesn't fit a 32-bit signed int; the buffer is
// then left as it was.
struct CRAWImage
{
    unsigned char *pixels;
    qint32 width;
    qint32 height;

    // Width x height, every byte 0xFF (opaque white); nothing when either is 0.
    void New(int w, int h);
    // Copies the source's pixels, taking its size; nothing when it is empty.
    void CopyFrom(const CRAWImage *source);
    // A new picture (the caller deletes it) that refers to this buffer without
    // copying: valid only while the buffer lives unchanged. Null when empty.
    QImage *toQImage() const;
    // Takes the picture's size and pixels; keepAlpha false makes every pixel
    // opaque. Pictures in other formats (grey, 1-bit, palette, premultiplied,
    // 16-bit ...) are converted to 32-bit ARGB first. Nothing for a null or
    // empty picture.
    void fromQImage(const QImage *picture, bool keepAlpha);
    // Frees the buffer; the image becomes empty.
    void release();

    // Bytes of a w x h buffer, or -1 when that doesn't fit a 32-bit signed int.
    static qint64 byteCount(qint64 w, qint64 h);
    // A buffer of w x h pixels (not filled); throws std::bad_alloc.
    static unsigned char *allocate(int w, int h);
};

#endif // RAWIMAGE_H
