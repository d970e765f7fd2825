// The collection reader refuses newer, foreign, cut and damaged files, huge
// counts, a bad identity, pictures outside the folder and endless nesting.
#include "collectionfilecase.h"

using namespace collectionfilecase;

class TestCollectionRefusals : public QObject, public CCollectionFileCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }

    void cleanupTestCase() { CSystemSources::reset(); }

    void newerVersionAndForeignFiles()
    {
        auto d = openedFixture();
        QVERIFY(d);
        const QByteArray before = fingerprint(*d);

        QCOMPARE(loadBytes(*d, generate(536, "full")), -1000);
        QCOMPARE(fingerprint(*d), before);

        QByteArray wrong = generate(535, "full");
        wrong[10] = 'X';
        QCOMPARE(loadBytes(*d, wrong), -1);
        QCOMPARE(fingerprint(*d), before);

        // The zero byte belongs to the marker.
        QByteArray noZero = generate(535, "full");
        noZero[4 + 25] = '!';
        QCOMPARE(loadBytes(*d, noZero), -1);
        QCOMPARE(loadBytes(*d, QByteArray()), -1);
        QCOMPARE(loadBytes(*d, QByteArray("plain text, not a collection")), -1);
        QCOMPARE(fingerprint(*d), before);

        // The marker's length field is not looked at.
        QByteArray otherLength = generate(535, "full");
        putBigEndian32(otherLength, 0, 99);
        QCOMPARE(loadBytes(*d, otherLength, path("ol/"), "O.qvd"), 0);
        QCOMPARE(d->doc.title, QString("Fixture Collection"));
    }

    // A file cut at any section boundary (and at many points between) is
    // refused, and the open collection stays as it was.
    void truncation_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("v535") << 535;
        QTest::newRow("v530") << 530;
        QTest::newRow("v511") << 511;
    }
    void truncation()
    {
        QFETCH(int, version);
        QJsonObject layout;
        const QByteArray bytes = generate(version, "full", &layout);
        QVERIFY(!bytes.isEmpty());
        QList<int> cuts;
        for (const QJsonValue &c : layout.value("cuts").toArray())
            cuts.append(c.toObject().value("offset").toInt());
        QVERIFY(cuts.size() > 20);
        QCOMPARE(cuts.last(), bytes.size());
        cuts.removeLast();
        for (int i = 1; i < bytes.size(); i += 13)
            cuts.append(i);
        cuts.append(bytes.size() - 1);

        auto d = openedFixture();
        QVERIFY(d);
        const QByteArray before = fingerprint(*d);
        for (int cut : qAsConst(cuts)) {
            const int result = loadBytes(*d, bytes.left(cut), path("cut/"), "Cut.qvd");
            // Inside the marker the file is simply not ours.
            QVERIFY2(result == -2 || (cut < 30 && result == -1),
                     qPrintable(QString("cut at %1 gave %2").arg(cut).arg(result)));
            QVERIFY2(fingerprint(*d) == before, qPrintable(QString("cut at %1 changed the collection").arg(cut)));
        }
        // The header preview refuses a header cut short, and changes nothing.
        CDataFile::sDBFile preview;
        preview.title = "untouched";
        const QByteArray header = bytes.left(layout.value("counts").toObject().value("header.itemCount").toInt());
        QVERIFY(!CDataFile::loadDBPreview(path("p.qvd"), preview, QString(), &header));
        QCOMPARE(preview.title, QString("untouched"));
    }

    // A count or length far beyond the data is refused before anything is
    // allocated for it.
    void hugeCounts_data()
    {
        QTest::addColumn<QString>("count");
        for (const char *name : {"header.fields", "header.stats", "header.cardTemplates",
                                 "header.properties", "header.layouts", "field.values",
                                 "field.props", "pages", "items", "value.authors",
                                 "value.images", "value.tags", "persons", "person.photos",
                                 "filters", "filter.subconditions", "string.title"})
            QTest::newRow(name) << QString(name);
    }
    void hugeCounts()
    {
        QFETCH(QString, count);
        QJsonObject layout;
        QByteArray bytes = generate(535, "full", &layout);
        const QJsonObject counts = layout.value("counts").toObject();
        QVERIFY(counts.contains(count));
        auto d = openedFixture();
        QVERIFY(d);
        const QByteArray before = fingerprint(*d);
        for (quint32 huge : {0x7FFFFFFFu, 0x7FFFFFFEu, 0x80000000u, 0xFFFFFFF0u}) {
            QByteArray bad = bytes;
            putBigEndian32(bad, counts.value(count).toInt(), huge);
            QCOMPARE(loadBytes(*d, bad, path("huge/"), "H.qvd"), -2);
            QCOMPARE(fingerprint(*d), before);
        }
    }

    // An identity that is not a plain hex number never leads the cache
    // folder out of the per-user folder.
    void badIdentity()
    {
        auto d = newDoc();
        const QString evil = "../../../../tmp/evil";
        QCOMPARE(loadBytes(*d, generate(535, "full", nullptr, evil), path("id/"), "I.qvd"), 0);
        QCOMPARE(d->doc.identity, evil); // kept as stored
        const QString thumbs = m_storage->settings.thumbFolder;
        QVERIFY(thumbs.startsWith(m_settings->userFolder + "/OstrelPK/"));
        QVERIFY(!thumbs.mid(m_settings->userFolder.size()).contains(".."));
        QVERIFY(!QFileInfo::exists("/tmp/evilI.cch"));
    }

    void outsidePictures()
    {
        // A PNG whose header claims 30000 x 30000 pixels is not decoded; the
        // rest of the file still reads.
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        auto chunk = [&png](const char *type, const QByteArray &data) {
            QByteArray c(4, '\0');
            qToBigEndian<quint32>(quint32(data.size()), c.data());
            c += QByteArray(type, 4) + data + QByteArray(4, '\0');
            png += c;
        };
        QByteArray ihdr(13, '\0');
        qToBigEndian<quint32>(30000, ihdr.data());
        qToBigEndian<quint32>(30000, ihdr.data() + 4);
        ihdr[8] = 8;
        ihdr[9] = 6;
        chunk("IHDR", ihdr);
        chunk("IDAT", QByteArray(16, '\0'));
        chunk("IEND", QByteArray());

        QJsonObject layout;
        QByteArray bytes = generate(535, "full", &layout);
        const int iconAt = layout.value("counts").toObject().value("header.fields").toInt() - 4;
        QByteArray marker(4, '\0');
        qToBigEndian<quint32>(1, marker.data());
        bytes.replace(iconAt, 4, marker + png);

        auto d = newDoc();
        QCOMPARE(loadBytes(*d, bytes, path("bomb/"), "B.qvd"), 0);
        QVERIFY(d->doc.icon.isNull());
        QCOMPARE(d->doc.items.size(), 3);

        const QString fallback = path("fallback.png");
        QVERIFY(testPicture(8, 8, Qt::yellow).save(fallback));
        CDataFile::sDBFile preview;
        QVERIFY(CDataFile::loadDBPreview(path("x.qvd"), preview, fallback, &bytes));
        QCOMPARE(preview.icon.size(), QSize(8, 8));

        // A picture that is not a PNG at all cannot be skipped: refused.
        QByteArray junk = generate(535, "full");
        junk.replace(iconAt, 4, marker + QByteArray("GIF89a....."));
        QCOMPARE(loadBytes(*d, junk), -2);
    }

    void filterNestingLimit()
    {
        // One filter whose condition nests 40 levels deep.
        QJsonObject layout;
        const QByteArray bytes = generate(535, "empty", &layout);
        const int at = layout.value("counts").toObject().value("filters").toInt();
        QByteArray filters;
        {
            QDataStream s(&filters, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_4_6);
            s << qint32(1) << QString("deep") << qint32(1);
            for (int level = 0; level < 40; ++level)
                s << qint32(3) << qint32(1) << qint32(0) << qint32(1) << QString("v") << qint32(1);
            s << qint32(3) << qint32(1) << qint32(0) << qint32(1) << QString("v") << qint32(0);
        }
        QByteArray deep = bytes;
        deep.replace(at, 4, filters);
        auto d = newDoc();
        QCOMPARE(loadBytes(*d, deep), -2);
    }
};

PK_TEST_MAIN(TestCollectionRefusals)
#include "tst_collectionrefusals.moc"
