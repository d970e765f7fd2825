// Reading a large collection's items on several threads at once: the items
// are those an item-by-item read makes, byte for byte, whatever the parts;
// a damaged file is refused exactly where the item-by-item read refuses it;
// Cancel and progress work as before; the digest of a good read is the
// file's; repeated category values share one text; an item keeps no more
// places for values than the collection has fields.
#include "collectionfilecase.h"
#include "collectionfiles.h"

#include <QTest>

#include <climits>
#include <memory>

#include "collection/collectionreadtask.h"
#include "collection/itemsreadinparts.h"
#include "collection/parsedcollection.h"
#include "collection/storage.h"
#include "collection/textpool.h"
#include "platform/filefingerprint.h"

using namespace collectionfilecase;

namespace {

// Remembers every value shown; asks to stop once the value passes a mark.
class CStoppingRecorder : public CProgressSink
{
public:
    explicit CStoppingRecorder(int mark = INT_MAX) : m_mark(mark) {}
    void setProgressValue(int value) override { values << value; }
    int progressValue() const override { return values.isEmpty() ? 0 : values.last(); }
    bool progressCanceled() const override { return progressValue() >= m_mark; }
    QVector<int> values;

private:
    int m_mark;
};

struct sRead
{
    int status = CDataFile::kLoadDamaged;
    std::unique_ptr<CParsedCollection> draft;
};

sRead readBytes(const QByteArray &bytes, CProgressSink *progress = nullptr)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    CDataFile reader(nullptr, nullptr, false);
    sRead read;
    read.status = reader.readCollection(in, QString(), QString(), progress, read.draft);
    return read;
}

// Item by item: no collection is large enough for parts.
sRead readItemByItem(const QByteArray &bytes, CProgressSink *progress = nullptr)
{
    CItemsReadInParts::setPartSizes(INT_MAX, 0, 0);
    sRead read = readBytes(bytes, progress);
    CItemsReadInParts::setPartSizes(0, 0, 0);
    return read;
}

// In parts of itemsPerPart items on three threads.
sRead readInParts(const QByteArray &bytes, int itemsPerPart, CProgressSink *progress = nullptr)
{
    CItemsReadInParts::setPartSizes(1, itemsPerPart, 3);
    sRead read = readBytes(bytes, progress);
    CItemsReadInParts::setPartSizes(0, 0, 0);
    return read;
}

// Each item as the file stores it.
QVector<QByteArray> storedItems(const CParsedCollection &draft)
{
    CDataFile writer(nullptr, nullptr, false);
    writer.doc.fields = draft.fields;
    QVector<QByteArray> stored;
    for (const CDataFile::slinedata *item : draft.items) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        if (item)
            writer.saveDataLine(out, item);
        stored << bytes;
    }
    return stored;
}

QByteArray fixtureBytes(int items)
{
    CDataFile data(nullptr, nullptr, false);
    buildFixtureItems(data, items);
    return savedBytes(&data);
}

} // namespace

