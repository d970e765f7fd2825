// The book updater against a local server: its window (rows, columns,
// source choice, dragging), the run on both roads with the outcome of each
// row, what is written into the items, Stop, time-outs and late replies,
// and "Update Selected" of the main window.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QJsonObject>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "browse/datagrid.h"
#include "browse/itemtable.h"
#include "widgets/mytablewidgetitem.h"
#include "cannedserver.h"
#include "collection/constructbasefile.h"
#include "itemcommandsfixture.h"
#include "lookup/lookuplimits.h"
#include "lookup/parsermapping.h"
#include "lookupcollection.h"
#include "lookupfixture.h"
#include "online/bookupdatedlg.h"
#include "online/bookupdatedlgwin.h"
#include "parserbundles.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "testenv.h"

namespace {

// The step time-out where a test waits for one that a server runs into;
// every other step gets a generous one, so a busy machine changes nothing.
const int kStepMs = 800;
// Also the yardstick in reviewDetailWithoutPicture(), which must end in under half of it, 15000
// ms. A silent server in these tests has to stay silent for longer than this value, or a step that
// should time out would be answered instead.
const int kGenerousStepMs = 30000;

// Result walk: the first link of class "book"; detail walk: title, price
// and the cover of the detail page.
const char *kReviewWalk =
    "if (PTools.getWebTagName() == 'a' && PTools.getAttribute('class') == 'book')\n"
    "  PTools.appendToAhref(PTools.getAttribute('href', 0));\n";
// Each line handles one tag of the page. For the served page of item 111 that gives the title
// "Read 111", the price text "7 USD" and one picture request. The request matters for the timing:
// a page with an img tag makes the row wait for the picture, a page without one completes the row
// at once.
const char *kReviewDetail =
    "var tag = PTools.getWebTagName();\n"
    "if (tag == 'h1') PTools.setTitle(PTools.getPlainText());\n"
    "if (tag == 'span' && PTools.getAttribute('class') == 'price') PTools.setPrice(PTools.getPlainText());\n"
    "if (tag == 'img') PTools.getImg(PTools.getAttribute('src', 0));\n";
// nameXml(0) is the name of the current element and nameXml(1) that of the element around it, so a
// URL counts as the cover only inside LargeImage. The other names are passed on unchanged as
// labels; they must match the labels that writeBundle() declares with setFieldsSetTmp, or the
// value finds no field.
const char *kXmlDetail =
    "var n = PTools.nameXml(0);\n"
    "if (n === 'URL' && PTools.nameXml(1) === 'LargeImage') PTools.addData('imgUrl', PTools.currentData);\n"
    "else if (['Title', 'Price', 'Rating', 'Authors', 'Year'].indexOf(n) >= 0)\n"
    "  PTools.addData(n, PTools.currentData);\n";

// The values are raw on purpose, as runnerValuesAreCleanedAndWritten() checks what becomes of
// them: "12 EUR" is stored as 12, "4.7" as 4 stars, the author line as two names and the date as a
// packed number.
QByteArray detailXml(const QString &title, const QString &picture)
{
    QString xml = "<?xml version=\"1.0\"?><ItemLookupResponse><Items><Item>"
                  "<Title>" + title + "</Title><Price>12 EUR</Price><Rating>4.7</Rating>"
                  "<Authors>Ann Lee, Bo Chen</Authors><Year>2001-05-17</Year>";
    // With an empty address the whole LargeImage element is left out, so the reply walk finds no
    // cover to ask for.
    if (!picture.isEmpty())
        xml += "<LargeImage><URL>" + picture + "</URL></LargeImage>";
    return (xml + "</Item></Items></ItemLookupResponse>").toUtf8();
}

// The test collection: a made-up one with every field type the updater
// writes, three items with the IDs 111, 222 and 333.
struct Books : CLookupCollection
{
    // Positions in an item's values and, in the updater's table, column numbers. The order must
    // stay that of the field() calls in the constructor; a field added in one place only would
    // shift the ones after it.
    enum { FTitle, FIcon, FId, FLinks, FPrice, FRating, FAuthors, FPubDate, FImages };

    // The parameters build the collections the updater has to cope with: an ID or links field of a
    // type that holds no text, or, with withId false, a collection where the field in the ID's
    // place is called "code" and no field is called "id".
    explicit Books(int idType = CDataFile::DT_STRING, int linksType = CDataFile::DT_TEXT,
                   bool withId = true)
        : CLookupCollection(false)
    {
        field(CDataFile::DT_STRING, "title", 1);
        field(CDataFile::DT_ICON, "thumb", 2);
        field(idType, withId ? "id" : "code", 0);
        field(linksType, "links", 0);
        field(CDataFile::DT_NUMBER, "price", 5);
        field(CDataFile::DT_RATING, "rating", 3);
        field(CDataFile::DT_AUTHORS, "authors", 4);
        field(CDataFile::DT_DATE, "pubdate", 6);
        field(CDataFile::DT_IMAGELIST, "images", 0);
        // Each item starts as a copy of the default line and then gets known old values, so a test
        // can tell an untouched item from an updated one. A date is packed as year * 65536 + month
        // * 256 + day; 3 February 1999 is 1999 * 65536 + 2 * 256 + 3 = 131006979.
        for (int i = 0; i < 3; ++i) {
            auto *item = new CDataFile::slinedata;
            data->construcDataLine(item);
            data->copyDataLine(data->doc.defaultLine, item);
            *item->values[FTitle].text() = QStringLiteral("Old %1").arg(i + 1);
            // text() gives null when the ID field is of a type without text, such as the number
            // and rating IDs of fieldsOfOtherTypes(). Such items are left without an ID.
            if (QString *id = item->values[FId].text())
                *id = QString::number(111 * (i + 1));
            *item->values[FRating].integer() = 3;
            *item->values[FPubDate].integer() = 1999 * 65536 + 2 * 256 + 3;
            data->doc.items.append(item);
        }
        data->genLocalData();
    }
    // A listPos of 0 keeps the column out of sight, as columnsFollowTheList() checks for the ID
    // and the images; other values give the place from left to right. The settings go to the last
    // field of the document, so they have to follow addField() directly.
    void field(int type, const char *id, int listPos)
    {
        addField(type, QString::fromLatin1(id), QString::fromLatin1(id));
        CDataFile::sdtype &f = data->doc.fields.last();
        f.listAvailable = 1;
        f.listPos = listPos;
        f.listWidth = 70;
    }
    CDataFile::slinedata *item(int i) const { return data->doc.items.at(i); }
    QString title(int i) const { return *item(i)->values[FTitle].text(); }
    // Dereferences the value's text without a check, as title() does, so field must be one that
    // holds text. Collections built with a number or rating ID must not be passed through here
    // with FId.
    void setText(int i, int field, const QString &text) { *item(i)->values[field].text() = text; }
};

} // namespace

