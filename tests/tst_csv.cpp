// CSV options dialog, export and import: the record splitter and delimiter
// detection, byte-exact exports in every encoding (checked against iconv),
// import conversions and guards, and a round trip through the main window.
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTextCodec>
#include <QTimer>
#include <QTreeView>

#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "browse/listwidget.h"
#include "categories/categorylist.h"
#include "collection/constructbasefile.h"
#include "csv/csvcells.h"
#include "csv/csvheader.h"
#include "csv/csvsplitter.h"
#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "browsefixture.h"
#include "itemcommandsfixture.h"
#include "seams/modaldriver.h"
#include "screenshot.h"
#include "collection/storage.h"
#include "testenv.h"
#include "widgets/progressdialog.h"

#include <sys/resource.h>

namespace {
// Alias for reaching the static parts of the fixture, the field positions such as FTitle and
// askedTexts(), so the lambdas that prepare a collection need not capture the member f.
typedef CItemCommandsFixture F;
// One QStringList per record, one string per cell. A QList of a known metatype is a metatype
// itself, so Records works as a QTest data column without a declaration of its own.
typedef QList<QStringList> Records;

// Answers the next CSV options window with a delimiter and codec name.
void answerOptions(const QString &delimiter, const QString &encoding, bool accept = true)
{
    // The handler runs later, when the command under test opens its dialog, and by then the
    // caller's temporaries may be gone. The capture is therefore by value, which also copies the
    // two strings passed by reference.
    CUiSeam::setDialogHandler([=](QDialog *dialog) {
        CCSVTransferDlgWin *window = qobject_cast<CCSVTransferDlgWin *>(dialog);
        if (!window)
            return false;
        CCSVTransferDlg *dlg = window->m_dlg;
        // Choices are looked up by item data, not by visible text: the Tab entry is found as "\t"
        // and the detection entry as "Auto". A value the box does not hold gives index -1, which
        // clears the selection instead of keeping the old one.
        dlg->m_delimiterBox->setCurrentIndex(dlg->m_delimiterBox->findData(delimiter));
        dlg->m_encodingBox->setCurrentIndex(dlg->m_encodingBox->findData(encoding));
        // Without OnOk() the window counts as answered but not accepted, which is how
        // optionsDialog() plays a cancelled dialog.
        if (accept)
            dlg->OnOk();
        return true;
    });
}

// The bytes iconv makes of a UTF-8 text (the independent encoder).
QByteArray iconv(const QByteArray &utf8, const QString &to)
{
    QProcess process;
    process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                            QStringLiteral("-t"), to});
    process.write(utf8);
    // Closing the write channel gives iconv its end of input. Without it iconv would go on waiting
    // for text, and waitForFinished() would run into its timeout.
    process.closeWriteChannel();
    process.waitForFinished();
    // If iconv can't be started this is empty, so a comparison with the bytes of a real export
    // fails instead of passing by accident.
    return process.readAllStandardOutput();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that can't be opened apart from an empty one, and it turns up
    // readable in the failure message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY leaves just this helper when it fails: the test is marked as failed, but the caller
    // runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is closed, and its buffer written out, when it goes out of scope, so the bytes are
    // on disk before a caller hands the path to the import.
    file.write(bytes);
}

// The header rows of the fixture collection, as the export writes them.
QByteArray headerRows(const char *delimiter)
{
    QByteArray ids, row;
    for (const char *id : {"title", "price", "count", "date", "notes", "rating", "tags", "authors",
                           "total", "place", "id", "thumb", "images"}) {
        row += (row.isEmpty() ? "" : delimiter) + QByteArray("\"") + id + "\"";
    }
    // An export starts with a row of field IDs and a row of field titles. The fixture's titles
    // equal its IDs, so the same row is returned twice. importRows() relies on this too: the
    // import takes the second row for titles and skips it.
    return row + "\r\n" + row + "\r\n";
}

bool isRed(const QColor &color)
{
    // The tolerance is for stored pictures, which are JPEG: pure red comes back slightly off, so
    // an exact comparison with 255, 0, 0 could fail.
    return color.red() > 240 && color.green() < 16 && color.blue() < 16;
}

