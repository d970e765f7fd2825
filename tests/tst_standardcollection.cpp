// The standard book collection: every one of the 34 fields against the table
// of the standard schema, the value lists, the default-values item, the pages,
// the header, the icon, fresh identities, and a rebuild over a filled
// collection. A save and load round trip shows the schema survives the file.

#include "testenv.h"

#include <QBuffer>
#include <QDataStream>
#include <QRegularExpression>
#include <QSet>

#include "settings/appsettings.h"
#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "platform/systemsources.h"

namespace {
// "x,y" packed as x in bits 0 to 7 and y in bits 8 to 15.
int cells(const QString &pair)
{
    // "1,3" gives 1 + 3 * 256 = 769, and "80,16" gives 80 + 16 * 256 = 4176. Each part must stay
    // below 256, or x would run into the bits of y. A missing part counts as 0.
    const QStringList parts = pair.split(QLatin1Char(','));
    return parts.value(0).toInt() | (parts.value(1).toInt() << 8);
}

QImage testIcon()
{
    // One pixel differs from the even fill, and its x and y are unequal, so an icon that was
    // scaled, mirrored or turned on the way into the document can be told from an untouched one.
    QImage icon(96, 96, QImage::Format_ARGB32);
    icon.fill(QColor(10, 120, 200, 255));
    icon.setPixel(5, 7, qRgba(250, 1, 2, 255));
    return icon;
}
} // namespace

class TestStandardCollection : public QObject
{
    Q_OBJECT

private:
    // Ends with a slash; file names are appended to it directly.
    QString m_images;

    // Adds one row of the schema table. The last parameters go by other names in the field
    // definition: column is compared with listAvailable, format with previewStyle, zone with
    // previewZone and layoutNo with previewOrder. The four pairs of cells are given as "x,y" text
    // and packed before they are stored.
    static void row(const char *id, const char *title, int type, int page, const char *titleAt,
                    const char *titleSize, const char *editorAt, const char *editorSize,
                    int listPos, int width, int column, int flags, int format, int zone,
                    int layoutNo, int valueCount)
    {
        // The index is simply the number of calls so far, so the calls must stand in the order of
        // the fields in the document. The counter is not reset: a second pass over the table would
        // start at 34 and point past the last field.
        static int n = 0;
        const int index = n++;
        // The tag counts from 1 with two digits while the index counts from 0, so the first row is
        // "01 title" with index 0. The values must follow in the order in which fields_data adds
        // its columns.
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(id)))
            << index << QString(id) << QString(title) << type << page << cells(titleAt)
            << cells(titleSize) << cells(editorAt) << cells(editorSize) << listPos << width
            << column << flags << format << zone << layoutNo << valueCount;
    }

