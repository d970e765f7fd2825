// The closing message of a CSV import names every column of the file that
// named no field (by ID or title) and so was not imported, and every value
// a field did not take (not in its value list), instead of reporting the
// import as if the whole file had been read. Through the real
// import command, on the shipped sample and on the test collection.
#include <QAction>
#include <QLabel>

#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "itemcommandsfixture.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "shippedsample.h"
#include "testenv.h"
#include "widgets/combobox.h"

namespace {
typedef CItemCommandsFixture F;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The options window answered: the delimiter found by itself, UTF-8.
void answerOptions()
{
    CUiSeam::setDialogHandler([](QDialog *dialog) {
        CCSVTransferDlgWin *window = qobject_cast<CCSVTransferDlgWin *>(dialog);
        if (!window)
            return false;
        CCSVTransferDlg *dlg = window->m_dlg;
        dlg->m_delimiterBox->setCurrentIndex(dlg->m_delimiterBox->findData(QStringLiteral("Auto")));
        dlg->m_encodingBox->setCurrentIndex(dlg->m_encodingBox->findData(QStringLiteral("UTF-8")));
        dlg->OnOk();
        return true;
    });
}

// The visible label texts of a box window.
QString boxText(QWidget *window)
{
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

const char *const kNotImported = "Columns not imported (no field of that ID or title): ";
const char *const kLeftValues = "Values not imported (not in the field's value list):";
const char *const kTakes = "This collection's fields take these titles (IDs): ";
// The fixture collection's fields a column may fill (its titles are its
// IDs; the formula and the thumbnail take no column).
const char *const kFixtureFields = "title, price, count, date, notes, rating, tags, authors, place, id, images";
} // namespace

class TestCsvUnmatchedColumns : public QObject
{
    Q_OBJECT
    CItemCommandsFixture f;

    void importFile(const QString &path)
    {
        answerOptions();
        CUiSeam::setScriptedPaths({{path}});
        QVERIFY(f.c()->m_actImportCsv->isEnabled());
        f.c()->m_actImportCsv->trigger();
    }
    // Imports the file through the real closing box, which is shot and
    // closed with Ok; shown gets its text.
    void importShowingBox(const QString &path, const QString &shotName, QString &shown)
    {
        CInfoDlgWin::clearScript();
        QImage shot;
        CModalDriver driver;
        driver
            .act(
                [&](QWidget *window) {
                    shown = boxText(window);
                    shot = pkSaveShot(window, shotName);
                },
                QStringLiteral("Import"))
            .click(QStringLiteral("Ok"), QStringLiteral("Import"));
        driver.start(60000);
        importFile(path);
        CInfoDlgWin::setScriptedAnswers({});
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(pkHasInk(shot, shot.rect().adjusted(10, 10, -10, -40)));
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // A spreadsheet's usual head on the standard book collection: only
    // "Title" names a field. The real box says which columns were left.
    void usualHeadOnShippedSample()
    {
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs"))).isEmpty());
        const int items = f.data()->doc.items.size();
        const int title = f.data()->indexByFieldID(QStringLiteral("title"));
        const int authors = f.data()->indexByFieldID(QStringLiteral("authors"));
        QVERIFY(title >= 0 && authors >= 0);
        const QString path = f.path(QStringLiteral("books.csv"));
        writeFile(path, "Title,Author,Year,ISBN\r\n"
                        "Middlemarch,George Eliot,1871,9780141439549\r\n"
                        "Walden,Henry David Thoreau,1854,9780486284958\r\n");

        QString shown;
        importShowingBox(path, QStringLiteral("csv-import-unmatched-columns.png"), shown);
        if (QTest::currentTestFailed())
            return;

        QVERIFY2(shown.contains(QStringLiteral("2 items successfully imported")), qPrintable(shown));
        QVERIFY2(shown.contains(QLatin1String(kNotImported) + QStringLiteral("\"Author\", \"Year\", \"ISBN\"")),
                 qPrintable(shown));
        // The box also says what the columns could have named, so that the
        // file can be put right: the standard book collection's titles with
        // their IDs, in field order.
        QVERIFY2(shown.contains(QLatin1String(kTakes) + QStringLiteral("Title, Images, Publisher (publ), R.Year (date), ")),
                 qPrintable(shown));
        for (const char *field : {", Authors,", "ISBN / ID (id)", "Custom field 2 (custom2)"})
            QVERIFY2(shown.contains(QLatin1String(field)), qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1String("(thumb)")), qPrintable(shown));
        QCOMPARE(f.data()->doc.items.size(), items + 2);
        QCOMPARE(f.data()->fieldToText(f.data()->doc.items.last(), title, false), QStringLiteral("Walden"));
        // Nothing is guessed: the author column filled no field.
        QCOMPARE(f.data()->doc.items.last()->values.at(authors).stringList()->names, QStringList());
    }

