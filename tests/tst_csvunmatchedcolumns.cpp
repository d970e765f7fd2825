// The closing message of a CSV import names every column of the file that
// named no field (by ID or title) and so was not imported, and every value
// a field did not take (not in its value list), instead of reporting the
// import as if the whole file had been read. Through the real
// import command, on the shipped sample and on the test collection.
#include <QAction>
#include <QFontInfo>
#include <QLabel>

#include <algorithm>
#include <functional>

#include "dialogs/infodlg.h"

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

// The visible label texts of a box window (a label's own line breaks, which
// follow its width, as blanks).
QString boxText(QWidget *window)
{
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texts.join(QLatin1Char('|'));
}

// The closing message's first line when something was left out.
QString leftOut(int items)
{
    return QStringLiteral("Import: %1 items imported; some of the file's values were left out:").arg(items);
}

const char *const kNotImported = "Columns not imported (no field of that ID or title):";
const char *const kLeftValues = "Values not imported (not in the field's value list):";
const char *const kTakes = "This collection's fields take these titles (IDs):";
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
    // Imports the file through the real closing box, which look is shown
    // first, then shot and closed with Ok.
    void importShowingBox(const QString &path, const QString &shotName, const std::function<void(QWidget *)> &look)
    {
        CInfoDlgWin::clearScript();
        QImage shot;
        CModalDriver driver;
        driver
            .act(
                [&](QWidget *window) {
                    look(window);
                    shot = pkSaveShot(window, shotName);
                },
                QStringLiteral("Import"))
            .click(QStringLiteral("Ok"), QStringLiteral("Import"));
        // The box follows the import: long work.
        driver.start(pkWorkCeilingMs());
        importFile(path);
        CInfoDlgWin::setScriptedAnswers({});
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(pkHasInk(shot, shot.rect().adjusted(10, 10, -10, -40)));
    }
    // The same; shown gets the box's text.
    void importShowingBox(const QString &path, const QString &shotName, QString &shown)
    {
        importShowingBox(path, shotName, [&shown](QWidget *window) { shown = boxText(window); });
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

        QVERIFY2(shown.startsWith(leftOut(2).mid(8)), qPrintable(shown));
        QVERIFY2(shown.contains(QLatin1String(kNotImported) + QStringLiteral("|\"Author\", \"Year\", \"ISBN\"")),
                 qPrintable(shown));
        // The box also says what the columns could have named, so that the
        // file can be put right: the standard book collection's titles with
        // their IDs, in field order.
        QVERIFY2(shown.contains(QLatin1String(kTakes) + QStringLiteral("|Title, Images, Publisher (publ), R.Year (date), ")),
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

        QVERIFY2(shown.startsWith(leftOut(4).mid(8)), qPrintable(shown));
        QVERIFY2(shown.contains(QLatin1String(kLeftValues) + QStringLiteral("|Genre|in 3 items: \"History\", \"Memoir\"")),
                 qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1String(kNotImported)), qPrintable(shown));
        // What the Part keeps: the value not in the list is not imported.
        QCOMPARE(f.data()->doc.items.size(), items + 4);
        const QVector<CDataFile::slinedata *> &all = f.data()->doc.items;
        QCOMPARE(all.at(items)->values.at(genre).categorySet()->indexes, QList<int>());
        QCOMPARE(all.at(items + 1)->values.at(genre).categorySet()->indexes, QList<int>({fiction}));
        QCOMPARE(f.data()->fieldToText(all.at(items + 2), genre, false), QStringLiteral("Poetry; "));
    }

    // The box of what was left out reads as a list: its first line says
    // that values were left out; it is left-aligned; each field has a line
    // of its own, its name set apart (bold, in a column of its own) beside
    // its values, which break into lines only between values, never inside
    // one (values with blanks, hyphens and slashes). The real box on the
    // shipped sample.
    void leftValuesBoxReadsAsAList()
    {
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs"))).isEmpty());
        const QStringList left{QStringLiteral("Anglo-Saxon kings and their halls"), QStringLiteral("Sea-faring / river-boat tales"),
                               QStringLiteral("Letters, diaries and notebooks"), QStringLiteral("Q&A: fifty-fifty"),
                               QStringLiteral("Memoir")};
        QByteArray file = "Title,Genre,Colour\r\n";
        for (int i = 0; i < left.size(); ++i)
            file += "Book " + QByteArray::number(i) + ",\"" + left.at(i).toUtf8() + "\",red\r\n";
        const QString path = f.path(QStringLiteral("list.csv"));
        writeFile(path, file);

        QString head;
        Qt::Alignment alignment;
        QLabel *nameLabel = nullptr;
        QRect name, values;
        bool bold = false;
        QStringList lines;
        int widest = 0;
        int valuesWidth = 0;
        importShowingBox(path, QStringLiteral("csv-import-left-values-list.png"), [&](QWidget *window) {
            CInfoDlg *dlg = window->findChild<CInfoDlg *>();
            if (!dlg)
                return;
            head = dlg->m_label->text();
            alignment = dlg->m_label->alignment();
            for (QLabel *label : window->findChildren<QLabel *>()) {
                if (label->text() == QLatin1String("Genre")) {
                    nameLabel = label;
                    name = label->geometry();
                    bold = QFontInfo(label->font()).bold();
                } else if (label->text().startsWith(QLatin1String("in 5 items:"))) {
                    values = label->geometry();
                    valuesWidth = label->width();
                    lines = label->text().split(QLatin1Char('\n'));
                    const QFontMetrics metrics(label->font());
                    for (const QString &line : lines)
                        widest = qMax(widest, metrics.horizontalAdvance(line));
                }
            }
        });
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(head.section(QLatin1Char('\n'), 0, 0), leftOut(5).mid(8));
        QVERIFY(alignment & Qt::AlignLeft);
        QVERIFY(nameLabel);
        QVERIFY(bold);
        QVERIFY2(values.left() > name.right() && values.top() == name.top(),
                 qPrintable(QStringLiteral("name %1,%2 values %3,%4").arg(name.right()).arg(name.top()).arg(values.left()).arg(values.top())));
        QVERIFY2(widest <= valuesWidth, qPrintable(QString::number(widest)));
        for (const QString &value : left) {
            const QString quoted = QLatin1Char('"') + value + QLatin1Char('"');
            QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.contains(quoted); }),
                     qPrintable(lines.join(QStringLiteral(" | "))));
        }
    }

    // The lines for values the fields did not take (the fixture's Tags
    // field "tags" takes red, green and blue), and what the items keep.
    void leftValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("firstTags"); // the first item's
        const QString head = QStringLiteral("\r\n") + kLeftValues + QStringLiteral("\r\ntags\r\n");
        QTest::newRow("one value")
            << QByteArray("title,tags\r\nA,purple\r\nB,red\r\n")
            << leftOut(2) + head + "in 1 items: \"purple\"" << QList<int>();
        QTest::newRow("kept and left in one cell")
            << QByteArray("title,tags\r\nA,\"red; purple; Green\"\r\n")
            << leftOut(1) + head + "in 1 items: \"purple\"" << QList<int>({0, 1});
        QByteArray seven = "title,tags\r\n";
        for (int i = 1; i <= 7; ++i)
            seven += "I" + QByteArray::number(i) + ",v" + QByteArray::number(i) + "\r\n";
        seven += "I8,v1\r\n";
        QTest::newRow("the first five named")
            << seven
            << leftOut(8) + head + "in 8 items: \"v1\", \"v2\", \"v3\", \"v4\", \"v5\", 2 more"
            << QList<int>();
        QTest::newRow("long value cut")
            << QByteArray("title,tags\r\nA,") + QByteArray(100, 'x') + "\r\n"
            << leftOut(1) + head + "in 1 items: \"" + QString(40, 'x') + QChar(0x2026) + "\""
            << QList<int>();
        QTest::newRow("two columns of one field, one item")
            << QByteArray("tags,title,tags\r\npurple,A,pink\r\n")
            << leftOut(1) + head + "in 1 items: \"purple\", \"pink\""
            << QList<int>();
        QTest::newRow("empty parts are no value")
            << QByteArray("title,tags\r\nA,\"red; ; \"\r\n") << QString("Import: 1 items successfully imported")
            << QList<int>({0});
        QTest::newRow("with a column not imported")
            << QByteArray("title,tags,Colour\r\nA,pink,x\r\n")
            << leftOut(1) + head + "in 1 items: \"pink\"\r\n" + kNotImported + "\r\n\"Colour\"\r\n" + kTakes
                   + "\r\n" + kFixtureFields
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
        QCOMPARE(F::askedWholeTexts(), QStringList{expected});
        QCOMPARE(f.data()->doc.items.at(1)->values.at(F::FTags).categorySet()->indexes, firstTags);
    }

    // Heads and the closing message's last line (empty: no such line).
    void namedColumns_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        const QString takes = QStringLiteral("\r\n") + kTakes + QStringLiteral("\r\n") + kFixtureFields;
        const QString columns = leftOut(1) + QStringLiteral("\r\n") + kNotImported + QStringLiteral("\r\n");
        QTest::newRow("every column names a field")
            << QByteArray("title,price\r\nA,1\r\n") << QString("Import: 1 items successfully imported");
        QTest::newRow("ID, title and unknown") << QByteArray("title;How much;price;Colour\r\nA;x;2;red\r\n")
                                               << columns + "\"How much\", \"Colour\"" + takes;
        QTest::newRow("nameless column") << QByteArray("title,,price\r\nA,b,1\r\n") << columns + "column 2" + takes;
        QTest::newRow("marks in a name") << QByteArray("title,\"A&B <c> \"\"q\"\" é\"\r\nA,1\r\n")
                                         << columns + "\"A&B <c> \"q\" é\"" + takes;
        QTest::newRow("long name cut") << QByteArray("title,") + QByteArray(100, 'x') + "\r\nA,1\r\n"
                                       << columns + "\"" + QString(40, 'x') + QChar(0x2026) + "\"" + takes;
        QByteArray many = "title";
        for (int i = 1; i <= 25; ++i)
            many += ",u" + QByteArray::number(i);
        many += "\r\nA" + QByteArray(25, ',') + "\r\n";
        QString named;
        for (int i = 1; i <= 20; ++i)
            named += QStringLiteral("\"u%1\", ").arg(i);
        QTest::newRow("at most twenty named") << many << columns + named + "5 more" + takes;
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
        const QStringList asked = F::askedWholeTexts();
        QCOMPARE(asked.size(), 1);
        if (expected.startsWith(QLatin1String("Error: ")))
            QVERIFY2(asked.first().startsWith(expected), qPrintable(asked.first()));
        else
            QCOMPARE(asked.first(), expected);
    }
};

PK_TEST_MAIN(TestCsvUnmatchedColumns)
#include "tst_csvunmatchedcolumns.moc"
