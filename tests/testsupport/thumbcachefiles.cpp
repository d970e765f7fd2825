/*
 * Builds a picture store over two folders and makes JPEG bytes in memory for it. The JPEG with a
 * false size starts as an honest 16x16 one, so that only its header differs from real output.
 */
#include "thumbcachefiles.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include "collection/storage.h"

CStorage *pkMakeThumbStore(const QString &imageFolder, const QString &thumbFolder)
{
    if (!QDir().mkpath(imageFolder) || !QDir().mkpath(thumbFolder))
        return nullptr;
    CStorageSettings settings;
    settings.imageFolder = imageFolder;
    settings.thumbFolder = thumbFolder;
    settings.previewPictures = 1;
    settings.previewQuality = 1;
    return new CStorage(nullptr, settings);
}

QByteArray pkJpeg(const QSize &size, bool progressive)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray pkJpegClaiming(const QSize &size, bool progressive)
{
    QByteArray bytes = pkJpeg(QSize(16, 16), progressive);
    // The frame header's marker depends on the coding: FF C2 starts a progressive frame, FF C0 a
    // baseline one.
    const int sof = bytes.indexOf(progressive ? "\xff\xc2" : "\xff\xc0");
    if (sof < 0)
        return QByteArray();
    // Marker, length (2), precision (1), then height and width (2 each).
    qToBigEndian(quint16(size.height()), bytes.data() + sof + 5);
    // Big-endian, as JPEG stores it: a width of 40000 becomes 9C 40. A size above 65535 wraps in
    // quint16.
    qToBigEndian(quint16(size.width()), bytes.data() + sof + 7);
    return bytes;
}
