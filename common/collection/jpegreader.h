#ifndef JPEGREADER_H
#define JPEGREADER_H

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Decodes a JPEG file at a given size straight through the JPEG library,
// which scales while it decodes. The toolkit's image reader looks its JPEG
// plugin up under a lock the whole program shares, so threads decoding
// thousands of thumbnails at once waited on each other there.
class CJpegReader
{
public:
    // The first picture of the file at size (the decoder scales down by up
    // to eight, then a smooth scaling gives the exact size). Null when the
    // file can't be read, is no JPEG this reader decodes (colour spaces
    // other than grey and YCbCr/RGB are left to the toolkit's reader), claims
    // more than maxPixels, or size is empty. Damaged data after the header
    // decodes as far as it goes, as the toolkit's reader does. Any thread.
    static QImage read(const QString &path, const QSize &size, qint64 maxPixels);
    // The same at the size sizeFor gives for the picture's whole size, read
    // from the header in the same pass (an empty size: nothing).
    static QImage read(const QString &path, const std::function<QSize(const QSize &)> &sizeFor,
                       qint64 maxPixels);
};

#endif // JPEGREADER_H
