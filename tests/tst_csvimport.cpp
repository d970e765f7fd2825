// CSV import: conversions, records and counts, encodings, bad input,
// pictures kept inside the folder and the forms of the header.
#include "csvcase.h"

using namespace csvcase;

// Feeds small CSV files through the program's import and checks the items, the message boxes, the
// modified flag and the table that result. Each test opens a collection with a known number of
// items, writes a file, imports it through the helpers of CCsvCase and reads the document back
// through the shared fixture f. Imports within one test add to the same document, so later counts
// include the items of earlier steps. The conversion and header tests take their cases from
// tables, while the others script a few imports in a fixed order.
class TestCsvImport : public QObject, public CCsvCase
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so every row
    // starts from a fresh fixture.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- Import ----

    void importConversions_data()
    {
        // A row holds the content of one cell, the ID of the field it goes to and the text
        // expected back.
        QTest::addColumn<QByteArray>("cells"); // title,price,count,date,rating,tags,place,time-free
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number sign and exponent") << QByteArray("-1.5e3") << "price" << "-1500";
        // The currency sign and the space are dropped and the comma is read as the decimal point.
        QTest::newRow("number comma") << QByteArray("$ 12,5") << "price" << "12.5";
        QTest::newRow("integer sign") << QByteArray("-3") << "count" << "-3";
        // Text that is not a whole number gives 0; it is not cut down to 1.
        QTest::newRow("integer with point") << QByteArray("1.5") << "count" << "0";
        QTest::newRow("date") << QByteArray("12/24/1999") << "date" << "12/24/1999";
        QTest::newRow("date open parts") << QByteArray("-/-/-0001") << "date" << "-/-/-0001";
        // "<255>" is a marker that importConversions tests for, not the text of a date. The month
        // has eight bits in the packed date, so an unlimited 300 (0x12C) would spill into the year
        // and turn 2000 into 2001; it is held at 255 instead.
        QTest::newRow("month 300 kept in range") << QByteArray("300/1/2000") << "date" << "<255>";
        QTest::newRow("rating asterisks") << QByteArray("***") << "rating" << "3";
        // One star takes three bytes in UTF-8, so these nine bytes must count as a rating of 3,
        // not 9.
        QTest::newRow("rating stars") << QByteArray("\xe2\x98\x85\xe2\x98\x85\xe2\x98\x85") << "rating" << "3";
        QTest::newRow("rating number") << QByteArray("3") << "rating" << "3";
        // Case and surrounding spaces are ignored, "pink" is dropped, and the text comes back in
        // lower case with "; " after each name, the last included.
        QTest::newRow("tags any case") << QByteArray("RED;  Blue ;pink") << "tags" << "red; blue; ";
        QTest::newRow("location sign") << QByteArray("-33.9; 151.25") << "place" << "-33.9; 151.25";
        QTest::newRow("authors empty parts") << QByteArray("Ann Bee;; ;") << "authors" << "Ann Bee";
    }
    // Builds a file of one column, with the field's ID as header and the cell below it, then
    // compares the stored value by its text. For the first row the file is "price" and "-1.5e3" on
    // two lines, and -1500 is expected.
    void importConversions()
    {
        QFETCH(QByteArray, cells);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        f.writeAndOpen(0);
        const QString path = f.path(QStringLiteral("c.csv"));
        // The quotes are needed because a cell such as "$ 12,5" contains the comma used as
        // delimiter and would otherwise split into two cells under a header of one.
        writeFile(path, "\"" + field.toUtf8() + "\"\r\n\"" + cells + "\"\r\n");
        importFile(path, QStringLiteral(","));
        QCOMPARE(f.data()->doc.items.size(), 1);
        const int position = f.data()->indexByFieldID(field);
        const CDataFile::slinedata *item = last();
        // The packed date holds the year from bit 16 up and the month in bits 8 to 15, so both are
        // checked directly to show that the year was left intact.
        if (shown == QLatin1String("<255>")) {
            QCOMPARE((*item->values.at(position).integer() >> 8) & 0xff, 255);
            QCOMPARE(*item->values.at(position).integer() >> 16, 2000);
            return;
        }
        QString text = CCsvCells::cellText(f.data(), item, position, CCsvCells::Asterisks);
        // Ratings are compared by their stored number, so that asterisks, stars and a digit can
        // all share the expected value "3".
        if (field == QLatin1String("rating"))
            text = QString::number(*item->values.at(position).integer());
        QCOMPARE(text, shown);
        // Counting the names shows that the empty parts between the semicolons were not stored as
        // blank authors.
        if (field == QLatin1String("authors"))
            QCOMPARE(item->values.at(position).stringList()->names.size(), 1);
    }

    void importRecordsAndCounts()
    {
        f.writeAndOpen(0);
        QCOMPARE(importRows("\"a\",\"1\"\r\n"), 0); // too few cells
        QVERIFY(F::askedWholeTexts().last().startsWith(
            QStringLiteral("Import: 0 items imported; some of the file's values were left out:")));
        QVERIFY(F::askedWholeTexts().last().contains(QStringLiteral("skipped (wrong number of cells): 1")));
        // Nothing imported, nothing changed.
        QVERIFY(!f.data()->local.modified);
        // Thirteen cells, one for each column; a record with any other number of cells is skipped.
        QByteArray row = "\"x\",\"1\",\"2\",\"01/02/2003\",\"n\",\"*\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";
        // The three records end in a bare line feed, a bare carriage return and the end of the
        // data. The middle one has a fourteenth cell and is skipped, which leaves 2.
        QCOMPARE(importRows(row + "\n" + row + ",\"extra\"\r" + row), 2);
        QVERIFY(F::askedTexts().last().startsWith(QStringLiteral("Import: 2 items")));
        QVERIFY(f.data()->local.modified);
        QCOMPARE(f.table()->rowCount(), 2);
        QVERIFY(last()->staticId != 0);
    }

    void importEncodings()
    {
        f.writeAndOpen(0);
        // The title is five Cyrillic letters of two bytes each, so reading it in the wrong
        // encoding cannot give the same text by chance.
        const QByteArray utf8 = QByteArray("title\r\n\"") + "\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0" + "\"\r\n";
        QString path = f.path(QStringLiteral("cp.csv"));
        writeFile(path, iconv(utf8, QStringLiteral("WINDOWS-1251")));
        // With a single column the file holds no delimiter for "Auto" to find, and the import must
        // still work.
        importFile(path, QStringLiteral("Auto"), QStringLiteral("Windows-1251"));
        QCOMPARE(*last()->values.at(F::FTitle).text(), QString::fromUtf8("\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0"));
        // A UTF-16 byte-order mark wins over the chosen encoding.
        path = f.path(QStringLiteral("u16.csv"));
        writeFile(path, iconv(utf8, QStringLiteral("UTF-16")));
        // Checks the premise of the next step: iconv has to have written a byte-order mark, in
        // either byte order.
        QVERIFY(readAll(path).startsWith("\xff\xfe") || readAll(path).startsWith("\xfe\xff"));
        // Windows-1252 is a deliberately wrong choice; the title only comes out right if the mark
        // overrides it.
        importFile(path, QStringLiteral(","), QStringLiteral("Windows-1252"));
        QCOMPARE(f.data()->doc.items.size(), 2);
        QCOMPARE(*last()->values.at(F::FTitle).text(), QString::fromUtf8("\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0"));
    }

    // The collection starts with one item, so the counts below are that item plus whatever a file
    // added.
    void importBadInput()
    {
        f.writeAndOpen(1);
        // A 0-byte file: nothing, no message.
        QString path = f.path(QStringLiteral("empty.csv"));
        writeFile(path, QByteArray());
        importFile(path);
        QCOMPARE(F::askedTexts(), QStringList());
        // Only unknown IDs: refused with a message, nothing imported.
        path = f.path(QStringLiteral("unknown.csv"));
        writeFile(path, "nope,zilch\r\na,b\r\nc,d\r\n");
        importFile(path);
        QCOMPARE(f.data()->doc.items.size(), 1);
        QVERIFY(F::askedTexts().last().startsWith(QStringLiteral("Error: The first row")));
        QVERIFY(!f.data()->local.modified);
        // Unbalanced quotes: the open cell swallows the rest; that record is dropped.
        path = f.path(QStringLiteral("quotes.csv"));
        // The header and the "ok" record are complete. The third record becomes one cell running
        // to the end of the file, where two are needed, so the total goes from 1 to 2.
        writeFile(path, "title,count\r\n\"ok\",1\r\n\"broken,2\r\nz,3\r\n");
        importFile(path);
        QCOMPARE(f.data()->doc.items.size(), 2);
    }

    // One cell names five pictures, one to a line, and only pics/a.png may be stored. The picture
    // inside the folder is red and the one outside is blue, so a pixel tells which was taken.
    void importPicturesStayInsideTheFolder()
    {
        f.writeAndOpen(0);
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("csv/pics"))));
        QVERIFY(testPicture(Qt::red).save(f.path(QStringLiteral("csv/pics/a.png"))));
        QVERIFY(testPicture(Qt::blue).save(f.path(QStringLiteral("outside.png"))));
        // A 30,000 x 30,000 picture: only its size is read, then it is refused.
        {
            // The file object lives in its own block so that it is closed, and its bytes are on
            // disk, before the import reads them.
            QFile png(f.path(QStringLiteral("csv/huge.png")));
            QVERIFY(png.open(QIODevice::WriteOnly));
            QImage small(1, 1, QImage::Format_Mono);
            small.fill(0);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            small.save(&buffer, "PNG");
            // Width and height of the IHDR chunk, then its CRC made anew.
            QByteArray ihdr = bytes.mid(12, 17);
            // PNG stores both sizes as four bytes, highest first: 30000 is 0x7530, written as 00
            // 00 75 30. In ihdr the width starts at 4, after the chunk type, and the height at 8.
            const quint32 side = 30000;
            for (int i = 0; i < 4; ++i) {
                ihdr[4 + i] = char(side >> (24 - 8 * i));
                ihdr[8 + i] = char(side >> (24 - 8 * i));
            }
            // The checksum covers the chunk's type and data but not its length. A stale one could
            // get the picture refused as damaged before its size mattered.
            const quint32 crc = crc32(ihdr);
            for (int i = 0; i < 4; ++i)
                ihdr.append(char(crc >> (24 - 8 * i)));
            // Replaces 21 bytes: the type (4), the data (13) and the old checksum (4). The
            // signature and chunk length in the first 12 bytes stay as they were.
            bytes.replace(12, 21, ihdr);
            png.write(bytes);
        }
        const QString path = f.path(QStringLiteral("csv/in.csv"));
        // The second line repeats the field names and is skipped as a row of titles, so one item
        // is expected. Relative names are resolved from the folder of the CSV file.
        writeFile(path, "title,images\r\ntitle,images\r\n\"one\",\"pics/a.png\r\n../outside.png\r\n"
                            + f.path(QStringLiteral("outside.png")).toUtf8()
                            + "\r\nhuge.png\r\nnotes.txt\"\r\n");
        importFile(path);
        QCOMPARE(f.data()->doc.items.size(), 1);
        const SDTImageList *pictures = last()->values.at(F::FImages).imageList();
        QCOMPARE(pictures->images.size(), 1);
        const QStringList asked = F::askedWholeTexts();
        QVERIFY2(asked.join('|').contains(QStringLiteral("huge.png corrupted or is too large")), qPrintable(asked.join('|')));
        // The two are ../outside.png and the same picture given by its full path.
        QVERIFY(asked.last().contains(QStringLiteral("outside the file's folder): 2")));
        QImage stored(f.c()->m_storage->getNamebyID(pictures->images.first().id, false));
        QVERIFY(isRed(stored.pixelColor(3, 3)));
    }

    // A file names the fields in its first record by ID or by title; the
    // second record is skipped only when it holds the field titles (the
    // program's own export), and the closing message counts it.
    void importHeaderForms_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("message");
        const QString two = QStringLiteral("Import: 2 items successfully imported");
        const QString oneSkipped
            = QStringLiteral("Import: 1 items successfully imported\r\nRecords skipped (field titles): 1");
        QTest::newRow("one header of IDs") << QByteArray("title,count\r\nAlpha,1\r\nBeta,2\r\n")
                                           << QStringList{"Alpha", "Beta"} << two;
        QTest::newRow("one header of titles") << QByteArray("Book Title;How Many\r\nAlpha;1\r\nBeta;2\r\n")
                                              << QStringList{"Alpha", "Beta"} << two;
        // The Shelf column is dropped but its records are kept. The message shows an ID in
        // brackets only where it differs from the title.
        QTest::newRow("titles in other case, a column of no field")
            << QByteArray("\"book title\",Shelf,HOW MANY\r\nAlpha,A1,1\r\nBeta,B2,2\r\n")
            << QStringList{"Alpha", "Beta"}
            << QString("Import: 2 items imported; some of the file's values were left out:\r\n"
                       "Columns not imported (no field of that ID or title):\r\n\"Shelf\"\r\n"
                       "This collection's fields take these titles (IDs):\r\nBook Title (title), price, How Many "
                       "(count), date, notes, rating, tags, Written By (authors), place, id, images");
        QTest::newRow("IDs, then titles") << QByteArray("title,count\r\nBook Title,How Many\r\nAlpha,1\r\n")
                                          << QStringList{"Alpha"} << oneSkipped;
        // Titles in the second record match despite lower case and the spaces around "how many".
        QTest::newRow("titles, then titles again")
            << QByteArray("Book Title,How Many\r\nbook title, how many \r\nAlpha,1\r\n") << QStringList{"Alpha"}
            << oneSkipped;
        // One matching cell of two is not enough to skip the record, so "Book Title" is imported
        // as an item's title.
        QTest::newRow("second record partly titles")
            << QByteArray("title,count\r\nBook Title,1\r\nBeta,2\r\n") << QStringList{"Book Title", "Beta"} << two;
        QTest::newRow("titles later are an item")
            << QByteArray("title,count\r\nAlpha,1\r\nBook Title,How Many\r\n") << QStringList{"Alpha", "Book Title"}
            << two;
    }
    // The collection already has one item, so the imported ones start at index 1. The whole list
    // of messages is compared, which also shows that just one box appeared.
    void importHeaderForms()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, titles);
        QFETCH(QString, message);
        f.writeAndOpen(1, giveTitles);
        const QString path = f.path(QStringLiteral("head.csv"));
        writeFile(path, file);
        importFile(path);
        QCOMPARE(F::askedWholeTexts(), QStringList{message});
        QCOMPARE(f.data()->doc.items.size(), 1 + titles.size());
        QCOMPARE(f.table()->rowCount(), 1 + titles.size());
        for (int i = 0; i < titles.size(); ++i) {
            const CDataFile::slinedata *item = f.data()->doc.items.at(1 + i);
            QCOMPARE(*item->values.at(F::FTitle).text(), titles.at(i));
            // Alpha has a count of 1 in every file that is imported here, which proves that cells
            // follow the header even when a dropped column stands between them.
            if (titles.at(i) == QLatin1String("Alpha"))
                QCOMPARE(*item->values.at(F::FCount).integer(), 1);
        }
        QVERIFY(f.data()->local.modified);
    }

    // A first record that names no field says what it should name.
    void importHeaderOfNoField()
    {
        f.writeAndOpen(1);
        const QString path = f.path(QStringLiteral("none.csv"));
        writeFile(path, "Shelf,Colour\r\nA1,red\r\n");
        importFile(path);
        // The message gives twelve field names and then an ellipsis, so adding or reordering the
        // fixture's fields changes this text.
        QCOMPARE(F::askedTexts(),
                 QStringList{QStringLiteral("Error: The first row of the file names no field of this collection.\r\n"
                                            "It should name the fields by their IDs or titles, such as: title, "
                                            "price, count, date, notes, rating, tags, authors, total, place, id, "
                                            "thumb, \u2026")});
        QCOMPARE(f.data()->doc.items.size(), 1);
        QVERIFY(!f.data()->local.modified);
        // The first attempt changed nothing, so importing the same file again meets the same
        // refusal, this time to check the text shown in the box.
        const QString shown = importShowingTheBox(path, QStringLiteral("Error"), QStringLiteral("csv-import-no-field.png"));
        QVERIFY2(shown.contains(QStringLiteral("such as: title, price")), qPrintable(shown));
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so the moc output has to be included
// below it.
PK_TEST_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
