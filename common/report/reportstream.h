#ifndef REPORTSTREAM_H
#define REPORTSTREAM_H

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include "collection/collectionreader.h"

class QDataStream;

// Reads the records of a report file or card template without trusting
// them: built on the collection reader, so every count is checked against
// the bytes left and, once anything is cut short, every later read gives an
// empty value and ok() stays false. The toolkit types are taken as exactly
// the bytes of their 4.8 stream form and only then decoded.
class CReportReader : public CCollectionReader
{
public:
    explicit CReportReader(QDataStream &in) : CCollectionReader(in, false) {}

    // A double; every NaN becomes the one quiet NaN.
    double readNumber();
    QColor readColor();
    // A font whose sizes, weight or stretch the toolkit would not take
    // (a size of -300,000,000 crashes the text drawing) is damage.
    QFont readFont();
    QSizeF readSizeF();
    QTransform readTransform();
    // An outline the toolkit cannot draw (an unknown element type, no
    // leading MoveTo, a CurveTo without its two data elements, a coordinate
    // that is not finite) is damage: drawing it could never end.
    QPainterPath readPath();
    // An inverted flag byte: 0 is true, anything else false.
    bool readFlag() { return readInt8() == 0; }
};

// The writing side of the same forms.
namespace reportstream {
void writeFlag(QDataStream &out, bool value);
// A shape without elements is written as the count 0 alone, the form every
// reader takes as an empty shape.
void writePath(QDataStream &out, const QPainterPath &path);
} // namespace reportstream

#endif // REPORTSTREAM_H
