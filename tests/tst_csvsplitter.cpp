// CSV records: the splitter and delimiter detection against csv-spectrum,
// their limits, and the head of a file (header columns, titles row).
#include "csvcase.h"

using namespace csvcase;

// Checks how text becomes records and how the first records are matched to the fields of a
// collection. Functions ending in _data fill a table, and Qt Test runs the function of the same
// name once for each row. A splitter passes finished records to its callback; it is fed until the
// text ends or feed returns false, then finish is called, and after that the error and its line
// are read. The same text is also fed one character at a time, since the result must not depend on
// where the pieces are cut. The header tests use a book collection built in memory.
class TestCsvSplitter : public QObject, public CCsvCase
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- Splitter ----

    void splitter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Records>("records");
        QTest::newRow("CR LF") << "a,b\r\nc,d\r\n" << Records{{"a", "b"}, {"c", "d"}};
        QTest::newRow("LF") << "a,b\nc,d\n" << Records{{"a", "b"}, {"c", "d"}};
        QTest::newRow("CR") << "a,b\rc,d\r" << Records{{"a", "b"}, {"c", "d"}};
        // A blank line makes no record, while a line of delimiters alone makes one of empty cells,
        // as in the row "empty cells".
        QTest::newRow("blank lines") << "a\r\n\r\n\nb\n" << Records{{"a"}, {"b"}};
        QTest::newRow("leading empty line") << "\r\na,b\n" << Records{{"a", "b"}};
        // No line end closes the second record, so it comes out only when the splitter is
        // finished.
        QTest::newRow("no final line end") << "a,b\nc,d" << Records{{"a", "b"}, {"c", "d"}};
        QTest::newRow("quoted delimiter") << "\"a,b\",c\n" << Records{{"a,b", "c"}};
        QTest::newRow("quoted line breaks") << "\"a\r\nb\n\nc\",d\n" << Records{{"a\r\nb\n\nc", "d"}};
        QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",x\n" << Records{{"say \"hi\"", "x"}};
        // Of the first six quotes, the outer two enclose the cell and the inner four are two
        // doubled quotes, which leaves two. The second cell is quoted and empty.
        QTest::newRow("only quotes") << "\"\"\"\"\"\",\"\"\n" << Records{{"\"\"", ""}};
        QTest::newRow("empty cells") << ",,\n" << Records{{"", "", ""}};
        QTest::newRow("json") << "\"{\"\"a\"\": 1}\"\n" << Records{{"{\"a\": 1}"}};
        QTest::newRow("utf8") << QString::fromUtf8("\"ü\",\"★\"\n") << Records{{QString::fromUtf8("ü"), QString::fromUtf8("★")}};
        // A quote opens a quoted cell only as the cell's first character; here it is ordinary
        // text.
        QTest::newRow("quote inside unquoted text") << QString::fromUtf8("37°36'37.8\"N,x\n") << Records{{QString::fromUtf8("37°36'37.8\"N"), "x"}};
        // The quote is never closed, so the delimiter and both line ends, the last one included,
        // belong to the single cell.
        QTest::newRow("unbalanced") << "\"a,b\nc\n" << Records{{"a,b\nc\n"}};
        // After the closing quote the rest of the cell is taken as plain text, so b"c is added to
        // a with its quote kept. An empty quoted part followed by d gives just d.
        QTest::newRow("text after closing quote") << "\"a\"b\"c,\"\"d\n" << Records{{"ab\"c", "d"}};
        // In a cell that did not start with a quote, two quotes in a row stay two.
        QTest::newRow("quotes inside plain runs") << "x\"\"y,\"\",z\"\r\n" << Records{{"x\"\"y", "", "z\""}};
    }
    void splitter()
    {
        QFETCH(QString, text);
        QFETCH(Records, records);
        QCOMPARE(CCsvSplitter::splitAll(text, QLatin1Char(',')), records);
        // Fed one character at a time (a doubled quote split across reads).
        Records pieces;
        // The callback returns true to let the splitting go on.
        CCsvSplitter splitter(QLatin1Char(','), [&pieces](const QStringList &r) {
            pieces << r;
            return true;
        });
        for (const QChar ch : text)
            splitter.feed(QString(ch));
        // Needed before comparing: a last record without a line end, such as c,d, is handed over
        // only here.
        splitter.finish();
        QCOMPARE(pieces, records);
    }

    // Every csv-spectrum case (UTF-8, ","), as its JSON expects: the first
    // record names the keys of the objects the later records make.
    void spectrum()
    {
        const QString folder = QCoreApplication::applicationDirPath()
                               + QStringLiteral("/../npm/node_modules/csv-spectrum/");
        const QStringList cases = QDir(folder + QStringLiteral("csvs")).entryList({QStringLiteral("*.csv")});
        if (cases.isEmpty())
            QSKIP("csv-spectrum is not installed (scripts/setup.sh, pk_install_csv_spectrum)");
        for (const QString &name : cases) {
            // One case (location_coordinates) is Latin-1, not UTF-8.
            const QByteArray bytes = readAll(folder + QStringLiteral("csvs/") + name);
            // The decoder replaces bad bytes and carries on; the count in this state is the only
            // sign that the bytes were not UTF-8.
            QTextCodec::ConverterState state;
            QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
            if (state.invalidChars > 0)
                text = QString::fromLatin1(bytes);
            const Records records = CCsvSplitter::splitAll(text, QLatin1Char(','));
            const QString base = QFileInfo(name).completeBaseName();
            const QJsonDocument json
                = QJsonDocument::fromJson(readAll(folder + QStringLiteral("json/") + base + QStringLiteral(".json")));
            if (!json.isArray()) {
                // location_coordinates.json is one object whose values are not
                // those of its CSV: the table above covers that case.
                qWarning("%s: the package's JSON is no array, skipped", qPrintable(name));
                continue;
            }
            const QJsonArray expected = json.array();
            QVERIFY2(!records.isEmpty(), qPrintable(name));
            QJsonArray made;
            // Record 0 holds the keys, so objects start at record 1. In a record shorter than the
            // first, value(c) gives an empty string for the cells it lacks.
            for (int r = 1; r < records.size(); ++r) {
                QJsonObject object;
                for (int c = 0; c < records.first().size(); ++c)
                    object.insert(records.first().at(c), records.at(r).value(c));
                made.append(object);
            }
            QVERIFY2(made == expected, qPrintable(name + QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(made).toJson())));
        }
    }

    void detection_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("commas") << QByteArray("a,b,c;d") << ",";
        QTest::newRow("semicolons") << QByteArray("a;b;c,d") << ";";
        // One of each: the semicolon wins a tie with the comma.
        QTest::newRow("tie ; ,") << QByteArray("a;b,c") << ";";
        QTest::newRow("tabs") << QByteArray("a\tb\tc,d") << "\t";
        // With no delimiter in the line the answer is the tab.
        QTest::newRow("none") << QByteArray("abc") << "\t";
    }
    void detection()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, delimiter);
        QCOMPARE(QString(CCsvSplitter::detectDelimiter(line)), delimiter);
    }

    // A record may not grow past its limits: the splitting stops with the
    // line the record began on, and hands over nothing of that record.
    void splitterLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxCells");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<Records>("records");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("line");
        const int none = CCsvSplitter::NoError, cells = CCsvSplitter::TooManyCells,
                  text = CCsvSplitter::TooLong;
        QTest::newRow("within both") << "ab,c\r\nd\r\n" << 2 << 4 << Records{{"ab", "c"}, {"d"}} << none << 0;
        QTest::newRow("exactly at both") << "abcde\n" << 1 << 5 << Records{{"abcde"}} << none << 0;
        // A limit of 0 characters means no limit, as 0 cells does in the rows further down. The
        // third cell is the one too many.
        QTest::newRow("cells, first record") << "a,b,c\n" << 2 << 0 << Records{} << cells << 1;
        QTest::newRow("cells, later record") << "a,b\nc,d,e\n" << 2 << 0 << Records{{"a", "b"}} << cells << 2;
        QTest::newRow("quoted delimiters are no cells") << "\"a,b,c\",d\n" << 2 << 0 << Records{{"a,b,c", "d"}} << none << 0;
        QTest::newRow("line after blank and quoted lines")
            << "\r\n\r\nx\r\n\"a\nb\"\r\ny,z,w\n" << 2 << 0 << Records{{"x"}, {"a\nb"}} << cells << 6;
        QTest::newRow("CR LF is one line end, a lone CR one too")
            << "a\r\nb\rc\n\nd,e,f\r\n" << 2 << 0 << Records{{"a"}, {"b"}, {"c"}} << cells << 5;
        QTest::newRow("text") << "abcdef\n" << 0 << 5 << Records{} << text << 1;
        QTest::newRow("doubled quotes") << "\"abc\"\"de\"\n" << 0 << 5 << Records{} << text << 1;
        // Five delimiters exceed 4 characters although every cell is empty, so a record cannot
        // grow unnoticed through empty cells.
        QTest::newRow("delimiters") << ",,,,,\n" << 0 << 4 << Records{} << text << 1;
        QTest::newRow("line ends inside quotes") << "\"\n\n\n\n\n\n\"\n" << 0 << 5 << Records{} << text << 1;
        QTest::newRow("open quote to the end")
            << "x\n\"abc\ndef\nghi" << 0 << 8 << Records{{"x"}} << text << 2;
    }
    void splitterLimits()
    {
        QFETCH(QString, text);
        QFETCH(int, maxCells);
        QFETCH(int, maxChars);
        QFETCH(Records, records);
        QFETCH(int, error);
        QFETCH(int, line);
        // In one piece and a character at a time (CR and LF in two pieces).
        for (const int piece : {1 << 16, 1}) {
            Records handed;
            CCsvSplitter splitter(QLatin1Char(','), [&handed](const QStringList &r) {
                handed << r;
                return true;
            });
            // Both limits are set before the first feed, so that the first record is held to them
            // too.
            splitter.setMaxCells(maxCells);
            splitter.setMaxChars(maxChars);
            bool going = true;
            for (int at = 0; at < text.size() && going; at += piece)
                going = splitter.feed(text.mid(at, piece));
            QCOMPARE(splitter.finish(), error == CCsvSplitter::NoError);
            // The error has to show in feed already, not only in finish, or a caller would go on
            // reading a file that is already refused.
            QCOMPARE(going, error == CCsvSplitter::NoError);
            QCOMPARE(handed, records);
            QCOMPARE(int(splitter.error()), error);
            // The same line is expected for both piece sizes, so a CR LF cut in two must still
            // count once.
            QCOMPARE(splitter.errorLine(), line);
        }
    }

    // ---- The head of a file ----

    // Columns named by field ID or title, in the standard book collection.
    void headerColumns_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("fields"); // the field ID each column fills, "-" none
        QTest::newRow("IDs") << QStringList{"title", "authors", "nope"} << QStringList{"title", "authors", "-"};
        // Titles match without regard to case and surrounding blanks. A title can differ from the
        // ID: R.Year is the title of the field date.
        QTest::newRow("titles, case and blanks")
            << QStringList{" TITLE ", "authors", "Isbn / id", "R.Year"} << QStringList{"title", "authors", "id", "date"};
        // The second cell is the exact ID and wins over the title before it, so column order alone
        // does not decide.
        QTest::newRow("an ID keeps its field from a title") << QStringList{"Title", "title"} << QStringList{"-", "title"};
        QTest::newRow("one column a title") << QStringList{"Rating", "rating "} << QStringList{"rating", "-"};
        // Neither cell is the exact ID, so both match by title and the first column takes the
        // field.
        QTest::newRow("two titles of one field") << QStringList{"TITLE", "Title"} << QStringList{"title", "-"};
        QTest::newRow("empty cells") << QStringList{"", "  "} << QStringList{"-", "-"};
    }
    void headerColumns()
    {
        QFETCH(QStringList, cells);
        QFETCH(QStringList, fields);
        CDataFile data(nullptr, nullptr, false);
        constructBaseFile(&data, QStringLiteral("Books"), QImage(), QString());
        QStringList named;
        // There is one entry for each cell, negative where it names no field. Turning indices into
        // IDs makes a failed comparison readable.
        for (const int field : CCsvHeader::columns(&data, cells))
            named << (field < 0 ? QStringLiteral("-") : data.doc.fields.at(field).fieldId);
        QCOMPARE(named, fields);
    }

    void titlesRow_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<bool>("titles");
        QTest::newRow("titles") << QStringList{"title", "authors"} << QStringList{"Title", "Authors"} << true;
        QTest::newRow("case and blanks") << QStringList{"title", "authors"} << QStringList{" TITLE", "authors "} << true;
        // One cell that is not its field's title makes the row an item, so a book called "Title"
        // is not dropped.
        QTest::newRow("an item") << QStringList{"title", "authors"} << QStringList{"Title", "Ann Lee"} << false;
        // No field is called shelf, so A1 has nothing to match and does not count against the row.
        QTest::newRow("columns of no field aside")
            << QStringList{"title", "shelf"} << QStringList{"Title", "A1"} << true;
        QTest::newRow("header of titles, again") << QStringList{"Title", "R.Year"} << QStringList{"title", "r.year"} << true;
        QTest::newRow("other cell count") << QStringList{"title", "authors"} << QStringList{"Title"} << false;
        // With no column matched there is nothing to compare, and that must not pass as a match,
        // or the first item would be skipped.
        QTest::newRow("no field named") << QStringList{"x", "y"} << QStringList{"x", "y"} << false;
    }
    void titlesRow()
    {
        QFETCH(QStringList, header);
        QFETCH(QStringList, second);
        QFETCH(bool, titles);
        CDataFile data(nullptr, nullptr, false);
        constructBaseFile(&data, QStringLiteral("Books"), QImage(), QString());
        // The second record is judged by the fields that the header's columns fill, not by the
        // header's own wording.
        QCOMPARE(CCsvHeader::isTitlesRow(&data, second, CCsvHeader::columns(&data, header)), titles);
    }
};

PK_TEST_MAIN(TestCsvSplitter)
#include "tst_csvsplitter.moc"
