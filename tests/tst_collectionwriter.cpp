// The collection file's writer against the independent generator, the reader
// with the upgrades of older versions, and round trips with and without items
// and pictures. Older files come from fixtures/gen_qvd.py, never from our writer.
#include "collectionfilecase.h"

using namespace collectionfilecase;

class TestCollectionWriter : public QObject, public CCollectionFileCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }

    void cleanupTestCase() { CSystemSources::reset(); }

    // Our writer and the independent generator agree byte for byte.
    void writerMatchesGenerator_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::newRow("full") << "full";
        QTest::newRow("empty") << "empty";
    }
    void writerMatchesGenerator()
    {
        QFETCH(QString, variant);
        auto d = newDoc();
        buildFixture(*d, variant == "full");
        const QByteArray ours = saveBytes(*d);
        const QByteArray theirs = generate(535, variant);
        QVERIFY(!ours.isEmpty());
        QVERIFY(!theirs.isEmpty());
        if (ours != theirs) {
            int i = 0;
            while (i < ours.size() && i < theirs.size() && ours.at(i) == theirs.at(i))
                ++i;
            QFAIL(qPrintable(QString("files differ from byte %1 (sizes %2, %3)")
                                 .arg(i).arg(ours.size()).arg(theirs.size())));
        }
        // The writer leaves the two entries in every field's map.
        for (const CDataFile::sdtype &f : qAsConst(d->doc.fields)) {
            QCOMPARE(f.props.value("SUBVERSION"), QString("1"));
            QCOMPARE(f.props.value("PREVIEW_QUALITY"), QString("2"));
        }
    }

    // Every format version the tables know, read from generated files.
    void olderVersions_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("variant");
        for (int v : kVersions)
            QTest::newRow(qPrintable(QString("v%1").arg(v))) << v << "full";
        QTest::newRow("v535 empty") << 535 << "empty";
        QTest::newRow("v520 empty") << 520 << "empty";
    }
    void olderVersions()
    {
        QFETCH(int, version);
        QFETCH(QString, variant);
        const QByteArray bytes = generate(version, variant);
        QVERIFY(!bytes.isEmpty());
        auto d = newDoc();
        QCOMPARE(loadBytes(*d, bytes, path("old/"), "Old.qvd"), 0);
        auto e = newDoc();
        buildFixture(*e, variant == "full");
        expectForVersion(*e, version);
        compareDocs(*d, *e);
        QCOMPARE(d->isOldVersionBD(), version <= 534);
        QCOMPARE(d->fileName, QString("Old.qvd"));
        QCOMPARE(d->folder, path("old"));
        QCOMPARE(d->doc.baseName, QString("Old"));
        QCOMPARE(d->local.modified, false);
        // Line numbers: 0 for the default-values item, then 1, 2, ...
        QCOMPARE(d->doc.defaultLine->lineNo, 0);
        for (int i = 0; i < d->doc.items.size(); ++i)
            QCOMPARE(d->doc.items.at(i)->lineNo, i + 1);
        QCOMPARE(d->doc.nextLineNo, d->doc.items.size() + 1);
        QCOMPARE(m_storage->settings.imageFolder, path("old/") + "Old/");
        // Each item's Icon value goes with its Image List: the first
        // previewImages pictures are listed for the item (asked about while
        // the check of the folders runs, and by it).
        if (variant == "full") {
            for (int i = 0; i < 3; ++i)
                QCOMPARE(m_storage->thumbFilesOf(i).size(), int(d->doc.previewImages));
            m_storage->waitForThumbCheck();
            for (int i = 0; i < 3; ++i)
                QCOMPARE(m_storage->thumbFileNames.count(i), int(d->doc.previewImages));
        }
        QCOMPARE(m_storage->settings.previewPictures, int(d->doc.previewImages));
        QCOMPARE(m_storage->settings.previewQuality, int(d->doc.previewQuality));
        QVERIFY(QDir(m_storage->settings.thumbFolder).exists());
    }

    void emptyRoundTrip()
    {
        // A fresh collection: no fields, null title and identity.
        auto d = newDoc();
        d->doc.defaultLine->stamp = kBaseStamp;
        const QByteArray bytes = saveBytes(*d);
        QVERIFY(!bytes.isEmpty());
        auto r = newDoc();
        QCOMPARE(loadBytes(*r, bytes, path("er/"), "E.qvd"), 0);
        compareDocs(*r, *d);
        QVERIFY(r->doc.identity.isNull());
        QCOMPARE(saveBytes(*r), bytes);
    }

    void fullRoundTripWithPictures()
    {
        auto d = newDoc();
        buildFixture(*d, true);
        d->doc.icon = testPicture(40, 30, Qt::red);
        d->doc.pages[1].icon = QIcon(QPixmap::fromImage(testPicture(16, 16, Qt::green)));
        d->doc.title = QString(); // null stays null
        const QByteArray bytes = saveBytes(*d);
        QVERIFY(!bytes.isEmpty());

        auto r = newDoc();
        QCOMPARE(loadBytes(*r, bytes, path("rt/"), "Fix.qvd"), 0);
        expectForVersion(*d, 535); // a list width of 0 reads as 32
        compareDocs(*r, *d);
        QVERIFY(r->doc.title.isNull());
        QVERIFY(!r->isOldVersionBD());
        // Saved again, the same bytes but for that width.
        const QByteArray again = saveBytes(*r);
        QCOMPARE(again, saveBytes(*d));
    }

    void withoutItems()
    {
        auto d = newDoc();
        buildFixture(*d, true);
        const QByteArray bytes = saveBytes(*d, true);
        QCOMPARE(d->doc.items.size(), 3); // the collection keeps its items
        CDataFile::sDBFile preview;
        QVERIFY(CDataFile::loadDBPreview(path("none.qvd"), preview, QString(), &bytes));
        QCOMPARE(preview.itemCount, 0);
        auto r = newDoc();
        QCOMPARE(loadBytes(*r, bytes, path("wi/"), "W.qvd"), 0);
        QCOMPARE(r->doc.items.size(), 0);
        QCOMPARE(r->doc.persons.size(), 2);
        QCOMPARE(r->doc.fields.size(), fixtureFields().size());
    }

    // Specific upgrades the generic table does not show on its own.
    void upgradeDetails()
    {
        // Without "SUBVERSION" the picture size is squared from its width,
        // and stays so after a save and a reload.
        auto d = newDoc();
        QCOMPARE(loadBytes(*d, generate(535, "nosubversion"), path("ns/"), "N.qvd"), 0);
        QCOMPARE(d->doc.maxPictureSize, QSize(3072, 3072));
        QCOMPARE(m_storage->settings.maxPictureSize, QSize(2816, 2112)); // as read
        auto r = newDoc();
        QCOMPARE(loadBytes(*r, saveBytes(*d), path("ns/"), "N.qvd"), 0);
        QCOMPARE(r->doc.maxPictureSize, QSize(3072, 3072));

        // A preview quality outside 1..3 becomes 1.
        QCOMPARE(loadBytes(*d, generate(535, "badquality"), path("bq/"), "B.qvd"), 0);
        QCOMPARE(d->doc.previewQuality, qint8(1));

        // Files before 519 keep the date format of the collection that was open.
        d->doc.docSettings.dateFormat = "yyyy";
        QCOMPARE(loadBytes(*d, generate(517, "full"), path("df/"), "D.qvd"), 0);
        QCOMPARE(d->doc.docSettings.dateFormat, QString("yyyy"));
        // ... and the currency flag goes by the exact ID "price".
        QCOMPARE(d->doc.fields.at(d->indexByFieldID("price")).flags, 1);
        QCOMPARE(d->doc.fields.at(d->indexByFieldID("Price")).flags, 0);
    }
};

PK_TEST_MAIN(TestCollectionWriter)
#include "tst_collectionwriter.moc"