class TestItemsReadInParts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup() { CItemsReadInParts::setPartSizes(0, 0, 0); }

    void sameItemsWhateverTheParts_data()
    {
        QTest::addColumn<int>("itemsPerPart");
        QTest::newRow("one item a part") << 1;
        QTest::newRow("three items a part") << 3;
        QTest::newRow("seven items a part") << 7;
        QTest::newRow("all in one part") << 1000;
    }
    void sameItemsWhateverTheParts()
    {
        QFETCH(int, itemsPerPart);
        const QByteArray bytes = fixtureBytes(61);
        const sRead one = readItemByItem(bytes);
        QCOMPARE(one.status, int(CDataFile::kLoadOk));
        const sRead parts = readInParts(bytes, itemsPerPart);
        QCOMPARE(parts.status, int(CDataFile::kLoadOk));
        QCOMPARE(parts.draft->items.size(), 61);
        QCOMPARE(storedItems(*parts.draft), storedItems(*one.draft));
        // What follows the items is read on as well.
        QCOMPARE(parts.draft->persons.size(), 2);
        QCOMPARE(parts.draft->filters.size(), 2);
        QCOMPARE(parts.draft->docSettings.currency, one.draft->docSettings.currency);
        QCOMPARE(parts.draft->categoryField, one.draft->categoryField);
    }

    // An open with a picture store numbers the items and finds the highest
    // picture id they name while it reads (the take-over walks them no
    // more): every item numbered once, in file order, and the highest id
    // found wherever it lies, whatever the parts.
    void openNumbersItemsAndFindsTheHighestPicture_data()
    {
        QTest::addColumn<int>("itemsPerPart");
        QTest::addColumn<int>("highestAt");
        QTest::newRow("one item a part, highest in the middle") << 1 << 33;
        QTest::newRow("seven items a part, highest last") << 7 << 60;
        QTest::newRow("all in one part, highest first") << 1000 << 0;
        QTest::newRow("item by item, highest in the middle") << 0 << 33;
    }
    void openNumbersItemsAndFindsTheHighestPicture()
    {
        QFETCH(int, itemsPerPart);
        QFETCH(int, highestAt);
        CDataFile source(nullptr, nullptr, false);
        buildFixtureItems(source, 61);
        const int pictures = 8;
        QCOMPARE(source.doc.fields.at(pictures).type, int(CDataFile::DT_IMAGELIST));
        SDTImageList highest;
        highest.images = {idNameImg(3, QString("a.jpg")), idNameImg(100000, QString("b.jpg"))};
        source.doc.items[highestAt]->values[pictures] = CFieldValue(highest);
        const QByteArray bytes = savedBytes(&source);

        CStorage store(nullptr, CStorageSettings());
        CDataFile reader(&store, nullptr, false);
        if (itemsPerPart > 0)
            CItemsReadInParts::setPartSizes(1, itemsPerPart, 3);
        else
            CItemsReadInParts::setPartSizes(INT_MAX, 0, 0);
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_6);
        std::unique_ptr<CParsedCollection> draft;
        QCOMPARE(reader.readCollection(in, QString(), QString(), nullptr, draft), int(CDataFile::kLoadOk));
        QVERIFY(draft->itemsNumbered);
        QCOMPARE(draft->items.size(), 61);
        for (int i = 0; i < draft->items.size(); ++i)
            QCOMPARE(draft->items.at(i)->lineNo, i + 1);
        QCOMPARE(draft->itemsHighestPictureId, 100000);
    }

    // Any byte of the first items changed, or the file cut anywhere in
    // them: the read in parts refuses the file where the item-by-item read
    // does, and reads the same items where that reads it.
    void damageIsFoundAlike()
    {
        const QByteArray bytes = fixtureBytes(8);
        const sRead whole = readItemByItem(bytes);
        QCOMPARE(whole.status, int(CDataFile::kLoadOk));
        const QVector<QByteArray> stored = storedItems(*whole.draft);
        const int first = bytes.indexOf(stored.first());
        QVERIFY(first > 0);
        const int end = first + stored.at(0).size() + stored.at(1).size() + stored.at(2).size();
        int refused = 0;
        int read = 0;
        for (int at = first; at < end; ++at) {
            for (const char change : {char(0x80), char(0xff)}) {
                QByteArray changed = bytes;
                changed[at] = char(changed.at(at) ^ change);
                const sRead one = readItemByItem(changed);
                const sRead parts = readInParts(changed, 2);
                QVERIFY2(one.status == parts.status,
                         qPrintable(QStringLiteral("byte %1 ^ %2: %3 item by item, %4 in parts")
                                        .arg(at)
                                        .arg(int(quint8(change)))
                                        .arg(one.status)
                                        .arg(parts.status)));
                if (one.status == CDataFile::kLoadOk) {
                    QVERIFY2(storedItems(*one.draft) == storedItems(*parts.draft), qPrintable(QString::number(at)));
                    ++read;
                } else {
                    ++refused;
                }
            }
            QCOMPARE(readInParts(bytes.left(at), 2).status, int(CDataFile::kLoadDamaged));
        }
        // Both kinds were met: changed texts and numbers, broken records.
        QVERIFY(refused > 20);
        QVERIFY(read > 20);
    }

    // A Cancel seen while the parts are read stops the read; the progress
    // runs from 10 to 98 as an item-by-item read shows it (where it starts
    // depends on how many items the other threads made meanwhile).
    void cancelAndProgress()
    {
        const QByteArray bytes = fixtureBytes(200);
        CStoppingRecorder whole;
        QCOMPARE(readInParts(bytes, 5, &whole).status, int(CDataFile::kLoadOk));
        CStoppingRecorder oneByOne;
        QCOMPARE(readItemByItem(bytes, &oneByOne).status, int(CDataFile::kLoadOk));
        QVERIFY(whole.values.size() > 10);
        QCOMPARE(whole.values.first(), 0);
        QVERIFY(whole.values.at(1) >= 10);
        QCOMPARE(whole.values.last(), oneByOne.values.last());
        QVERIFY(std::is_sorted(whole.values.begin(), whole.values.end()));

        CStoppingRecorder stopping(50);
        QCOMPARE(readInParts(bytes, 5, &stopping).status, int(CDataFile::kLoadCanceled));
        // Nothing is shown once the Cancel is seen: the last value is the
        // first past the mark (how far past depends on how many items the
        // other threads made meanwhile).
        QVERIFY(stopping.values.last() >= 50);
        QVERIFY(stopping.values.size() >= 2);
        QVERIFY(stopping.values.at(stopping.values.size() - 2) < 50);
        CStoppingRecorder atOnce(0);
        QCOMPARE(readInParts(bytes, 5, &atOnce).status, int(CDataFile::kLoadCanceled));
    }

    // The digest a good read hands back is the file's, taken beside the
    // reading; a refused file gives none.
    void digestOfTheReadFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("digest/"));
        // Reads name in folder on a worker; its status, with the digest.
        const auto readTask = [&folder](const QString &name, QByteArray *content, int *items) {
            CDataFile data(nullptr, nullptr, false);
            QFile file(folder + name);
            std::unique_ptr<CParsedCollection> draft;
            const int status = file.open(QIODevice::ReadOnly)
                                   ? CCollectionReadTask::run(data, &file, folder, name, nullptr, draft, content)
                                   : -100;
            *items = draft ? draft->items.size() : -1;
            return status;
        };
        const QString path = folder + QStringLiteral("Items.qvd");
        QVERIFY(writeFile(path, fixtureBytes(90)));
        const QByteArray expected = CFileFingerprint::ofFile(path);
        QVERIFY(!expected.isEmpty());
        for (const bool parts : {false, true}) {
            CItemsReadInParts::setPartSizes(parts ? 1 : INT_MAX, 4, 3);
            QByteArray content;
            int items = 0;
            QCOMPARE(readTask(QStringLiteral("Items.qvd"), &content, &items), int(CDataFile::kLoadOk));
            QCOMPARE(content, expected);
            QCOMPARE(items, 90);
        }
        QVERIFY(writeFile(folder + QStringLiteral("Cut.qvd"), readFile(path).left(int(QFileInfo(path).size() - 10))));
        QByteArray content;
        int items = 0;
        QCOMPARE(readTask(QStringLiteral("Cut.qvd"), &content, &items), int(CDataFile::kLoadDamaged));
        QVERIFY(content.isEmpty());
    }

    // Each item keeps a place per field and no more, however it was read:
    // a block rounded up to the next power of two nearly doubled the memory
    // of an item of a collection with more than thirty fields.
    void valuesTakeNoMoreThanTheirFields()
    {
        const QByteArray bytes = fixtureBytes(40);
        for (int parts = 0; parts < 2; ++parts) {
            const sRead read = parts ? readInParts(bytes, 7) : readItemByItem(bytes);
            QCOMPARE(read.status, int(CDataFile::kLoadOk));
            const int fields = read.draft->fields.size();
            QVERIFY(fields > 1);
            for (const CDataFile::slinedata *item : read.draft->items) {
                QCOMPARE(item->values.size(), fields);
                QCOMPARE(item->values.capacity(), fields);
            }
        }
    }

    // Equal category values and author names read by one thread share one
    // text; null and empty texts stay apart, and longer texts are not kept.
    void repeatsShareOneText()
    {
        const sRead read = readItemByItem(fixtureBytes(30));
        QCOMPARE(read.status, int(CDataFile::kLoadOk));
        const QVector<CDataFile::slinedata *> &items = read.draft->items;
        // Field 9 (Category) holds "Novel" in items 0, 6, 12 ...
        const QString &first = *items.at(0)->values.at(9).text();
        QCOMPARE(first, QStringLiteral("Novel"));
        QVERIFY(items.at(6)->values.at(9).text()->isSharedWith(first));
        QVERIFY(items.at(3)->values.at(9).text()->isNull());
        QVERIFY(!items.at(2)->values.at(9).text()->isNull());
        QVERIFY(items.at(2)->values.at(9).text()->isEmpty());
        QCOMPARE(items.at(4)->values.at(9).text()->size(), 4 * 30);
        QVERIFY(!items.at(10)->values.at(9).text()->isSharedWith(*items.at(4)->values.at(9).text()));
        QCOMPARE(*items.at(10)->values.at(9).text(), *items.at(4)->values.at(9).text());
        // Authors "Doe, Jane" of items 1 and 5.
        QCOMPARE(items.at(1)->values.at(1).stringList()->names.first(), QStringLiteral("Doe, Jane"));
        QVERIFY(items.at(5)->values.at(1).stringList()->names.first().isSharedWith(
            items.at(1)->values.at(1).stringList()->names.first()));

        // Past its bound the pool starts afresh and still gives every text.
        CTextPool pool;
        const auto text = [&pool](const QString &s) { return pool.text(s.utf16(), s.size()); };
        const QString kept = text(QStringLiteral("kept"));
        QVERIFY(text(QStringLiteral("kept")).isSharedWith(kept));
        for (int i = 0; i < 3 * CTextPool::kMaxTexts; ++i)
            QCOMPARE(text(QStringLiteral("value %1").arg(i)), QStringLiteral("value %1").arg(i));
        QCOMPARE(text(QStringLiteral("kept")), QStringLiteral("kept"));
        QCOMPARE(text(QString(CTextPool::kLongest + 1, QLatin1Char('x'))).size(), CTextPool::kLongest + 1);
    }
};

PK_TEST_MAIN(TestItemsReadInParts)
#include "tst_itemsreadinparts.moc"
