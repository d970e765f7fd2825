// The collection object's lifecycle, look-ups, run-time data and static ids.
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "platform/systemsources.h"
#include "testenv.h"

namespace {

// The title is the upper-cased id, so a test can tell which of the two a column took: "title"
// gives "TITLE". Fields are not offered as list columns unless the caller passes a listAvailable
// value.
CDataFile::sdtype makeField(int type, const QString &id, int listAvailable = 0)
{
    CDataFile::sdtype f;
    f.type = type;
    f.fieldId = id;
    f.title = id.toUpper();
    f.listAvailable = listAvailable;
    return f;
}

// Turns a collection into an open one with the given fields and n items.
void openCollection(CDataFile &df, const QVector<CDataFile::sdtype> &fields, int n)
{
    // The fields have to be in place before the first construcDataLine call, because that call
    // makes one value per field. The default line is built first and takes number 0 on a fresh or
    // cleared object, so the n items get 1 to n.
    df.doc.fields = fields;
    // Folder and file name are what make the object count as open. Without them genLocalData
    // treats it as empty and builds no columns.
    df.folder = QStringLiteral("/tmp/coll");
    df.fileName = QStringLiteral("coll.qvd");
    df.construcDataLine(df.doc.defaultLine);
    for (int i = 0; i < n; ++i) {
        auto *item = new CDataFile::slinedata;
        df.construcDataLine(item);
        // The copy brings over the default values but leaves the item the line number it was
        // constructed with; getIndex relies on that when it looks for 1 to n.
        df.copyDataLine(df.doc.defaultLine, item);
        df.doc.items.append(item);
    }
}

} // namespace

