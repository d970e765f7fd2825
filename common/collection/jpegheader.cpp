#include "collection/jpegheader.h"

#include <QByteArray>
#include <QFile>

namespace {

// Bytes read at a time: a thumbnail's header and tables fit in the first.
const int kChunk = 4096;

// A window on the device's bytes, moved as the walk passes its end.
class CByteWindow
{
public:
    explicit CByteWindow(QIODevice *device)
        : m_device(device)
    {
    }
    // Whether n bytes from pos are at hand (within the scan limit).
    bool has(qint64 pos, int n)
    {
        if (pos >= m_base && pos + n <= m_base + m_bytes.size())
            return true;
        if (pos < 0 || pos + n > CJpegHeader::kMaxScan || !m_device->seek(pos))
            return false;
        m_bytes = m_device->read(qMax(kChunk, n));
        m_base = pos;
        return m_bytes.size() >= n;
    }
    uchar at(qint64 pos) const { return uchar(m_bytes.at(int(pos - m_base))); }
    int word(qint64 pos) const { return (at(pos) << 8) | at(pos + 1); }

private:
    QIODevice *m_device;
    QByteArray m_bytes;
    qint64 m_base = 0;
};

// Frame headers of the processes the decoder reads: baseline, extended and
// progressive, Huffman or arithmetic coded.
bool isReadFrame(uchar code)
{
    return code == 0xC0 || code == 0xC1 || code == 0xC2 || code == 0xC9 || code == 0xCA;
}

// Frame headers of the others (lossless, hierarchical).
bool isOtherFrame(uchar code)
{
    return code == 0xC3 || (code >= 0xC5 && code <= 0xC7) || code == 0xCB || (code >= 0xCD && code <= 0xCF);
}

} // namespace

QSize CJpegHeader::size(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    return size(&file);
}

QSize CJpegHeader::size(QIODevice *device)
{
    if (!device || !device->isReadable() || device->isSequential())
        return QSize();
    CByteWindow bytes(device);
    if (!bytes.has(0, 2) || bytes.at(0) != 0xFF || bytes.at(1) != 0xD8)
        return QSize();
    qint64 pos = 2;
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        // The next marker: as the decoder does, bytes that are not one are
        // passed over, and so are the fill bytes before its code.
        uchar code = 0;
        while (code == 0 || code == 0xFF) {
            if (!bytes.has(pos, 1))
                return QSize();
            const uchar c = bytes.at(pos++);
            if (code == 0xFF || c == 0xFF)
                code = c;
        }
        if ((code >= 0xD0 && code <= 0xD7) || code == 0x01)
            continue; // no length
        if (code == 0xD8 || code == 0xD9 || code == 0xDA || isOtherFrame(code))
            return QSize();
        if (!bytes.has(pos, 2))
            return QSize();
        const int length = bytes.word(pos);
        if (length < 2)
            return QSize();
        if (isReadFrame(code)) {
            // Precision, lines, samples per line, then three bytes for each
            // component: the whole header, as the decoder asks.
            if (length < 8 || !bytes.has(pos, length))
                return QSize();
            const int components = bytes.at(pos + 7);
            if (components < 1 || length != 8 + 3 * components)
                return QSize();
            const int height = bytes.word(pos + 3);
            const int width = bytes.word(pos + 5);
            return width > 0 && height > 0 ? QSize(width, height) : QSize();
        }
        pos += length;
    }
    return QSize();
}