private slots:
    void initTestCase()
    {
        // Checked once up front, so that missing pictures are reported here and not as wrong page
        // icons later.
        m_images = pkTestDataFolder() + "images/";
        QVERIFY(QFile::exists(m_images + "grp1.png"));
        QVERIFY(QFile::exists(m_images + "grp2.png"));
    }

    void cleanup()
    {
        // Runs after each test function and data row, also after a failed one. Without it a fixed
        // clock or a scripted random source would reach the next test, and the source set in
        // identityFormat refers to a local list that is gone by then.
        CSystemSources::reset();
    }

    void fields_data()
    {
        // Positions and sizes are int columns because they are stored packed, not as the text
        // given in the rows.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("titleAt");
        QTest::addColumn<int>("titleSize");
        QTest::addColumn<int>("editorAt");
        QTest::addColumn<int>("editorSize");
        QTest::addColumn<int>("listPos");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("zone");
        QTest::addColumn<int>("layoutNo");
        QTest::addColumn<int>("valueCount");
        // Read as: caption at 1,1 with size 80,2, packed as 257 and 592, and editor at 1,3, packed
        // as 769. Apart from the thumbnail, each editor starts where its caption ends, here 1 + 2
        // = 3, and has the same left edge and width. List position 2 makes it the second column
        // shown, and 0 in that place means not shown.
        row("title", "Title", 3, 1, "1,1", "80,2", "1,3", "80,4", 2, 250, 1, 0, 0x0001, 4, 0, 0);
        // The thumbnail has no cells and page 0, while the other fields are on page 1 or 2. It is
        // also the one id for which standardPreviewPlace may report no place.
        row("thumb", "Thumbnail", 11, 0, "0,0", "0,0", "0,0", "0,0", 1, 70, 0, 0, 0, 0, 100, 0);
        row("images", "Images", 6, 1, "1,48", "40,2", "1,50", "80,16", 0, 130, 3, 0, 0x0001, 1, 1, 0);
        row("publ", "Publisher", 7, 1, "1,8", "40,2", "1,10", "40,3", 0, 80, 1, 0, 0, 3, 4, 0);
        row("date", "R.Year", 7, 1, "43,8", "18,2", "43,10", "18,3", 4, 60, 1, 0, 0, 3, 3, 150);
        row("id", "ISBN / ID", 3, 1, "62,8", "19,2", "62,10", "19,3", 0, 80, 1, 0, 0x8001, 0, 15, 0);
        row("stat", "Status", 8, 1, "1,42", "20,2", "1,44", "20,3", 0, 100, 1, 0, 0, 2, 34, 6);
        row("code1", "LoC", 3, 1, "62,14", "19,2", "62,16", "19,3", 0, 80, 1, 0, 0, 3, 5, 0);
        // Position 7 follows position 5 of Format; no field has 6. Only the order of the positions
        // counts in tableColumns, so the gap is harmless there.
        row("rating", "Rating", 10, 1, "22,42", "19,2", "22,44", "19,3", 7, 65, 1, 0, 0, 0, 16, 0);
        row("format", "Format", 7, 1, "1,14", "40,2", "1,16", "40,3", 5, 80, 1, 0, 0, 3, 7, 10);
        row("subj", "Subject", 9, 1, "66,20", "15,2", "66,22", "15,21", 0, 120, 1, 0, 0, 3, 8, 59);
        row("genre", "Genre", 9, 1, "43,20", "22,2", "43,22", "22,21", 0, 100, 1, 0, 0, 3, 9, 26);
        row("series", "Series", 7, 1, "1,20", "27,2", "1,22", "27,3", 0, 80, 1, 0, 0, 3, 10, 6);
        row("authors", "Authors", 13, 1, "1,26", "40,2", "1,28", "40,13", 3, 150, 1, 0, 0x8001, 3, 2, 0);
        row("code2", "Dewey", 3, 1, "43,14", "18,2", "43,16", "18,3", 0, 80, 1, 0, 0, 3, 6, 0);
        row("vol", "Volume", 3, 1, "29,20", "12,2", "29,22", "12,3", 0, 60, 1, 0, 0, 3, 11, 0);
        row("loc", "Location", 3, 1, "43,44", "21,2", "43,46", "21,3", 0, 80, 1, 0, 0, 3, 12, 0);
        row("vloc", "Virt.Loc.", 3, 1, "65,44", "16,2", "65,46", "16,3", 0, 80, 1, 0, 0, 3, 13, 0);
        row("edition", "Edition", 3, 2, "50,0", "31,2", "50,2", "31,3", 0, 80, 1, 0, 0, 0, 17, 0);
        row("pages", "Pages", 1, 2, "22,0", "14,2", "22,2", "14,3", 0, 60, 1, 0, 0, 0, 18, 0);
        row("lang", "Language", 7, 2, "1,6", "29,2", "1,8", "29,3", 0, 65, 1, 0, 0, 0, 19, 129);
        // The count includes repeated names: 281 entries, of which 257 are distinct.
        row("country", "Country", 7, 2, "31,6", "29,2", "31,8", "29,3", 0, 80, 1, 0, 0, 0, 20, 281);
        row("plot", "Plot", 4, 2, "1,18", "80,2", "1,20", "80,16", 0, 80, 3, 0, 0, 2, 31, 0);
        row("notes", "Notes", 4, 2, "1,49", "80,2", "1,51", "80,9", 0, 80, 1, 0, 0, 2, 32, 0);
        row("links", "Links", 4, 2, "1,37", "80,2", "1,39", "80,9", 0, 80, 3, 0, 0, 2, 33, 0);
        row("psize", "Paper Size", 7, 2, "1,0", "20,2", "1,2", "20,3", 0, 80, 1, 0, 0, 0, 21, 11);
        row("rar", "Rarity", 7, 2, "61,6", "20,2", "61,8", "20,3", 0, 80, 1, 0, 0, 0, 22, 6);
        row("length", "Length", 0, 2, "37,0", "11,2", "37,2", "11,3", 0, 60, 1, 0, 0, 0, 23, 0);
        row("condition", "Condition", 7, 2, "1,12", "24,2", "1,14", "24,3", 0, 80, 1, 0, 0, 0, 24, 7);
        // Bit 0 of the flags marks a currency field. This row and the next one are the ones that
        // have it set.
        row("price", "Price", 0, 2, "27,12", "16,2", "27,14", "16,3", 0, 60, 1, 1, 0, 0, 25, 0);
        row("value", "Est.Value", 0, 2, "45,12", "16,2", "45,14", "16,3", 0, 80, 1, 1, 0, 0, 26, 0);
        row("quantity", "Quantity", 1, 2, "63,12", "18,2", "63,14", "18,3", 0, 80, 1, 0, 0, 0, 27, 0);
        row("custom1", "Custom field 1", 3, 2, "1,61", "40,2", "1,63", "40,3", 0, 80, 1, 0, 0x0101, 2, 41, 0);
        row("custom2", "Custom field 2", 3, 2, "42,61", "39,2", "42,63", "39,3", 0, 80, 1, 0, 0x0101, 2, 42, 0);
    }

    void fields()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(int, type);
        QFETCH(int, page);
        QFETCH(int, titleAt);
        QFETCH(int, titleSize);
        QFETCH(int, editorAt);
        QFETCH(int, editorSize);
        QFETCH(int, listPos);
        QFETCH(int, width);
        QFETCH(int, column);
        QFETCH(int, flags);
        QFETCH(int, format);
        QFETCH(int, zone);
        QFETCH(int, layoutNo);
        QFETCH(int, valueCount);

        // Each row builds a whole collection of its own and looks at one field of it, so a failure
        // in one row leaves the others unaffected.
        CDataFile data(nullptr, nullptr);
        constructBaseFile(&data, "Books", testIcon(), m_images);
        // Guards the access by index below, which is not allowed past the end.
        QCOMPARE(data.doc.fields.size(), 34);
        const CDataFile::sdtype &f = data.doc.fields.at(index);
        // Compared first, so that a field inserted or moved in the schema shows up as a wrong id
        // and not as a puzzling wrong size.
        QCOMPARE(f.fieldId, id);
        QCOMPARE(f.title, title);
        QCOMPARE(f.type, type);
        QCOMPARE(f.page, page);
        // Slot 0 belongs to the caption and slot 1 to the editor. Slots 2 and 3 are expected to
        // stay 0.
        QCOMPARE(f.cellPos[0], titleAt);
        QCOMPARE(f.cellPos[1], editorAt);
        QCOMPARE(f.cellSize[0], titleSize);
        QCOMPARE(f.cellSize[1], editorSize);
        QCOMPARE(f.listPos, listPos);
        QCOMPARE(f.listWidth, width);
        QCOMPARE(f.listAvailable, column);
        QCOMPARE(f.flags, flags);
        QCOMPARE(f.previewStyle, format);
        QCOMPARE(f.previewZone, zone);
        QCOMPARE(f.previewOrder, layoutNo);
        // The count comes from the table, but the contents are compared with the same function
        // that valueLists checks by itself. A field without a list must have an empty one.
        QCOMPARE(f.values.size(), valueCount);
        QCOMPARE(f.values, standardValueList(id));

        // Everything the table does not give keeps a new definition's value.
        const CDataFile::sdtype fresh;
        // Empty and null are different states of a QString, and QDataStream writes them
        // differently, so both are checked.
        QVERIFY(f.longName.isEmpty());
        QVERIFY(!f.longName.isNull());
        QCOMPARE(f.reservedKind, fresh.reservedKind);
        QCOMPARE(f.cellPos[2], 0);
        QCOMPARE(f.cellPos[3], 0);
        QCOMPARE(f.cellSize[2], 0);
        QCOMPARE(f.cellSize[3], 0);
        QCOMPARE(f.reservedText, fresh.reservedText);
        QCOMPARE(f.columnAlign, fresh.columnAlign);
        QCOMPARE(f.tagFilterOn, false);
        QVERIFY(f.tagFilterValues.isEmpty());
        QVERIFY(f.props.isEmpty());

        // The placement agrees with what the reader gives old files.
        int placeZone = -1, placeNo = -1;
        if (standardPreviewPlace(id, &placeZone, &placeNo)) {
            QCOMPARE(placeZone, zone);
            QCOMPARE(placeNo, layoutNo);
        } else {
            // A field without a standard place is accepted only if it is the thumbnail; a new
            // field left out of the placement would fail here.
            QCOMPARE(id, QString("thumb"));
        }
    }

    void valueLists_data()
    {
        // Count and distinct differ only where a list repeats names. Together with the first and
        // last entry they catch entries lost or added without spelling out the whole list.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // One entry a year, both ends included: 2049 - 1900 + 1 = 150.
        QTest::newRow("years") << "date" << 150 << 150 << "1900" << "2049";
        QTest::newRow("status") << "stat" << 6 << 6 << "In collection" << "Missed";
        QTest::newRow("format") << "format" << 10 << 10 << "Audio Book" << "Turtleback";
        QTest::newRow("subject") << "subj" << 59 << 59 << "Fiction" << "Systems engineering";
        QTest::newRow("genre") << "genre" << 26 << 26 << "Adventure" << "War";
        QTest::newRow("series") << "series" << 6 << 6 << "For Dummies" << "Vintage";
        QTest::newRow("language") << "lang" << 129 << 129 << "Afrikaans" << "Zulu";
        // 281 - 257 = 24 entries repeat an earlier name.
        QTest::newRow("country") << "country" << 281 << 257 << "Afghanistan" << "Zimbabwe";
        QTest::newRow("paper size") << "psize" << 11 << 11 << "15 x 12" << "3 x 2";
        QTest::newRow("rarity") << "rar" << 6 << 6 << "Common" << "Impossible";
        QTest::newRow("condition") << "condition" << 7 << 7 << "New" << "Poor";
        // An id without a list gives an empty result, not an error.
        QTest::newRow("no list") << "title" << 0 << 0 << QString() << QString();
    }

    void valueLists()
    {
        QFETCH(QString, id);
        QFETCH(int, count);
        QFETCH(int, distinct);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const QVector<QString> list = standardValueList(id);
        QCOMPARE(list.size(), count);
        // The set drops repeated names, so its size is the distinct count.
        QSet<QString> names;
        for (const QString &v : list)
            names.insert(v);
        QCOMPARE(names.size(), distinct);
        QCOMPARE(list.value(0), first);
        // For an empty list this asks for entry -1. value() answers an index out of range with a
        // null string, which is what that row expects, where at() would not be allowed.
        QCOMPARE(list.value(count - 1), last);
    }

    void valueListDetails()
    {
        // The order is data: Tags values are indexes into these lists.
        const QVector<QString> country = standardValueList("country");
        // The list is not in one alphabetical run: Angola follows Juan de Nova Island. Azerbaijan
        // stands at 134 and again at 277. Sorting the list or dropping the repeated entry would
        // shift the rest, for instance Kazakhstan from 135 to 134, and stored indexes would then
        // name other countries.
        QCOMPARE(country.at(123), QString("Juan de Nova Island"));
        QCOMPARE(country.at(124), QString("Angola"));
        QCOMPARE(country.at(134), QString("Azerbaijan"));
        QCOMPARE(country.at(135), QString("Kazakhstan"));
        QCOMPARE(country.at(264), QString("Western Sahara"));
        QCOMPARE(country.at(265), QString("American Samoa"));
        QCOMPARE(country.at(277), QString("Azerbaijan"));
        QCOMPARE(country.at(278), QString("Yemen"));
        QVERIFY(country.contains("Cote d'Ivoire"));
        QVERIFY(country.contains("Cocos (Keeling) Islands"));
        const QVector<QString> genre = standardValueList("genre");
        QCOMPARE(genre.at(4), QString("Coocking"));
        const QVector<QString> subj = standardValueList("subj");
        // A repeated entry would give one subject two indexes.
        QCOMPARE(subj.count("History"), 1);
        QCOMPARE(standardValueList("lang").at(16), QString("Chinese, Mandarin"));
        QCOMPARE(standardValueList("psize").at(8), QString("3 7/8 x 2 13/16"));
        // The index is the year less 1900, so 100 is the year 2000.
        QCOMPARE(standardValueList("date").at(100), QString("2000"));
    }

    void documentAndDefaults()
    {
        CDataFile data(nullptr, nullptr);
        // Spaces in front, behind and doubled inside: the title must be stored as given, neither
        // trimmed nor simplified.
        const QString title = "  My  Books ";
        constructBaseFile(&data, title, testIcon(), m_images);
        const CDataFile::sdoc &doc = data.doc;

        QCOMPARE(doc.title, title);
        QCOMPARE(doc.headerValue, 100);
        QCOMPARE(doc.icon.size(), QSize(96, 96));
        // The odd pixel must still be at 5,7 and the fill colour elsewhere, so size, orientation
        // and colours have all come through.
        QCOMPARE(doc.icon.pixel(5, 7), qRgba(250, 1, 2, 255));
        QCOMPARE(doc.icon.pixel(50, 50), qRgba(10, 120, 200, 255));

        QCOMPARE(doc.pages.size(), 2);
        QCOMPARE(doc.pages.at(0).title, QString("Main"));
        QCOMPARE(doc.pages.at(1).title, QString("Item details"));
        QVERIFY(!doc.pages.at(0).icon.isNull());
        QVERIFY(!doc.pages.at(1).icon.isNull());
        // QImage compares size and format as well as pixels. Both sides are brought to the same
        // format first, so a difference in how the picture was loaded does not count. The icon of
        // the second page is only checked for being there.
        QCOMPARE(doc.pages.at(0).icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(m_images + "grp1.png").convertToFormat(QImage::Format_ARGB32));

        QVERIFY(doc.items.isEmpty());
        QVERIFY(doc.persons.isEmpty());
        QVERIFY(doc.filters.isEmpty());
        QVERIFY(doc.properties.isEmpty());
        QVERIFY(doc.layoutStrings.isEmpty());
        QCOMPARE(doc.sortState, 0);
        QCOMPARE(doc.docSettings.currencyPos, 0);
        QVERIFY(doc.docSettings.currency.isEmpty());

        // The default-values item: one value per field; Status, Quantity and
        // Rating preset, everything else empty or 0.
        QVERIFY(doc.defaultLine);
        // Values and fields are matched by position alone, so the size must agree before the loop
        // pairs them.
        const QVector<CFieldValue> &v = doc.defaultLine->values;
        QCOMPARE(v.size(), 34);
        for (int i = 0; i < doc.fields.size(); ++i) {
            const CDataFile::sdtype &f = doc.fields.at(i);
            const CFieldValue &value = v.at(i);
            const QString what = f.fieldId;
            // The two presets known by id must come before the branches by type. Quantity is an
            // integer field, for example, and would otherwise be expected to hold 0.
            if (f.fieldId == "stat") {
                QVERIFY2(value.text(), qPrintable(what));
                QCOMPARE(*value.text(), QString("In collection"));
            } else if (f.fieldId == "quantity") {
                QVERIFY2(value.integer(), qPrintable(what));
                QCOMPARE(*value.integer(), 1);
            } else if (f.type == CDataFile::DT_RATING) {
                QCOMPARE(*value.integer(), 1);
            } else if (f.type == CDataFile::DT_NUMBER) {
                QCOMPARE(*value.number(), 0.0);
            } else if (f.type == CDataFile::DT_INTEGER) {
                QCOMPARE(*value.integer(), 0);
            } else if (f.type == CDataFile::DT_STRING || f.type == CDataFile::DT_TEXT
                       || f.type == CDataFile::DT_CATEGORY || f.type == CDataFile::DT_FIXEDCATEGORY) {
                // The pointer tells that the value holds text at all, the second part that the
                // text is empty. Both are needed, since a value of the wrong kind is not the same
                // as an empty one.
                QVERIFY2(value.text() && value.text()->isEmpty(), qPrintable(what));
            } else if (f.type == CDataFile::DT_IMAGELIST) {
                QVERIFY(value.imageList()->images.isEmpty());
            } else if (f.type == CDataFile::DT_TAGS) {
                QVERIFY(value.categorySet()->indexes.isEmpty());
            } else if (f.type == CDataFile::DT_AUTHORS) {
                QVERIFY(value.stringList()->names.isEmpty());
            } else if (f.type == CDataFile::DT_ICON) {
                QCOMPARE(value.icon()->pictureId, 0);
            } else {
                // A field type without a branch above fails the test, so a type new to the schema
                // cannot slip through unchecked.
                QFAIL(qPrintable("unexpected type for " + what));
            }
        }
    }

    void tableColumns()
    {
        CDataFile data(nullptr, nullptr);
        // A null image is allowed as the icon; the document's icon then stays null, as the last
        // check shows.
        constructBaseFile(&data, "Books", QImage(), m_images);
        // The map sorts by list position, so its values are the titles from left to right. Two
        // fields with the same position would overwrite each other and leave the list one short.
        QMap<int, QString> shown;
        QStringList notColumns;
        QStringList currency;
        for (const CDataFile::sdtype &f : qAsConst(data.doc.fields)) {
            if (f.listPos > 0)
                shown.insert(f.listPos, f.title);
            // The thumbnail has 0 here and is left out by its type. The three ids expected below
            // have 3.
            if (f.listAvailable != 1 && f.type != CDataFile::DT_ICON)
                notColumns << f.fieldId;
            // Only bit 0 is tested, so other flags on a field would not matter here.
            if (f.flags & 1)
                currency << f.fieldId;
        }
        // The positions in use are 1, 2, 3, 4, 5 and 7.
        QCOMPARE(shown.values(), QStringList({"Thumbnail", "Title", "Authors", "R.Year", "Format",
                                              "Rating"}));
        QCOMPARE(notColumns, QStringList({"images", "plot", "links"}));
        QCOMPARE(currency, QStringList({"price", "value"}));
        QVERIFY(data.doc.icon.isNull());
    }

    void rebuildReplacesEverything()
    {
        CDataFile data(nullptr, nullptr);
        // Each part of the document gets at least one old entry, because a check for emptiness
        // would say nothing about a part that was empty from the start.
        data.doc.title = "Old";
        CDataFile::sdtype extra;
        extra.type = CDataFile::DT_STRING;
        extra.fieldId = "old";
        data.doc.fields.append(extra);
        // Both lines are made after the old field was added, so they belong to the old schema. The
        // 34 values expected later show that the default line was made anew and not kept.
        data.construcDataLine(data.doc.defaultLine);
        auto *item = new CDataFile::slinedata;
        data.construcDataLine(item);
        // The document takes the bare pointer; the test does not delete the item itself.
        data.doc.items.append(item);
        data.doc.persons.append(CDataFile::sPersonInfo());
        data.doc.filters.append(CDataFile::sFilter());
        data.doc.properties.insert("StyleID", "3");
        data.doc.layoutStrings << "Default&default#4|title|1";
        data.doc.pages.append(CDataFile::sentryform());

        // The first build goes over foreign data, the second over a standard collection. Appending
        // where replacing is needed would show as 68 fields and 4 pages.
        constructBaseFile(&data, "First", QImage(), m_images);
        constructBaseFile(&data, "Second", QImage(), m_images);
        QCOMPARE(data.doc.title, QString("Second"));
        QCOMPARE(data.doc.fields.size(), 34);
        QCOMPARE(data.doc.pages.size(), 2);
        QCOMPARE(data.doc.defaultLine->values.size(), 34);
        QVERIFY(data.doc.items.isEmpty());
        QVERIFY(data.doc.persons.isEmpty());
        QVERIFY(data.doc.filters.isEmpty());
        QVERIFY(data.doc.properties.isEmpty());
        QVERIFY(data.doc.layoutStrings.isEmpty());
        // -1 means that the id is not found, so the old field is really gone and not just pushed
        // behind the new ones.
        QCOMPARE(data.indexByFieldID("old"), -1);
    }

    void identitiesDifferWithinOneSecond()
    {
        // The clock stands still: a time-seeded identity would repeat.
        CSystemSources::setFixedTime(1700000000000);
        CDataFile first(nullptr, nullptr);
        CDataFile second(nullptr, nullptr);
        constructBaseFile(&first, "A", QImage(), m_images);
        constructBaseFile(&second, "B", QImage(), m_images);
        QVERIFY(first.doc.identity != second.doc.identity);
        // Lower-case hex digits without a leading zero. An empty identity does not match, and
        // neither does a lone 0.
        const QRegularExpression hex("^[1-9a-f][0-9a-f]*$");
        QVERIFY2(hex.match(first.doc.identity).hasMatch(), qPrintable(first.doc.identity));
        QVERIFY2(hex.match(second.doc.identity).hasMatch(), qPrintable(second.doc.identity));

        // A repeated identity would leave the set smaller than 200. With about 62 random bits in
        // each, a repeat by chance is practically ruled out. The clock is still fixed here.
        QSet<QString> many;
        for (int i = 0; i < 200; ++i)
            many.insert(newCollectionIdentity());
        QCOMPARE(many.size(), 200);
    }

    void identityFormat()
    {
        // Two draws of the program's random source make one number.
        QList<int> draws = {0x12345678, 0x0abcdef1};
        CSystemSources::setRandomSource([&draws]() { return draws.takeFirst(); });
        // The first draw forms the upper bits and the second the lower 31, which gives
        // 91a2b3c0abcdef1. The widening to 64 bits must come before the shift, or the upper bits
        // would be lost.
        QCOMPARE(newCollectionIdentity(),
                 QString::number((quint64(0x12345678) << 31) | 0x0abcdef1, 16));
        // With 0 as the first draw only the second is left, and the text is not padded with zeros.
        draws = {0, 0x2f};
        QCOMPARE(newCollectionIdentity(), QString("2f"));
    }

    void survivesSaveAndLoad()
    {
        CDataFile data(nullptr, nullptr);
        constructBaseFile(&data, "Round trip", testIcon(), m_images);
        QByteArray bytes;
        {
            // The buffer writes into bytes and is closed at the end of this block, before the same
            // bytes are read back.
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QDataStream out(&buffer);
            QVERIFY(data.save(out, QString(), "books.qvd", false, true));
        }
        CDataFile back(nullptr, nullptr);
        QDataStream in(bytes);
        // The stream version decides how Qt types are encoded, so it must be set before loading
        // and agree with what save wrote. The writing stream above is handed over without a
        // version being set here.
        in.setVersion(QDataStream::Qt_4_6);
        // The enum is cast because QCOMPARE wants the same type on both sides.
        QCOMPARE(back.load(in, QString(), QString(), nullptr), int(CDataFile::kLoadOk));
        QCOMPARE(back.doc.title, data.doc.title);
        QCOMPARE(back.doc.identity, data.doc.identity);
        QCOMPARE(back.doc.headerValue, 100);
        // Makes the access by index in the loop valid for the loaded document too.
        QCOMPARE(back.doc.fields.size(), 34);
        for (int i = 0; i < 34; ++i) {
            // Fields are paired by position, so the file must keep their order as well as their
            // contents. Of the cells, one position and one size stand for the rest.
            const CDataFile::sdtype &a = data.doc.fields.at(i);
            const CDataFile::sdtype &b = back.doc.fields.at(i);
            QCOMPARE(b.fieldId, a.fieldId);
            QCOMPARE(b.type, a.type);
            QCOMPARE(b.values, a.values);
            QCOMPARE(b.cellPos[0], a.cellPos[0]);
            QCOMPARE(b.cellSize[1], a.cellSize[1]);
            QCOMPARE(b.previewZone, a.previewZone);
            QCOMPARE(b.previewOrder, a.previewOrder);
            QCOMPARE(b.previewStyle, a.previewStyle);
            QCOMPARE(b.listPos, a.listPos);
        }
        QCOMPARE(back.doc.pages.size(), 2);
        // The index is looked up in the loaded document, not in the saved one, so the ids and the
        // default line must fit together after loading.
        QCOMPARE(*back.doc.defaultLine->values.at(back.indexByFieldID("stat")).text(),
                 QString("In collection"));
        QCOMPARE(*back.doc.defaultLine->values.at(back.indexByFieldID("quantity")).integer(), 1);
    }
};

PK_TEST_MAIN(TestStandardCollection)
#include "tst_standardcollection.moc"
