// CSV import into the shipped sample, and a round trip through the main window.
#include "csvcase.h"
#include "shippedsample.h"

using namespace csvcase;

// Both tests export the open collection, import that file into the same collection and compare
// each appended item with the one it came from. Imported items go to the end of doc.items, so an
// original keeps its index and its copy sits at that index plus the old item count; the
// comparisons depend on this order. Qt Test calls init before and cleanup after each test
// function, so neither test builds on the other's collection.
class TestCsvSample : public QObject, public CCsvCase
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The shipped sample collection: its own export read back skips the
    // titles row (counted in the closing message, which a real box shows),
    // and a plain file with one header of field titles adds its books.
    void importIntoTheShippedSample()
    {
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs/"))).isEmpty());
        QCOMPARE(f.data()->doc.items.size(), 6);
        const int persons = f.data()->doc.persons.size();
        // The fields are looked up by ID in the opened collection. A negative index means the
        // field was not found, and it must not reach the at() calls further down.
        const int title = f.data()->indexByFieldID(QStringLiteral("title"));
        const int authors = f.data()->indexByFieldID(QStringLiteral("authors"));
        QVERIFY(title >= 0 && authors >= 0);

        const QString exported = exportTo(QStringLiteral("sample.csv"), QStringLiteral(","), QStringLiteral("UTF-8"),
                                          [this]() { f.c()->OnExportCSV(); });
        // The closing message in a real box.
        const QString shown = importShowingTheBox(exported, QStringLiteral("Import"),
                                                  QStringLiteral("csv-import-closing-message.png"));
        QVERIFY2(shown.contains(QStringLiteral("6 items successfully imported")), qPrintable(shown));
        // The export puts its row of field titles after the line that names the columns, so the
        // importer meets it as a record. It is counted apart from the 6 items.
        QVERIFY2(shown.contains(QStringLiteral("Records skipped (field titles): 1")), qPrintable(shown));
        QCOMPARE(f.data()->doc.items.size(), 12);
        // The list and the tree as a synchronous rebuild makes them.
        QVector<int> expected;
        QStringList expectedTree;
        compareWithSynchronousRebuild(12, expected, expectedTree);
        // A failed check inside the helper returns only from the helper, so the test has to ask
        // and stop here itself.
        if (QTest::currentTestFailed())
            return;
        // Item 6 + i is the copy of item i: item 8, for example, has to match item 2.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(f.data()->fieldToText(f.data()->doc.items.at(6 + i), title, false),
                     f.data()->fieldToText(f.data()->doc.items.at(i), title, false));
            QCOMPARE(f.data()->fieldToText(f.data()->doc.items.at(6 + i), authors, false),
                     f.data()->fieldToText(f.data()->doc.items.at(i), authors, false));
        }
        // The copies name authors the collection already has, so no person may be entered twice.
        QCOMPARE(f.data()->doc.persons.size(), persons);

        const QString plain = f.path(QStringLiteral("plain.csv"));
        // The first line has two semicolons and no comma. With the semicolon as delimiter, "Doe,
        // Jane" is one cell even without quotes.
        writeFile(plain, "Title;Authors;R.Year\r\nThe New Book;Doe, Jane;1999\r\n");
        importFile(plain);
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Import: 1 items successfully imported")});
        QCOMPARE(f.data()->doc.items.size(), 13);
        QCOMPARE(f.data()->fieldToText(last(), title, false), QStringLiteral("The New Book"));
        QCOMPARE(last()->values.at(authors).stringList()->names, QStringList{QStringLiteral("Doe, Jane")});
        // Exactly one new person: the comma in the name must not make two authors of it.
        QCOMPARE(f.data()->doc.persons.size(), persons + 1);
    }

    // ---- Round trip ----

    void roundTrip()
    {
        // The values are ones that are easily damaged in text. The title needs quoting and doubled
        // quotes, the tags are not in index order, and 0.1 + 0.2 is 0.30000000000000004 as a
        // double, which comes back exactly only if enough digits are written.
        f.writeAndOpen(2, [](CDataFile *data) {
            CDataFile::slinedata *item = data->doc.items.first();
            *item->values[F::FTitle].text() = QStringLiteral("Quote \" and ; and\nline");
            *item->values[F::FPrice].number() = 1234567;
            *item->values[F::FCount].integer() = -3;
            *item->values[F::FDate].integer() = int(0xFFFF0000u) | 5;
            *item->values[F::FRating].integer() = 4;
            item->values[F::FTags].categorySet()->indexes = {2, 0};
            item->values[F::FAuthors].stringList()->names = QStringList{QStringLiteral("Jane Doe"), QStringLiteral("Ann Lee")};
            item->values[F::FPlace].location()->latitude = -33.9;
            item->values[F::FPlace].location()->longitude = 151.2;
            *data->doc.items[1]->values[F::FPrice].number() = 0.1 + 0.2;
        });
        // Both authors are entered as persons beforehand, so the import must find them and the
        // count stays at 2.
        for (int i = 0; i < 2; ++i)
            f.data()->addPerson(f.data()->doc.items.first()->values.at(F::FAuthors).stringList()->names.at(i));
        CStorage *storage = f.c()->m_storage;
        const QImage red = testPicture(Qt::red), green = testPicture(Qt::green);
        // This points at the item's own list, so pictures added through it are part of what is
        // exported.
        SDTImageList *pictures = f.data()->doc.items.first()->values[F::FImages].imageList();
        pictures->images << storage->addImage(&red, QStringLiteral("r.png"))
                         << storage->addImage(&green, QStringLiteral("g.png"));
        QVERIFY(pictures->images.at(1).id >= 0);
        // The folder starts without pictures, so the first export meets no name clash and keeps
        // the stored file names, which the next loop relies on.
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("out"))));
        const QString path = exportTo(QStringLiteral("out/all.csv"), QStringLiteral(","), QStringLiteral("UTF-16"),
                                      [this]() { f.c()->OnExportCSV(); });
        // The files beside the CSV are byte copies of the stored pictures.
        for (const idNameImg &picture : pictures->images) {
            const QString stored = storage->getNamebyID(picture.id, false);
            QCOMPARE(readAll(f.path(QStringLiteral("out/")) + QFileInfo(stored).fileName()), readAll(stored));
        }

        // The delimiter is left to detection, but the encoding is named and must be the one used
        // for the export.
        importFile(path, QStringLiteral("Auto"), QStringLiteral("UTF-16"));
        QCOMPARE(f.data()->doc.items.size(), 4);
        for (int i = 0; i < 2; ++i) {
            const CDataFile::slinedata *original = f.data()->doc.items.at(i);
            const CDataFile::slinedata *copy = f.data()->doc.items.at(i + 2);
            for (int field = 0; field < f.data()->doc.fields.size(); ++field)
                QCOMPARE(f.data()->fieldToText(copy, field, false),
                         f.data()->fieldToText(original, field, false));
            // Equal text could hide a rounded number, so the stored values are compared as well,
            // without tolerance.
            QCOMPARE(*copy->values.at(F::FPrice).number(), *original->values.at(F::FPrice).number());
            QCOMPARE(copy->values.at(F::FPlace).location()->latitude, original->values.at(F::FPlace).location()->latitude);
            QCOMPARE(*copy->values.at(F::FDate).integer(), *original->values.at(F::FDate).integer());
        }
        const SDTImageList *copies = f.data()->doc.items.at(2)->values.at(F::FImages).imageList();
        // Checked first, because the loops below read both entries.
        QCOMPARE(copies->images.size(), 2);
        // Stored pictures are JPEG: compare the decoded pixels with the originals.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QImage(storage->getNamebyID(copies->images.at(i).id, false)),
                     QImage(storage->getNamebyID(pictures->images.at(i).id, false)));
        QCOMPARE(f.data()->doc.persons.size(), 2);
        // The new items' thumbnails are made by the workers after the import.
        QVERIFY(QDir(storage->settings.thumbFolder).exists());
        // The workers run on after importFile returns, so the files below can be expected only
        // once nothing is pending.
        PK_TRY_WORK_VERIFY(!storage->thumbnailsPending());
        for (int i = 0; i < 2; ++i)
            QVERIFY(QFile::exists(storage->genNamebyID(copies->images.at(i).id)));
        // Item 2 is the copy of item 0, whose first picture is the red one. An empty list gives a
        // null image here, which the next check reports.
        const QImage thumb = storage->getThumbImage(2).value(0);
        QVERIFY(!thumb.isNull());
        // The bounds leave room for JPEG loss, where pure red would be 255 and 0.
        QVERIFY(qRed(thumb.pixel(thumb.width() / 2, thumb.height() / 2)) > 200);
        QVERIFY(qGreen(thumb.pixel(thumb.width() / 2, thumb.height() / 2)) < 60);

        // An export beside a file of the same name but other content keeps
        // that file and writes the fresh name.
        const QString clash = f.path(QStringLiteral("out/")) + QFileInfo(storage->getNamebyID(pictures->images.at(0).id, false)).fileName();
        // This overwrites the exported red picture, so the name is taken by other content when the
        // second export runs.
        writeFile(clash, "other");
        // UTF-8 this time, so that the byte searches below find plain ASCII text.
        exportTo(QStringLiteral("out/again.csv"), QStringLiteral(","), QStringLiteral("UTF-8"),
                 [this]() { f.c()->OnExportCSV(); });
        QCOMPARE(readAll(clash), QByteArray("other"));
        const QByteArray again = readAll(f.path(QStringLiteral("out/again.csv")));
        QVERIFY(again.contains("_1.jpg\r\n"));
        // Two pictures: two names, each ended by CR LF inside the quotes.
        QVERIFY(again.contains(".jpg\r\nimg"));
        // The quote closes the images cell and the CR LF after it ends the record, so the last
        // name has a line end of its own too.
        QVERIFY(again.contains(".jpg\r\n\"\r\n"));
    }
};

// The .moc include has to follow, because a class with Q_OBJECT is defined in this source file.
PK_TEST_MAIN(TestCsvSample)
#include "tst_csvsample.moc"