// The tests share one server, one set of limits and one bundle folder. init() restores the first
// two before each test, but not the folder: a test that switches bundles has to call writeBundle()
// at its end. A click on Start returns only when the run is over, since the run waits in an event
// loop of its own, so results can be checked on the next line.
class TestBookUpdater : public QObject
{
    Q_OBJECT

    CCannedServer *m_server = nullptr;
    // Lives as long as the test object, so writeBundle() can write the standard bundle into it
    // again after a test has used another folder.
    QTemporaryDir m_bundleDir;

    // Writes the standard bundle and makes it the current one. The server must exist already,
    // because its address becomes part of the scripts. A script's position in its section decides
    // its role, hence the empty strings that only fill places.
    bool writeBundle()
    {
        CParserMapping::setBundleFolder(m_bundleDir.path() + "/");
        const QString host = m_server->base();
        QJsonArray sections;
        auto add = [&sections](const QString &name, const QStringList &scripts) {
            sections.append(QJsonArray({name, QJsonArray::fromStringList(scripts)}));
        };
        // The field set ties each label the scripts use to a field ID of Books: a value added as
        // "Year" ends up in "pubdate". Worldcat is declared in the parser list but gets no section
        // below, which is what pageParserSkipsEveryRow() builds on.
        add("Init", {"PTools.setParserList([\"Amazon\", \"Goodreads\", \"Worldcat\"]);\n"
                     "PTools.setParserLang({\"English\": \"en\", \"Deutsch\": \"de\"});\n"
                     "PTools.setParserIndex({\"Veruz\": \"books\"});\n",
                     "PTools.setFieldsSetTmp([{name: 'Title', idName: 'title', type: 'TYPE_STRING'},"
                     " {name: 'Price', idName: 'price', type: 'TYPE_NUMBER'},"
                     " {name: 'Rating', idName: 'rating', type: 'TYPE_NUMBER'},"
                     " {name: 'Authors', idName: 'authors', type: 'TYPE_STRING'},"
                     " {name: 'Year', idName: 'pubdate', type: 'TYPE_STRING'},"
                     " {name: 'Links', idName: 'links', type: 'TYPE_STRING'},"
                     " {name: 'Image', idName: 'images', type: 'TYPE_IMAGE'}]);"});
        // The third script makes the request and the fourth selects the labels to take over. For
        // item 222 the request goes to /isbn/222 on the test server, and the reply is then walked
        // by the second script of ParserXml.
        add("Amazon", {QString(), QString(),
                       "PTools.setRequestAmazonCommon(\"" + host + "/isbn/\" + PTools.itemId);",
                       "PTools.setParserSel([\"Title\", \"Price\", \"Rating\", \"Authors\", \"Year\","
                       " \"Links\", \"Image\"]);"});
        add("ParserXml", {QString(), QString::fromLatin1(kXmlDetail)});
        // The three scripts in order: the search address, to which the ID is appended, the walk
        // over the results and the walk over the detail page.
        add(CBookUpdateDlg::reviewSiteKey(), {host + "/gr/search/", QString::fromLatin1(kReviewWalk),
                                              QString::fromLatin1(kReviewDetail)});
        QJsonObject layout;
        layout["sections"] = sections;
        return pkWriteParserBundle(m_bundleDir.path() + "/parser.prb", layout);
    }

    // One complete set of pages for each ID. The runner road needs /isbn/ID and the red picture,
    // the review road goes from /gr/search/ID to /gr/book/ID and the blue picture. The titles
    // ("New 111" or "Read 111") and the picture's colour therefore tell which road filled an item.
    void serveDefaults()
    {
        const QByteArray base = m_server->base().toLatin1();
        m_server->page("/img/red.png", CCannedServer::png(Qt::red), "image/png");
        m_server->page("/img/blue.png", CCannedServer::png(Qt::blue), "image/png");
        m_server->page("/img/text.png", "not a picture", "image/png");
        for (const char *id : {"111", "222", "333"}) {
            const QByteArray n(id);
            m_server->page("/isbn/" + n, detailXml("New " + n, m_server->base() + "/img/red.png"),
                           "text/xml");
            m_server->page("/gr/search/" + n, "<html><body><p>hits</p><a class='book' href='" + base
                                                  + "/gr/book/" + n + "'>Book</a></body></html>");
            m_server->page("/gr/book/" + n, "<html><body><h1>Read " + n
                                                + "</h1><span class='price'>7 USD</span>"
                                                  "<img src='" + base + "/img/blue.png'></body></html>");
        }
    }

    // The look-ups read a bundle of these sections, written into dir.
    static bool useBundle(const QTemporaryDir &dir, const QJsonArray &sections)
    {
        // Changes the folder for the whole process. The caller's QTemporaryDir must outlive the
        // window that reads the bundle, and writeBundle() has to follow before the next test.
        CParserMapping::setBundleFolder(dir.path() + "/");
        QJsonObject layout;
        layout["sections"] = sections;
        return pkWriteParserBundle(dir.path() + "/parser.prb", layout);
    }

    static CBookUpdateDlg *dialog(CBookUpdateDlgWin &win) { return win.m_dlg; }
    static QList<int> allRows() { return {0, 1, 2}; }
    static void choose(CBookUpdateDlg *dlg, const QString &parser)
    {
        // findText() gives -1 for a parser that is not offered, and the box then has no choice at
        // all. A test that depends on the choice should check currentText(), as
        // queryHoldsTheItem() does.
        dlg->m_parserBox->setCurrentIndex(dlg->m_parserBox->findText(parser));
    }
    static QList<QColor> colours(CBookUpdateDlg *dlg)
    {
        // One entry for each table row, from the top. An invalid QColor() means that the row has
        // no outcome: it was skipped, the run was stopped, or the run ended before reaching it.
        QList<QColor> out;
        for (int r = 0; r < dlg->m_table->rowCount(); ++r)
            out << dlg->rowColour(r);
        return out;
    }
    // The outcomes, as outcomes_data() pairs them: 0 updated, 1 nothing found, 2 item without an
    // ID, 3 time-out.
    static QColor colour(int outcome) { return CBookUpdateDlg::outcomeColour(outcome); }
    // Stored pictures are re-encoded: a colour within a few levels.
    static bool near(const QColor &a, const QColor &b)
    {
        // Each channel may be up to 7 levels off. The pictures compared are pure red and pure
        // blue, 255 levels apart in two channels, so the tolerance cannot mix them up.
        return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
    }

private slots:
    // The server comes first: writeBundle() puts its address into the scripts.
    void initTestCase()
    {
        m_server = new CCannedServer;
        QVERIFY(writeBundle());
    }
    // Tests shorten the step time, install request hooks and replace pages, and the server and the
    // limits outlive them. Everything is therefore put back before each test, also after one that
    // failed halfway. The request list is emptied last, so that checks for an empty list see the
    // requests of the running test only.
    void init()
    {
        CLookupLimits::current() = CLookupLimits();
        CLookupLimits::current().updaterStepMs = kGenerousStepMs;
        m_server->onRequest = nullptr;
        m_server->mode = CCannedServer::Serve;
        serveDefaults();
        m_server->requests.clear();
    }
    void cleanupTestCase()
    {
        CParserMapping::setBundleFolder(QString());
        delete m_server;
    }