    // The standard book collection's Genre takes only the values of its
    // list: "History" is left out of the items (the values of the list in
    // the same cell are kept), and the real box says so, with the field,
    // how many items and which values, as it names the columns it left.
    void leftValuesOnShippedSample()
    {
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs"))).isEmpty());
        const int items = f.data()->doc.items.size();
        const int genre = f.data()->indexByFieldID(QStringLiteral("genre"));
        QVERIFY(genre >= 0);
        const int fiction = f.data()->doc.fields.at(genre).values.indexOf(QStringLiteral("Fiction"));
        QVERIFY(fiction >= 0);
        const QString path = f.path(QStringLiteral("genres.csv"));
        writeFile(path, "Title,Genre\r\n"
                        "Middlemarch,History\r\n"
                        "Walden,\"Fiction; History\"\r\n"
                        "Beowulf,Poetry\r\n"
                        "Emma,Memoir\r\n");

        QString shown;
        importShowingBox(path, QStringLiteral("csv-import-left-values.png"), shown);
        if (QTest::currentTestFailed())
            return;

        QVERIFY2(shown.contains(QStringLiteral("4 items successfully imported")), qPrintable(shown));
        QVERIFY2(shown.contains(QLatin1String(kLeftValues) + QStringLiteral("\r\nGenre in 3 items: \"History\", \"Memoir\"")),
                 qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1String(kNotImported)), qPrintable(shown));
        // What the Part keeps: the value not in the list is not imported.
        QCOMPARE(f.data()->doc.items.size(), items + 4);
        const QVector<CDataFile::slinedata *> &all = f.data()->doc.items;
        QCOMPARE(all.at(items)->values.at(genre).categorySet()->indexes, QList<int>());
        QCOMPARE(all.at(items + 1)->values.at(genre).categorySet()->indexes, QList<int>({fiction}));
        QCOMPARE(f.data()->fieldToText(all.at(items + 2), genre, false), QStringLiteral("Poetry; "));
    }

