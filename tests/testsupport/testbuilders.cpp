/*
 * Puts together fields, values, layout blocks and layouts in memory and returns them by value. The
 * struct builders start from a default-constructed struct and set only some members, so the rest
 * keeps the program's defaults. Blocks from makeBlock() go into the list makeLayout() takes.
 */
#include "testbuilders.h"

CDataFile::sdtype makeField(int type, const QString &id, int flags)
{
    CDataFile::sdtype f;
    f.type = type;
    f.fieldId = id;
    f.flags = flags;
    return f;
}

CDataFile::sdtype makeTitledField(int type, const QString &title, const QString &id,
                                  const QVector<QString> &values)
{
    CDataFile::sdtype f;
    f.type = type;
    f.title = title;
    f.fieldId = id;
    f.values = values;
    return f;
}

CFieldValue tags(const QList<int> &indexes)
{
    SDTCategorySet s;
    s.indexes = indexes;
    return CFieldValue(s);
}

CFieldValue names(const QStringList &list)
{
    SDTStringList s;
    s.names = list;
    return CFieldValue(s);
}

CFieldValue location(double lat, double lon)
{
    SDTLocation l;
    l.latitude = lat;
    l.longitude = lon;
    return CFieldValue(l);
}

// For 15 March 2024 this gives 132644864 + 768 + 15 = 132645647. Month and day are not masked, so
// a day above 255 would run into the month's bits.
int packDate(int y, int m, int d)
{
    // Unsigned, so that a negative year shifts without undefined behaviour.
    return int(unsigned(y) << 16) | (m << 8) | d;
}

CDataFile::layoutBlock makeBlock(int zone, const QString &fieldId)
{
    CDataFile::layoutBlock b;
    b.zone = zone;
    b.fieldId = fieldId;
    b.separator = QStringLiteral("none");
    b.alignment = QStringLiteral("left");
    b.picturePos = QStringLiteral("hide");
    return b;
}

CDataFile::layoutType makeLayout(const QString &name, const QList<CDataFile::layoutBlock> &blocks,
                                 const QString &templateName)
{
    CDataFile::layoutType l;
    l.name = name;
    l.blocks = blocks;
    l.templateName = templateName;
    return l;
}
