#ifndef JPEGHEADER_H
#define JPEGHEADER_H

#include <QSize>
#include <QString>

class QIODevice;

// The size a JPEG file gives in its frame header, found by walking the
// segments before it without a decoder. The toolkit's image reader looks its
// JPEG plugin up under a lock the whole program shares, so threads reading
// the sizes of thousands of thumbnails at once queued on it one by one.
class CJpegHeader
{
public:
    // How far into a file the frame header is looked for.
    static constexpr qint64 kMaxScan = 1 << 20;
    // Segments passed over before the frame header at most.
    static constexpr int kMaxSegments = 4096;

    // The size in pixels of the first image in the file; invalid when it is
    // no JPEG the decoder reads (baseline, extended or progressive), ends or
    // starts its scan before its frame header, has a frame header that is cut
    // short, malformed or gives a zero side, or has none within kMaxScan.
    // Safe on any thread.
    static QSize size(const QString &path);
    // The same, read from device at its start.
    static QSize size(QIODevice *device);
};

#endif // JPEGHEADER_H
