// Reading a collection from a sequential device, the record readers, the
// header-only object, progress, failed writes, the header preview and the
// picture clean-up after a save.
#include "collectionfilecase.h"

using namespace collectionfilecase;

// Checks a collection document's readers against two sources: files from generate() in a chosen
// format version, and bytes the document itself has just saved. Most slots start from a fresh
// newDoc(), often filled by buildFixture(), then load, save or clean up and compare the result
// with the fixture's known values. The clean-up slots drive updateDB() through a clock that
// CSystemSources holds for the whole program, so a slot that fixes the time must also reset it.
// Folder settings in m_storage are likewise shared with the document, and a save or load must have
// set them before they are read.
class TestCollectionReaders : public QObject, public CCollectionFileCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }

    // A failing QVERIFY returns from its slot at once and can skip that slot's own reset, so the
    // clock is put back here as well.
    void cleanupTestCase() { CSystemSources::reset(); }

    void sequentialDevice()
    {
        // A sequential device cannot seek or tell its total size, so the load has to work by
        // reading forward only.
        CSequentialBuffer dev(generate(535, "full"));
        QVERIFY(dev.open(QIODevice::ReadOnly));
        QDataStream in(&dev);
        auto d = newDoc();
        QCOMPARE(d->load(in, path("seq/"), "S.qvd", nullptr), 0);
        QCOMPARE(d->doc.items.size(), 3);
    }

    // The record readers take exactly their record from the stream, so a
    // caller can read several in a row.
    void recordReaders()
    {
        auto d = newDoc();
        buildFixture(*d, true);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The encoding of some Qt types depends on the stream version, so the writer here and
            // the reader below must set the same one.
            out.setVersion(QDataStream::Qt_4_6);
            // Two items and the filters are written back to back with nothing between them. A
            // reader that takes a byte too many or too few spoils the next read, and atEnd() below
            // checks the last one.
            d->saveDataLine(out, d->doc.items.at(1));
            d->saveDataLine(out, d->doc.items.at(2));
            d->saveFilters(out);
        }
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_6);
        CDataFile::slinedata first, second;
        QVERIFY(d->loadDataLine(in, &first, 535, 1, 1));
        QVERIFY(d->loadDataLine(in, &second, 535, 2, 2));
        // As stored, with the formula recomputed for the item numbers given.
        auto e = newDoc();
        buildFixture(*e, true);
        expectForVersion(*e, 535);
        compareItem(&first, e->doc.items.at(1), "first");
        compareItem(&second, e->doc.items.at(2), "second");
        // buildFixture() already put filters here; without the clear, the count of 2 could not be
        // credited to the stream.
        d->doc.filters.clear();
        QVERIFY(d->loadFilters(in));
        QCOMPARE(d->doc.filters.size(), 2);
        QCOMPARE(d->doc.filters.at(1).conditions.at(0).subConditions.size(), 2);
        QVERIFY(in.atEnd());

        // Cut short: false, and nothing taken over.
        QDataStream cut(bytes.left(40));
        CDataFile::slinedata untouched;
        // 42 is a marker: a reader that filled the caller's record while still reading would
        // overwrite it before noticing the cut.
        untouched.staticId = 42;
        QVERIFY(!d->loadDataLine(cut, &untouched, 535, 0, 0));
        QCOMPARE(untouched.staticId, qint64(42));
        QVERIFY(untouched.values.isEmpty());
        QByteArray filterBytes;
        {
            QDataStream out(&filterBytes, QIODevice::WriteOnly);
            d->saveFilters(out);
        }
        // Only the last 3 bytes are missing, so the failure comes late, after most of the data has
        // been read. The list must still hold the 2 filters loaded before: neither emptied nor
        // added to.
        QDataStream cutFilters(filterBytes.left(filterBytes.size() - 3));
        QVERIFY(!d->loadFilters(cutFilters));
        QCOMPARE(d->doc.filters.size(), 2);
    }

    void headerOnlyObject()
    {
        CDataFile h(nullptr, nullptr, true);
        QBuffer buf;
        // Version 533 is older than the 535 used elsewhere, which is why oldVersion is expected to
        // be set.
        buf.setData(generate(533, "full"));
        buf.open(QIODevice::ReadOnly);
        QDataStream in(&buf);
        QCOMPARE(h.load(in, QString(), QString(), nullptr), 0);
        QCOMPARE(h.doc.title, QString("Fixture Collection"));
        QCOMPARE(h.doc.previewImages, qint8(2));
        QCOMPARE(h.doc.statsVersion, QString("3"));
        QCOMPARE(h.doc.currentLayout, 1);
        QVERIFY(h.doc.fields.isEmpty());
        QVERIFY(h.oldVersion);
    }

    void progressValues_data()
    {
        QTest::addColumn<int>("items");
        QTest::newRow("200 items") << 200;
        QTest::newRow("1 item") << 1;
    }
    void progressValues()
    {
        QFETCH(int, items);
        auto d = newDoc();
        buildFixture(*d, true);
        // The list holds plain pointers, so the items are deleted before clear() drops the only
        // addresses.
        qDeleteAll(d->doc.items);
        d->doc.items.clear();
        for (int k = 0; k < items; ++k) {
            auto *item = new CDataFile::slinedata;
            // The index cycles through 0, 1 and 2, so item 5 is filled like item 2.
            fillItem(item, k % 3);
            d->doc.items.append(item);
        }
        const QByteArray bytes = saveBytes(*d);
        CRecordingSink sink;
        auto r = newDoc();
        QCOMPARE(loadBytes(*r, bytes, QString(), QString(), &sink), 0);
        QVERIFY(!sink.values.isEmpty());
        QCOMPARE(sink.values.first(), 0);
        const QList<int> itemValues = sink.values.mid(1);
        // After the initial 0, a single item reports just 10. With 200 items the values run from
        // 10 to 98 and must rise strictly, which leaves room for at most 89 of them, so a
        // percentage that has not changed must not be reported again.
        if (items == 1) {
            QCOMPARE(itemValues, QList<int>({10}));
        } else {
            QCOMPARE(itemValues.first(), 10);
            QCOMPARE(itemValues.last(), 98);
            for (int i = 1; i < itemValues.size(); ++i)
                QVERIFY(itemValues.at(i) > itemValues.at(i - 1));
        }
    }

    // A write that does not reach the disk is reported, and no picture is
    // deleted because of it.
    void failedWrites()
    {
        auto d = newDoc();
        buildFixture(*d, true);
        const QString folder = path("fail/");
        QDir().mkpath(folder + "Fix");
        // The number in a picture's name is hexadecimal: 3e7 is 999, which no fixture picture
        // uses.
        const QString orphan = folder + "Fix/img000003e7.jpg";
        QVERIFY(writeAll(orphan, "x"));

        // On Linux this device opens normally but refuses data with "no space left". QFile buffers
        // what it is given, so the error may show only when the buffer is flushed.
        QFile full("/dev/full");
        if (full.open(QIODevice::WriteOnly)) {
            QDataStream out(&full);
            QVERIFY(!d->save(out, folder, "Fix.qvd"));
            QVERIFY(QFile::exists(orphan));
        }
        CFailingDevice dev(100);
        QVERIFY(dev.open(QIODevice::WriteOnly));
        QDataStream out2(&dev);
        QVERIFY(!d->save(out2, folder, "Fix.qvd"));
        QVERIFY(QFile::exists(orphan));

        // Never opened, so the very first write fails.
        QBuffer closed;
        QDataStream out3(&closed);
        QVERIFY(!d->save(out3, folder, "Fix.qvd"));
        QVERIFY(QFile::exists(orphan));

        // A good save then notes it unnamed, and a clean-up a week later
        // takes it.
        QFile file(folder + "Fix.qvd");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out4(&file);
        QVERIFY(d->save(out4, folder, "Fix.qvd"));
        file.close();
        QVERIFY(QFile::exists(orphan));
        // Eight days ahead is past the week counted from the save above, which ran on the real
        // clock.
        CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + 8 * 24LL * 60 * 60 * 1000);
        d->updateDB("Fix.qvd");
        // Reset before the last check, so that its failure cannot leave later slots running eight
        // days ahead.
        CSystemSources::reset();
        QVERIFY(!QFile::exists(orphan));
    }

    void headerPreview()
    {
        const QString file = path("prev.qvd");
        QVERIFY(writeAll(file, generate(500, "full")));
        CDataFile::sDBFile p;
        QVERIFY(CDataFile::loadDBPreview(file, p, QString()));
        QCOMPARE(p.title, QString("Fixture Collection"));
        QCOMPARE(p.identity, QString("0123456789abcdef"));
        QCOMPARE(p.headerValue, 100);
        QCOMPARE(p.itemCount, 3);
        QCOMPARE(p.passwordFlag, 0);
        QCOMPARE(p.path, file);
        QCOMPARE(p.fileTime, QFileInfo(file).lastModified());
        QVERIFY(p.icon.isNull());

        // A later version: false, fields untouched, the time still set.
        QVERIFY(writeAll(file, generate(536, "full")));
        CDataFile::sDBFile q;
        q.title = "kept";
        QVERIFY(!CDataFile::loadDBPreview(file, q, QString()));
        QCOMPARE(q.title, QString("kept"));
        QVERIFY(q.fileTime.isValid());

        // Bytes in memory; the time comes from whatever is at the path.
        const QByteArray bytes = generate(535, "full");
        CDataFile::sDBFile m;
        // The content comes from the bytes, so a missing file is no obstacle; the same path
        // without them fails below.
        QVERIFY(CDataFile::loadDBPreview(path("no-such-file.qvd"), m, QString(), &bytes));
        QCOMPARE(m.title, QString("Fixture Collection"));
        QVERIFY(!m.fileTime.isValid());

        CDataFile::sDBFile n;
        QVERIFY(!CDataFile::loadDBPreview(path("no-such-file.qvd"), n, QString()));
    }

    void cleanUp()
    {
        auto d = newDoc();
        buildFixture(*d, true);
        const QString folder = path("clean/");
        // Save once so both folders exist.
        {
            QFile f(folder + "Col.qvd");
            // QFile does not create missing folders, so this must come before the open.
            QDir().mkpath(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QDataStream out(&f);
            QVERIFY(d->save(out, folder, "Col.qvd", false, true));
        }
        // Read only now, because the save is what points these settings at the collection's
        // folders.
        const QString pics = m_storage->settings.imageFolder;
        const QString cache = m_storage->settings.thumbFolder;
        QCOMPARE(pics, folder + "Col/");
        QVERIFY(QDir(cache).exists());

        // Item pictures 1, 2, 11, 12, 21, 22; person photo 5; default item 77.
        SDTImageList *defaults = d->doc.defaultLine->values[8].imageList();
        QVERIFY(defaults);
        // A picture that only the default item refers to must count as in use too.
        defaults->images.append(idNameImg(77, "default.jpg"));
        // Ids are written as eight lower-case hex digits: 12 gives 0000000c and 77 gives 0000004d.
        // Id 42 (2a) is unused, yet its upper-case and .jpeg spellings stay because they do not
        // match the pattern exactly. The upper-case name is a separate file only where file names
        // are case-sensitive.
        const QStringList kept = {"img00000001.jpg", "img0000000c.jpg", "img00000005.jpg",
                                  "img0000004d.jpg", "imgcover.jpg", "IMG0000002A.JPG",
                                  "notes.txt", "img0000002a.jpeg"};
        const QStringList gone = {"img0000002a.jpg", "img00000063.jpg"};
        for (const QString &n : kept + gone)
            QVERIFY(writeAll(pics + n, "x"));

        const QString key = QString(32, 'a');
        auto cacheName = [&key](int id) {
            // The id is padded to 16 hex digits, so 22 ends in 16 and 77 in 4d.
            return "ij" + key + QString("%1").arg(id, 16, 16, QChar('0'));
        };
        const QStringList cacheKept = {cacheName(1), cacheName(22), cacheName(77), "ijnotacachefile"};
        // Id 5 is a person's photo: its picture is kept above, but its cache file goes, as the
        // cache is kept for the pictures of items and the default item.
        const QStringList cacheGone = {cacheName(5), cacheName(99), "it" + key + QString(16, '0') + "1"};
        for (const QString &n : cacheKept + cacheGone)
            QVERIFY(writeAll(cache + n, "x"));

        // The first clean-up notes the unnamed pictures (they go a week
        // later); the cache files go at once.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 day = 24LL * 60 * 60 * 1000;
        CSystemSources::setFixedTime(now);
        d->updateDB();
        for (const QString &n : kept + gone)
            QVERIFY2(QFile::exists(pics + n), qPrintable(n));
        for (const QString &n : cacheGone)
            QVERIFY2(!QFile::exists(cache + n), qPrintable(n));
        CSystemSources::setFixedTime(now + 8 * day);
        d->updateDB();
        for (const QString &n : kept)
            QVERIFY2(QFile::exists(pics + n), qPrintable(n));
        for (const QString &n : gone)
            QVERIFY2(!QFile::exists(pics + n), qPrintable(n));
        for (const QString &n : cacheKept)
            QVERIFY2(QFile::exists(cache + n), qPrintable(n));
        for (const QString &n : cacheGone)
            QVERIFY2(!QFile::exists(cache + n), qPrintable(n));

        // Once the last reference is gone, a clean-up a week after the
        // first that finds it so deletes the file.
        d->doc.persons.clear();
        // The clock still stands at day 8, so this run only notes picture 5. Had the week been
        // counted from the first clean-up at day 0, the file would already go here; it goes at day
        // 16, eight days after the note.
        d->updateDB();
        QVERIFY(QFile::exists(pics + "img00000005.jpg"));
        CSystemSources::setFixedTime(now + 16 * day);
        d->updateDB();
        QVERIFY(!QFile::exists(pics + "img00000005.jpg"));
        CSystemSources::reset();

        // Never with an empty base name: the picture folder would be the
        // collection's own folder.
        QVERIFY(writeAll(folder + "img00000063.jpg", "x"));
        m_storage->settings.imageFolder = folder;
        d->doc.baseName = QString("");
        d->updateDB();
        QVERIFY(QFile::exists(folder + "img00000063.jpg"));
    }
};

// The class is declared in a source file, so moc's output has to be included after it for the
// Q_OBJECT parts to be defined.
PK_TEST_MAIN(TestCollectionReaders)
#include "tst_collectionreaders.moc"
