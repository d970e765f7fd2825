// What the collection file tests share: the independent generator of older
// files (fixtures/gen_qvd.py), loading and saving through memory, and devices
// that read in pieces or fail.
#pragma once

#include "testenv.h"
#include "testbuilders.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "platform/progresssink.h"
#include "collection/storage.h"
#include "platform/systemsources.h"

namespace collectionfilecase {


// startCase sets the clock to this moment, and expectForVersion expects it as the stamp of items
// from versions below 531.
const qint64 kLoadTimeMs = 1700000000000LL; // the pinned clock while loading

// Every version where the format gained something, and a few between.
const int kVersions[] = {0,   500, 510, 511, 512, 513, 514, 515, 516, 517, 518,
                         519, 520, 521, 528, 529, 530, 531, 532, 533, 534, 535};

// What the generator writes as its fixed content.
struct FixtureField
{
    // The number fixtureValue switches on to make a value of the right kind.
    int type;
    const char *title;
    const char *id;
    const char *longName;
    // The choices of a category field (types 7 to 9), or the formula's text for type 14; empty for
    // the others.
    QStringList values;
};

// The order counts: an item's values stand in the same order, and buildFixtureItems reaches them
// by position. A field put in between would shift those numbers, and the generator has to write
// the same list.
inline const QList<FixtureField> &fixtureFields()
{
    // The IDs "price" and "Price" differ only in case, so a lookup that ignored case would mix the
    // two fields up. Types 5 and 20 have no case in fixtureValue and get a Null value.
    static const QList<FixtureField> fields = {
        {3, "Title", "title", "Book title", {}},
        {13, "Authors", "authors", "Authors", {}},
        {0, "Price", "price", "Price paid", {}},
        {0, "Worth", "Price", "Capitalised ID", {}},
        {1, "Pages", "pages", "Number of pages", {}},
        {2, "Date", "date", "Publication date", {}},
        {4, "Plot", "plot", "Plot", {}},
        {5, "Gap", "gap", "", {}},
        {6, "Images", "images", "Pictures", {}},
        {7, "Genre", "genre", "Genre", {"Novel", "Poetry"}},
        {8, "Format", "format", "Format", {"Hardcover", "Paperback"}},
        {9, "Tags", "tags", "Tags", {"red", "green", "blue"}},
        {10, "Rating", "rating", "Rating", {}},
        {11, "Icon", "icon", "Icon", {}},
        {12, "Legacy", "legacy", "Legacy number", {}},
        {14, "Formula", "formula", "Formula", {"item_id + 1"}},
        {15, "Location", "loc", "Location", {}},
        {16, "Time", "time", "Read at", {}},
        {20, "Future", "future", "Unknown type", {}},
    };
    return fields;
}

// Given in UTC and with milliseconds, because compareItem checks the time spec as well as the
// moment.
inline const QDateTime kBaseStamp(QDate(2021, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);

// Makes the value of one field for item k, where -1 stands for the default item. Most values
// depend on k, so that items taken for one another show up in a comparison.
inline CFieldValue fixtureValue(int type, const QString &fieldId, int k)
{
    switch (type) {
    case 0:
        // The field with the ID "Price" is -1.25 in every item; the other gives 2.5 for the
        // default item, then 5, 7.5 and 10. All of these are exact in binary, so compareValue may
        // use plain equality.
        return CFieldValue(fieldId == "Price" ? -1.25 : 2.5 * (k + 2));
    case 1:
        return CFieldValue(100 + k);
    case 2:
        // The default item gets the year 1999, item 0 the year 2000.
        return CFieldValue(packDate(2000 + k, 3, 4));
    case 3:
        // The default item's title is empty but not null, a difference compareValue checks.
        return CFieldValue(k < 0 ? QString("") : QString("Book %1").arg(k));
    case 4:
        // Holds a line break and characters of two and three UTF-8 bytes, so a wrong text encoding
        // or a lost line end shows.
        return CFieldValue(QString::fromUtf8("Line one\nLine two \xc3\xbc\xe2\x82\xac %1").arg(k));
    case 6: {
        SDTImageList l;
        // Item 0 names the pictures 1 and 2, item 1 names 11 and 12; the default item's list is
        // empty. The second picture has an ID but no name.
        if (k >= 0) {
            l.images.append(idNameImg(10 * k + 1, "cover.jpg"));
            l.images.append(idNameImg(10 * k + 2, ""));
        }
        return CFieldValue(l);
    }
    case 7:
        return CFieldValue(QString("Novel"));
    case 8:
        return CFieldValue(QString("Paperback"));
    case 9: {
        SDTCategorySet c;
        // Picks the first and third tag and leaves out the one between, so the indexes cannot be
        // mistaken for a plain count.
        c.indexes = {0, 2};
        return CFieldValue(c);
    }
    case 10:
        return CFieldValue(k + 2);
    case 11: {
        SDTIcon i;
        // Points at the item's own first picture from case 6; 0 for the default item.
        i.pictureId = k < 0 ? 0 : 10 * k + 1;
        i.changeKey = 1600000000000LL + k;
        return CFieldValue(i);
    }
    case 12:
        return CFieldValue(7 + k);
    case 13: {
        SDTStringList s;
        // The list grows with k: no name for -1, one for item 0, two for item 1, and all three
        // from item 2 on.
        s.names = QStringList({"Smith, John", "Doe, Jane", "Roe, Richard"}).mid(0, k + 1);
        return CFieldValue(s);
    }
    case 14: {
        SDTFormula f;
        f.number = -1.0; // stale: reading recomputes item_id + 1
        return CFieldValue(f);
    }
    case 15: {
        SDTLocation l;
        l.latitude = 52.5 + k;
        l.longitude = 13.25;
        return CFieldValue(l);
    }
    case 16:
        // Packs three numbers into one, a byte for each of the lower two: item 0 gives 10, 30 and
        // 15, which is 0x0A1E0F.
        return CFieldValue(((10 + k) << 16) | (30 << 8) | 15);
    default:
        return CFieldValue();
    }
}

// Replaces whatever the item held, so it also serves for a default item that is already there.
// Afterwards the item has exactly one value for each entry of fixtureFields().
inline void fillItem(CDataFile::slinedata *item, int k)
{
    item->values.clear();
    for (const FixtureField &s : fixtureFields())
        item->values.append(fixtureValue(s.type, s.id, k));
    // The default item keeps the base stamp, item 0 is one day later, item 1 two days.
    item->stamp = kBaseStamp.addDays(k + 1);
    // The default item has the ID 0; the others count up from 1600000000000123, a number too large
    // for 32 bits.
    item->staticId = k < 0 ? 0 : 1600000000000123LL + k;
}

// The generator's "full" (or "empty") content at version 535, built by hand.
inline void buildFixture(CDataFile &d, bool full)
{
    // Starts from a cleared document, so d may have been used before. The default item is still
    // there afterwards and is filled in place below.
    d.clearDoc();
    d.doc.title = "Fixture Collection";
    // The same identity that runGenerator passes on when a request names none.
    d.doc.identity = "0123456789abcdef";
    d.doc.passwordFlag = 0;
    // Written as an empty string rather than a null one, because COMPARE_STR tells the two apart.
    d.doc.password = QString("");
    d.doc.headerValue = 100;
    d.doc.icon = QImage();
    d.doc.previewQuality = 2;
    d.doc.statsVersion = full ? "3" : "0";
    d.doc.maxPictureSize = full ? QSize(1024, 768) : QSize(1024, 1024);
    d.hideEmptyFields = full;
    d.doc.docSettings.dateFormat = full ? "dd.MM.yyyy" : "MM/dd/yyyy";
    // The empty variant ends here: no fields, pages, items, persons or filters, and a default item
    // without values.
    if (!full) {
        d.doc.defaultLine->values.clear();
        d.doc.defaultLine->stamp = kBaseStamp;
        d.doc.defaultLine->staticId = 0;
        return;
    }
    d.doc.statsSettings = QStringList({"[stat]one", "two"});
    d.doc.cardSettings = QStringList({"cards=1"});
    // The length is given because the bytes begin with a zero, where a plain C string would end.
    // The second template is an empty one.
    d.doc.cardTemplates = QList<QByteArray>({QByteArray("\x00\x01\x02tmpl", 7), QByteArray("")});
    d.doc.properties = {{"viewMode", "0"}, {"subSortingId", "2"}, {"subSortingIdAZ", "1"},
                        {"Zeta", "z"}, {QString::fromUtf8("\xc3\xa4key"), "umlaut"}};
    d.doc.layoutStrings = QStringList({"Default&default#4|title|1", "Second&custom#0|authors|0"});
    d.doc.currentLayout = 1;
    d.doc.previewImages = 2;

    // Most numbers below are made from i, so a member read into the wrong field, or two members
    // swapped, gives a difference.
    for (int i = 0; i < fixtureFields().size(); ++i) {
        const FixtureField &s = fixtureFields().at(i);
        CDataFile::sdtype f;
        f.type = s.type;
        f.title = s.title;
        f.fieldId = s.id;
        f.longName = QString(s.longName);
        f.values = s.values.toVector();
        f.listPos = i + 1;
        f.reservedKind = i % 7;
        f.page = 1 + i % 2;
        // For i = 1 the positions are 0x0103, 0x0305, 0 and 7.
        const int cellPos[4] = {0x0102 + i, 0x0304 + i, 0, 7};
        const int cellSize[4] = {0x0A02, 0x0A03 + i, 0, 0};
        for (int j = 0; j < 4; ++j) {
            f.cellPos[j] = cellPos[j];
            f.cellSize[j] = cellSize[j];
        }
        // The width 0 of "legacy" is there for the reader's upgrade, which expectForVersion
        // expects to turn it into 32.
        f.listWidth = f.fieldId == "legacy" ? 0 : 80 + i;
        f.listAvailable = i % 2;
        f.previewOrder = 50 + i;
        f.previewZone = i % 6;
        f.previewStyle = i * 3;
        f.flags = f.fieldId == "price" ? 1 : 0;
        // "gap" has a null text while the others have "rt0", "rt1" and so on, so the null state
        // has to survive the round trip.
        f.reservedText = f.fieldId == "gap" ? QString() : QString("rt%1").arg(i);
        // Field 1 gets the style "color:#000457", since 1111 is 0x457. The second entry has an
        // empty value, which must not get lost.
        f.props = {{"titleStyle", QString::asprintf("color:#%06x", i * 1111)},
                   {"editorStyle", QString("")}};
        f.columnAlign = qint8(i % 3);
        d.doc.fields.append(f);
    }
    d.doc.pages.append({"General", QIcon()});
    d.doc.pages.append({"Details", QIcon()});

    // -1 asks fixtureValue for the default item's values.
    fillItem(d.doc.defaultLine, -1);
    for (int k = 0; k < 3; ++k) {
        // The document takes over the item: buildFixtureItems later frees the list with
        // qDeleteAll.
        auto *item = new CDataFile::slinedata;
        fillItem(item, k);
        d.doc.items.append(item);
    }

    // The first person has nearly every text filled in, the second only a few, with null strings
    // among them, so both states of a text are covered.
    CDataFile::sPersonInfo p0;
    p0.firstName = "John";
    p0.lastName = "Smith";
    p0.pseudonym = "JS";
    p0.links = "http://example.invalid/js";
    p0.bio = "Bio text";
    p0.additionalInfo = "info";
    p0.born = packDate(1950, 1, 2);
    p0.died = 0;
    p0.gender = 1;
    p0.extraText1 = QString("");
    p0.extraText2 = QString("");
    p0.country = "UK";
    p0.photos.images.append(idNameImg(5, "john.jpg"));
    CDataFile::sPersonInfo p1;
    p1.firstName = "Jane";
    p1.lastName = "Doe";
    p1.born = 0;
    // Month and day are 0: a date of which only the year is given.
    p1.died = packDate(1999, 0, 0);
    p1.gender = -1;
    p1.extraText1 = QString();
    p1.extraText2 = "x";
    p1.country = QString();
    d.doc.persons = {p0, p1};

    // Makes one condition without children; a group is such a condition with others appended to
    // its subConditions.
    auto cond = [](int join, int op, int field, bool cs, const QString &value) {
        CDataFile::sFormulaElement c;
        c.join = join;
        c.op = op;
        c.field = field;
        c.caseSensitive = cs;
        c.value = value;
        return c;
    };
    CDataFile::sFilter f0;
    f0.name = "Cheap";
    f0.conditions.append(cond(3, 1, 2, false, "10"));
    CDataFile::sFilter f1;
    f1.name = "Group";
    // A group with two conditions inside, so that reading and compareCondition have to go down a
    // level.
    CDataFile::sFormulaElement group = cond(1, 2, 0, true, QString(""));
    group.subConditions.append(cond(3, 5, 0, false, "Book"));
    group.subConditions.append(cond(4, 6, 3, true, "x"));
    f1.conditions.append(group);
    d.doc.filters = {f0, f1};

    d.doc.rowHeight = 22;
    d.doc.reservedText = QString("");
    d.doc.docSettings.numberFormat = 1;
    d.doc.docSettings.currencyPos = 2;
    d.doc.docSettings.currency = QString::fromUtf8("\xe2\x82\xac");
    d.doc.sortState = 0x10003;
    d.doc.categoryField = 2;
}

// The full fixture with count items, and among them values a reader must
// keep apart: null and empty texts, category values that repeat (and one
// too long to be taken for a repeat), lists of none, one or more entries.
inline void buildFixtureItems(CDataFile &d, int count)
{
    buildFixture(d, true);
    // Frees the three items of the full fixture before the list is filled anew; clearing alone
    // would leak them.
    qDeleteAll(d.doc.items);
    d.doc.items.clear();
    // Four times a text of 30 characters, 120 in all.
    const QString longValue = QString::fromUtf8("Zw\xc3\xb6lf Boxk\xc3\xa4mpfer jagen Viktor ").repeated(4);
    const QStringList genres = {QStringLiteral("Novel"), QStringLiteral("Poetry"), QString(""), QString(),
                                longValue, QString::fromUtf8("\xce\xa9mega")};
    const QStringList people = {QStringLiteral("Smith, John"), QStringLiteral("Doe, Jane"), QString(""),
                                QStringLiteral("Roe, Richard")};
    for (int k = 0; k < count; ++k) {
        auto *item = new CDataFile::slinedata;
        fillItem(item, k);
        // The positions follow fixtureFields(): 0 is the title, 1 the authors, 8 the images, 9 the
        // genre, 10 the format and 11 the tags.
        QVector<CFieldValue> &v = item->values;
        // Items 1, 6, 11 and so on get a null title, items 2, 7, 12 an empty one; the rest keep
        // "Book k".
        if (k % 5 == 1)
            v[0] = CFieldValue(QString());
        else if (k % 5 == 2)
            v[0] = CFieldValue(QString(""));
        // Goes round the six values, so from item 6 on each one repeats. Items 2 and 3 hold the
        // empty and the null text.
        v[9] = CFieldValue(genres.at(k % genres.size()));
        v[10] = CFieldValue(k % 3 ? QStringLiteral("Paperback") : QStringLiteral("Hardcover"));
        SDTStringList authors;
        // Item 3 gets three authors, beginning at its own place in the list: Roe, Smith, Doe.
        // Items 0, 4 and 8 get none.
        for (int a = 0; a < k % 4; ++a)
            authors.names << people.at((k + a) % people.size());
        v[1] = CFieldValue(authors);
        // Every fourth item loses the two pictures that fillItem gave it.
        if (k % 4 == 0)
            v[8] = CFieldValue(SDTImageList());
        SDTCategorySet tagsOf;
        // Gives no tag, the first one, or the first two, in turn.
        for (int t = 0; t < k % 3; ++t)
            tagsOf.indexes << t;
        v[11] = CFieldValue(tagsOf);
        d.doc.items.append(item);
    }
}

// What reading the generator's file of version v gives: the content above
// minus what the version did not store, plus the reader's upgrades.
inline void expectForVersion(CDataFile &d, int v)
{
    // d has to hold buildFixture's content. The full variant is known by its fields, since the
    // empty one has none.
    const bool full = !d.doc.fields.isEmpty();
    const QDateTime loadTime = QDateTime::fromMSecsSinceEpoch(kLoadTimeMs, Qt::UTC);
    // Each bound is the first version whose files hold the member; below it the value a reader
    // falls back to is expected. At version 519, for example, the statistics, cards, templates,
    // properties and layouts all go, while the date format stays.
    if (v < 520)
        d.doc.statsSettings.clear();
    if (v < 521)
        d.doc.cardSettings.clear();
    if (v < 528)
        d.doc.cardTemplates.clear();
    if (v < 529)
        d.doc.properties.clear();
    if (v < 530) {
        d.doc.layoutStrings.clear();
        d.doc.currentLayout = 0;
    }
    if (v < 531)
        d.doc.previewImages = 1;
    if (v < 533)
        d.doc.statsVersion = "0";
    if (v < 535) {
        d.doc.maxPictureSize = QSize(-1, -1);
        d.hideEmptyFields = false;
    }
    // The quality is held in the fields' props (see below). The empty variant has no field to hold
    // it, so its expected value stays 2 at every version.
    if (v < 534 && full)
        d.doc.previewQuality = 1; // no "PREVIEW_QUALITY" entry
    for (CDataFile::sdtype &f : d.doc.fields) {
        // This upgrade does not depend on the version; in the fixture it changes only "legacy".
        if (f.listWidth <= 0)
            f.listWidth = 32;
        if (v < 514) {
            f.previewOrder = 100;
            f.previewZone = 0;
        }
        if (v < 516)
            f.previewStyle = 0;
        if (v < 518) {
            // Below 518 the flag follows from the ID, compared with its case: "price" gets 1,
            // "Price" gets 0.
            f.flags = (f.fieldId == "price" || f.fieldId == "value") ? 1 : 0;
            // An empty text for every field, also for "gap", which is null from version 518 on.
            f.reservedText = QString("");
        }
        // Has to come before the inserts below, as the reader's own entry is expected at every
        // version.
        if (v < 534)
            f.props.clear();
        f.props.insert("SUBVERSION", "1");
        if (v >= 534)
            f.props.insert("PREVIEW_QUALITY", "2");
        if (v < 535)
            f.columnAlign = 0;
    }
    // Up to version 515 known IDs get a fixed order and zone, which replace the stored ones and
    // the 100 and 0 set above, so this has to follow that loop. The ID "Price" is not in the
    // table: it keeps 100 and 0 below 514, and its stored 53 and 3 at 514 and 515.
    if (v <= 515) {
        const QMap<QString, QPair<int, int>> places = {
            {"title", {0, 4}},  {"images", {1, 1}}, {"authors", {2, 3}}, {"date", {3, 3}},
            {"format", {7, 3}}, {"genre", {9, 3}},  {"loc", {12, 3}},    {"rating", {16, 0}},
            {"pages", {18, 0}}, {"price", {25, 0}}, {"plot", {31, 2}}};
        for (CDataFile::sdtype &f : d.doc.fields) {
            if (places.contains(f.fieldId)) {
                f.previewOrder = places.value(f.fieldId).first;
                f.previewZone = places.value(f.fieldId).second;
            }
        }
    }
    // A copied list of the same pointers: the default item joins it only here, while changes made
    // through it reach the document's own items.
    QList<CDataFile::slinedata *> lines = d.doc.items.toList();
    lines.prepend(d.doc.defaultLine);
    for (int pos = 0; pos < d.doc.items.size(); ++pos) {
        // Formula results are recomputed: "item_id + 1".
        for (CFieldValue &val : d.doc.items[pos]->values) {
            // The stored -1 is stale; the first item gives 1, the second 2. The default item below
            // is expected to give 1 as well.
            if (SDTFormula *f = val.formula())
                f->number = pos + 1;
        }
    }
    for (CFieldValue &val : d.doc.defaultLine->values) {
        if (SDTFormula *f = val.formula())
            f->number = 1;
    }
    for (CDataFile::slinedata *item : lines) {
        // Without a stored stamp the item gets the time of loading, which is why the clock has to
        // be pinned.
        if (v < 531) {
            item->stamp = loadTime;
            item->staticId = 0;
        }
        if (v < 534) {
            for (CFieldValue &val : item->values) {
                if (SDTImageList *l = val.imageList()) {
                    for (idNameImg &p : l->images)
                        p.name = QString::number(p.id);
                }
            }
        }
    }
    for (CDataFile::sPersonInfo &p : d.doc.persons) {
        // Null, not empty: COMPARE_STR would fail on the wrong one of the two.
        if (v < 532)
            p.country = QString();
        if (v < 534) {
            // The same rule as for the items' pictures: photo 5 becomes "5" instead of "john.jpg".
            for (idNameImg &ph : p.photos.images)
                ph.name = QString::number(ph.id);
        }
    }
    if (v < 512)
        d.doc.filters.clear();
    if (v < 513) {
        d.doc.rowHeight = 0;
        d.doc.reservedText = QString("");
    }
    if (v < 515) {
        d.doc.docSettings.numberFormat = 0;
        d.doc.docSettings.currencyPos = 0;
        d.doc.docSettings.currency = QString("");
    }
    if (v < 519)
        d.doc.docSettings.dateFormat = "MM/dd/yyyy"; // kept from the fresh object
    if (v < 516) {
        d.doc.sortState = 0;
        d.doc.categoryField = 0;
    }
}

// Strings compare with their null state: the file keeps it.
#define COMPARE_STR(a, b)                                                                          \
    do {                                                                                           \
        QCOMPARE((a), (b));                                                                        \
        QCOMPARE((a).isNull(), (b).isNull());                                                      \
    } while (0)

// Two null images are equal, a null one and a real one are not. Both are converted to one format
// first, so that only the pixels count and not how they are stored.
inline bool sameImage(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// QIcon has no comparison of its own, so both icons are drawn at 32 by 32 and the pictures
// compared.
inline bool sameIcon(const QIcon &a, const QIcon &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return sameImage(a.pixmap(32, 32).toImage(), b.pixmap(32, 32).toImage());
}

// A failed check leaves only this function, so the caller has to ask QTest::currentTestFailed()
// before it goes on. The text in where tells which item and value differed.
inline void compareValue(const CFieldValue &a, const CFieldValue &b, const QString &where)
{
    // Has to come first: below, b is read through the accessor for a's kind, which gives a null
    // pointer when the value is of another kind.
    QVERIFY2(a.kind() == b.kind(), qPrintable(where));
    switch (a.kind()) {
    case CFieldValue::Null:
        break;
    case CFieldValue::Number:
        QVERIFY2(*a.number() == *b.number(), qPrintable(where));
        break;
    case CFieldValue::Integer:
        QVERIFY2(*a.integer() == *b.integer(), qPrintable(where));
        break;
    case CFieldValue::Text:
        // A null and an empty QString are equal to ==, hence the second check.
        QVERIFY2(*a.text() == *b.text() && a.text()->isNull() == b.text()->isNull(), qPrintable(where));
        break;
    case CFieldValue::ImageList: {
        const auto &x = a.imageList()->images;
        const auto &y = b.imageList()->images;
        QVERIFY2(x.size() == y.size(), qPrintable(where));
        for (int i = 0; i < x.size(); ++i)
            QVERIFY2(x.at(i).id == y.at(i).id && x.at(i).name == y.at(i).name, qPrintable(where));
        break;
    }
    case CFieldValue::CategorySet:
        QVERIFY2(a.categorySet()->indexes == b.categorySet()->indexes, qPrintable(where));
        break;
    case CFieldValue::StringList:
        QVERIFY2(a.stringList()->names == b.stringList()->names, qPrintable(where));
        break;
    case CFieldValue::Icon:
        QVERIFY2(a.icon()->pictureId == b.icon()->pictureId
                     && a.icon()->changeKey == b.icon()->changeKey,
                 qPrintable(where));
        break;
    case CFieldValue::Formula: {
        const SDTFormula &x = *a.formula();
        const SDTFormula &y = *b.formula();
        QVERIFY2(x.number == y.number && x.textResult == y.textResult && x.formula == y.formula
                     && x.reservedInt == y.reservedInt && x.reservedText == y.reservedText,
                 qPrintable(where));
        break;
    }
    case CFieldValue::Location:
        QVERIFY2(a.location()->latitude == b.location()->latitude
                     && a.location()->longitude == b.location()->longitude,
                 qPrintable(where));
        break;
    }
}

inline void compareItem(const CDataFile::slinedata *a, const CDataFile::slinedata *b, const QString &where)
{
    // Both stamps are printed with milliseconds, as a difference may lie only there.
    QVERIFY2(a->stamp == b->stamp, qPrintable(where + " stamp " + a->stamp.toString(Qt::ISODateWithMs)
                                               + " " + b->stamp.toString(Qt::ISODateWithMs)));
    // Two QDateTime values are equal when they mean the same moment, so one in local time would
    // pass the check above.
    QCOMPARE(a->stamp.timeSpec(), b->stamp.timeSpec());
    QVERIFY2(a->staticId == b->staticId, qPrintable(where + " staticId"));
    // Keeps the loop within both lists; a missing or extra value is reported as such.
    QVERIFY2(a->values.size() == b->values.size(), qPrintable(where + " value count"));
    for (int i = 0; i < a->values.size(); ++i) {
        compareValue(a->values.at(i), b->values.at(i), where + QString(" value %1").arg(i));
        // Stops at the first value that differs, instead of adding a failure for each one after
        // it.
        if (QTest::currentTestFailed())
            return;
    }
}

// Calls itself for the conditions inside a group, down to any depth.
inline void compareCondition(const CDataFile::sFormulaElement &a, const CDataFile::sFormulaElement &b)
{
    QCOMPARE(a.join, b.join);
    QCOMPARE(a.op, b.op);
    QCOMPARE(a.field, b.field);
    QCOMPARE(a.caseSensitive, b.caseSensitive);
    COMPARE_STR(a.value, b.value);
    // QCOMPARE returns when the sizes differ, so the loop below cannot run past the end of b's
    // list.
    QCOMPARE(a.subConditions.size(), b.subConditions.size());
    for (int i = 0; i < a.subConditions.size(); ++i)
        compareCondition(a.subConditions.at(i), b.subConditions.at(i));
}

// Everything the file stores (and the reader's upgrades), member by member.
inline void compareDocs(const CDataFile &a, const CDataFile &e)
{
    // a is what was read and e what is expected, in the order QCOMPARE names them in its message.
    COMPARE_STR(a.doc.title, e.doc.title);
    COMPARE_STR(a.doc.identity, e.doc.identity);
    QCOMPARE(a.doc.passwordFlag, e.doc.passwordFlag);
    COMPARE_STR(a.doc.password, e.doc.password);
    QCOMPARE(a.doc.headerValue, e.doc.headerValue);
    QVERIFY(sameImage(a.doc.icon, e.doc.icon));
    QCOMPARE(a.doc.statsSettings, e.doc.statsSettings);
    QCOMPARE(a.doc.cardSettings, e.doc.cardSettings);
    QCOMPARE(a.doc.cardTemplates, e.doc.cardTemplates);
    QCOMPARE(a.doc.properties, e.doc.properties);
    QCOMPARE(a.doc.layoutStrings, e.doc.layoutStrings);
    QCOMPARE(a.doc.currentLayout, e.doc.currentLayout);
    QCOMPARE(a.doc.previewImages, e.doc.previewImages);
    QCOMPARE(a.doc.previewQuality, e.doc.previewQuality);
    COMPARE_STR(a.doc.statsVersion, e.doc.statsVersion);
    QCOMPARE(a.doc.maxPictureSize, e.doc.maxPictureSize);
    QCOMPARE(a.hideEmptyFields, e.hideEmptyFields);

    // As with the other lists below, the sizes are compared first, so that the index is valid in
    // both.
    QCOMPARE(a.doc.fields.size(), e.doc.fields.size());
    for (int i = 0; i < a.doc.fields.size(); ++i) {
        const CDataFile::sdtype &x = a.doc.fields.at(i);
        const CDataFile::sdtype &y = e.doc.fields.at(i);
        QCOMPARE(x.type, y.type);
        COMPARE_STR(x.title, y.title);
        COMPARE_STR(x.fieldId, y.fieldId);
        COMPARE_STR(x.longName, y.longName);
        QCOMPARE(x.values, y.values);
        QCOMPARE(x.listPos, y.listPos);
        QCOMPARE(x.reservedKind, y.reservedKind);
        QCOMPARE(x.page, y.page);
        for (int j = 0; j < 4; ++j) {
            QCOMPARE(x.cellPos[j], y.cellPos[j]);
            QCOMPARE(x.cellSize[j], y.cellSize[j]);
        }
        QCOMPARE(x.listWidth, y.listWidth);
        QCOMPARE(x.listAvailable, y.listAvailable);
        // These checks name the field in their message, since order, zone and flags depend on its
        // ID in expectForVersion.
        QVERIFY2(x.previewOrder == y.previewOrder, qPrintable(x.fieldId));
        QVERIFY2(x.previewZone == y.previewZone, qPrintable(x.fieldId));
        QCOMPARE(x.previewStyle, y.previewStyle);
        QVERIFY2(x.flags == y.flags, qPrintable(x.fieldId));
        COMPARE_STR(x.reservedText, y.reservedText);
        QCOMPARE(x.props, y.props);
        QCOMPARE(x.columnAlign, y.columnAlign);
    }
    QCOMPARE(a.doc.pages.size(), e.doc.pages.size());
    for (int i = 0; i < a.doc.pages.size(); ++i) {
        COMPARE_STR(a.doc.pages.at(i).title, e.doc.pages.at(i).title);
        QVERIFY(sameIcon(a.doc.pages.at(i).icon, e.doc.pages.at(i).icon));
    }
    compareItem(a.doc.defaultLine, e.doc.defaultLine, "default item");
    // The failure inside compareItem ended only that call; without this the comparison would run
    // on.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(a.doc.items.size(), e.doc.items.size());
    for (int i = 0; i < a.doc.items.size(); ++i) {
        compareItem(a.doc.items.at(i), e.doc.items.at(i), QString("item %1").arg(i));
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(a.doc.persons.size(), e.doc.persons.size());
    for (int i = 0; i < a.doc.persons.size(); ++i) {
        const CDataFile::sPersonInfo &x = a.doc.persons.at(i);
        const CDataFile::sPersonInfo &y = e.doc.persons.at(i);
        COMPARE_STR(x.firstName, y.firstName);
        COMPARE_STR(x.lastName, y.lastName);
        COMPARE_STR(x.pseudonym, y.pseudonym);
        COMPARE_STR(x.links, y.links);
        COMPARE_STR(x.bio, y.bio);
        COMPARE_STR(x.additionalInfo, y.additionalInfo);
        QCOMPARE(x.born, y.born);
        QCOMPARE(x.died, y.died);
        QCOMPARE(x.gender, y.gender);
        COMPARE_STR(x.extraText1, y.extraText1);
        COMPARE_STR(x.extraText2, y.extraText2);
        COMPARE_STR(x.country, y.country);
        QCOMPARE(x.photos.images.size(), y.photos.images.size());
        for (int j = 0; j < x.photos.images.size(); ++j) {
            QCOMPARE(x.photos.images.at(j).id, y.photos.images.at(j).id);
            QCOMPARE(x.photos.images.at(j).name, y.photos.images.at(j).name);
        }
    }
    QCOMPARE(a.doc.filters.size(), e.doc.filters.size());
    for (int i = 0; i < a.doc.filters.size(); ++i) {
        COMPARE_STR(a.doc.filters.at(i).name, e.doc.filters.at(i).name);
        QCOMPARE(a.doc.filters.at(i).conditions.size(), e.doc.filters.at(i).conditions.size());
        for (int j = 0; j < a.doc.filters.at(i).conditions.size(); ++j)
            compareCondition(a.doc.filters.at(i).conditions.at(j), e.doc.filters.at(i).conditions.at(j));
    }
    QCOMPARE(a.doc.rowHeight, e.doc.rowHeight);
    COMPARE_STR(a.doc.reservedText, e.doc.reservedText);
    QCOMPARE(a.doc.docSettings.numberFormat, e.doc.docSettings.numberFormat);
    QCOMPARE(a.doc.docSettings.currencyPos, e.doc.docSettings.currencyPos);
    COMPARE_STR(a.doc.docSettings.currency, e.doc.docSettings.currency);
    COMPARE_STR(a.doc.docSettings.dateFormat, e.doc.docSettings.dateFormat);
    QCOMPARE(a.doc.sortState, e.doc.sortState);
    QCOMPARE(a.doc.categoryField, e.doc.categoryField);
}

// Records every progress value.
class CRecordingSink : public CProgressSink
{
public:
    void setProgressValue(int value) override
    {
        // progressValue gives the latest value back to the code that reports, while the list keeps
        // the whole sequence for the test.
        m_value = value;
        values.append(value);
    }
    int progressValue() const override { return m_value; }
    QList<int> values;

private:
    int m_value = 0;
};

// A pipe-like device: no size, no seeking.
class CSequentialBuffer : public QIODevice
{
public:
    // The device still has to be opened by the test before anything can be read from it.
    explicit CSequentialBuffer(const QByteArray &data) : m_data(data) {}
    bool isSequential() const override { return true; }
    // The base class adds the bytes that QIODevice has already taken into its own buffer; without
    // them a reader would see too few.
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // Never more than what is left; at the end this gives 0 and the position stays put.
        const qint64 n = qMin(max, qint64(m_data.size()) - m_pos);
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // The device is for reading only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Writes into a file until a quota is used up, then fails.
class CFailingDevice : public QIODevice
{
public:
    // quota is the number of bytes that may still be written.
    explicit CFailingDevice(qint64 quota) : m_quota(quota) {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // The bytes themselves are dropped; only their number counts.
    qint64 writeData(const char *, qint64 len) override
    {
        // A write that does not fit fails as a whole and uses nothing up: with a quota of 10, a
        // write of 6 passes, one of 5 then fails, and one of 4 would still pass.
        if (len > m_quota)
            return -1;
        m_quota -= len;
        return len;
    }

private:
    qint64 m_quota;
};

// Gives an empty array for a file that cannot be opened as well as for an empty one.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Replaces what the file held; a write that took only part of the data counts as a failure.
inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

inline QImage testPicture(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    QPainter p(&img);
    // The blue quarter at the top left makes the picture uneven, so a turned or mirrored copy
    // differs, provided c is not blue itself.
    p.fillRect(0, 0, w / 2, h / 2, Qt::blue);
    return img;
}

// Overwrites four bytes in place, in the byte order QDataStream uses by default, to change one
// number in a finished file. All four must lie within data. data() detaches the array first, so a
// shared copy such as the one in m_generated stays as it was.
inline void putBigEndian32(QByteArray &data, int offset, quint32 value)
{
    qToBigEndian<quint32>(value, data.data() + offset);
}


// The state and helpers a test program of this family works with. startCase has to run first:
// until then there is no store and there are no settings, which newDoc and fingerprint need.
struct CCollectionFileCase
{

public:
    // Declared first and so destroyed last: the folder is removed only after the store and the
    // settings are gone.
    QTemporaryDir m_dir;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CStorage> m_storage;
    // What the generator wrote, by genKey: the bytes here, the layout that belongs to them in
    // m_layouts. Both are filled together in runGenerator.
    QHash<QString, QByteArray> m_generated;
    QHash<QString, QJsonObject> m_layouts;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    struct GenRequest
    {
        int version;
        QString variant;
        // Empty means the fixture's usual identity.
        QString identity;
    };

    // The key is also part of a file name, so the identity goes in as a hash number and not as its
    // text, which may hold characters a name cannot have.
    static QString genKey(const GenRequest &r)
    {
        return QString("%1-%2-%3").arg(r.version).arg(r.variant).arg(qHash(r.identity));
    }

    // Runs the generator once for a list of files (starting the interpreter
    // is slow); the results are kept for the whole run.
    bool runGenerator(const QList<GenRequest> &requests)
    {
        QString list;
        for (const GenRequest &r : requests) {
            const QString out = path("gen-" + genKey(r) + ".qvd");
            // One line for each file, with tabs between version, variant, identity, output path
            // and layout path. The four texts go in with a single arg call, so that a percent sign
            // and digit in a path is not taken for a place to fill.
            list += QString("%1\t%2\t%3\t%4\t%5\n")
                        .arg(r.version)
                        .arg(r.variant, r.identity.isEmpty() ? QString("0123456789abcdef") : r.identity,
                             out, out + ".json");
        }
        const QString listFile = path("gen-list.txt");
        if (!writeAll(listFile, list.toUtf8()))
            return false;
        QProcess proc;
        proc.start("python3", {QString(PK_TESTS_SOURCE_DIR) + "/fixtures/gen_qvd.py", "--batch", listFile});
        // A missing interpreter also ends up here, since waitForFinished gives false for a process
        // that did not start.
        if (!proc.waitForFinished(pkWorkCeilingMs()) || proc.exitStatus() != QProcess::NormalExit
            || proc.exitCode() != 0) {
            qWarning() << proc.readAllStandardError();
            return false;
        }
        // Read only after the whole batch has succeeded, so a failed run adds nothing to the two
        // tables.
        for (const GenRequest &r : requests) {
            const QString out = path("gen-" + genKey(r) + ".qvd");
            m_generated.insert(genKey(r), readAll(out));
            m_layouts.insert(genKey(r), QJsonDocument::fromJson(readAll(out + ".json")).object());
        }
        return true;
    }

    // The generator's file: its bytes, and its layout when asked.
    QByteArray generate(int version, const QString &variant, QJsonObject *layout = nullptr,
                        const QString &identity = QString())
    {
        const GenRequest r{version, variant, identity};
        // A file asked for before comes from memory; a new one costs a start of the interpreter,
        // which is why startCase orders the common ones in one batch. An empty result means that
        // the generator failed.
        if (!m_generated.contains(genKey(r)) && !runGenerator({r}))
            return QByteArray();
        if (layout)
            *layout = m_layouts.value(genKey(r));
        return m_generated.value(genKey(r));
    }

    // All documents made here work on the same store and settings, so what one of them changes in
    // the store the others meet too.
    std::unique_ptr<CDataFile> newDoc()
    {
        return std::unique_ptr<CDataFile>(new CDataFile(m_storage.get(), m_settings.get(), false));
    }

    // Returns the code of load, where 0 is success (openedFixture relies on that). The folder and
    // name only tell the document where it is meant to lie; the content comes from bytes.
    static int loadBytes(CDataFile &d, const QByteArray &bytes, const QString &folder = QString(),
                         const QString &name = QString(), CProgressSink *sink = nullptr)
    {
        QBuffer buf;
        buf.setData(bytes);
        buf.open(QIODevice::ReadOnly);
        QDataStream in(&buf);
        // The stream version decides how Qt's own types are laid out, so reading and saveBytes
        // have to use the same one.
        in.setVersion(QDataStream::Qt_4_6);
        return d.load(in, folder, name, sink);
    }

    // Gives an empty array when the save fails. The save has side effects on the store and the
    // document's folders, which fingerprint undoes.
    QByteArray saveBytes(CDataFile &d, bool withoutItems = false)
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        QDataStream out(&buf);
        out.setVersion(QDataStream::Qt_4_6);
        const bool ok = d.save(out, path("saves/"), "Fix.qvd", withoutItems, true);
        return ok ? buf.data() : QByteArray();
    }

    // A fingerprint of the open collection: its own file form plus the
    // members the file does not hold.
    QByteArray fingerprint(CDataFile &d)
    {
        // The open's check of the folders registers every item once it ends.
        m_storage->waitForThumbCheck();
        // These three are copied before the save, which changes them; taken afterwards, the
        // fingerprint would show the save's folders and not those of the open collection.
        const CStorageSettings s = m_storage->settings;
        const QString docFolder = d.local.docFolder;
        const QString baseName = d.doc.baseName;
        QByteArray bytes = saveBytes(d);
        // save moves the store and the document's folders; put them back.
        m_storage->settings = s;
        d.local.docFolder = docFolder;
        d.doc.baseName = baseName;
        // Append makes the stream write behind the saved bytes instead of over them.
        QDataStream extra(&bytes, QIODevice::Append);
        // What a refused load could have changed without a trace in the file form: names, folders,
        // the next line number, and the store's settings and number of cached pictures.
        extra << d.folder << d.fileName << d.local.docFolder << d.doc.baseName << d.oldVersion
              << d.doc.nextLineNo << s.imageFolder << s.thumbFolder << s.maxPictureSize
              << s.previewPictures << s.previewQuality << int(m_storage->thumbFileNames.size());
        return bytes;
    }

    // An open collection to check that refused files change nothing.
    std::unique_ptr<CDataFile> openedFixture()
    {
        // Gives null when the load fails, so a test has to check the result before it takes a
        // fingerprint.
        auto d = newDoc();
        const QByteArray bytes = generate(535, "full");
        if (loadBytes(*d, bytes, path("open/"), "Open.qvd") != 0)
            return nullptr;
        return d;
    }


    // The set-up and tear-down every test program of this family runs.
    void startCase()
    {
        // QVERIFY leaves only this function when it fails, so a set-up that does more afterwards
        // has to ask whether the test has failed.
        QVERIFY(m_dir.isValid());
        m_settings.reset(new CAppSettings);
        m_settings->userFolder = path("user");
        QDir().mkpath(m_settings->userFolder);
        CStorageSettings s;
        m_storage.reset(new CStorage(nullptr, s));
        // Pinned before any document is loaded, as the expected stamps of older files depend on
        // it.
        CSystemSources::setFixedTime(kLoadTimeMs);
        // Gathers all the files the tests commonly need, so that the interpreter starts only once.
        QList<GenRequest> all;
        for (int v : kVersions)
            all.append({v, "full", QString()});
        for (int v : {520, 535})
            all.append({v, "empty", QString()});
        // One above the highest number in kVersions.
        all.append({536, "full", QString()});
        all.append({535, "nosubversion", QString()});
        all.append({535, "badquality", QString()});
        QVERIFY2(runGenerator(all), "python3 and fixtures/gen_qvd.py are needed");
    }
};

} // namespace collectionfilecase
