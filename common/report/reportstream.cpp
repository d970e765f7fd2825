#include "report/reportstream.h"

#include <QBuffer>
#include <QDataStream>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Bytes of the fixed-size stream forms (stream version 12).
const int kColorBytes = 11;      // spec, alpha, red, green, blue, pad
const int kFontTailBytes = 28;   // everything after the family name
const int kTransformBytes = 72;  // nine doubles
const int kPathElementBytes = 20; // type, x, y
const int kPathTailBytes = 8;    // start index, fill rule

// Largest pixel or point size a stored font may ask for; the toolkit's
// glyph engines misbehave on sizes far beyond it.
const int kMaxFontSize = 10000;
// Outline element types of the toolkit's stream form.
enum { kMoveTo = 0, kLineTo = 1, kCurveTo = 2, kCurveToData = 3 };
// The toolkit takes only coordinates below this magnitude.
const double kMaxCoordinate = 1e128;

qint32 intAt(const QByteArray &bytes, int at)
{
    return qFromBigEndian<qint32>(bytes.constData() + at);
}

double doubleAt(const QByteArray &bytes, int at)
{
    const quint64 bits = qFromBigEndian<quint64>(bytes.constData() + at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool usableCoordinate(double v)
{
    return std::isfinite(v) && std::fabs(v) < kMaxCoordinate;
}

// The element list (count elements, then start index and fill rule) forms an
// outline the toolkit can draw: it opens with a MoveTo, every CurveTo is
// followed by exactly its two CurveToData, every coordinate is finite and
// within what the toolkit takes, start index and fill rule are valid. Any
// other outline can leave the stroker in an endless loop.
bool usableOutline(const QByteArray &bytes, int count)
{
    int curveData = 0; // CurveToData elements still owed to the last CurveTo
    for (int i = 0; i < count; ++i) {
        const int at = i * kPathElementBytes;
        const qint32 type = intAt(bytes, at);
        if (!usableCoordinate(doubleAt(bytes, at + 4)) || !usableCoordinate(doubleAt(bytes, at + 12)))
            return false;
        if (i == 0 && type != kMoveTo)
            return false;
        if (curveData > 0) {
            if (type != kCurveToData)
                return false;
            --curveData;
            continue;
        }
        if (type == kCurveTo)
            curveData = 2;
        else if (type != kMoveTo && type != kLineTo)
            return false;
    }
    const qint32 start = intAt(bytes, count * kPathElementBytes);
    const qint32 fillRule = intAt(bytes, count * kPathElementBytes + 4);
    return curveData == 0 && start >= 0 && start < count
           && (fillRule == Qt::OddEvenFill || fillRule == Qt::WindingFill);
}

bool usableFontSize(double pointSize, qint32 pixelSize)
{
    const bool pointOk = pointSize == -1 || (pointSize > 0 && pointSize <= kMaxFontSize);
    const bool pixelOk = pixelSize == -1 || (pixelSize >= 1 && pixelSize <= kMaxFontSize);
    // One of the two gives the size.
    return pointOk && pixelOk && (pointSize > 0 || pixelSize > 0);
}

// The bytes after a font's family name hold values the toolkit accepts:
// point size (double), pixel size (int), style hint, style strategy, a
// reserved byte, weight, style bits, stretch (16 bits), extended bits,
// letter and word spacing.
bool usableFontTail(const QByteArray &tail)
{
    const double pointSize = doubleAt(tail, 0);
    const qint32 pixelSize = intAt(tail, 8);
    const int weight = quint8(tail.at(15));
    const int stretch = qFromBigEndian<quint16>(tail.constData() + 17);
    return std::isfinite(pointSize) && usableFontSize(pointSize, pixelSize) && weight <= 99
           && stretch <= 4000;
}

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
    if (!usableFontTail(tail)) {
        setDamaged();
        return QFont();
    }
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
    const QByteArray elements = readRaw(qint64(count) * kPathElementBytes + kPathTailBytes);
    if (!ok())
        return QPainterPath();
    if (!usableOutline(elements, count)) {
        setDamaged();
        return QPainterPath();
    }
    bytes += elements;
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
