#include "report/reportstream.h"

#include <QBuffer>
#include <QDataStream>

#include <cmath>
#include <limits>

namespace {

// Bytes of the fixed-size stream forms (stream version 12).
const int kColorBytes = 11;      // spec, alpha, red, green, blue, pad
const int kFontTailBytes = 28;   // everything after the family name
const int kTransformBytes = 72;  // nine doubles
const int kPathElementBytes = 20; // type, x, y
const int kPathTailBytes = 8;    // start index, fill rule

double quietNaN(double v)
{
    return std::isnan(v) ? std::numeric_limits<double>::quiet_NaN() : v;
}

// Decodes value from exactly the bytes of its stream form.
template <typename T>
T decode(const QByteArray &bytes)
{
    T value;
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_4_6);
    s >> value;
    return value;
}

} // namespace

double CReportReader::readNumber()
{
    return quietNaN(readDouble());
}

QColor CReportReader::readColor()
{
    const QByteArray bytes = readRaw(kColorBytes);
    return ok() ? decode<QColor>(bytes) : QColor();
}

QFont CReportReader::readFont()
{
    const QString family = readString();
    const QByteArray tail = readRaw(kFontTailBytes);
    if (!ok())
        return QFont();
    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_6);
        s << family;
        s.writeRawData(tail.constData(), tail.size());
    }
    return decode<QFont>(bytes);
}

QSizeF CReportReader::readSizeF()
{
    const double w = readNumber();
    const double h = readNumber();
    return QSizeF(w, h);
}

QTransform CReportReader::readTransform()
{
    double m[9];
    for (double &v : m)
        v = readNumber();
    if (!ok())
        return QTransform();
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
}

QPainterPath CReportReader::readPath()
{
    // The toolkit sizes its element list by the stored count: bound the
    // count by the bytes left before it ever sees it.
    const int count = readCount(kPathElementBytes);
    if (!ok() || count == 0)
        return QPainterPath();
    if (qint64(count) * kPathElementBytes + kPathTailBytes > bytesLeft()) {
        setDamaged();
        return QPainterPath();
    }
    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_6);
        s << qint32(count);
    }
    bytes += readRaw(qint64(count) * kPathElementBytes + kPathTailBytes);
    if (!ok())
        return QPainterPath();
    return decode<QPainterPath>(bytes);
}

namespace reportstream {

void writeFlag(QDataStream &out, bool value)
{
    out << qint8(value ? 0 : 1);
}

void writePath(QDataStream &out, const QPainterPath &path)
{
    if (path.elementCount() == 0 || path.isEmpty()) {
        out << qint32(0);
        return;
    }
    out << path;
}

} // namespace reportstream