// Checks the collection object through its public members. QtTest runs the private slots in turn,
// and a slot whose name ends in _data supplies the rows for the slot it is named after. The tests
// build their own CDataFile on the stack, with a null store unless pictures or the header-only
// case matter. Clock and random numbers come from CSystemSources, which tests replace to get exact
// ids.
class TestDataFileModel : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this after each test function and each data row. The clock and random source
    // are shared by the whole process, and several sources capture local lists by reference, so
    // one left installed would feed later tests or refer to a list that is gone.
    void cleanup() { CSystemSources::reset(); }

    void newObjectIsEmpty()
    {
        CDataFile df(nullptr, nullptr);
        QVERIFY(df.isDocEmpty());
        QVERIFY(df.isNewDoc());
        QVERIFY(df.doc.fields.isEmpty());
        QVERIFY(df.doc.defaultLine);
        QVERIFY(df.doc.defaultLine->values.isEmpty());
        QVERIFY(!df.doc.defaultLine->isDefaultLine);
        QCOMPARE(df.local.docFolder,
                 QDir::homePath() + QStringLiteral("/Documents/Ostrel Pellinor Kavest Docs/"));
        QCOMPARE(df.doc.docSettings.dateFormat, QStringLiteral("MM/dd/yyyy"));
        QCOMPARE(int(df.doc.previewImages), 1);
        QCOMPARE(int(df.doc.previewQuality), 2);
        // QSize(-1, -1) is also what a default-constructed QSize holds, so isValid() is false for
        // it: no maximum has been set.
        QCOMPARE(df.doc.maxPictureSize, QSize(-1, -1));
        QVERIFY(!df.local.modified);
        QVERIFY(!df.oldVersion);
        QVERIFY(!df.isOldVersionBD());
        QVERIFY(!df.headerOnly);
        // Stored texts that must be empty, not null: the file tells them apart.
        QVERIFY(!df.doc.password.isNull() && df.doc.password.isEmpty());
        // Comparing with an empty string would not do here, since QString treats null and empty as
        // equal. QDataStream writes them differently: a null string as the length marker
        // 0xFFFFFFFF, an empty one as length 0.
        QVERIFY(!df.doc.reservedText.isNull());
        QVERIFY(!df.doc.docSettings.currency.isNull());
        QVERIFY(!df.fileName.isNull() && df.fileName.isEmpty());
        QCOMPARE(df.local.activeFilter, 0);
        QCOMPARE(df.local.lastFilter, 0);
    }

    // The third constructor argument asks for a header-only object. Even though a store is passed
    // in, the object does not keep it and creates no default line, so code that runs on such an
    // object must allow for both being null.
    void headerOnlyObjectHasNoStoreNoDefaultLine()
    {
        QTemporaryDir dir;
        CStorageSettings ss;
        ss.imageFolder = dir.path() + QLatin1Char('/');
        CStorage store(nullptr, ss);
        CDataFile df(&store, nullptr, true);
        QVERIFY(df.headerOnly);
        QVERIFY(!df.storage);
        QVERIFY(!df.settings);
        QVERIFY(!df.doc.defaultLine);
        QVERIFY(df.isDocEmpty());
        // The reader empties the object before a header read.
        df.clearDoc();
        // Both clearDoc and genLocalData have to get through with no default line and no store, as
        // this object has neither.
        df.genLocalData();
        QVERIFY(df.local.listColumns.isEmpty());
    }

    void clearDocEmptiesButKeepsIdentity()
    {
        QTemporaryDir dir;
        CStorageSettings ss;
        ss.imageFolder = dir.path() + QLatin1Char('/');
        CStorage store(nullptr, ss);
        QImage pic(4, 4, QImage::Format_RGB32);
        pic.fill(Qt::red);
        // Adding a picture moves the store's counter off its starting value, so the later check
        // that it is back at 1 proves that clearDoc reset it.
        QVERIFY(store.addImage(&pic, QStringLiteral("a")).id >= 0);
        QVERIFY(store.nextImageId > 1);

        CDataFile df(&store, nullptr);
        openCollection(df, {makeField(3, "title", 1), makeField(6, "images"), makeField(13, "authors")}, 3);
        // From here on the members get values that differ from those of a new object. A member
        // that clearDoc resets and one that it keeps can then be told apart; previewImages goes
        // from 4 back to 1, while previewQuality stays 3.
        df.doc.title = QStringLiteral("My books");
        df.doc.identity = QStringLiteral("abc123");
        df.doc.icon = pic;
        df.doc.headerValue = 100;
        df.doc.docSettings.dateFormat = QStringLiteral("dd.MM.yyyy");
        df.doc.docSettings.currency = QStringLiteral("EUR");
        df.doc.docSettings.currencyPos = 2;
        df.doc.docSettings.numberFormat = 1;
        df.doc.previewQuality = 3;
        df.doc.previewImages = 4;
        df.doc.maxPictureSize = QSize(800, 600);
        df.doc.baseName = QStringLiteral("coll");
        df.doc.statsVersion = QStringLiteral("2");
        df.doc.persons.append(CDataFile::sPersonInfo());
        df.doc.filters.append(CDataFile::sFilter());
        df.doc.pages.append(CDataFile::sentryform());
        df.doc.properties.insert(QStringLiteral("StyleID"), QStringLiteral("3"));
        df.doc.statsSettings << QStringLiteral("s");
        df.doc.cardSettings << QStringLiteral("c");
        df.doc.cardTemplates << QByteArray("t");
        df.doc.layoutStrings << QStringLiteral("l");
        df.doc.currentLayout = 2;
        df.doc.passwordFlag = 1;
        df.doc.password = QStringLiteral("x");
        df.doc.rowHeight = 22;
        df.doc.sortState = 0x10003;
        df.doc.categoryField = 4;
        df.doc.tagFilterOn = true;
        df.hideEmptyFields = true;
        df.local.modified = true;
        df.local.activeFilter = 3;
        df.local.lastFilter = 2;
        // The address is remembered because clearDoc must empty the default line in place.
        // Replacing it would leave pointers held elsewhere dangling.
        CDataFile::slinedata *defaultLine = df.doc.defaultLine;
        QVERIFY(!df.isDocEmpty());

        df.clearDoc();

        QVERIFY(df.doc.items.isEmpty());
        QVERIFY(df.doc.fields.isEmpty());
        QVERIFY(df.doc.persons.isEmpty());
        QVERIFY(df.doc.filters.isEmpty());
        QVERIFY(df.doc.pages.isEmpty());
        QVERIFY(df.doc.properties.isEmpty());
        QVERIFY(df.doc.statsSettings.isEmpty());
        QVERIFY(df.doc.cardSettings.isEmpty());
        QVERIFY(df.doc.cardTemplates.isEmpty());
        QVERIFY(df.doc.layoutStrings.isEmpty());
        QCOMPARE(df.doc.defaultLine, defaultLine);
        QVERIFY(df.doc.defaultLine->values.isEmpty());
        QCOMPARE(df.doc.nextLineNo, 0);
        QCOMPARE(df.doc.passwordFlag, 0);
        QCOMPARE(df.doc.password, QString(""));
        QCOMPARE(df.doc.rowHeight, 0);
        QCOMPARE(df.doc.sortState, 0);
        QCOMPARE(df.doc.categoryField, 0);
        QCOMPARE(df.doc.currentLayout, 0);
        QCOMPARE(int(df.doc.previewImages), 1);
        QVERIFY(!df.doc.tagFilterOn);
        QCOMPARE(df.doc.docSettings.currency, QString(""));
        QCOMPARE(df.doc.docSettings.currencyPos, 0);
        QCOMPARE(df.doc.docSettings.numberFormat, 0);
        QVERIFY(df.fileName.isEmpty() && df.folder.isEmpty());
        QVERIFY(!df.local.modified);
        QCOMPARE(df.local.activeFilter, 0);
        QCOMPARE(df.local.lastFilter, 0);
        QVERIFY(df.isDocEmpty());
        // The picture store forgets its run-time state.
        QCOMPARE(store.nextImageId, 1);

        // Kept for the reader and the commands that make a collection.
        QCOMPARE(df.doc.title, QStringLiteral("My books"));
        QCOMPARE(df.doc.identity, QStringLiteral("abc123"));
        QCOMPARE(df.doc.icon, pic);
        QCOMPARE(df.doc.headerValue, 100);
        QCOMPARE(df.doc.docSettings.dateFormat, QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(int(df.doc.previewQuality), 3);
        QCOMPARE(df.doc.maxPictureSize, QSize(800, 600));
        QCOMPARE(df.doc.baseName, QStringLiteral("coll"));
        QCOMPARE(df.doc.statsVersion, QStringLiteral("2"));
        QVERIFY(df.hideEmptyFields);

        // A second open and clear cycle works on the same object.
        openCollection(df, {makeField(0, "price")}, 2);
        // Numbering restarted after the clear: the default line took 0 and the two items took 1
        // and 2. Without the reset the last number would have carried on from the three items of
        // the first round.
        QCOMPARE(df.doc.items.last()->lineNo, 2);
        df.clearDoc();
        QVERIFY(df.doc.items.isEmpty());
    }

    // Follows construcDataLine through first fill, refill and null. The value made depends on the
    // field type: here type 3 gives an empty text, type 16 the integer 0, and type 5 a null value
    // that still holds its place, so value positions match field positions.
    void construcDataLineFillsDefaultsAndNumbers()
    {
        // The time ends in 123 milliseconds, so a stamp cut down to whole seconds would fail the
        // comparison below.
        CSystemSources::setFixedTime(1500000000123LL);
        CDataFile df(nullptr, nullptr);
        df.doc.fields = {makeField(3, "title"), makeField(5, "gap"), makeField(16, "time")};
        CDataFile::slinedata items[3];
        for (auto &item : items)
            df.construcDataLine(&item);
        for (int i = 0; i < 3; ++i) {
            const CDataFile::slinedata &item = items[i];
            QCOMPARE(item.values.size(), 3);
            QVERIFY(item.values[0].text());
            QVERIFY(item.values[0].text()->isEmpty());
            QVERIFY(item.values[1].isNull());
            QVERIFY(item.values[2].integer());
            QCOMPARE(*item.values[2].integer(), 0);
            // No default line is built through construcDataLine in this test, so the first record
            // itself gets number 0, unlike in openCollection.
            QCOMPARE(item.lineNo, i);
            QCOMPARE(item.staticId, qint64(0));
            QCOMPARE(item.stamp, QDateTime::fromMSecsSinceEpoch(1500000000123LL, Qt::UTC));
            // QDateTime equality compares the moment and ignores the time spec, so that the stamp
            // is kept in UTC needs a check of its own.
            QCOMPARE(item.stamp.timeSpec(), Qt::UTC);
        }
        QCOMPARE(df.doc.nextLineNo, 3);

        // A record that already holds values is refilled, not extended.
        *items[0].values[0].text() = QStringLiteral("old");
        df.construcDataLine(&items[0]);
        QCOMPARE(items[0].values.size(), 3);
        QCOMPARE(*items[0].values[0].text(), QString(""));
        QCOMPARE(items[0].lineNo, 3);
        // A null record is ignored and uses up no number: the counter stands at 4 after four real
        // constructions and stays there.
        df.construcDataLine(nullptr);
        QCOMPARE(df.doc.nextLineNo, 4);
    }

    void getIndexFindsByLineNumber()
    {
        CDataFile df(nullptr, nullptr);
        openCollection(df, {makeField(1, "n")}, 4); // line numbers 1..4
        QCOMPARE(df.getIndex(1), 0);
        QCOMPARE(df.getIndex(4), 3);
        QCOMPARE(df.getIndex(-1), -1);
        QCOMPARE(df.getIndex(0), -1); // the default-values item is not an item
        delete df.doc.items.takeAt(1); // line 2 deleted
        QCOMPARE(df.getIndex(2), -1);
        QCOMPARE(df.getIndex(3), 1);
    }

    void fieldLookups()
    {
        CDataFile df(nullptr, nullptr);
        df.doc.fields = {makeField(3, "title"), makeField(13, "authors"), makeField(3, "Title"),
                         makeField(13, "authors")};
        QCOMPARE(df.indexByFieldID(QStringLiteral("title")), 0);
        // Ids are compared with case: "title" and "Title" are two fields, and "TITLE" matches
        // neither.
        QCOMPARE(df.indexByFieldID(QStringLiteral("Title")), 2);
        QCOMPARE(df.indexByFieldID(QStringLiteral("TITLE")), -1);
        QCOMPARE(df.indexByFieldID(QStringLiteral("authors")), 1); // the first of two
        // A null id matches no field and gives -1, the same answer as for an unknown id.
        QCOMPARE(df.indexByFieldID(QString()), -1);
        QCOMPARE(df.indexByFieldType(CDataFile::DT_AUTHORS), 1);
        QCOMPARE(df.indexByFieldType(CDataFile::DT_STRING), 0);
        QCOMPARE(df.indexByFieldType(CDataFile::DT_ICON), -1);

        // The static form searches a working copy, not the collection.
        QVector<CDataFile::sdtype> copy = {makeField(0, "price"), makeField(3, "title")};
        QCOMPARE(CDataFile::indexByFieldID(&copy, QStringLiteral("title")), 1);
        QCOMPARE(CDataFile::indexByFieldID(&copy, QStringLiteral("authors")), -1);
        // A null list is allowed and counts as one without the field, so callers need no check
        // beforehand.
        QCOMPARE(CDataFile::indexByFieldID(nullptr, QStringLiteral("title")), -1);
    }

    void genLocalDataOnEmptyCollection()
    {
        CDataFile df(nullptr, nullptr);
        df.doc.fields = {makeField(3, "title", 1)};
        df.doc.icon = QImage(32, 32, QImage::Format_ARGB32);
        // Stale run-time data is planted first: a current item, a small icon and a column.
        // genLocalData has to drop all three even when it finds the collection empty and builds
        // nothing new.
        df.local.currentItem = 5;
        df.local.smallIcon = QImage(16, 16, QImage::Format_ARGB32);
        df.local.listColumns.append(CDataFile::snames());
        df.genLocalData(); // no file name and folder: still empty
        QCOMPARE(df.local.currentItem, -1);
        QVERIFY(df.local.listColumns.isEmpty());
        QVERIFY(df.local.smallIcon.isNull());
    }

    // Shows which fields become list columns. A listAvailable of 1 puts a field in; 0 and 3 leave
    // out "price" and "notes". Type 11 is the exception: "icon" is listed although its value is 0.
    void genLocalDataListsColumns()
    {
        CDataFile df(nullptr, nullptr);
        CDataFile::sdtype title = makeField(3, "title", 1);
        title.longName = QStringLiteral("The title");
        title.listPos = 3;
        title.listWidth = 120;
        CDataFile::sdtype tags = makeField(9, "tags", 1);
        tags.values = {QStringLiteral("a"), QStringLiteral("b")};
        openCollection(df,
                       {title, makeField(0, "price", 0), makeField(11, "icon", 0), makeField(4, "notes", 3),
                        tags, makeField(11, "icon2", 1)},
                       1);
        // The source is twice as wide as high, yet the small icon must come out as 16 by 16.
        // Checking a pixel in the middle works whether the picture is stretched or centred with
        // margins.
        QImage icon(40, 20, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        df.doc.icon = icon;
        df.local.currentItem = 0;
        df.genLocalData();

        QCOMPARE(df.local.currentItem, -1);
        QCOMPARE(df.local.smallIcon.size(), QSize(16, 16));
        QCOMPARE(df.local.smallIcon.pixelColor(8, 8), QColor(Qt::blue));
        QStringList ids;
        QList<int> indexes;
        for (const CDataFile::snames &c : qAsConst(df.local.listColumns)) {
            ids << c.fieldId;
            indexes << c.fieldIndex;
        }
        QCOMPARE(ids, QStringList({"title", "icon", "tags", "icon2"}));
        // fieldIndex is the position in doc.fields, not in the column list. Positions 1 and 3 are
        // missing because those fields are not listed, so code going from a column to its field
        // must use this index.
        QCOMPARE(indexes, QList<int>({0, 2, 4, 5}));
        const CDataFile::snames &first = df.local.listColumns.first();
        QCOMPARE(first.title, QStringLiteral("TITLE"));
        QCOMPARE(first.longName, QStringLiteral("The title"));
        QCOMPARE(first.listPos, 3);
        QCOMPARE(first.listWidth, 120);
        QCOMPARE(first.type, 3);
        QCOMPARE(first.listAvailable, 1);
        QCOMPARE(df.local.listColumns.at(2).values, tags.values);
        // The icon column carries its field's own value 0; being listed does not turn it into 1.
        QCOMPARE(df.local.listColumns.at(1).listAvailable, 0);

        // Rebuilding does not pile up columns.
        df.genLocalData();
        QCOMPARE(df.local.listColumns.size(), 4);
    }

    void staticIdFactor_data()
    {
        // The rows hold a factor, three random numbers and the expected distance from the current
        // time. A factor below 1 is replaced by 2, so 0 with 3, 5 and 7 gives 2 * 3 * 5 * 7 = 210,
        // while factor 1 is used as it is and gives 105.
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("r1");
        QTest::addColumn<int>("r2");
        QTest::addColumn<int>("r3");
        QTest::addColumn<qint64>("offset");
        // Offsets worked out by hand: low 32 bits of k*r1*r2*r3, read as signed.
        QTest::newRow("factor 0 means 2") << 0 << 3 << 5 << 7 << qint64(210);
        QTest::newRow("negative factor means 2") << -5 << 3 << 5 << 7 << qint64(210);
        QTest::newRow("factor 1") << 1 << 3 << 5 << 7 << qint64(105);
        QTest::newRow("factor 3") << 3 << 3 << 5 << 7 << qint64(315);
        // One zero among the random numbers makes the whole product 0, and the id is then the
        // current time itself.
        QTest::newRow("zero random") << 2 << 0 << 5 << 7 << qint64(0);
        // 2 * 0x7fffffff = 0xfffffffe -> -2
        QTest::newRow("wraps negative") << 2 << 0x7fffffff << 1 << 1 << qint64(-2);
        // 0x7fffffff^3 * 2 mod 2^32 = 0xfffffffe -> -2
        QTest::newRow("all maximal") << 2 << 0x7fffffff << 0x7fffffff << 0x7fffffff << qint64(-2);
        // 65536 * 65536 = 2^32 -> 0
        QTest::newRow("exactly 2^32") << 1 << 65536 << 65536 << 1 << qint64(0);
        // 3 * 1000000007 * 1000000009 * 999999937 mod 2^32 = 1925239677
        QTest::newRow("large primes") << 3 << 1000000007 << 1000000009 << 999999937 << qint64(1925239677);
        // 5 * the same mod 2^32 = 3208732795 -> -1086234501
        QTest::newRow("large primes negative") << 5 << 1000000007 << 1000000009 << 999999937 << qint64(-1086234501);
        // 0x40000000 * 1 * 1 * 2 = 0x80000000 -> INT_MIN
        QTest::newRow("int min") << 2 << 0x40000000 << 1 << 1 << qint64(-2147483648LL);
    }

    void staticIdFactor()
    {
        QFETCH(int, factor);
        QFETCH(int, r1);
        QFETCH(int, r2);
        QFETCH(int, r3);
        QFETCH(qint64, offset);
        const qint64 now = 1600000000000LL;
        CSystemSources::setFixedTime(now);
        // The source hands out r1, r2 and r3 in this order and then zeros. An empty list at the
        // end shows that all three were used.
        QList<int> randoms = {r1, r2, r3};
        CSystemSources::setRandomSource([&randoms]() { return randoms.isEmpty() ? 0 : randoms.takeFirst(); });
        // The signed offset is added to a 64-bit time, so an id can lie before the present: with
        // offset -2 it is 1599999999998.
        QCOMPARE(CDataFile::OnGenerateStaticID(factor), now + offset);
        QVERIFY(randoms.isEmpty()); // three successive numbers
    }

    void staticIdNearCurrentTime()
    {
        CSystemSources::setRandomSeed(7);
        // Runs on the live clock, with i % 4 - 1 going through the factors -1, 0, 1 and 2.
        for (int i = 0; i < 200; ++i) {
            const qint64 before = QDateTime::currentMSecsSinceEpoch();
            const qint64 id = CDataFile::OnGenerateStaticID(i % 4 - 1);
            const qint64 after = QDateTime::currentMSecsSinceEpoch();
            // A signed 32-bit offset lies between -2^31 and 2^31 - 1 milliseconds, a little under
            // 25 days either way. The clock is read before and after the call because it may
            // advance meanwhile.
            QVERIFY(id >= before - (qint64(1) << 31));
            QVERIFY(id <= after + (qint64(1) << 31));
        }
    }

    void assignIdsWithoutItems()
    {
        CDataFile df(nullptr, nullptr);
        int calls = 0;
        // Counting calls shows the order of work: a candidate, which costs three random numbers,
        // is drawn before the search for an item that needs one.
        CSystemSources::setRandomSource([&calls]() { ++calls; return 1; });
        df.OnChectDBToUStaticID();
        QCOMPARE(calls, 3); // one candidate made, nobody to give it to
    }

    void assignIdsFromTheLastItemBackwards()
    {
        const qint64 now = 1700000000000LL;
        CSystemSources::setFixedTime(now);
        // r2 = r3 = 1, so a candidate is now + 2 * r1.
        QList<int> r1s = {1, 5, 5, 7};
        QList<int> randoms;
        for (int r : qAsConst(r1s))
            randoms << r << 1 << 1;
        // The four prepared candidates are now + 2, + 10, + 10 and + 14. A further candidate is
        // drawn after the first item is served; it is made of the zeros returned for the empty
        // list, and no item takes it.
        CSystemSources::setRandomSource([&randoms]() { return randoms.isEmpty() ? 0 : randoms.takeFirst(); });

        CDataFile df(nullptr, nullptr);
        openCollection(df, {makeField(3, "title")}, 3);
        // This item holds an id before the run, one equal to the first candidate. It must keep it,
        // and the candidate must be refused for the others.
        df.doc.items[1]->staticId = now + 2;
        df.OnChectDBToUStaticID();
        // now + 2 is taken by the middle item; now + 10 goes to the last item,
        // then is taken; now + 14 goes to the first.
        QCOMPARE(df.doc.items[2]->staticId, now + 10);
        QCOMPARE(df.doc.items[1]->staticId, now + 2);
        QCOMPARE(df.doc.items[0]->staticId, now + 14);
    }

    void assignIdsNeverGivesZero()
    {
        // With the clock at 0 an id is just its offset. The first three numbers give 2 * 0 * 1 * 1
        // = 0, which is refused because 0 marks an item without an id; the next three give 2 * 3 =
        // 6.
        CSystemSources::setFixedTime(0);
        QList<int> randoms = {0, 1, 1, 3, 1, 1};
        CSystemSources::setRandomSource([&randoms]() { return randoms.isEmpty() ? 0 : randoms.takeFirst(); });
        CDataFile df(nullptr, nullptr);
        openCollection(df, {makeField(3, "title")}, 1);
        df.OnChectDBToUStaticID();
        QCOMPARE(df.doc.items[0]->staticId, qint64(6));
    }

    void assignIdsUniqueForThousandItems()
    {
        CSystemSources::setRandomSeed(12345);
        CDataFile df(nullptr, nullptr);
        openCollection(df, {makeField(3, "title")}, 1000);
        // Some items already carry ids; they must be kept and never repeated.
        QSet<qint64> preset;
        // Every seventh item, 143 in all, gets an id in advance, so that new ids can be checked
        // against kept ones as well as against each other.
        for (int i = 0; i < 1000; i += 7) {
            df.doc.items[i]->staticId = CDataFile::OnGenerateStaticID(2);
            preset.insert(df.doc.items[i]->staticId);
        }
        QHash<int, qint64> before;
        for (int i = 0; i < 1000; i += 7)
            before.insert(i, df.doc.items[i]->staticId);

        df.OnChectDBToUStaticID();

        QSet<qint64> ids;
        for (int i = 0; i < 1000; ++i) {
            const qint64 id = df.doc.items[i]->staticId;
            QVERIFY(id != 0);
            ids.insert(id);
            if (before.contains(i))
                QCOMPARE(id, before.value(i));
        }
        // A set drops repeats, so 1000 entries from 1000 items means that no id was given twice.
        QCOMPARE(ids.size(), 1000);

        // Same seed, same ids: the assignment is repeatable.
        CSystemSources::setRandomSeed(99);
        // An id depends on the clock as well as on the random numbers, so the time has to stand
        // still for two runs to agree.
        CSystemSources::setFixedTime(1650000000000LL);
        CDataFile a(nullptr, nullptr), b(nullptr, nullptr);
        openCollection(a, {makeField(3, "title")}, 50);
        openCollection(b, {makeField(3, "title")}, 50);
        a.OnChectDBToUStaticID();
        // The first run used up part of the sequence; seeding again starts it over, so that b
        // draws the same numbers as a.
        CSystemSources::setRandomSeed(99);
        b.OnChectDBToUStaticID();
        for (int i = 0; i < 50; ++i)
            QCOMPARE(a.doc.items[i]->staticId, b.doc.items[i]->staticId);
    }

    // The ids given match the rule stated one candidate at a time (the last
    // item still waiting takes the next candidate unless it is 0 or in use;
    // one more is drawn once nobody waits), here worked out by that rule
    // itself, with candidates that often repeat each other and the ids kept.
    void assignIdsAsOneCandidateAtATime()
    {
        const qint64 now = 1000;
        CSystemSources::setFixedTime(now);
        for (int round = 0; round < 40; ++round) {
            // Candidates now + 2 * r with r in a small range: many repeats,
            // some candidates equal to kept ids, some 0 (r = -500).
            quint32 seed = 17 + round;
            // A small generator of the test's own, separate from CSystemSources, so a round always
            // yields the same candidates. Unsigned overflow wraps by definition, and the shift
            // drops the low bits, which repeat soonest in such a generator. Results run from 0 to
            // 22.
            auto next = [&seed]() {
                seed = seed * 1664525u + 1013904223u;
                return int((seed >> 8) % 23u);
            };
            QList<qint64> candidates;
            for (int k = 0; k < 4000; ++k) {
                const int r = next();
                // The result 22 stands for the candidate 0; the others give 1000 to 1042 in steps
                // of 2. These 22 different ids are enough for the nine items at most.
                candidates << (r == 22 ? 0 : now + 2 * r);
            }
            const int items = 1 + round % 9;
            CDataFile df(nullptr, nullptr);
            openCollection(df, {makeField(3, "title")}, items);
            QVector<qint64> expected(items, 0);
            for (int i = 0; i < items; ++i) {
                // Roughly a quarter of the positions start with an id. It is at most now + 2 * (8
                // + 4) = 1024, inside the candidates' range, so clashes do occur. The ids within a
                // round differ because i does.
                if ((i + round) % 4 == 0)
                    expected[i] = df.doc.items[i]->staticId = now + 2 * (i + round % 5);
            }
            // The rule, one candidate at a time.
            QSet<qint64> used;
            for (const qint64 id : qAsConst(expected))
                if (id != 0)
                    used.insert(id);
            int draws = 0;
            // The candidate is taken before the check whether an item still waits, which is why
            // one extra draw is counted at the end. With a single item that already has its id,
            // draws ends at 1. A refused candidate is used up while pos stays where it is.
            for (int pos = items - 1;;) {
                const qint64 candidate = candidates.value(draws++);
                while (pos >= 0 && expected[pos] != 0)
                    --pos;
                if (pos < 0)
                    break;
                if (candidate == 0 || used.contains(candidate))
                    continue;
                expected[pos--] = candidate;
                used.insert(candidate);
            }
            if (draws > candidates.size())
                continue; // the rule itself would not end on these candidates

            // r1 = (candidate - now) / 2 for factor 2, r2 = r3 = 1.
            QList<int> randoms;
            // Turns the candidates back into random numbers. With factor 2, 1010 becomes r1 = 5; 0
            // needs r1 = -500, as 1000 + 2 * -500 = 0.
            for (const qint64 c : qAsConst(candidates))
                randoms << int(c == 0 ? -500 : (c - now) / 2) << 1 << 1;
            int calls = 0;
            CSystemSources::setRandomSource([&randoms, &calls]() { return randoms.value(calls++); });
            df.OnChectDBToUStaticID();
            for (int i = 0; i < items; ++i)
                QCOMPARE(df.doc.items[i]->staticId, expected[i]);
            // Equal ids alone would not show how many candidates were drawn. Three calls for each
            // draw, the unused last one included, tie the random sequence to the rule as well.
            QCOMPARE(calls, 3 * draws);
        }
    }

    // New picture numbers go above every one the opened collection names,
    // wherever that is: an Image List field anywhere among many fields, the
    // default-values item, a person's photo.
    void openNumbersPicturesAboveTheHighestNamed_data()
    {
        // The expected number is the highest one named plus 1, such as 41 after 40, or 1 when
        // nothing is named.
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("next");
        QTest::newRow("nothing named") << QString() << 1;
        QTest::newRow("first list, first item") << "firstList" << 41;
        QTest::newRow("last list, last item") << "lastList" << 91;
        QTest::newRow("default values") << "defaults" << 71;
        QTest::newRow("person's photo") << "person" << 81;
    }

    void openNumbersPicturesAboveTheHighestNamed()
    {
        QFETCH(QString, where);
        QFETCH(int, next);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + QLatin1Char('/');
        CStorageSettings ss;
        ss.imageFolder = folder + QStringLiteral("coll/");
        // Many fields, most of them plain text, as an import leaves them;
        // the icon and the two lists sit between them.
        QVector<CDataFile::sdtype> fields;
        // Positions 8 and 33 are used again below as value indexes, since a record's values follow
        // the order of its fields. Moving a list field here means changing those indexes too.
        for (int i = 0; i < 40; ++i) {
            if (i == 7)
                fields.append(makeField(CDataFile::DT_ICON, "icon"));
            else if (i == 8)
                fields.append(makeField(CDataFile::DT_IMAGELIST, "images"));
            else if (i == 33)
                fields.append(makeField(CDataFile::DT_IMAGELIST, "scans"));
            else
                fields.append(makeField(CDataFile::DT_STRING, QStringLiteral("f%1").arg(i)));
        }
        QByteArray bytes;
        {
            // The inner block ends the life of the first store and collection before the reading
            // starts, so bytes is all that passes from the written collection to the read one.
            CStorage store(nullptr, ss);
            CDataFile df(&store, nullptr);
            openCollection(df, fields, 5);
            // Low numbers everywhere; the highest in the row's place.
            df.doc.items.at(2)->values[8].imageList()->images.append(idNameImg(3, "3"));
            df.doc.items.at(3)->values[33].imageList()->images.append(idNameImg(5, "5"));
            CDataFile::slinedata *last = df.doc.items.last();
            // A row raises one place above the 3 and 5 already set, so leaving that place out of
            // the search would give too low a number. The default line is changed after
            // openCollection has copied it, so the items were filled before it named a picture.
            if (where == "firstList")
                df.doc.items.first()->values[8].imageList()->images.append(idNameImg(40, "40"));
            else if (where == "lastList")
                last->values[33].imageList()->images.append(idNameImg(90, "90"));
            else if (where == "defaults")
                df.doc.defaultLine->values[33].imageList()->images.append(idNameImg(70, "70"));
            else if (where == "person") {
                // This photo stands in the persons list alone, with no item naming it, so a search
                // through the records would miss 80.
                CDataFile::sPersonInfo person;
                person.photos.images.append(idNameImg(80, "80"));
                df.doc.persons.append(person);
            } else {
                // The row with nothing named has to take out the 3 and 5 added above, or the
                // result would be 6 instead of 1.
                for (CDataFile::slinedata *item : qAsConst(df.doc.items)) {
                    item->values[8].imageList()->images.clear();
                    item->values[33].imageList()->images.clear();
                }
            }
            QBuffer out(&bytes);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QDataStream stream(&out);
            QVERIFY(df.save(stream, folder, QStringLiteral("coll.qvd"), false, true));
        }
        CStorage store(nullptr, ss);
        // Loading must set the counter anew, not merely raise it: a number left at 1000 would
        // otherwise survive, as every expected value is lower.
        store.nextImageId = 1000; // what an earlier collection left
        CDataFile df(&store, nullptr);
        QBuffer in(&bytes);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QDataStream stream(&in);
        QCOMPARE(df.load(stream, folder, QStringLiteral("coll.qvd"), nullptr), CDataFile::kLoadOk);
        QCOMPARE(df.doc.items.size(), 5);
        QCOMPARE(store.nextImageId, next);
    }

    void fixedClockAndReset()
    {
        // 86400000 milliseconds are one day, hence midnight on 2 January 1970.
        CSystemSources::setFixedTime(86400000LL);
        QCOMPARE(CSystemSources::currentDateTimeUtc(), QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
        CSystemSources::reset();
        // After the reset the live clock is back. The two readings are taken one after the other,
        // so a difference of up to five seconds is tolerated for a slow machine.
        QVERIFY(qAbs(CSystemSources::currentMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch()) < 5000);
        for (int i = 0; i < 1000; ++i)
            QVERIFY(CSystemSources::nextRandom() >= 0);
        // A replaced source may return a negative number, but callers still get none: -1 has all
        // 32 bits set and arrives with the sign bit cleared, as 0x7fffffff.
        CSystemSources::setRandomSource([]() { return -1; });
        QCOMPARE(CSystemSources::nextRandom(), 0x7fffffff);
    }
};

// The .moc include after this has to stay below the class: Q_OBJECT is used in a .cpp file here,
// so the code that moc generates must be compiled where the class is already defined.
PK_TEST_MAIN(TestDataFileModel)
#include "tst_datafile_model.moc"