    // The lines for values the fields did not take (the fixture's Tags
    // field "tags" takes red, green and blue), and what the items keep.
    void leftValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("firstTags"); // the first item's
        const QString head = QStringLiteral("\r\n") + kLeftValues + QStringLiteral("\r\n");
        QTest::newRow("one value")
            << QByteArray("title,tags\r\nA,purple\r\nB,red\r\n")
            << QString("Import: 2 items successfully imported") + head + "tags in 1 items: \"purple\"" << QList<int>();
        QTest::newRow("kept and left in one cell")
            << QByteArray("title,tags\r\nA,\"red; purple; Green\"\r\n")
            << QString("Import: 1 items successfully imported") + head + "tags in 1 items: \"purple\"" << QList<int>({0, 1});
        QByteArray seven = "title,tags\r\n";
        for (int i = 1; i <= 7; ++i)
            seven += "I" + QByteArray::number(i) + ",v" + QByteArray::number(i) + "\r\n";
        seven += "I8,v1\r\n";
        QTest::newRow("the first five named")
            << seven
            << QString("Import: 8 items successfully imported") + head
                   + "tags in 8 items: \"v1\", \"v2\", \"v3\", \"v4\", \"v5\", 2 more"
            << QList<int>();
        QTest::newRow("long value cut")
            << QByteArray("title,tags\r\nA,") + QByteArray(100, 'x') + "\r\n"
            << QString("Import: 1 items successfully imported") + head + "tags in 1 items: \"" + QString(40, 'x')
                   + QChar(0x2026) + "\""
            << QList<int>();
        QTest::newRow("two columns of one field, one item")
            << QByteArray("tags,title,tags\r\npurple,A,pink\r\n")
            << QString("Import: 1 items successfully imported") + head + "tags in 1 items: \"purple\", \"pink\""
            << QList<int>();
        QTest::newRow("empty parts are no value")
            << QByteArray("title,tags\r\nA,\"red; ; \"\r\n") << QString("Import: 1 items successfully imported")
            << QList<int>({0});
        QTest::newRow("with a column not imported")
            << QByteArray("title,tags,Colour\r\nA,pink,x\r\n")
            << QString("Import: 1 items successfully imported") + head + "tags in 1 items: \"pink\"\r\n" + kNotImported
                   + "\"Colour\"\r\n" + kTakes + kFixtureFields
            << QList<int>();
    }
    void leftValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QFETCH(QList<int>, firstTags);
        f.writeAndOpen(1);
        const QString path = f.path(QStringLiteral("in.csv"));
        writeFile(path, file);
        importFile(path);
        QCOMPARE(F::askedTexts(), QStringList{expected});
        QCOMPARE(f.data()->doc.items.at(1)->values.at(F::FTags).categorySet()->indexes, firstTags);
    }

    // Heads and the closing message's last line (empty: no such line).
    void namedColumns_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        const QString takes = QStringLiteral("\r\n") + kTakes + kFixtureFields;
        QTest::newRow("every column names a field")
            << QByteArray("title,price\r\nA,1\r\n") << QString("Import: 1 items successfully imported");
        QTest::newRow("ID, title and unknown") << QByteArray("title;How much;price;Colour\r\nA;x;2;red\r\n")
                                               << QString("Import: 1 items successfully imported\r\n")
                                                      + kNotImported + "\"How much\", \"Colour\"" + takes;
        QTest::newRow("nameless column") << QByteArray("title,,price\r\nA,b,1\r\n")
                                         << QString("Import: 1 items successfully imported\r\n") + kNotImported
                                                + "column 2" + takes;
        QTest::newRow("marks in a name") << QByteArray("title,\"A&B <c> \"\"q\"\" é\"\r\nA,1\r\n")
                                         << QString("Import: 1 items successfully imported\r\n") + kNotImported
                                                + "\"A&B <c> \"q\" é\"" + takes;
        QTest::newRow("long name cut") << QByteArray("title,") + QByteArray(100, 'x') + "\r\nA,1\r\n"
                                       << QString("Import: 1 items successfully imported\r\n") + kNotImported
                                              + "\"" + QString(40, 'x') + QChar(0x2026) + "\"" + takes;
        QByteArray many = "title";
        for (int i = 1; i <= 25; ++i)
            many += ",u" + QByteArray::number(i);
        many += "\r\nA" + QByteArray(25, ',') + "\r\n";
        QString named;
        for (int i = 1; i <= 20; ++i)
            named += QStringLiteral("\"u%1\", ").arg(i);
        QTest::newRow("at most twenty named") << many
                                              << QString("Import: 1 items successfully imported\r\n")
                                                     + kNotImported + named + "5 more" + takes;
        // The refused file keeps its own message.
        QTest::newRow("no column names a field")
            << QByteArray("Author,Year\r\nX,1\r\n")
            << QString("Error: The first row of the file names no field of this collection.");
    }
    void namedColumns()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        f.writeAndOpen(1);
        const QString path = f.path(QStringLiteral("in.csv"));
        writeFile(path, file);
        importFile(path);
        const QStringList asked = F::askedTexts();
        QCOMPARE(asked.size(), 1);
        if (expected.startsWith(QLatin1String("Error: ")))
            QVERIFY2(asked.first().startsWith(expected), qPrintable(asked.first()));
        else
            QCOMPARE(asked.first(), expected);
    }
};

PK_TEST_MAIN(TestCsvUnmatchedColumns)
#include "tst_csvunmatchedcolumns.moc"