quint32 crc32(const QByteArray &bytes)
{
    // Bitwise CRC-32 as PNG chunks use it: the register starts with all bits set and is
    // complemented at the end. Slow, but it is run on 17 bytes only.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be
        // sign-extended and flip the upper 24 bits of the register as well.
        crc ^= quint8(byte);
        // The mask 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in for a set bit and left out for a clear one, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The fixture collection with titles that differ from the field IDs.
void giveTitles(CDataFile *data)
{
    // With titles that differ from the IDs a test can tell which of the two a header cell was
    // matched by. The other fields keep the titles the fixture gave them.
    data->doc.fields[CItemCommandsFixture::FTitle].title = QStringLiteral("Book Title");
    data->doc.fields[CItemCommandsFixture::FCount].title = QStringLiteral("How Many");
    data->doc.fields[CItemCommandsFixture::FAuthors].title = QStringLiteral("Written By");
}

QStringList rowsOf(const QVector<CDataFile::sPersonInfo> &persons)
{
    // The names come out as "Ann|Lee", so a wrong split between first and last name shows up in a
    // comparison. The list order is kept and is thus compared too.
    QStringList rows;
    for (const CDataFile::sPersonInfo &p : persons)
        rows << p.firstName + QLatin1Char('|') + p.lastName;
    return rows;
}

// The address space this process has mapped, in KiB.
long mappedKiB()
{
    // This file exists on Linux; elsewhere the result is -1, which importUnderMemoryLimit()
    // rejects before it works out a limit from it.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmSize:   123456 kB": mid(7) drops the label, trimmed() the
        // padding, and the part before the next blank is the number.
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The visible label texts of a box window.
QString boxText(QWidget *window)
{
    // findChildren() descends through nested widgets, so labels inside layout containers are found
    // as well. Callers search the joined text with contains(), since the box may have further
    // labels.
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

QImage testPicture(QColor color)
{
    // One flat colour survives JPEG compression nearly unchanged, so a test can recognise a stored
    // picture by a single pixel.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The item positions of the list's rows, top to bottom.
QVector<int> listedPositions(CVuzerized *c)
{
    // Positions in the collection are collected rather than titles, because they tell items with
    // equal titles apart.
    QVector<int> positions;
    for (int row = 0; row < c->m_listWidget->m_table->rowCount(); ++row)
        positions << c->rowItemPosition(row);
    return positions;
}

// What the list and the tree show when built in one synchronous pass from
// the collection as it is: the items passing the filter sorted by the
// header's column, equal rows in collection order, and a fresh tree of the
// same grouping field.
void syncRefresh(CVuzerized *c, QVector<int> &positions, QStringList &tree)
{
    // Column and direction are taken from the header the user sees, so the rebuild follows
    // whatever sorting the test has set up.
    const QHeaderView *header = c->m_listWidget->m_table->horizontalHeader();
    // A model of its own on the same data file: the rebuild sorts its own rows and leaves those of
    // the visible table alone, which are compared with it afterwards.
    CItemTableModel model(c->m_dataFile);
    model.setContent(c->m_localRes->listColumns, c->m_dataFile->passingItems(), c->m_reverseAuthorNames);
    // The order for equal rows is set up ahead of the real sort, so that titles such as the four
    // "a" of the refresh test have one definite sequence to compare with.
    model.sortByPositionNext(header->sortIndicatorSection(), header->sortIndicatorOrder(), 0);
    model.sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    positions = model.rowPositions();
    CCategoryList fresh(c->m_settings, nullptr);
    // Fills the menu of the fresh list from the data file; the code below reads fieldActions only
    // after this.
    fresh.updateMenu(c->m_dataFile);
    const int chosen = c->m_categoryList->checkedFieldPos;
    // The chosen field is used as an index, so it is first held against the number of actions; a
    // value outside leaves the fresh tree with its own grouping. If the action is already checked,
    // the tree groups by that field and nothing needs switching.
    if (chosen >= 0 && chosen < fresh.fieldActions.size() && !fresh.fieldActions.at(chosen)->isChecked()) {
        // setChecked() does not emit triggered(), which a click by the user would, so the change
        // handler is called by hand right after it. The order counts: the handler has to find the
        // new action checked.
        fresh.fieldActions.at(chosen)->setChecked(true);
        fresh.OnCatChange();
    }
    // The two trees are separate widgets and share no items, so they are compared as lines of
    // text.
    tree = pkTreeLines(fresh.categoryTree);
}
} // namespace

// The private slots are the tests; the functions above them are no slots, so QTest does not run
// them by themselves. All tests share the fixture f, which init() and cleanup() set up and tear
// down around each data row. A typical test writes and opens a collection, scripts the dialogs,
// triggers the command and then checks the collection, the message texts and the files.
class TestCsv : public QObject
{
    Q_OBJECT
    CItemCommandsFixture f;

    // Scripts the options window and the file choice before running the command, because the
    // command asks for both while it runs. The path comes back as it was scripted: if the export
    // adds an extension, the caller has to add it too, as exportEncodings() does for "out".
    QString exportTo(const QString &name, const QString &delimiter, const QString &encoding,
                     const std::function<void()> &command)
    {
        answerOptions(delimiter, encoding);
        const QString path = f.path(name);
        CUiSeam::setScriptedPaths({{path}});
        command();
        return path;
    }

    void importFile(const QString &path, const QString &delimiter = QStringLiteral("Auto"),
                    const QString &encoding = QStringLiteral("UTF-8"))
    {
        answerOptions(delimiter, encoding);
        CUiSeam::setScriptedPaths({{path}});
        // Triggering a disabled action does nothing, which in the tests that expect no change
        // would look like a correct import.
        QVERIFY(f.c()->m_actImportCsv->isEnabled());
        // The import has ended when trigger() returns, although it turns the event loop on its
        // way. Callers can therefore check the items and messages at once; the list and the tree
        // may still be catching up, see compareWithSynchronousRebuild().
        f.c()->m_actImportCsv->trigger();
    }

    // Imports the lines (UTF-8, ",") below the fixture's header rows.
    int importRows(const QByteArray &rows)
    {
        // Counting the difference lets a test call this several times on one collection; a skipped
        // record simply adds nothing to the result.
        const int before = f.data()->doc.items.size();
        const QString path = f.path(QStringLiteral("in.csv"));
        // The header has thirteen columns, so a record needs thirteen cells to become an item;
        // with fewer or more it is counted as skipped.
        writeFile(path, headerRows(",") + rows);
        importFile(path);
        return f.data()->doc.items.size() - before;
    }

    // The collection must not be empty. The item stays owned by the document, and after an import
    // it is the last record that was accepted.
    CDataFile::slinedata *last() const { return f.data()->doc.items.last(); }

    // Imports the file with the closing box shown for real: its texts, and
    // its picture saved under shotName.
    QString importShowingTheBox(const QString &path, const QString &boxTitle, const QString &shotName)
    {
        // Takes the scripted answers away, so that the closing box really opens and has to be
        // clicked by the driver.
        CInfoDlgWin::clearScript();
        QString shown;
        QImage shot;
        CModalDriver driver;
        // The texts and the picture are taken before the click, since the Ok button closes the box
        // and its labels would no longer be visible.
        driver.act(
                  [&](QWidget *window) {
                      shown = boxText(window);
                      shot = pkSaveShot(window, shotName);
                  },
                  boxTitle)
            .click(QStringLiteral("Ok"), boxTitle);
        // The driver has to be running before the import starts: the box blocks importFile() until
        // something presses Ok.
        driver.start(60000);
        importFile(path);
        // Puts box scripting back with an empty script, so that later imports in the same test are
        // answered without a driver again.
        CInfoDlgWin::setScriptedAnswers({});
        // QVERIFY can't be used in a function that returns a string, so failures are returned as
        // text in angle brackets. The callers' contains() checks then miss their phrase and print
        // this text instead.
        if (!driver.errors().isEmpty())
            return QStringLiteral("<driver: ") + driver.errors().join(QStringLiteral("; ")) + QLatin1Char('>');
        // The labels may hold the right text and still not be painted. A margin of 10 pixels, and
        // 40 at the bottom, is left out, so that the frame or the button does not count as drawn
        // text.
        if (!pkHasInk(shot, shot.rect().adjusted(10, 10, -10, -40)))
            return QStringLiteral("<no text drawn>");
        return shown;
    }

    // After an import: the list and the tree (once it followed) against a
    // synchronous rebuild of the collection of count items, whose rows and
    // tree lines come back.
    void compareWithSynchronousRebuild(int count, QVector<int> &expected, QStringList &tree)
    {
        // The list and the tree follow an import with a delay, so this turns the event loop until
        // nothing is pending, for at most 30 seconds. Comparing earlier could meet a
        // half-refreshed list.
        QTRY_VERIFY_WITH_TIMEOUT(!f.c()->hasPendingListWork(), 30000);
        syncRefresh(f.c(), expected, tree);
        // A failed comparison here returns to the caller, not out of the test, which is why
        // callers look at QTest::currentTestFailed() before they use the results.
        QCOMPARE(expected.size(), count);
        QCOMPARE(listedPositions(f.c()), expected);
        QCOMPARE(pkTreeLines(f.c()->m_categoryList->categoryTree), tree);
        QCOMPARE(tree.value(0), QStringLiteral("All (%1)").arg(count));
    }

private slots:
    void initTestCase() { pkPrepareTestEnvironment(); }
    void cleanupTestCase() { pkFinishTestEnvironment(); }
    // QTest calls this before each data row, not once per test function, so items, messages and
    // files of one row can't reach the next.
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
        // An empty line makes no record at all, whichever line end closes it, so the three line
        // ends in a row leave just "a" and "b".
        QTest::newRow("blank lines") << "a\r\n\r\n\nb\n" << Records{{"a"}, {"b"}};
        QTest::newRow("leading empty line") << "\r\na,b\n" << Records{{"a", "b"}};
        QTest::newRow("no final line end") << "a,b\nc,d" << Records{{"a", "b"}, {"c", "d"}};
        QTest::newRow("quoted delimiter") << "\"a,b\",c\n" << Records{{"a,b", "c"}};
        QTest::newRow("quoted line breaks") << "\"a\r\nb\n\nc\",d\n" << Records{{"a\r\nb\n\nc", "d"}};
        QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",x\n" << Records{{"say \"hi\"", "x"}};
        // Of the six quotes the outer two open and close the cell and the inner four are two
        // doubled quotes, which leaves two quote characters. The second cell is quoted but empty.
        QTest::newRow("only quotes") << "\"\"\"\"\"\",\"\"\n" << Records{{"\"\"", ""}};
        // A line of delimiters is not a blank line: two commas part three empty cells, and the
        // record is kept.
        QTest::newRow("empty cells") << ",,\n" << Records{{"", "", ""}};
        QTest::newRow("json") << "\"{\"\"a\"\": 1}\"\n" << Records{{"{\"a\": 1}"}};
        QTest::newRow("utf8") << QString::fromUtf8("\"ü\",\"★\"\n") << Records{{QString::fromUtf8("ü"), QString::fromUtf8("★")}};
        // A quote opens a quoted cell only at the start of a cell. Inside text that began without
        // one, as in these coordinates, it is an ordinary character.
        QTest::newRow("quote inside unquoted text") << QString::fromUtf8("37°36'37.8\"N,x\n") << Records{{QString::fromUtf8("37°36'37.8\"N"), "x"}};
        // A quote that is not closed swallows delimiters and line ends up to the end of the text.
        // The splitter still hands the rest over as one cell; it is the import that drops such a
        // record for its cell count.
        QTest::newRow("unbalanced") << "\"a,b\nc\n" << Records{{"a,b\nc\n"}};
        // Text after the closing quote is appended to the cell, and a further quote there is
        // literal, so the first cell is ab"c. The second cell opens and closes empty and then
        // takes the d.
        QTest::newRow("text after closing quote") << "\"a\"b\"c,\"\"d\n" << Records{{"ab\"c", "d"}};
        // Doubled quotes are folded into one only inside a quoted cell; in a cell that began with
        // x both of them stay.
        QTest::newRow("quotes inside plain runs") << "x\"\"y,\"\",z\"\r\n" << Records{{"x\"\"y", "", "z\""}};
    }
    void splitter()
    {
        QFETCH(QString, text);
        QFETCH(Records, records);
        QCOMPARE(CCsvSplitter::splitAll(text, QLatin1Char(',')), records);
        // Fed one character at a time (a doubled quote split across reads).
        Records pieces;
        // The callback gets one finished record at a time; returning true lets the splitting go
        // on.
        CCsvSplitter splitter(QLatin1Char(','), [&pieces](const QStringList &r) {
            pieces << r;
            return true;
        });
        // Single characters put a boundary between CR and LF, and between the two quotes of a
        // pair, so the splitter has to carry its state from one feed() to the next.
        for (const QChar ch : text)
            splitter.feed(QString(ch));
        // Without finish() a last record that no line end closes, such as c,d in "a,b\nc,d", would
        // not be handed over.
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
        // The package is optional, so its absence skips the test; otherwise the loop would run
        // over no cases and pass without checking anything.
        if (cases.isEmpty())
            QSKIP("csv-spectrum is not installed (scripts/setup.sh, pk_install_csv_spectrum)");
        for (const QString &name : cases) {
            // One case (location_coordinates) is Latin-1, not UTF-8.
            const QByteArray bytes = readAll(folder + QStringLiteral("csvs/") + name);
            QTextCodec::ConverterState state;
            // The converter state counts the byte sequences that are not valid UTF-8. If there are
            // any, the whole text is read again as Latin-1, where each byte stands for a character
            // and no decoding can fail.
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
            // Starts at 1, since record 0 holds the keys.
            for (int r = 1; r < records.size(); ++r) {
                QJsonObject object;
                // value(c) gives an empty string for a record shorter than the header, where at(c)
                // would assert.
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
        // One of each: on a tie the semicolon goes before the comma.
        QTest::newRow("tie ; ,") << QByteArray("a;b,c") << ";";
        QTest::newRow("tabs") << QByteArray("a\tb\tc,d") << "\t";
        // With no candidate in the line the tab is the answer, and the line is then read as a
        // single cell.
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
        // The delimiter counts as a character of the record: "ab,c" has two cells and four
        // characters and so just meets both limits. The counts start anew with the next record.
        QTest::newRow("within both") << "ab,c\r\nd\r\n" << 2 << 4 << Records{{"ab", "c"}, {"d"}} << none << 0;
        QTest::newRow("exactly at both") << "abcde\n" << 1 << 5 << Records{{"abcde"}} << none << 0;
        // A limit of 0 means no limit, so the rows with a zero test the other bound alone.
        QTest::newRow("cells, first record") << "a,b,c\n" << 2 << 0 << Records{} << cells << 1;
        QTest::newRow("cells, later record") << "a,b\nc,d,e\n" << 2 << 0 << Records{{"a", "b"}} << cells << 2;
        QTest::newRow("quoted delimiters are no cells") << "\"a,b,c\",d\n" << 2 << 0 << Records{{"a,b,c", "d"}} << none << 0;
        QTest::newRow("line after blank and quoted lines")
            << "\r\n\r\nx\r\n\"a\nb\"\r\ny,z,w\n" << 2 << 0 << Records{{"x"}, {"a\nb"}} << cells << 6;
        QTest::newRow("CR LF is one line end, a lone CR one too")
            << "a\r\nb\rc\n\nd,e,f\r\n" << 2 << 0 << Records{{"a"}, {"b"}, {"c"}} << cells << 5;
        QTest::newRow("text") << "abcdef\n" << 0 << 5 << Records{} << text << 1;
        // Even with the doubled quote folded into one, the cell abc"de has six characters and is
        // over the limit of five.
        QTest::newRow("doubled quotes") << "\"abc\"\"de\"\n" << 0 << 5 << Records{} << text << 1;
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
            splitter.setMaxCells(maxCells);
            splitter.setMaxChars(maxChars);
            bool going = true;
            // Feeding stops as soon as feed() returns false. finish() has to report the failure as
            // well, so a caller that looks at its result alone still notices it.
            for (int at = 0; at < text.size() && going; at += piece)
                going = splitter.feed(text.mid(at, piece));
            QCOMPARE(splitter.finish(), error == CCsvSplitter::NoError);
            QCOMPARE(going, error == CCsvSplitter::NoError);
            QCOMPARE(handed, records);
            QCOMPARE(int(splitter.error()), error);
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
        // Titles are matched without regard to case and surrounding blanks. "Isbn / id" and
        // "R.Year" are the titles of the fields id and date, whose IDs look quite different.
        QTest::newRow("titles, case and blanks")
            << QStringList{" TITLE ", "authors", "Isbn / id", "R.Year"} << QStringList{"title", "authors", "id", "date"};
        // An exact ID goes before a title wherever it stands: the second cell is the ID itself, so
        // the first one, which matches merely as a title, is left without a field.
        QTest::newRow("an ID keeps its field from a title") << QStringList{"Title", "title"} << QStringList{"-", "title"};
        // "rating " with its blank is no exact ID, so both cells match as titles, and then the
        // first one takes the field.
        QTest::newRow("one column a title") << QStringList{"Rating", "rating "} << QStringList{"rating", "-"};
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
        // columns() gives one entry per header cell: the position of the field, or a negative
        // number for a cell that names none.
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
        QTest::newRow("an item") << QStringList{"title", "authors"} << QStringList{"Title", "Ann Lee"} << false;
        // The column "shelf" belongs to no field, so its cell "A1" is not compared and does not
        // stop the row from counting as titles.
        QTest::newRow("columns of no field aside")
            << QStringList{"title", "shelf"} << QStringList{"Title", "A1"} << true;
        QTest::newRow("header of titles, again") << QStringList{"Title", "R.Year"} << QStringList{"title", "r.year"} << true;
        QTest::newRow("other cell count") << QStringList{"title", "authors"} << QStringList{"Title"} << false;
        // The two rows are equal, but no column names a field, so there is no title that could
        // confirm the second row.
        QTest::newRow("no field named") << QStringList{"x", "y"} << QStringList{"x", "y"} << false;
    }
    void titlesRow()
    {
        QFETCH(QStringList, header);
        QFETCH(QStringList, second);
        QFETCH(bool, titles);
        CDataFile data(nullptr, nullptr, false);
        constructBaseFile(&data, QStringLiteral("Books"), QImage(), QString());
        QCOMPARE(CCsvHeader::isTitlesRow(&data, second, CCsvHeader::columns(&data, header)), titles);
    }

    // ---- Options dialog ----

    void optionsDialog()
    {
        f.writeAndOpen(0);
        // The last argument selects the direction, 1 for import and 0 for export. The import
        // window has four delimiter choices, the export window three: detection makes sense only
        // for a file that already exists.
        CCSVTransferDlgWin importWin(f.data(), f.c()->m_settings, f.c(), 1);
        QComboBox *delimiters = importWin.m_dlg->m_delimiterBox;
        QCOMPARE(delimiters->count(), 4);
        QCOMPARE(delimiters->currentData().toString(), QStringLiteral("Auto"));
        // Four Unicode encodings and the eight Windows code pages 1251 to 1258; index 4, checked
        // below, is therefore the first code page.
        QCOMPARE(importWin.m_dlg->m_encodingBox->count(), 12);
        QCOMPARE(importWin.m_dlg->encoding(), QStringLiteral("UTF-8"));
        QCOMPARE(importWin.m_dlg->m_encodingBox->itemData(4).toString(), QStringLiteral("Windows-1251"));
        delimiters->setCurrentIndex(delimiters->findText(QStringLiteral("Tab")));
        QCOMPARE(importWin.m_dlg->delimiter(), QStringLiteral("\t"));

        CCSVTransferDlgWin exportWin(f.data(), f.c()->m_settings, f.c(), 0);
        QCOMPARE(exportWin.m_dlg->m_delimiterBox->count(), 3);
        QCOMPARE(exportWin.m_dlg->delimiter(), QStringLiteral(","));
        QCOMPARE(exportWin.windowTitle(), QStringLiteral("Export"));

        // Return and Escape do nothing; the close button leaves it unaccepted.
        exportWin.show();
        for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
            QTest::keyClick(&exportWin, Qt::Key(key));
            QVERIFY(exportWin.isVisible());
        }
        const QImage shot = pkSaveShot(&exportWin, QStringLiteral("csv-options.png"));
        QVERIFY(pkHasInk(shot, QRect(25, 15, 100, 50)));
        exportWin.close();
        QCOMPARE(exportWin.m_dlg->m_accepted, 0);

        // A cancelled options dialog asks for no file.
        answerOptions(QStringLiteral(","), QStringLiteral("UTF-8"), false);
        f.c()->OnExportCSV();
        // No recorded call means the command returned before it asked for a path.
        QCOMPARE(CUiSeam::calls().size(), 0);
    }

    // ---- Export ----

    void exportEncodings_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("iconvName");
        QTest::newRow("UTF-8") << "UTF-8" << "UTF-8";
        // iconv's UTF-16LE writes no byte-order mark, so this row expects the plain UTF-16 export
        // to be little-endian and without a mark. With the name UTF-16 iconv would put one in
        // front.
        QTest::newRow("UTF-16") << "UTF-16" << "UTF-16LE";
        QTest::newRow("UTF-16BE") << "UTF-16BE" << "UTF-16BE";
        QTest::newRow("UTF-16LE") << "UTF-16LE" << "UTF-16LE";
        for (int page = 1251; page <= 1258; ++page)
            QTest::newRow(qPrintable(QString::number(page)))
                << QStringLiteral("Windows-%1").arg(page) << QStringLiteral("WINDOWS-%1").arg(page);
    }
    void exportEncodings()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, iconvName);
        // The first item gets values that are hard to write: quotes, a line break, a negative
        // count, and an author with a comma in the name. A date packs the year above bit 16, the
        // month above bit 8 and the day below.
        f.writeAndOpen(1, [](CDataFile *data) {
            CDataFile::slinedata *item = data->doc.items.first();
            *item->values[F::FTitle].text() = QStringLiteral("A \"quoted\" title");
            *item->values[F::FNotes].text() = QStringLiteral("two\r\nlines");
            *item->values[F::FPrice].number() = 1234567;
            *item->values[F::FCount].integer() = -3;
            *item->values[F::FDate].integer() = (2021 << 16) | (3 << 8) | 9;
            *item->values[F::FRating].integer() = 3;
            // The numbers are positions in the field's list of choices: 0 and 2 are shown as "red;
            // blue; ", with a separator after the last one too.
            item->values[F::FTags].categorySet()->indexes = {0, 2};
            item->values[F::FAuthors].stringList()->names = QStringList{QStringLiteral("Doe, Jane"), QStringLiteral("Roe")};
            item->values[F::FPlace].location()->latitude = -33.9;
            item->values[F::FPlace].location()->longitude = 151.2;
            *item->values[F::FId].text() = QString("");
        });
        const QString path = exportTo(QStringLiteral("out"), QStringLiteral(";"), encoding,
                                      [this]() { f.c()->OnExportCSV(); });
        // Quoting is what keeps the "; " inside tags, authors and place from splitting cells, as
        // the delimiter is a semicolon as well. The price keeps its seven digits, while the total
        // has six significant ones: 2469134 becomes 2.46913e+06. The whole-collection export
        // writes a rating of 3 as asterisks, so the text can be encoded in the code pages too.
        const QByteArray expected
            = headerRows(";")
              + "\"A \"\"quoted\"\" title\";\"1234567\";\"-3\";\"03/09/2021\";\"two\r\nlines\";"
                "\"***\";\"red; blue; \";\"Doe, Jane; Roe\";\"2.46913e+06\";\"-33.9; 151.2\";\"\";\"\";\"\"\r\n";
        // The scripted path had no extension, and the export added .csv.
        const QByteArray written = readAll(path + QStringLiteral(".csv"));
        // QCOMPARE shortens long byte arrays in its message, so the full bytes are printed first.
        if (written != iconv(expected, iconvName))
            qWarning("%s", written.toHex().constData());
        QCOMPARE(written, iconv(expected, iconvName));
    }

    void exportTableCommands()
    {
        f.writeAndOpen(3, [](CDataFile *data) {
            *data->doc.items[1]->values[F::FRating].integer() = 2;
        });
        f.sortByTitle();
        // Nothing selected: the two header rows only.
        f.table()->clearSelection();
        QString path = exportTo(QStringLiteral("sel.txt"), QStringLiteral(","), QStringLiteral("UTF-8"),
                                [this]() { f.c()->OnExportCSVSel(false); });
        QCOMPARE(readAll(path), headerRows(","));
        f.selectRows({1});
        path = exportTo(QStringLiteral("sel2.csv"), QStringLiteral("\t"), QStringLiteral("UTF-8"),
                        [this]() { f.c()->m_actItemExportSelectedCsv->trigger(); });
        const QByteArray text = readAll(path);
        QVERIFY(text.startsWith(headerRows("\t")));
        QVERIFY2(text.contains("\"Item 02\"\t\"2.5\"\t\"1\""), text);
        // In contrast to the export of the whole collection, the export of the selected items
        // writes ratings as stars.
        QVERIFY2(text.contains(QString::fromUtf8("\"★★\"").toUtf8()), text);
        // Two header rows and one item.
        QCOMPARE(text.count("\r\n"), 3);
        // Visible: every row.
        path = exportTo(QStringLiteral("vis.csv"), QStringLiteral(","), QStringLiteral("UTF-8"),
                        [this]() { f.c()->m_actExportVisibleCsv->trigger(); });
        // Two header rows and the three items, whatever is selected.
        QCOMPARE(readAll(path).count("\r\n"), 5);
    }

    void exportFileThatCantBeCreated()
    {
        f.writeAndOpen(2);
        answerOptions(QStringLiteral(","), QStringLiteral("UTF-8"));
        // A folder that does not exist makes the file creation fail even for root, where missing
        // write permission would not.
        CUiSeam::setScriptedPaths({{QStringLiteral("/nonexistent-folder/out.csv")}});
        f.c()->OnExportCSV();
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Error: Can't create file!")});
    }

    // ---- Import ----

    void importConversions_data()
    {
        QTest::addColumn<QByteArray>("cells"); // title,price,count,date,rating,tags,place,time-free
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number sign and exponent") << QByteArray("-1.5e3") << "price" << "-1500";
        // The currency sign and the blank are passed over, and the comma is read as the decimal
        // point.
        QTest::newRow("number comma") << QByteArray("$ 12,5") << "price" << "12.5";
        QTest::newRow("integer sign") << QByteArray("-3") << "count" << "-3";
        // An integer field does not round or cut off: a text with a point is no integer and gives
        // 0, not 1.
        QTest::newRow("integer with point") << QByteArray("1.5") << "count" << "0";
        QTest::newRow("date") << QByteArray("12/24/1999") << "date" << "12/24/1999";
        QTest::newRow("date open parts") << QByteArray("-/-/-0001") << "date" << "-/-/-0001";
        // The month has eight bits in the packed date. Unbounded, 300 (0x12C) would carry a 1 into
        // the year and turn 2000 into 2001, so it is held at 255, and the test checks both parts.
        QTest::newRow("month 300 kept in range") << QByteArray("300/1/2000") << "date" << "<255>";
        QTest::newRow("rating asterisks") << QByteArray("***") << "rating" << "3";
        QTest::newRow("rating stars") << QByteArray("\xe2\x98\x85\xe2\x98\x85\xe2\x98\x85") << "rating" << "3";
        QTest::newRow("rating number") << QByteArray("3") << "rating" << "3";
        // Names are matched without regard to case and blanks; pink is not among the field's
        // choices and is dropped instead of being added.
        QTest::newRow("tags any case") << QByteArray("RED;  Blue ;pink") << "tags" << "red; blue; ";
        QTest::newRow("location sign") << QByteArray("-33.9; 151.25") << "place" << "-33.9; 151.25";
        QTest::newRow("authors empty parts") << QByteArray("Ann Bee;; ;") << "authors" << "Ann Bee";
    }
    void importConversions()
    {
        QFETCH(QByteArray, cells);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        f.writeAndOpen(0);
        const QString path = f.path(QStringLiteral("c.csv"));
        // One column and one record. The cell is quoted, so the comma in "$ 12,5" does not split
        // it.
        writeFile(path, "\"" + field.toUtf8() + "\"\r\n\"" + cells + "\"\r\n");
        importFile(path, QStringLiteral(","));
        QCOMPARE(f.data()->doc.items.size(), 1);
        const int position = f.data()->indexByFieldID(field);
        const CDataFile::slinedata *item = last();
        // "<255>" is a marker of this table, not a text the program shows: for that row the packed
        // integer is checked directly.
        if (shown == QLatin1String("<255>")) {
            QCOMPARE((*item->values.at(position).integer() >> 8) & 0xff, 255);
            QCOMPARE(*item->values.at(position).integer() >> 16, 2000);
            return;
        }
        QString text = CCsvCells::cellText(f.data(), item, position, CCsvCells::Asterisks);
        // A rating would be shown as asterisks, so the stored number is compared; this way all
        // three notations have to arrive at the same 3.
        if (field == QLatin1String("rating"))
            text = QString::number(*item->values.at(position).integer());
        QCOMPARE(text, shown);
        // The text alone could hide an empty name among the authors, so the names are counted too.
        if (field == QLatin1String("authors"))
            QCOMPARE(item->values.at(position).stringList()->names.size(), 1);
    }

    void importRecordsAndCounts()
    {
        f.writeAndOpen(0);
        // Two cells under a header of thirteen columns.
        QCOMPARE(importRows("\"a\",\"1\"\r\n"), 0); // too few cells
        QVERIFY(F::askedTexts().last().contains(QStringLiteral("0 items successfully imported")));
        QVERIFY(F::askedTexts().last().contains(QStringLiteral("skipped (wrong number of cells): 1")));
        // Nothing imported, nothing changed.
        QVERIFY(!f.data()->local.modified);
        QByteArray row = "\"x\",\"1\",\"2\",\"01/02/2003\",\"n\",\"*\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";
        // The three records end with LF, with CR and with the end of the file. The middle one has
        // a fourteenth cell and is skipped, which leaves two items.
        QCOMPARE(importRows(row + "\n" + row + ",\"extra\"\r" + row), 2);
        QVERIFY(F::askedTexts().last().startsWith(QStringLiteral("Import: 2 items")));
        QVERIFY(f.data()->local.modified);
        QCOMPARE(f.table()->rowCount(), 2);
        QVERIFY(last()->staticId != 0);
    }

    void importEncodings()
    {
        f.writeAndOpen(0);
        // A five-letter Cyrillic word as UTF-8 bytes; in Windows-1251 it takes one byte a letter,
        // so reading it with a wrong encoding gives a different title.
        const QByteArray utf8 = QByteArray("title\r\n\"") + "\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0" + "\"\r\n";
        QString path = f.path(QStringLiteral("cp.csv"));
        writeFile(path, iconv(utf8, QStringLiteral("WINDOWS-1251")));
        importFile(path, QStringLiteral("Auto"), QStringLiteral("Windows-1251"));
        QCOMPARE(*last()->values.at(F::FTitle).text(), QString::fromUtf8("\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0"));
        // A UTF-16 byte-order mark wins over the chosen encoding.
        path = f.path(QStringLiteral("u16.csv"));
        writeFile(path, iconv(utf8, QStringLiteral("UTF-16")));
        // iconv may choose either byte order, but the file must start with a mark, or the import
        // below would not test what the mark does.
        QVERIFY(readAll(path).startsWith("\xff\xfe") || readAll(path).startsWith("\xfe\xff"));
        // The chosen encoding is wrong on purpose: the title can come out right only if the mark
        // overrides it.
        importFile(path, QStringLiteral(","), QStringLiteral("Windows-1252"));
        QCOMPARE(f.data()->doc.items.size(), 2);
        QCOMPARE(*last()->values.at(F::FTitle).text(), QString::fromUtf8("\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0"));
    }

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
        // The open quote turns everything from "broken" on into one cell. The header has two
        // columns, so that record is dropped and only "ok" is added.
        writeFile(path, "title,count\r\n\"ok\",1\r\n\"broken,2\r\nz,3\r\n");
        importFile(path);
        QCOMPARE(f.data()->doc.items.size(), 2);
    }

    void importPicturesStayInsideTheFolder()
    {
        f.writeAndOpen(0);
        // The CSV goes into csv/, so pics/a.png lies below its folder while outside.png lies one
        // level above.
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("csv/pics"))));
        QVERIFY(testPicture(Qt::red).save(f.path(QStringLiteral("csv/pics/a.png"))));
        QVERIFY(testPicture(Qt::blue).save(f.path(QStringLiteral("outside.png"))));
        // A 30,000 x 30,000 picture: only its size is read, then it is refused.
        {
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
            // After the 8-byte signature and the 4-byte chunk length, offset 12 holds the type
            // IHDR and 13 bytes of data, 17 in all. Width and height follow the type as big-endian
            // numbers, at 4 and 8 in this copy; 30000 is 0x7530 and gives the bytes 00 00 75 30.
            const quint32 side = 30000;
            for (int i = 0; i < 4; ++i) {
                ihdr[4 + i] = char(side >> (24 - 8 * i));
                ihdr[8 + i] = char(side >> (24 - 8 * i));
            }
            // The sum covers the chunk's type and data but not its length. With a wrong sum the
            // picture could be refused as damaged, and its size would not be put to the test.
            const quint32 crc = crc32(ihdr);
            for (int i = 0; i < 4; ++i)
                ihdr.append(char(crc >> (24 - 8 * i)));
            // 21 bytes are replaced: the 17 of type and data and the 4 of the old checksum.
            bytes.replace(12, 21, ihdr);
            png.write(bytes);
        }
        const QString path = f.path(QStringLiteral("csv/in.csv"));
        // One cell names five files, a line each: a picture below the folder, the outside one by
        // relative and by absolute path, the oversized one, and a name for which no file was made.
        // Only the first may be stored.
        writeFile(path, "title,images\r\ntitle,images\r\n\"one\",\"pics/a.png\r\n../outside.png\r\n"
                            + f.path(QStringLiteral("outside.png")).toUtf8()
                            + "\r\nhuge.png\r\nnotes.txt\"\r\n");
        importFile(path);
        QCOMPARE(f.data()->doc.items.size(), 1);
        const SDTImageList *pictures = last()->values.at(F::FImages).imageList();
        QCOMPARE(pictures->images.size(), 1);
        const QStringList asked = F::askedTexts();
        QVERIFY2(asked.join('|').contains(QStringLiteral("huge.png corrupted or is too large")), qPrintable(asked.join('|')));
        // Both ways of naming outside.png are counted, the one with ../ and the absolute path.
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
        // A column that fits no field does not stop the import: its cells are ignored, and the
        // closing message names the column.
        QTest::newRow("titles in other case, a column of no field")
            << QByteArray("\"book title\",Shelf,HOW MANY\r\nAlpha,A1,1\r\nBeta,B2,2\r\n")
            << QStringList{"Alpha", "Beta"}
            << two + "\r\nColumns not imported (no field of that ID or title): \"Shelf\"";
        QTest::newRow("IDs, then titles") << QByteArray("title,count\r\nBook Title,How Many\r\nAlpha,1\r\n")
                                          << QStringList{"Alpha"} << oneSkipped;
        QTest::newRow("titles, then titles again")
            << QByteArray("Book Title,How Many\r\nbook title, how many \r\nAlpha,1\r\n") << QStringList{"Alpha"}
            << oneSkipped;
        // One title cell is not enough: the count column holds 1 instead of "How Many", so the
        // record is data and becomes an item titled "Book Title".
        QTest::newRow("second record partly titles")
            << QByteArray("title,count\r\nBook Title,1\r\nBeta,2\r\n") << QStringList{"Book Title", "Beta"} << two;
        // Only the record right after the header can be a titles row; the same cells further down
        // are imported.
        QTest::newRow("titles later are an item")
            << QByteArray("title,count\r\nAlpha,1\r\nBook Title,How Many\r\n") << QStringList{"Alpha", "Book Title"}
            << two;
    }
    void importHeaderForms()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, titles);
        QFETCH(QString, message);
        f.writeAndOpen(1, giveTitles);
        const QString path = f.path(QStringLiteral("head.csv"));
        writeFile(path, file);
        importFile(path);
        QCOMPARE(F::askedTexts(), QStringList{message});
        QCOMPARE(f.data()->doc.items.size(), 1 + titles.size());
        QCOMPARE(f.table()->rowCount(), 1 + titles.size());
        for (int i = 0; i < titles.size(); ++i) {
            const CDataFile::slinedata *item = f.data()->doc.items.at(1 + i);
            QCOMPARE(*item->values.at(F::FTitle).text(), titles.at(i));
            // The row for Alpha has the count 1 in each of the files, which proves that the count
            // column was matched and not just the title.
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
        // The message names twelve fields and puts an ellipsis for the rest; the fixture has
        // thirteen, so just "images" is left out.
        QCOMPARE(F::askedTexts(),
                 QStringList{QStringLiteral("Error: The first row of the file names no field of this collection.\r\n"
                                            "It should name the fields by their IDs or titles, such as: title, "
                                            "price, count, date, notes, rating, tags, authors, total, place, id, "
                                            "thumb, \u2026")});
        QCOMPARE(f.data()->doc.items.size(), 1);
        QVERIFY(!f.data()->local.modified);
        // The same file once more, this time with a real box, to see that the long text is drawn.
        const QString shown = importShowingTheBox(path, QStringLiteral("Error"), QStringLiteral("csv-import-no-field.png"));
        QVERIFY2(shown.contains(QStringLiteral("such as: title, price")), qPrintable(shown));
    }

    // A record over its bounds ends the import with a message, and nothing
    // of the file stays: no item, no person, no stored picture.
    void importUnreadableFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        // One good record comes first, with a new person and a picture, so the import has already
        // something to take back when it meets the bad record.
        const QByteArray head = "title,authors,images\r\n\"New\",\"Zed Zorn\",\"pic.png\"\r\n";
        const QString prefix = QStringLiteral("Error: The file is not a table this program can read: ");
        // 301 cells, over the bound for a first line, which has no earlier line to be measured
        // against.
        QTest::newRow("first record, cells")
            << QByteArray("title") + QByteArray(",x").repeated(300) + "\r\nNew\r\n"
            << prefix + QStringLiteral("line 1 has more than 256 cells.");
        // The header has three cells and six are allowed; a to g are seven.
        QTest::newRow("later record, cells")
            << head + "a,b,c,d,e,f,g\r\n" << prefix + QStringLiteral("line 3 has more than 6 cells (its first line has 3).");
        QTest::newRow("later record, text")
            << head + "\"" + QByteArray(4000001, 'x') + "\",b,c\r\n"
            << prefix + QStringLiteral("line 3 has more than 4000000 characters.");
        QTest::newRow("an open quote takes the rest")
            << head + "\r\n\"Open,b,c\r\n" + QByteArray("more text,,\r\n").repeated(400000)
            << prefix + QStringLiteral("line 4 has more than 4000000 characters.");
    }
    void importUnreadableFileChangesNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        f.writeAndOpen(1, [](CDataFile *data) {
            CDataFile::sPersonInfo p;
            p.firstName = QStringLiteral("Ann");
            p.lastName = QStringLiteral("Lee");
            data->doc.persons.append(p);
        });
        QVERIFY(testPicture(Qt::red).save(f.path(QStringLiteral("pic.png"))));
        // Called with true this gives the folder of the stored pictures. Its listing before and
        // after the import shows whether a picture was left behind.
        const QString pictures = f.c()->m_storage->getNamebyID(0, true);
        const QStringList picturesBefore = QDir(pictures).entryList(QDir::Files);
        const QString path = f.path(QStringLiteral("bad.csv"));
        writeFile(path, file);
        importFile(path);
        QCOMPARE(F::askedTexts(), QStringList{message});
        QCOMPARE(f.data()->doc.items.size(), 1);
        QCOMPARE(f.table()->rowCount(), 1);
        QCOMPARE(rowsOf(f.data()->doc.persons), QStringList{"Ann|Lee"});
        QCOMPARE(QDir(pictures).entryList(QDir::Files), picturesBefore);
        QVERIFY(!f.data()->local.modified);
        if (QTest::currentDataTag() == QLatin1String("later record, cells")) {
            const QString shown = importShowingTheBox(path, QStringLiteral("Error"),
                                                      QStringLiteral("csv-import-unreadable.png"));
            QVERIFY2(shown.contains(QStringLiteral("line 3 has more than 6 cells")), qPrintable(shown));
        }

        // The same rows without the bad record are imported.
        const int cut = file.indexOf("\r\n", file.indexOf("\r\n") + 2);
        // Keeps the header and the good record, up to the second line end. That this is imported
        // shows the refusal was due to the bad record alone. The row without the common head has
        // no good record and is left out.
        if (file.startsWith("title,authors")) {
            writeFile(path, file.left(cut + 2));
            importFile(path);
            QCOMPARE(f.data()->doc.items.size(), 2);
            QCOMPARE(rowsOf(f.data()->doc.persons), QStringList({"Ann|Lee", "Zed|Zorn"}));
            QCOMPARE(QDir(pictures).entryList(QDir::Files).size(), picturesBefore.size() + 1);
        }
    }

    // The progress window's Cancel, pressed while a long file is read, takes
    // back the whole import: no item, no person, no box, nothing modified;
    // the next import runs whole.
    void importCancelTakesBackEverything()
    {
        f.writeAndOpen(1, [](CDataFile *data) {
            CDataFile::sPersonInfo p;
            p.firstName = QStringLiteral("Ann");
            p.lastName = QStringLiteral("Lee");
            data->doc.persons.append(p);
        });
        // Long enough that the import has to turn the event loop while it reads. The 5000
        // different writers make persons that a cancelled import must remove again.
        QByteArray file = "title,authors,count\r\n";
        for (int row = 0; row < 200000; ++row)
            file += "\"Book " + QByteArray::number(row) + "\",\"Writer " + QByteArray::number(row % 5000)
                    + "\"," + QByteArray::number(row) + "\r\n";
        const QString path = f.path(QStringLiteral("long.csv"));
        writeFile(path, file);

        // Pressed at the first turn of the event loop inside the import.
        bool pressed = false;
        bool shownWhenPressed = false;
        // A timer with interval 0 fires at each turn of the event loop, so it gets in as soon as
        // the import processes events.
        QTimer press;
        press.setInterval(0);
        QObject::connect(&press, &QTimer::timeout, [&]() {
            // Turns before the import proper, such as those of the options window, are passed over
            // by looking at m_busy.
            if (pressed || !f.c()->m_busy)
                return;
            // Set before the click, because click() runs the handlers at once and the timer could
            // fire again from within them.
            pressed = true;
            shownWhenPressed = f.c()->m_progress->isVisible();
            for (QPushButton *button : f.c()->m_progress->findChildren<QPushButton *>()) {
                if (button->isVisible() && button->text() == QLatin1String("Cancel"))
                    button->click();
            }
        });
        press.start();
        importFile(path);
        press.stop();
        QVERIFY2(pressed, "the import gave the event loop no turn");
        QVERIFY(shownWhenPressed);
        QVERIFY(!f.c()->m_progress->isVisible());
        QCOMPARE(F::askedTexts(), QStringList());
        QCOMPARE(f.data()->doc.items.size(), 1);
        QCOMPARE(f.table()->rowCount(), 1);
        QCOMPARE(rowsOf(f.data()->doc.persons), QStringList{"Ann|Lee"});
        QVERIFY(!f.data()->local.modified);
        QVERIFY(!f.c()->m_busy);

        // A second, short import on the same window shows that nothing of the cancellation is left
        // over that would stop it.
        writeFile(path, "title,authors,count\r\nShort,\"Writer 1\",1\r\n");
        importFile(path);
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Import: 1 items successfully imported")});
        QCOMPARE(f.data()->doc.items.size(), 2);
        QCOMPARE(rowsOf(f.data()->doc.persons), QStringList({"Writer|1", "Ann|Lee"}));
    }

    // The list and the tree after an import are those a synchronous rebuild
    // gives (order, equal titles in collection order, empty and accented
    // titles, the item shown, the tree's counts and leaves), while the
    // window's event loop turned during the list's sort.
    void importRefreshMatchesSynchronousRebuild_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::newRow("ascending") << false;
        QTest::newRow("descending") << true;
    }

    void importRefreshMatchesSynchronousRebuild()
    {
        QFETCH(bool, descending);
        f.writeAndOpen(4, [](CDataFile *data) {
            const char *titles[] = {"b", "a", "", "é"};
            const QList<QList<int>> tags = {{0}, {}, {2, 0}, {1}};
            for (int i = 0; i < 4; ++i) {
                *data->doc.items[i]->values[F::FTitle].text() = QString::fromUtf8(titles[i]);
                data->doc.items[i]->values[F::FTags].categorySet()->indexes = tags.at(i);
            }
        });
        f.sortByTitle();
        // The sort state is one number: the column in the lower bits and 0x10000 for descending.
        if (descending)
            f.c()->applySortState(f.table()->horizontalHeader()->sortIndicatorSection() | 0x10000);
        QCOMPARE(f.table()->horizontalHeader()->sortIndicatorOrder(),
                 descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The item "b" is the one shown.
        const int shown = f.table()->m_model->rowOfLine(f.data()->doc.items.at(0)->lineNo);
        // The row depends on the direction: sorted, the four titles are "", a, b, é, which puts
        // "b" in row 2, or in row 1 when descending. currentItem below is the position in the
        // collection and is 0 either way.
        f.table()->setCurrentCell(shown, 0);
        QCOMPARE(f.c()->m_localRes->currentItem, 0);

        const QString path = f.path(QStringLiteral("ties.csv"));
        // Twelve records at positions 4 to 15. They repeat the titles already there, differ in
        // case and accents, and some have an empty title or no tags, so that equal rows and the
        // tree's counts are both put to the test.
        writeFile(path, QString::fromUtf8("title,tags\r\n"
                                          "b,red\r\n\"\",\r\na,blue; red\r\né,green\r\ne,\r\na,red\r\n"
                                          "É,blue\r\nz,green\r\n,red\r\nB,\r\nÄ,red; green\r\na,\r\n")
                            .toUtf8());
        // The progress window as it stands while the list is sorted: up,
        // without Cancel, its label drawn.
        bool turnedWhileSorting = false;
        QImage shot;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&]() {
            // m_sortListOffThread is set while the list is being sorted, so the turns before and
            // after are ignored, and the first one inside is enough.
            if (!f.c()->m_sortListOffThread || turnedWhileSorting)
                return;
            turnedWhileSorting = true;
            QVERIFY(f.c()->m_progress->isVisible());
            // isHidden() asks whether the button itself was hidden, so it does not depend on the
            // state of the window around it.
            for (QPushButton *button : f.c()->m_progress->findChildren<QPushButton *>())
                QVERIFY(button->isHidden() || button->text() != QLatin1String("Cancel"));
            shot = pkSaveShot(f.c()->m_progress, QStringLiteral("csv-import-refresh-progress.png"));
        });
        watch.start();
        importFile(path);
        watch.stop();
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Import: 12 items successfully imported")});
        QVERIFY2(turnedWhileSorting, "no turn of the event loop while the list was sorted");
        QVERIFY(pkHasInk(shot, shot.rect().adjusted(4, 4, -4, -4)));
        QVERIFY(!f.c()->m_sortListOffThread);
        QVERIFY(!f.c()->m_progress->isVisible());
        QVector<int> expected;
        QStringList expectedTree;
        compareWithSynchronousRebuild(16, expected, expectedTree);
        if (QTest::currentTestFailed())
            return;
        // Equal titles keep collection order in both directions.
        QStringList titles;
        for (const int p : expected)
            titles << f.data()->fieldToText(f.data()->doc.items.at(p), F::FTitle, false);
        // The order follows the character codes: the capital B before the small letters, and the
        // accented letters after z, with the capitals Ä and É before é.
        const QStringList ascending = {"", "", "", "B", "a", "a", "a", "a", "b", "b", "e", "z", "Ä", "É", "é", "é"};
        // Equal titles look alike as text, so the reversed list serves for the descending case
        // although their items are not reversed; the positions checked below settle that.
        QStringList wanted = ascending;
        if (descending)
            std::reverse(wanted.begin(), wanted.end());
        QCOMPARE(titles, wanted);
        QVERIFY(expected.indexOf(1) < expected.indexOf(6)); // the collection's "a" before the new ones
        QVERIFY(expected.indexOf(6) < expected.indexOf(9));

        // Two of the four first items are tagged red and five of the twelve imported ones, which
        // makes seven.
        QVERIFY2(expectedTree.filter(QStringLiteral("red (7)")).size() == 1, qPrintable(expectedTree.join('|')));

        // The item shown before stays shown, in its new row.
        QCOMPARE(f.c()->m_localRes->currentItem, 0);
        QCOMPARE(f.c()->rowItemPosition(f.table()->currentRow()), 0);
        // Every new item has its static id; Cancel is back for the next task.
        for (const CDataFile::slinedata *item : qAsConst(f.data()->doc.items))
            QVERIFY(item->staticId != 0);
        int cancelButtons = 0;
        // The progress window is closed by now, so isVisible() would be false for all of its
        // buttons; isHidden() still tells whether the button would show the next time.
        for (QPushButton *button : f.c()->m_progress->findChildren<QPushButton *>())
            cancelButtons += !button->isHidden() && button->text() == QLatin1String("Cancel");
        QCOMPARE(cancelButtons, 1);
    }

    // A first line of 20 MB through the import command, in a child run of
    // this test with an address-space limit a little above what it has
    // mapped before the import: refused, the collection as it was.
    void hugeFirstLineUnderMemoryLimit_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QString>("message");
        const QString prefix = QStringLiteral("The file is not a table this program can read: ");
        QTest::newRow("cells") << QByteArray() << QByteArray("a,") << prefix + "line 1 has more than 256 cells.";
        QTest::newRow("one cell") << QByteArray() << QByteArray("a") << prefix + "line 1 has more than 4000000 characters.";
        QTest::newRow("open quote") << QByteArray("\"") << QByteArray("a,\n")
                                    << prefix + "line 1 has more than 4000000 characters.";
    }
    void hugeFirstLineUnderMemoryLimit()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, unit);
        QFETCH(QString, message);
        const QString path = f.path(QStringLiteral("huge.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(start);
            // A chunk of 1 MiB: 524288 times a unit of two bytes such as "a,". Twenty of them make
            // the line, without the test holding it in memory as a whole.
            const QByteArray chunk = unit.repeated((1 << 20) / unit.size());
            while (file.size() < 20 * (1 << 20))
                QCOMPARE(file.write(chunk), qint64(chunk.size()));
            file.write("\r\ntitle\r\nx\r\n");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_CSV_CHILD_FILE"), path);
        environment.insert(QStringLiteral("PK_CSV_CHILD_MESSAGE"), message);
        // Few malloc arenas: each would reserve address space of its own.
        environment.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("2"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The test's own executable with one function name as argument, so the child runs that
        // function and none of the others.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("importUnderMemoryLimit")});
        QVERIFY(child.waitForStarted(60000));
        QVERIFY(child.waitForFinished(600000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // The exit code is not enough: it is 0 for a skipped test too, which is what the child
        // would report if it had not received the file name.
        QVERIFY2(output.contains("PASS   : TestCsv::importUnderMemoryLimit()"), output.constData());
    }
    // The child's part of the test above.
    void importUnderMemoryLimit()
    {
        // In an ordinary run the variable is not set and the function skips itself.
        const QString path = qEnvironmentVariable("PK_CSV_CHILD_FILE");
        if (path.isEmpty())
            QSKIP("run by hugeFirstLineUnderMemoryLimit in a child process");
        f.writeAndOpen(2);
        // Measured after the collection is open, so the allowance is for the import alone.
        const long mapped = mappedKiB();
        QVERIFY(mapped > 0);
        // The unbounded reader took some 700 MB for such a line.
        const rlim_t limit = rlim_t(mapped + 160 * 1024) * 1024;
        // The mapped size and 160 MiB more, converted from KiB to bytes. The hard limit is lowered
        // along with the soft one, so an unprivileged process can't raise it again; that is why
        // this runs in a process of its own and not among the other tests.
        const struct rlimit bound = {limit, limit};
        QCOMPARE(setrlimit(RLIMIT_AS, &bound), 0);
        importFile(path);
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Error: ") + qEnvironmentVariable("PK_CSV_CHILD_MESSAGE")});
        QCOMPARE(f.data()->doc.items.size(), 2);
        QCOMPARE(f.table()->rowCount(), 2);
        QVERIFY(!f.data()->local.modified);
        qInfo("address space: %ld KiB before the import, %ld KiB after", mapped, mappedKiB());
    }

    // The shipped sample collection: its own export read back skips the
    // titles row (counted in the closing message, which a real box shows),
    // and a plain file with one header of field titles adds its books.
    void importIntoTheShippedSample()
    {
        // The sample is copied into the test's folder first, as the import changes the collection
        // and adds to its folder of pictures.
        const QString source = pkTestDataFolder() + QStringLiteral("samples/");
        const QString docs = f.path(QStringLiteral("docs/"));
        QVERIFY(QDir().mkpath(docs + QStringLiteral("Classic Books")));
        QVERIFY(QFile::copy(source + QStringLiteral("Classic Books.qvd"), docs + QStringLiteral("Classic Books.qvd")));
        for (const QString &name : QDir(source + QStringLiteral("Classic Books")).entryList(QDir::Files))
            QVERIFY(QFile::copy(source + QStringLiteral("Classic Books/") + name,
                                docs + QStringLiteral("Classic Books/") + name));
        f.data()->fileName = QStringLiteral("Classic Books.qvd");
        f.data()->folder = docs;
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.data()->doc.items.size(), 6);
        const int persons = f.data()->doc.persons.size();
        // The F positions belong to the fixture's collection; in this one the fields have to be
        // found by their IDs.
        const int title = f.data()->indexByFieldID(QStringLiteral("title"));
        const int authors = f.data()->indexByFieldID(QStringLiteral("authors"));
        QVERIFY(title >= 0 && authors >= 0);

        const QString exported = exportTo(QStringLiteral("sample.csv"), QStringLiteral(","), QStringLiteral("UTF-8"),
                                          [this]() { f.c()->OnExportCSV(); });
        // The closing message in a real box.
        const QString shown = importShowingTheBox(exported, QStringLiteral("Import"),
                                                  QStringLiteral("csv-import-closing-message.png"));
        QVERIFY2(shown.contains(QStringLiteral("6 items successfully imported")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Records skipped (field titles): 1")), qPrintable(shown));
        QCOMPARE(f.data()->doc.items.size(), 12);
        // The list and the tree as a synchronous rebuild makes them.
        QVector<int> expected;
        QStringList expectedTree;
        compareWithSynchronousRebuild(12, expected, expectedTree);
        if (QTest::currentTestFailed())
            return;
        // Items 6 to 11 are the imported copies of 0 to 5, in the same order.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(f.data()->fieldToText(f.data()->doc.items.at(6 + i), title, false),
                     f.data()->fieldToText(f.data()->doc.items.at(i), title, false));
            QCOMPARE(f.data()->fieldToText(f.data()->doc.items.at(6 + i), authors, false),
                     f.data()->fieldToText(f.data()->doc.items.at(i), authors, false));
        }
        // The authors are known already, so the copies refer to the same persons and add none.
        QCOMPARE(f.data()->doc.persons.size(), persons);

        const QString plain = f.path(QStringLiteral("plain.csv"));
        // Two semicolons and no comma in the first line make the semicolon the delimiter. "Doe,
        // Jane" therefore stays in one cell without quotes and is one author, since the names
        // within a cell are parted by semicolons too.
        writeFile(plain, "Title;Authors;R.Year\r\nThe New Book;Doe, Jane;1999\r\n");
        importFile(plain);
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Import: 1 items successfully imported")});
        QCOMPARE(f.data()->doc.items.size(), 13);
        QCOMPARE(f.data()->fieldToText(last(), title, false), QStringLiteral("The New Book"));
        QCOMPARE(last()->values.at(authors).stringList()->names, QStringList{QStringLiteral("Doe, Jane")});
        QCOMPARE(f.data()->doc.persons.size(), persons + 1);
    }

    // ---- Round trip ----

    void roundTrip()
    {
        f.writeAndOpen(2, [](CDataFile *data) {
            CDataFile::slinedata *item = data->doc.items.first();
            *item->values[F::FTitle].text() = QStringLiteral("Quote \" and ; and\nline");
            *item->values[F::FPrice].number() = 1234567;
            *item->values[F::FCount].integer() = -3;
            *item->values[F::FDate].integer() = int(0xFFFF0000u) | 5;
            *item->values[F::FRating].integer() = 4;
            // Given out of order, with the later choice first.
            item->values[F::FTags].categorySet()->indexes = {2, 0};
            item->values[F::FAuthors].stringList()->names = QStringList{QStringLiteral("Jane Doe"), QStringLiteral("Ann Lee")};
            item->values[F::FPlace].location()->latitude = -33.9;
            item->values[F::FPlace].location()->longitude = 151.2;
            *data->doc.items[1]->values[F::FPrice].number() = 0.1 + 0.2;
        });
        // The authors are entered as persons beforehand, so that the import has to find them; the
        // count of two further down would otherwise grow.
        for (int i = 0; i < 2; ++i)
            f.data()->addPerson(f.data()->doc.items.first()->values.at(F::FAuthors).stringList()->names.at(i));
        CStorage *storage = f.c()->m_storage;
        const QImage red = testPicture(Qt::red), green = testPicture(Qt::green);
        // The document holds its items by pointer, so this list can still be used after the import
        // has appended further items.
        SDTImageList *pictures = f.data()->doc.items.first()->values[F::FImages].imageList();
        pictures->images << storage->addImage(&red, QStringLiteral("r.png"))
                         << storage->addImage(&green, QStringLiteral("g.png"));
        QVERIFY(pictures->images.at(1).id >= 0);
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("out"))));
        const QString path = exportTo(QStringLiteral("out/all.csv"), QStringLiteral(","), QStringLiteral("UTF-16"),
                                      [this]() { f.c()->OnExportCSV(); });
        // The files beside the CSV are byte copies of the stored pictures.
        for (const idNameImg &picture : pictures->images) {
            const QString stored = storage->getNamebyID(picture.id, false);
            QCOMPARE(readAll(f.path(QStringLiteral("out/")) + QFileInfo(stored).fileName()), readAll(stored));
        }

        importFile(path, QStringLiteral("Auto"), QStringLiteral("UTF-16"));
        QCOMPARE(f.data()->doc.items.size(), 4);
        for (int i = 0; i < 2; ++i) {
            const CDataFile::slinedata *original = f.data()->doc.items.at(i);
            const CDataFile::slinedata *copy = f.data()->doc.items.at(i + 2);
            for (int field = 0; field < f.data()->doc.fields.size(); ++field)
                QCOMPARE(f.data()->fieldToText(copy, field, false),
                         f.data()->fieldToText(original, field, false));
            // The second price is 0.1 + 0.2, which is not quite 0.3 in binary. The text shown
            // could agree even so; comparing the number checks that the CSV carries enough digits
            // to restore it.
            QCOMPARE(*copy->values.at(F::FPrice).number(), *original->values.at(F::FPrice).number());
            QCOMPARE(copy->values.at(F::FPlace).location()->latitude, original->values.at(F::FPlace).location()->latitude);
            QCOMPARE(*copy->values.at(F::FDate).integer(), *original->values.at(F::FDate).integer());
        }
        const SDTImageList *copies = f.data()->doc.items.at(2)->values.at(F::FImages).imageList();
        QCOMPARE(copies->images.size(), 2);
        // Stored pictures are JPEG: compare the decoded pixels with the originals.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QImage(storage->getNamebyID(copies->images.at(i).id, false)),
                     QImage(storage->getNamebyID(pictures->images.at(i).id, false)));
        QCOMPARE(f.data()->doc.persons.size(), 2);
        // The new items' thumbnails are made by the workers after the import.
        QVERIFY(QDir(storage->settings.thumbFolder).exists());
        // The workers run beside the test, so the event loop is turned until no thumbnail is
        // outstanding; looking for the files earlier could miss them.
        QTRY_VERIFY_WITH_TIMEOUT(!storage->thumbnailsPending(), 10000);
        for (int i = 0; i < 2; ++i)
            QVERIFY(QFile::exists(storage->genNamebyID(copies->images.at(i).id)));
        // Position 2 is the copy of the first item, whose first picture is the red one. value(0)
        // gives a null image if there is none, which the next check reports, and the bounds for
        // red and green allow for the loss by compression.
        const QImage thumb = storage->getThumbImage(2).value(0);
        QVERIFY(!thumb.isNull());
        QVERIFY(qRed(thumb.pixel(thumb.width() / 2, thumb.height() / 2)) > 200);
        QVERIFY(qGreen(thumb.pixel(thumb.width() / 2, thumb.height() / 2)) < 60);

        // An export beside a file of the same name but other content keeps
        // that file and writes the fresh name.
        const QString clash = f.path(QStringLiteral("out/")) + QFileInfo(storage->getNamebyID(pictures->images.at(0).id, false)).fileName();
        // A foreign file now has the name the export would take for the first picture; the export
        // must neither overwrite it nor refer to it.
        writeFile(clash, "other");
        exportTo(QStringLiteral("out/again.csv"), QStringLiteral(","), QStringLiteral("UTF-8"),
                 [this]() { f.c()->OnExportCSV(); });
        QCOMPARE(readAll(clash), QByteArray("other"));
        const QByteArray again = readAll(f.path(QStringLiteral("out/again.csv")));
        QVERIFY(again.contains("_1.jpg\r\n"));
        // Two pictures: two names, each ended by CR LF inside the quotes.
        QVERIFY(again.contains(".jpg\r\nimg"));
        // The pictures are the last column: the line end after the last name is still inside the
        // cell, then come the closing quote and the line end of the record.
        QVERIFY(again.contains(".jpg\r\n\"\r\n"));
    }
};

// The class is defined in a .cpp file, so the code moc makes for its Q_OBJECT is included at the
// end, where the class is already known.
PK_TEST_MAIN(TestCsv)
#include "tst_csv.moc"