    // ---- The window ----

    void rowsAreTheChosenItems()
    {
        Books c;
        {
            // The rows follow the order of the positions handed in, not that of the collection:
            // position 2 gives row 0. The line number stored with the cell leads from a row back
            // to its item, which the row number alone would not do.
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {2, 0}, c.storage.get(), nullptr);
            CDataGrid *table = dialog(win)->m_table;
            QCOMPARE(table->rowCount(), 2);
            QCOMPARE(table->item(0, 0)->text(), QString("Old 3"));
            QCOMPARE(table->item(1, 0)->data(MyTableWidgetItem::kLineRole).toInt(), c.item(0)->lineNo);
            QCOMPARE(win.size(), QSize(580, 400));
            QCOMPARE(win.windowTitle(), QString("Book Updater"));
        }
        CBookUpdateDlgWin none(c.data.get(), &c.settings, {}, c.storage.get(), nullptr);
        QCOMPARE(dialog(none)->m_table->rowCount(), 0);
        // A position without an item ends the list there.
        CBookUpdateDlgWin cut(c.data.get(), &c.settings, {1, 7, 0}, c.storage.get(), nullptr);
        // Only position 1 gets a row. Position 0 is dropped although item 0 exists, because it
        // comes after the missing 7.
        QCOMPARE(dialog(cut)->m_table->rowCount(), 1);
    }

    // The dates are set after the collection is built but before the window, which takes its cell
    // values from the items when it is created. The days 30, 31 and 1 are chosen against the
    // years: a sort by a text that starts with the day would give exactly the reverse of the order
    // by date.
    void columnsFollowTheList()
    {
        Books c;
        *c.item(0)->values[Books::FPubDate].integer() = 2001 * 65536 + 1 * 256 + 30;
        *c.item(1)->values[Books::FPubDate].integer() = 1999 * 65536 + 12 * 256 + 31;
        *c.item(2)->values[Books::FPubDate].integer() = 2010 * 65536 + 2 * 256 + 1;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        CDataGrid *table = dialog(win)->m_table;
        // Every field has a column, hidden ones included, so a field's index is also its column
        // number and the Books constants can address cells.
        QCOMPARE(table->columnCount(), 9);
        QVERIFY(table->isColumnHidden(Books::FId));
        QVERIFY(table->isColumnHidden(Books::FImages));
        // Visible: title 1, thumb 2, rating 3, authors 4, price 5, pubdate 6.
        const QHeaderView *header = table->horizontalHeader();
        const QList<int> shown = {Books::FTitle, Books::FIcon, Books::FRating, Books::FAuthors,
                                  Books::FPrice, Books::FPubDate};
        // Moving columns changes the visual index only; the logical index stays the field's.
        // Comparing neighbours is enough, since six columns that are each left of the next one are
        // in order as a whole.
        for (int i = 0; i + 1 < shown.size(); ++i)
            QVERIFY(header->visualIndex(shown.at(i)) < header->visualIndex(shown.at(i + 1)));
        // Rating 3: three stars, sorted as 3; a date sorts as a date.
        QCOMPARE(table->item(0, Books::FRating)->text(), QString(3, QChar(0x2605)));
        QCOMPARE(table->item(0, Books::FRating)->data(MyTableWidgetItem::kSortRole), QVariant(3));
        // Dates sort by the date, not by their text.
        table->sortItems(Books::FPubDate, Qt::AscendingOrder);
        // The packed date compares by year first: 1999 (item 2), 2001 (item 1), 2010 (item 3).
        QCOMPARE(table->item(0, 0)->text(), QString("Old 2"));
        QCOMPARE(table->item(2, 0)->text(), QString("Old 3"));
        const QImage shot = pkSaveShot(&win, "bookupdater.png");
        QVERIFY(pkHasInk(shot, QRect(10, 10, 560, 280)));
    }

    void parserChoiceIsTakenOverAndStored()
    {
        Books c;
        // The updater has a property of its own, "parsersUpdaterName". While that is missing, the
        // general choice in "parsersName" is used and copied to it when the window opens. Both
        // hold the parser and the language joined by "[#]".
        c.data->doc.properties.insert("parsersName", "Amazon[#]Deutsch");
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
            CBookUpdateDlg *dlg = dialog(win);
            QCOMPARE(dlg->m_parserBox->currentText(), QString("Amazon"));
            QCOMPARE(dlg->m_langBox->currentText(), QString("Deutsch"));
            QCOMPARE(c.data->doc.properties.value("parsersUpdaterName"), QString("Amazon[#]Deutsch"));
            // The new choice is stored as soon as the box changes, with no run and no closing of
            // the window. The review site has a single language entry, so that is the one stored
            // with it.
            choose(dlg, "Goodreads");
            QCOMPARE(dlg->m_langBox->count(), 1);
            QCOMPARE(c.data->doc.properties.value("parsersUpdaterName"),
                     "Goodreads[#]" + CBookUpdateDlg::reviewSiteLocalization());
        }
        // A stored parser that is not offered leaves none chosen.
        c.data->doc.properties.insert("parsersUpdaterName", "Gone[#]English");
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        QCOMPARE(dialog(win)->m_parserBox->currentIndex(), -1);
    }

    // The strip by which the window can be dragged ends between y 27 and y 28: the same gesture
    // moves the window from the first and leaves it in place from the second.
    void dragStripAndKeys()
    {
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        win.move(100, 100);
        win.show();
        CBookUpdateDlg *dlg = dialog(win);
        for (const int y : {27, 28}) {
            const QPoint start = win.pos();
            // This constructor takes the global position from the real cursor, not from the point
            // given. The press and the move therefore differ only in their local positions, by 20
            // pixels across and 5 down.
            QMouseEvent press(QEvent::MouseButtonPress, QPoint(300, y), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(dlg, &press);
            QMouseEvent move(QEvent::MouseMove, QPoint(320, y + 5), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(dlg, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, QPoint(320, y + 5), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(dlg, &release);
            QCOMPARE(win.pos() != start, y == 27);
        }
        // Neither key may close the window: Escape would usually reject a dialog and Return press
        // its default button. Only the Close button ends it, with result 0 as no run took place.
        QTest::keyClick(&win, Qt::Key_Escape);
        QTest::keyClick(&win, Qt::Key_Return);
        QVERIFY(win.isVisible());
        dlg->m_btnClose->click();
        QVERIFY(!win.isVisible());
        QCOMPARE(dlg->m_result, 0);
    }

    // ---- The run ----

    void barAndResult_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("bar");
        // The bar shows finished rows in whole percent, rounded down: 100 * 2 / 3 is 66, not 67. A
        // run without rows goes straight to 100.
        QTest::newRow("empty") << 0 << QList<int>({100});
        QTest::newRow("three") << 3 << QList<int>({33, 66, 100});
    }
    void barAndResult()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, bar);
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows().mid(0, rows), c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        // Must be connected before Start is clicked, as the whole run happens inside the click.
        // valueChanged() comes only when the value differs, so a value set twice would show up
        // once.
        QSignalSpy steps(dlg->m_progress, &QProgressBar::valueChanged);
        dlg->m_btnStart->click();
        QList<int> seen;
        for (const QList<QVariant> &step : steps)
            seen << step.at(0).toInt();
        QCOMPARE(seen, bar);
        QCOMPARE(dlg->m_result, 1);
        QVERIFY(!dlg->m_running);
        QCOMPARE(dlg->m_btnStart->text(), QString("Start"));
        QVERIFY(dlg->m_btnStart->isEnabled());
        QVERIFY(dlg->m_parserBox->isEnabled());
    }

    // On the review road a silent server gives a time-out wherever it occurs: at the search, the
    // detail page or the picture. In the picture's case the title and price have been read by
    // then, and the item must still keep its old title, so a row is written as a whole or not at
    // all.
    void outcomes_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");   // answered this way
        QTest::addColumn<int>("mode");       // 0 as served, 1 never, 2 no hit
        QTest::addColumn<int>("outcome");
        QTest::newRow("runner answered") << "Amazon" << "111" << "" << 0 << 0;
        QTest::newRow("runner without id") << "Amazon" << "" << "" << 0 << 2;
        QTest::newRow("runner never answers") << "Amazon" << "111" << "/isbn/111" << 1 << 3;
        QTest::newRow("review answered") << "Goodreads" << "111" << "" << 0 << 0;
        QTest::newRow("review without hit") << "Goodreads" << "111" << "/gr/search/111" << 2 << 1;
        QTest::newRow("review without id") << "Goodreads" << "" << "" << 0 << 2;
        QTest::newRow("review never answers") << "Goodreads" << "111" << "/gr/search/111" << 1 << 3;
        QTest::newRow("review detail never answers") << "Goodreads" << "111" << "/gr/book/111" << 1 << 3;
        QTest::newRow("review picture never comes") << "Goodreads" << "111" << "/img/blue.png" << 1 << 3;
    }
    void outcomes()
    {
        QFETCH(QString, parser);
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(int, mode);
        QFETCH(int, outcome);
        if (mode == 1) {
            CCannedServer::Answer never;
            // Twice the generous step time, so the step always gives up before the answer comes,
            // whichever of the two limits it runs with.
            never.delayMs = 60000;
            m_server->answer(path, never);
            // The step that waits for the silent server is short; the steps
            // before it must complete and keep the generous one (each step
            // takes its time when it starts, before its request goes out).
            const QString before = path == "/gr/book/111"   ? "/gr/search/111"
                                   : path == "/img/blue.png" ? "/gr/book/111"
                                                             : QString();
            if (before.isEmpty())
                CLookupLimits::current().updaterStepMs = kStepMs;
            else
                m_server->onRequest = [before](const QString &seen) {
                    // For the picture that never comes, the short limit is set when /gr/book/111
                    // is requested. That step has already taken its 30000 ms, and the wait for the
                    // picture after it is the first to get 800 ms.
                    if (seen == before)
                        CLookupLimits::current().updaterStepMs = kStepMs;
                };
        } else if (mode == 2) {
            m_server->page(path, "<html><body><p>nothing</p></body></html>");
        }
        Books c;
        c.setText(0, Books::FId, id);
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, parser);
        dlg->m_btnStart->click();
        QCOMPARE(colours(dlg), QList<QColor>({colour(outcome)}));
        // The row says why it has its colour.
        QCOMPARE(dlg->m_table->item(0, 0)->toolTip(), CBookUpdateDlg::outcomeText(outcome));
        QVERIFY(!CBookUpdateDlg::outcomeText(outcome).isEmpty());
        // Only an updated row may mark the collection as changed. Otherwise a run that found
        // nothing would make the program ask to save on exit.
        QCOMPARE(c.data->local.modified, outcome == 0);
        if (outcome == 0) {
            QCOMPARE(dlg->m_table->item(0, 0)->text(), c.title(0));
            QVERIFY(c.title(0) != QLatin1String("Old 1"));
        } else {
            QCOMPARE(c.title(0), QString("Old 1"));
        }
    }

    // Item 1 is updated through a window with a single row, so the item's position (1) and its row
    // (0) differ and a mix-up of the two would show.
    void runnerValuesAreCleanedAndWritten()
    {
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {1}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        QSignalSpy updated(dlg, &CBookUpdateDlg::itemUpdated);
        dlg->m_btnStart->click();
        CDataFile::slinedata *item = c.item(1);
        QCOMPARE(c.title(1), QString("New 222"));
        QCOMPARE(*item->values[Books::FPrice].number(), 12.0);
        // The served rating is 4.7: the decimals are cut off, not rounded up to 5. The old value
        // was 3, so the 4 can only come from the reply.
        QCOMPARE(*item->values[Books::FRating].integer(), 4);
        QCOMPARE(item->values[Books::FAuthors].stringList()->names.size(), 2);
        // The label is "Year", but the field is a date, so the full "2001-05-17" is kept and
        // packed as year, month and day.
        QCOMPARE(*item->values[Books::FPubDate].integer(), 2001 * 65536 + 5 * 256 + 17);
        const QList<idNameImg> pictures = item->values[Books::FImages].imageList()->images;
        QCOMPARE(pictures.size(), 1);
        const QImage stored = c.storage->getImage(pictures.first().id);
        QVERIFY(near(pkCentreColour(stored), QColor(Qt::red)));
        QCOMPARE(updated.size(), 1);
        // The signal names the item, not the table row, which is 0 here.
        QCOMPARE(updated.first().at(0).toInt(), 1);
        QVERIFY(c.data->local.modified);
        // The row shows the new values.
        QCOMPARE(dlg->m_table->item(0, Books::FPrice)->data(MyTableWidgetItem::kSortRole).toDouble(), 12.0);
        // The updater's mapping keeps the labels the parser declares.
        QVERIFY(c.data->doc.properties.value("parserUpdaterSetting").contains("2[,]Year[,]pubdate"));
    }

    void reviewSiteValuesAndLinks()
    {
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Goodreads");
        dlg->m_btnStart->click();
        QCOMPARE(c.title(0), QString("Read 111"));
        QCOMPARE(*c.item(0)->values[Books::FPrice].number(), 7.0);
        // The link is built from the parser, its language and the address of the detail page, not
        // of the search page. This is also the form that the automatic source choice reads back
        // from the links field.
        QCOMPARE(*c.item(0)->values[Books::FLinks].text(),
                 "Goodreads(English): " + m_server->base() + "/gr/book/111");
        const QList<idNameImg> pictures = c.item(0)->values[Books::FImages].imageList()->images;
        QCOMPARE(pictures.size(), 1);
        QVERIFY(near(pkCentreColour(c.storage->getImage(pictures.first().id)), QColor(Qt::blue)));
    }

    // A detail page that asks for no picture has its values at once.
    void reviewDetailWithoutPicture()
    {
        // Replaces the default page for this test only; init() serves the default again.
        m_server->page("/gr/book/111", "<html><body><h1>Plain</h1></body></html>");
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Goodreads");
        QElapsedTimer clock;
        clock.start();
        dlg->m_btnStart->click();
        // No wait for a picture: far below the step's time-out.
        QVERIFY(clock.elapsed() < kGenerousStepMs / 2);
        QCOMPARE(c.title(0), QString("Plain"));
        QCOMPARE(colours(dlg), QList<QColor>({colour(0)}));
        QVERIFY(c.item(0)->values[Books::FImages].imageList()->images.isEmpty());
    }

    // The name before the first bracket decides, with or without a colon after it, and a text
    // without such a form falls back to the parser in the box. The address in the link is not
    // used: the link to book 9 still leads to a search for 111, the item's own ID.
    void autoSourceFollowsTheLinks_data()
    {
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("requested");
        QTest::newRow("review-site link") << "Goodreads(English): http://x/gr/book/9" << "/gr/search/111";
        QTest::newRow("runner link, three groups") << "Amazon(Veruz)(English):http://x/dp/1" << "/isbn/111";
        QTest::newRow("no colon") << "Goodreads(English)" << "/gr/search/111";
        QTest::newRow("plain text") << "somewhere" << "/isbn/111";
    }
    void autoSourceFollowsTheLinks()
    {
        QFETCH(QString, links);
        QFETCH(QString, requested);
        Books c;
        c.setText(0, Books::FLinks, links);
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        dlg->m_autoSource->setChecked(true);
        dlg->m_btnStart->click();
        QVERIFY2(m_server->requests.contains(requested), qPrintable(m_server->requests.join(' ')));
        // The source is switched for the row only. The box keeps the user's choice, which the next
        // row without a usable link falls back to.
        QCOMPARE(dlg->m_parserBox->currentText(), QString("Amazon"));
        QCOMPARE(colours(dlg), QList<QColor>({colour(0)}));
    }

    // A page parser cannot be run here: it is not offered, and a row whose
    // links name it is skipped and says so.
    void pageParserSkipsEveryRow()
    {
        Books c;
        c.setText(0, Books::FLinks, "Worldcat(English): http://x/title/1");
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        QCOMPARE(dlg->m_parserBox->findText("Worldcat"), -1);
        dlg->m_autoSource->setChecked(true);
        dlg->m_btnStart->click();
        QCOMPARE(colours(dlg), QList<QColor>({QColor()}));
        QVERIFY(dlg->m_table->item(0, 0)->toolTip().contains("Worldcat"));
        // A skipped row counts as done for the bar, unlike a stopped run, which leaves it where it
        // was.
        QCOMPARE(dlg->m_progress->value(), 100);
        QVERIFY(m_server->requests.isEmpty());
        QVERIFY(!c.data->local.modified);
    }

    // Only the sources a run can serve are offered.
    void onlyRunnableSourcesAreOffered_data()
    {
        // Amazon needs its own three scripts, the third making the request, and two in ParserXml,
        // the second walking the reply. The review site needs its three scripts. A parser of
        // another kind is not offered however many scripts it has, and one that is declared
        // without a section is not offered either.
        QTest::addColumn<QStringList>("declared");
        QTest::addColumn<QStringList>("sections");   // name:script count
        QTest::addColumn<QStringList>("offered");
        const QString review = CBookUpdateDlg::reviewSiteKey();
        QTest::newRow("all three") << QStringList({"Amazon", "Goodreads", "Worldcat"})
                                   << QStringList({"Amazon:3", "ParserXml:2", review + ":3", "Worldcat:7"})
                                   << QStringList({"Amazon", "Goodreads"});
        QTest::newRow("amazon without reply walker") << QStringList({"Amazon", "Goodreads"})
                                                     << QStringList({"Amazon:3", review + ":3"})
                                                     << QStringList({"Goodreads"});
        QTest::newRow("amazon without request") << QStringList({"Amazon"})
                                                << QStringList({"Amazon:2", "ParserXml:2"}) << QStringList();
        QTest::newRow("review site short") << QStringList({"Goodreads"}) << QStringList({review + ":2"})
                                           << QStringList();
        QTest::newRow("declared, no section") << QStringList({"Amazon", "Goodreads"})
                                              << QStringList({"ParserXml:2"}) << QStringList();
        QTest::newRow("page parsers only") << QStringList({"Worldcat", "Other"})
                                           << QStringList({"Worldcat:7", "Other:7"}) << QStringList();
    }
    void onlyRunnableSourcesAreOffered()
    {
        QFETCH(QStringList, declared);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, offered);
        // The bundle is built in memory, without a file or a window. "Amazon:3" becomes a section
        // Amazon with three scripts, none of them empty, so the number of scripts is all that
        // varies.
        scriptStruct bundle;
        for (const QString &entry : sections) {
            scrLangLevel section;
            section.name = entry.section(':', 0, 0);
            for (int i = 0; i < entry.section(':', 1).toInt(); ++i)
                section.scripts << QStringLiteral("PTools.scriptLog(%1);").arg(i);
            bundle.sections << section;
        }
        QCOMPARE(CBookUpdateDlg::runnableSources(bundle, declared), offered);
    }

    // With no source to run, the window says so instead of running.
    void noSourceSaysWhy()
    {
        QTemporaryDir dir;
        // Worldcat is declared and has a section with a request script, and is still no source for
        // the updater. So the window stays empty because of the parser's kind, not because its
        // section is absent.
        QVERIFY(useBundle(
            dir, {QJsonArray({"Init", QJsonArray({"PTools.setParserList([\"Worldcat\"]);"})}),
                  QJsonArray({"Worldcat", QJsonArray({"", "", "PTools.setRequest('" + m_server->base() + "/w');"})})}));
        Books c;
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
            win.show();
            CBookUpdateDlg *dlg = dialog(win);
            QCOMPARE(dlg->m_parserBox->count(), 0);
            QCOMPARE(dlg->m_statusLine->text(),
                     QString("The installed parser bundle has no source for updating."));
            QVERIFY(!dlg->m_btnStart->isEnabled());
            QVERIFY(!dlg->m_parserBox->isEnabled());
            QVERIFY(!dlg->m_autoSource->isEnabled());
            QVERIFY(dlg->m_btnClose->isEnabled());
            // Called directly, since click() does nothing on a disabled button. The run itself has
            // to refuse, too.
            dlg->OnOk();
            QCOMPARE(dlg->m_result, 0);
            QCOMPARE(dlg->m_progress->value(), 0);
            QVERIFY(m_server->requests.isEmpty());
            QVERIFY(!c.data->local.modified);
            const QImage shot = pkSaveShot(&win, "bookupdater-nosource.png");
            QVERIFY(pkHasInk(shot, dlg->m_statusLine->geometry()));
        }
        // Makes the standard bundle current again before dir is deleted at the end of the
        // function. init() does not do this, so the next test would otherwise look for its parsers
        // in a folder that is gone.
        QVERIFY(writeBundle());
    }

    // The legend under the table explains the rows' colours.
    void legendExplainsTheColours()
    {
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        win.show();
        CBookUpdateDlg *dlg = dialog(win);
        const QString legend = dlg->m_statusLine->text();
        for (int outcome = 0; outcome <= 3; ++outcome) {
            QVERIFY2(legend.contains(CBookUpdateDlg::outcomeText(outcome)), qPrintable(legend));
            QVERIFY(legend.contains(colour(outcome).name()));
        }
        const QImage shot = pkSaveShot(&win, "bookupdater-legend.png");
        const QRect line = dlg->m_statusLine->geometry();
        // The first swatch is drawn in the colour of an updated row.
        bool swatch = false;
        // Searches the first 30 pixels at half height and stops at the first match, so the check
        // does not depend on the exact margin or size of the swatch.
        for (int x = line.left(); x < line.left() + 30 && !swatch; ++x)
            swatch = near(shot.pixelColor(x, line.center().y()), colour(0));
        QVERIFY(swatch);
    }

    // A source's query holds the item's ISBN (and its title for a script that
    // searches by title), whether its script reads the search terms or the
    // record, and whether its address is a template or a script.
    void queryHoldsTheItem_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("requested");
        QTest::newRow("runner, search terms")
            << "Amazon" << "PTools.setRequestAmazonCommon('{BASE}/isbn/' + PTools.searchCode"
                           " + '?t=' + encodeURIComponent(PTools.searchName));"
            << "/isbn/111?t=Old%201";
        QTest::newRow("runner, item id") << "Amazon" << "PTools.setRequestAmazonCommon('{BASE}/isbn/' + PTools.itemId);"
                                         << "/isbn/111";
        QTest::newRow("review, address script")
            << "Goodreads" << "var code = PTools.getRecCode();\n"
                              "PTools.setUrlScr('{BASE}/gr/search/' + code + '?t=' + PTools.getRecName());"
            << "/gr/search/111?t=Old%201";
        // A first script that is a plain address serves as a template: the ID is put at its end.
        // The title is not added in this form.
        QTest::newRow("review, template") << "Goodreads" << "{BASE}/gr/search/" << "/gr/search/111";
    }
    void queryHoldsTheItem()
    {
        QFETCH(QString, parser);
        QFETCH(QString, script);
        QFETCH(QString, requested);
        script.replace("{BASE}", m_server->base());
        QJsonArray sections;
        sections.append(QJsonArray({"Init", QJsonArray({"PTools.setParserList([\"Amazon\", \"Goodreads\"]);"})}));
        sections.append(QJsonArray({"Amazon", QJsonArray({"", "", parser == "Amazon" ? script : ""})}));
        // Needed even though the test is about the request only: without the reply walk Amazon
        // would not be offered, and choose() would leave the box empty.
        sections.append(QJsonArray({"ParserXml", QJsonArray({"", QString::fromLatin1(kXmlDetail)})}));
        sections.append(QJsonArray({CBookUpdateDlg::reviewSiteKey(),
                                    QJsonArray({parser == "Goodreads" ? script : m_server->base() + "/gr/search/",
                                                QString::fromLatin1(kReviewWalk),
                                                QString::fromLatin1(kReviewDetail)})}));
        QTemporaryDir dir;
        QVERIFY(useBundle(dir, sections));
        Books c;
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
            CBookUpdateDlg *dlg = dialog(win);
            choose(dlg, parser);
            QCOMPARE(dlg->m_parserBox->currentText(), parser);
            dlg->m_btnStart->click();
            // Asked for, whatever the step's short wait made of the answer.
            QTRY_VERIFY2_WITH_TIMEOUT(m_server->requests.contains(requested),
                                      qPrintable(m_server->requests.join(' ')), 20000);
        }
        QVERIFY(writeBundle());
    }

    // The ID is data in the address, never its syntax.
    void idIsPercentEncoded()
    {
        // Nothing answers this address: the step ends at a short time-out.
        CLookupLimits::current().updaterStepMs = kStepMs;
        Books c;
        // Holds the characters that would change the meaning of an address. Unencoded, the slash
        // would start a new path part, "?" a query, and everything from "#" on would not be sent
        // at all. Dots need no encoding and stay as they are.
        c.setText(0, Books::FId, "a b/../x?y#z");
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        dlg->m_btnStart->click();
        QVERIFY2(m_server->requests.contains("/isbn/a%20b%2F..%2Fx%3Fy%23z"),
                 qPrintable(m_server->requests.join(' ')));
    }

    // The first click starts the run and does not return until the run ends; the timer fires
    // inside its event loop. At 150 ms the first row is still waiting for the answer due at 500
    // ms, so the second click on the same button acts as Stop.
    void stopDuringAWait()
    {
        CCannedServer::Answer slow;
        slow.delayMs = 500;
        slow.body = "<html><body><a class='book' href='/gr/book/111'>B</a></body></html>";
        m_server->answer("/gr/search/111", slow);
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Goodreads");
        bool readStart = false;
        bool startDisabled = false;
        QTimer::singleShot(150, dlg, [&]() {
            dlg->m_btnStart->click();
            // The text changes back at once, but the button stays disabled until the outer click
            // has unwound. The results are only recorded here and checked after the run.
            readStart = dlg->m_btnStart->text() == QLatin1String("Start");
            startDisabled = !dlg->m_btnStart->isEnabled();
            // Pressed again while the stopped run unwinds: nothing happens.
            dlg->OnOk();
        });
        dlg->m_btnStart->click();
        QVERIFY(readStart);
        QVERIFY(startDisabled);
        QVERIFY(dlg->m_btnStart->isEnabled());
        QVERIFY(!dlg->m_running);
        // A stop is no outcome: even the row that was waiting stays without a colour, and the rows
        // after it are not started.
        QCOMPARE(colours(dlg), QList<QColor>({QColor(), QColor(), QColor()}));
        QCOMPARE(dlg->m_progress->value(), 0);
        QCOMPARE(c.title(0), QString("Old 1"));
        QCOMPARE(c.title(1), QString("Old 2"));
    }

    // Row 2 runs out of time: item 2 keeps its values, item 3 gets its own.
    void timeOutOnRowTwo()
    {
        CCannedServer::Answer late;
        late.type = "text/xml";
        late.body = detailXml("Late", QString());
        // 1200 ms in all, 400 more than the step waits. The answer does arrive in the end, after
        // its row was given up.
        late.delayMs = kStepMs + 400;
        m_server->answer("/isbn/222", late);
        // Only row 2 meets the short time-out: set while row 1 waits, taken
        // back once row 2's request is out.
        m_server->onRequest = [](const QString &seen) {
            if (seen == "/isbn/111")
                CLookupLimits::current().updaterStepMs = kStepMs;
            else if (seen == "/isbn/222")
                CLookupLimits::current().updaterStepMs = kGenerousStepMs;
        };
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        dlg->m_btnStart->click();
        QCOMPARE(colours(dlg), QList<QColor>({colour(0), colour(3), colour(0)}));
        const QImage shot = pkSaveShot(&win, "bookupdater-outcomes.png");
        // The picture column draws the row's colour as well.
        const QRect pictureCell = dlg->m_table->visualRect(dlg->m_table->model()->index(1, Books::FIcon));
        // visualRect() is relative to the table's viewport, while the shot is of the whole window,
        // so the point has to be mapped. It lies 2 pixels inside the cell's corner.
        const QPoint inside = dlg->m_table->viewport()->mapTo(&win, pictureCell.topLeft() + QPoint(2, 2));
        QVERIFY(near(shot.pixelColor(inside), colour(3)));
        QCOMPARE(c.title(1), QString("Old 2"));
        QCOMPARE(c.title(2), QString("New 333"));
        // The run ended at least 800 ms after row 2's request, so with 600 ms more the late
        // answer, due at 1200 ms, has come in. Only then does the check that item 2 is unchanged
        // prove anything.
        QTest::qWait(600);
        QCOMPARE(c.title(1), QString("Old 2"));
    }

    // A picture that comes after its row ended lands in no item.
    void latePictureLandsNowhere()
    {
        const QByteArray base = m_server->base().toLatin1();
        CCannedServer::Answer slowRed;
        slowRed.type = "image/png";
        slowRed.body = CCannedServer::png(Qt::red);
        // Row 1 gives up at 800 ms and this picture arrives at 1100 ms, when row 2 is already at
        // work.
        slowRed.delayMs = kStepMs + 300;
        m_server->answer("/img/slowred.png", slowRed);
        m_server->page("/gr/book/111", "<html><body><h1>One</h1><img src='" + base
                                           + "/img/slowred.png'></body></html>");
        CCannedServer::Answer slowBlue;
        slowBlue.type = "image/png";
        slowBlue.body = CCannedServer::png(Qt::blue);
        // Keeps row 2 waiting for its own picture for 600 ms, long enough for the red one to
        // arrive in between. A reply not tied to its row would then be taken for row 2's cover.
        slowBlue.delayMs = 600;
        m_server->answer("/img/blue.png", slowBlue);
        // Only row 1's picture meets the short time-out.
        m_server->onRequest = [](const QString &seen) {
            if (seen == "/gr/book/111")
                CLookupLimits::current().updaterStepMs = kStepMs;
            else if (seen == "/img/slowred.png")
                CLookupLimits::current().updaterStepMs = kGenerousStepMs;
        };
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0, 1}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Goodreads");
        dlg->m_btnStart->click();
        QCOMPARE(colours(dlg), QList<QColor>({colour(3), colour(0)}));
        QTest::qWait(600);
        // The title "One" had been read before the picture timed out and is dropped with it.
        QCOMPARE(c.title(0), QString("Old 1"));
        QVERIFY(c.item(0)->values[Books::FImages].imageList()->images.isEmpty());
        const QList<idNameImg> second = c.item(1)->values[Books::FImages].imageList()->images;
        QCOMPARE(second.size(), 1);
        QVERIFY(near(pkCentreColour(c.storage->getImage(second.first().id)), QColor(Qt::blue)));
    }

    // ---- Bad input ----

    void collectionWithoutIdEndsTheRun()
    {
        // The third field is called "code", so the collection has no ID field at all. That ends
        // the run before its first row: no colours and the bar at 0. An item whose ID is merely
        // empty gets outcome 2 instead. The result is still 1, as a run was started.
        Books c(CDataFile::DT_STRING, CDataFile::DT_TEXT, false);
        CBookUpdateDlgWin win(c.data.get(), &c.settings, allRows(), c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        dlg->m_btnStart->click();
        QCOMPARE(colours(dlg), QList<QColor>({QColor(), QColor(), QColor()}));
        QCOMPARE(dlg->m_progress->value(), 0);
        QCOMPARE(dlg->m_result, 1);
        QVERIFY(!dlg->m_running);
    }

    // An ID that is not text counts as no ID (2). Links that are not text matter only when the
    // source is taken from them: with the automatic choice the row finds nothing (1), without it
    // the row is updated as usual (0).
    void fieldsOfOtherTypes_data()
    {
        QTest::addColumn<int>("idType");
        QTest::addColumn<int>("linksType");
        QTest::addColumn<bool>("autoSource");
        QTest::addColumn<int>("outcome");
        QTest::newRow("number id") << int(CDataFile::DT_NUMBER) << int(CDataFile::DT_TEXT) << false << 2;
        QTest::newRow("rating id") << int(CDataFile::DT_RATING) << int(CDataFile::DT_TEXT) << true << 2;
        QTest::newRow("number links") << int(CDataFile::DT_STRING) << int(CDataFile::DT_NUMBER) << true << 1;
        QTest::newRow("number links, no auto") << int(CDataFile::DT_STRING) << int(CDataFile::DT_NUMBER)
                                               << false << 0;
    }
    void fieldsOfOtherTypes()
    {
        QFETCH(int, idType);
        QFETCH(int, linksType);
        QFETCH(bool, autoSource);
        QFETCH(int, outcome);
        Books c(idType, linksType);
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, "Amazon");
        dlg->m_autoSource->setChecked(autoSource);
        dlg->m_btnStart->click();
        QCOMPARE(colours(dlg), QList<QColor>({colour(outcome)}));
    }

    // What the rows have in common is checked, not their outcome: the run comes to its end and the
    // picture the item had before is still there.
    void brokenAnswers_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("runner 500") << "Amazon" << "/isbn/111" << 500 << QByteArray("oops");
        QTest::newRow("runner cut xml") << "Amazon" << "/isbn/111" << 200 << QByteArray("<Items><Item><Ti");
        QTest::newRow("review 500") << "Goodreads" << "/gr/search/111" << 500 << QByteArray("oops");
        QTest::newRow("picture 500") << "Goodreads" << "/img/blue.png" << 500 << QByteArray("oops");
        QTest::newRow("picture of text") << "Goodreads" << "/img/blue.png" << 200 << QByteArray("text");
    }
    void brokenAnswers()
    {
        QFETCH(QString, parser);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->answer(path, body, status);
        // Such answers give no detail, so the row ends at its step's
        // time-out; whether a page before it still made it in time does not
        // change what is checked.
        CLookupLimits::current().updaterStepMs = kStepMs;
        Books c;
        // An entry in the item's list only; no picture is stored under this ID. The check at the
        // end compares the entry, so neither a removed nor an added picture would go unnoticed.
        c.item(0)->values[Books::FImages].imageList()->images.append(idNameImg(5, "5"));
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = dialog(win);
        choose(dlg, parser);
        dlg->m_btnStart->click();
        QVERIFY(!dlg->m_running);
        QCOMPARE(dlg->m_progress->value(), 100);
        // The item keeps its picture whatever came back.
        QCOMPARE(c.item(0)->values[Books::FImages].imageList()->images.size(), 1);
        QCOMPARE(c.item(0)->values[Books::FImages].imageList()->images.first().id, 5);
    }

    // A review-site section without its three scripts is no source.
    void shortReviewSection()
    {
        QTemporaryDir dir;
        QVERIFY(useBundle(
            dir, {QJsonArray({"Init", QJsonArray({"PTools.setParserList([\"Goodreads\"]);"})}),
                  QJsonArray({CBookUpdateDlg::reviewSiteKey(), QJsonArray({m_server->base() + "/gr/search/"})})}));
        Books c;
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {0}, c.storage.get(), nullptr);
            CBookUpdateDlg *dlg = dialog(win);
            QCOMPARE(dlg->m_parserBox->count(), 0);
            QVERIFY(!dlg->m_btnStart->isEnabled());
            // Goes past the disabled button to check that the run refuses by itself: no request
            // and no colour.
            dlg->OnOk();
            QCOMPARE(colours(dlg), QList<QColor>({QColor()}));
            QVERIFY(m_server->requests.isEmpty());
        }
        QVERIFY(writeBundle());
    }

    // The program data as shipped: the standard book collection and the
    // installed bundle, whose page parser the updater does not serve: the
    // window says so and runs nothing.
    void shippedBundleAndCollection()
    {
        // The folder in the source tree is only read here; writeBundle() at the end goes back to
        // the temporary one.
        CParserMapping::setBundleFolder(QStringLiteral(PK_RESOURCES_DIR) + "/pkdata/templates/parsers/");
        CLookupCollection c(true);
        // Making the standard collection cleared its place on disk.
        c.data->folder = c.dir.path() + QStringLiteral("/");
        c.data->fileName = QStringLiteral("books.qvd");
        for (int i = 0; i < 2; ++i) {
            auto *item = new CDataFile::slinedata;
            c.data->construcDataLine(item);
            c.data->copyDataLine(c.data->doc.defaultLine, item);
            *item->values[c.fieldIndex("title")].text() = QStringLiteral("Shipped %1").arg(i + 1);
            c.data->doc.items.append(item);
        }
        c.data->genLocalData();
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {0, 1}, c.storage.get(), nullptr);
            CBookUpdateDlg *dlg = dialog(win);
            QCOMPARE(dlg->m_parserBox->count(), 0);
            QCOMPARE(dlg->m_table->rowCount(), 2);
            // One column for each list column of the collection, as in the made-up collection, but
            // with a field set that is not written for this test.
            QCOMPARE(dlg->m_table->columnCount(), c.data->local.listColumns.size());
            QVERIFY(dlg->m_table->columnCount() > 5);
            QVERIFY(!dlg->m_btnStart->isEnabled());
            QCOMPARE(dlg->m_statusLine->text(),
                     QString("The installed parser bundle has no source for updating."));
            dlg->OnOk();
            QCOMPARE(dlg->m_progress->value(), 0);
            QCOMPARE(colours(dlg), QList<QColor>({QColor(), QColor()}));
            QVERIFY(m_server->requests.isEmpty());
            pkSaveShot(&win, "bookupdater-shipped.png");
        }
        QVERIFY(writeBundle());
    }

    // ---- Through the main window ----

    void updateSelectedThroughTheMainWindow()
    {
        CItemCommandsFixture f;
        f.setUp();
        // The function fills in the IDs the server knows, 111, 222 and 333, before the collection
        // is written and opened, so the main window works on a file that already holds them.
        f.writeAndOpen(3, [](CDataFile *data) {
            for (int i = 0; i < 3; ++i)
                *data->doc.items.at(i)->values[CItemCommandsFixture::FId].text() = QString::number(111 * (i + 1));
        });
        f.data()->doc.properties.insert("parsersName", "Amazon[#]English");
        // Cleared so that the check after the run shows a change made by the updater, not one left
        // over from setting the test up.
        f.data()->local.modified = false;
        // All cells of the three rows: one updater row per item.
        f.table()->selectAll();
        QVERIFY(f.c()->m_actItemUpdateSelected->isEnabled());
        // Stays -1 if the handler is never given the updater's window, which the check for 3 then
        // reports.
        int rows = -1;
        // The handler stands in for the user while the command waits for its dialog: it starts the
        // run, which is finished when click() returns, and closes the window. For another kind of
        // dialog it returns false and leaves it alone.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            auto *window = qobject_cast<CBookUpdateDlgWin *>(dialog);
            if (!window)
                return false;
            window->show();
            rows = window->m_dlg->m_table->rowCount();
            window->m_dlg->m_btnStart->click();
            window->m_dlg->m_btnClose->click();
            return true;
        });
        f.c()->m_actItemUpdateSelected->trigger();
        // Removes the handler, which refers to local variables of this function by reference and
        // must not be called after it.
        CUiSeam::clear();
        QCOMPARE(rows, 3);
        QStringList titles;
        for (int r = 0; r < f.table()->rowCount(); ++r)
            titles << f.table()->model()->index(r, 0).data().toString();
        // Sorted because the main table's row order is not what is tested, and the new titles may
        // have changed it.
        titles.sort();
        QCOMPARE(titles, QStringList({"New 111", "New 222", "New 333"}));
        QVERIFY(f.data()->local.modified);
        QVERIFY(!f.c()->m_busy);

        // The answer has to be ready before OnExit(): the collection was changed by the update, so
        // leaving asks whether to save it. The check below expects this one question and no other.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(1)});
        f.c()->OnExit();
        // Queued before exec() so that the loop gives pending events a turn and then ends by
        // itself. Without it exec() would not return.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QCOMPARE(CItemCommandsFixture::askedTexts(), QStringList({QStringLiteral("Warning: Save changes?")}));
        f.tearDown();
    }
};

// The include of the .moc file has to stay at the end of the file: the class with Q_OBJECT is
// defined in this source file, and its generated code needs the full definition before it.
PK_TEST_MAIN(TestBookUpdater)
#include "tst_bookupdater.moc"
