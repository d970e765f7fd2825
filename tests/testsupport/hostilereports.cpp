/*
 * Serialises a sound report, then swaps one piece of its bytes, the label frame's outline or the
 * label's font, for the values of a case. Two static tables serve both entry points: the row
 * function names each case "kind: name", and the builder splits that text again to find its
 * values. The piece is located by serialising it alone and searching the document for the result,
 * so both must be written in the same stream version. An empty array means an unknown case or a
 * piece that was not found.
 */
#include "hostilereports.h"

#include <QDataStream>
#include <QFont>
#include <QPainterPath>
#include <QVector>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <functional>
#include <limits>

#include "collection/datafile.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"

namespace {

// The element types as QPainterPath numbers them: move, line, curve, and the data points that
// follow a curve.
enum { M = 0, L = 1, C = 2, D = 3 };

// One path element as it is streamed: a 4-byte type and two 8-byte doubles, 20 bytes in all.
struct sElement
{
    qint32 type;
    double x;
    double y;
};

struct sOutlineCase
{
    const char *name;
    QVector<sElement> elements;
    qint32 start;
    qint32 fillRule;
    bool loads;
};

// The size that is not in use is -1, as in a QFont: 12 points go with pixel size -1, and 14 pixels
// with point size -1.
struct sFontCase
{
    const char *name;
    double pointSize;
    qint32 pixelSize;
    int weight;
    int stretch;
    bool loads;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A closed rectangle of five elements with the type of one replaced; at must be 0 to 4. Type M at
// 0 changes nothing, which gives the sound cases.
QVector<sElement> rectangleWith(int at, qint32 type)
{
    QVector<sElement> e = {{M, 0, 0}, {L, 200, 0}, {L, 200, 60}, {L, 0, 60}, {L, 0, 0}};
    e[at].type = type;
    return e;
}

const QVector<sOutlineCase> &outlineCases()
{
    // The name is the key for the look-up and the first match wins, so names must stay unique
    // within a table. A curve counts as sound with exactly two data elements behind it. The start
    // index of the two-part case is 2, its second move; index 5 is just past a rectangle's last
    // element, 4.
    static const QVector<sOutlineCase> cases = {
        {"sound rectangle", rectangleWith(0, M), 0, 0, true},
        {"sound winding rectangle", rectangleWith(0, M), 0, 1, true},
        {"sound curve", {{M, 0, 0}, {C, 50, -30}, {D, 150, 90}, {D, 200, 60}, {L, 0, 60}}, 0, 0, true},
        {"sound two curves", {{M, 0, 0}, {C, 50, -30}, {D, 150, 90}, {D, 200, 60}, {C, 100, 100}, {D, 50, 80}, {D, 0, 0}}, 0, 0, true},
        {"sound two parts", {{M, 0, 0}, {L, 200, 0}, {M, 0, 60}, {L, 200, 60}}, 2, 0, true},
        {"sound single move", {{M, 10, 10}}, 0, 0, true},
        {"sound large coordinates", {{M, -1e6, -1e6}, {L, 1e6, 1e6}}, 0, 0, true},
        {"element type 4", rectangleWith(2, 4), 0, 0, false},
        {"element type 128", rectangleWith(2, 128), 0, 0, false},
        {"element type -1", rectangleWith(2, -1), 0, 0, false},
        {"element type 0x80000000", rectangleWith(2, qint32(0x80000000u)), 0, 0, false},
        {"element type 0x7fffffff", rectangleWith(4, 0x7FFFFFFF), 0, 0, false},
        {"first element a LineTo", rectangleWith(0, L), 0, 0, false},
        {"first element a CurveTo", {{C, 0, 0}, {D, 1, 1}, {D, 2, 2}}, 0, 0, false},
        {"first element CurveToData", rectangleWith(0, D), 0, 0, false},
        {"CurveTo with one data element", {{M, 0, 0}, {C, 50, -30}, {D, 150, 90}, {L, 0, 60}}, 0, 0, false},
        {"CurveTo at the end", {{M, 0, 0}, {L, 200, 0}, {C, 50, -30}}, 0, 0, false},
        {"CurveTo with three data elements", {{M, 0, 0}, {C, 50, -30}, {D, 150, 90}, {D, 200, 60}, {D, 0, 60}}, 0, 0, false},
        {"CurveToData without CurveTo", rectangleWith(2, D), 0, 0, false},
        {"CurveTo followed by a MoveTo", {{M, 0, 0}, {C, 50, -30}, {M, 150, 90}, {D, 200, 60}}, 0, 0, false},
        {"NaN x", {{M, 0, 0}, {L, kNaN, 0}, {L, 0, 60}}, 0, 0, false},
        {"NaN y in the MoveTo", {{M, 0, kNaN}, {L, 200, 0}}, 0, 0, false},
        {"infinite coordinate", {{M, 0, 0}, {L, kInf, 0}}, 0, 0, false},
        {"minus infinite coordinate", {{M, 0, 0}, {L, 0, -kInf}}, 0, 0, false},
        {"coordinate 1e200", {{M, 0, 0}, {L, 1e200, 0}}, 0, 0, false},
        {"start index -1", rectangleWith(0, M), -1, 0, false},
        {"start index past the elements", rectangleWith(0, M), 5, 0, false},
        {"fill rule 2", rectangleWith(0, M), 0, 2, false},
        {"fill rule -1", rectangleWith(0, M), 0, -1, false},
    };
    return cases;
}

const QVector<sFontCase> &fontCases()
{
    // Several limits are tried from both sides: pixel sizes 1 and 10000 load but 0 and 10001 do
    // not, weight 99 loads but 100 does not, stretch 4000 loads but 4001 does not.
    static const QVector<sFontCase> cases = {
        {"sound point size 12", 12, -1, 50, 100, true},
        {"sound point size 0.5", 0.5, -1, 50, 100, true},
        {"sound point size 10000", 10000, -1, 50, 100, true},
        {"sound pixel size 14", -1, 14, 50, 100, true},
        {"sound pixel size 1", -1, 1, 50, 100, true},
        {"sound pixel size 10000", -1, 10000, 99, 4000, true},
        {"sound weight 0, any stretch", 12, -1, 0, 0, true},
        {"pixel size -300,000,000", -1, -300000000, 50, 100, false},
        {"pixel size -2", -1, -2, 50, 100, false},
        {"pixel size 0", -1, 0, 50, 100, false},
        {"pixel size 10,001", -1, 10001, 50, 100, false},
        {"pixel size 2^31-1", -1, 0x7FFFFFFF, 50, 100, false},
        {"pixel size -2^31", -1, qint32(0x80000000u), 50, 100, false},
        {"point size NaN", kNaN, -1, 50, 100, false},
        {"point size infinite", kInf, -1, 50, 100, false},
        {"point size 0", 0, -1, 50, 100, false},
        {"point size -5", -5, -1, 50, 100, false},
        {"point size 1e9", 1e9, -1, 50, 100, false},
        {"point size -1e300", -1e300, -1, 50, 100, false},
        {"no size at all", -1, -1, 50, 100, false},
        {"weight 100", 12, -1, 100, 100, false},
        {"weight 255", 12, -1, 255, 100, false},
        {"stretch 4001", 12, -1, 50, 4001, false},
        {"stretch 65535", 12, -1, 50, 65535, false},
    };
    return cases;
}

// The document and the pieces searched for in it all pass through here, because the stream layout
// of fonts depends on the version; another version for one of them could make the search fail.
QByteArray streamed(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    write(out);
    return bytes;
}

QByteArray outlineBytes(const sOutlineCase &c)
{
    // Follows QPainterPath's own stream layout: element count, elements, start index, fill rule.
    // Five elements take 4 + 5 * 20 + 8 = 112 bytes.
    return streamed([&c](QDataStream &out) {
        out << qint32(c.elements.size());
        for (const sElement &e : c.elements)
            out << e.type << e.x << e.y;
        out << c.start << c.fillRule;
    });
}

void putDouble(QByteArray &bytes, int at, double value)
{
    // QDataStream writes big-endian by default, so the bits are copied out and stored in that
    // order whatever the machine's own. The eight bytes from at on must already exist.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian(bits, bytes.data() + at);
}

} // namespace

void pkAddHostileReportRows()
{
    // QTest needs the columns before the first row. The full name is both the row's tag and its
    // "damage" value, which the test hands to pkHostileReport().
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("loads");
    for (const sOutlineCase &c : outlineCases()) {
        const QString name = QStringLiteral("outline: ") + QLatin1String(c.name);
        QTest::newRow(qPrintable(name)) << name << c.loads;
    }
    for (const sFontCase &c : fontCases()) {
        const QString name = QStringLiteral("font: ") + QLatin1String(c.name);
        QTest::newRow(qPrintable(name)) << name << c.loads;
    }
}

QByteArray pkHostileReport(CDataFile *data, CAppSettings *settings, const QString &damage)
{
    CReportPE doc(data, settings);
    doc.reportName = QStringLiteral("Hostile");
    CREPage *page = doc.currentPage;
    page->setPageSize(QSizeF(400, 300));
    auto *text = new CREPageItem(data);
    // A label with a fixed caption, word-wrapped in its box.
    text->kind = CREPageItem::KindLabel;
    text->staticText = true;
    text->text = QStringLiteral("Hostile label, wrapped");
    text->frame = 1; // the frame's outline is stroked
    text->font = QFont(QStringLiteral("Liberation Sans"), 12);
    CREPageItem *frame = CREPageItem::wrapInFrame(text, 200, 60);
    frame->move(20, 20);
    page->items.append(frame);
    // Without a collection, or with one that has no fields, the page holds the label alone.
    if (data && !data->doc.fields.isEmpty()) {
        auto *field = new CREPageItem(data);
        field->kind = CREPageItem::KindRecordField;
        field->fieldId = data->doc.fields.first().fieldId;
        CREPageItem *fieldFrame = CREPageItem::wrapInFrame(field, 300, 40);
        fieldFrame->move(20, 120);
        page->items.append(fieldFrame);
    }

    QByteArray bytes = streamed([&doc](QDataStream &out) { doc.save(out); });
    // As written: drawing the thumbnail gives the text font its style strategy.
    const QByteArray frameOutline = streamed([frame](QDataStream &out) { out << frame->shape; });
    const QByteArray textFont = streamed([text](QDataStream &out) { out << text->font; });

    // "font: pixel size 0" gives the kind "font" and the name "pixel size 0"; the second call
    // takes everything after the first separator.
    const QString kind = damage.section(QStringLiteral(": "), 0, 0);
    const QString name = damage.section(QStringLiteral(": "), 1);
    if (kind == QLatin1String("outline")) {
        for (const sOutlineCase &c : outlineCases()) {
            if (name != QLatin1String(c.name))
                continue;
            const int at = bytes.indexOf(frameOutline);
            if (at < 0)
                return QByteArray();
            // Spliced rather than overwritten, since the lengths may differ: an outline of one
            // element has 32 bytes, one of five has 112. What follows in the document moves along
            // unchanged.
            return bytes.left(at) + outlineBytes(c) + bytes.mid(at + frameOutline.size());
        }
    } else if (kind == QLatin1String("font")) {
        for (const sFontCase &c : fontCases()) {
            if (name != QLatin1String(c.name))
                continue;
            const int at = bytes.indexOf(textFont);
            if (at < 0)
                return QByteArray();
            // The sizes and the rest follow the family name.
            const int tail = at + 4 + text->font.family().size() * 2;
            // The family is stored as a 4-byte length and two bytes per character, so "Liberation
            // Sans" puts tail at at + 34. From there the point size takes bytes 0 to 7, the pixel
            // size 8 to 11, the weight byte 15 and the stretch 17 and 18. These widths are fixed,
            // so the values are overwritten in place.
            putDouble(bytes, tail, c.pointSize);
            qToBigEndian(c.pixelSize, bytes.data() + tail + 8);
            bytes[tail + 15] = char(c.weight);
            // The cast sets the width written: a plain int would fill four bytes and spoil the two
            // after the stretch.
            qToBigEndian(quint16(c.stretch), bytes.data() + tail + 17);
            return bytes;
        }
    }
    return QByteArray();
}
