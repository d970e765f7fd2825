// What the Book Updater tests share: a lookup collection, a canned server on
// 127.0.0.1 and the window driven through its rows and buttons.
#pragma once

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
#include "generouslimits.h"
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

namespace bookupdatercase {


// The step time-out where a test waits for one that a server runs into (the
// server then never answers within the test); every other step gets the
// work ceiling, so a busy machine changes nothing.
const int kStepMs = 800;

// Result walk: the first link of class "book"; detail walk: title, price
// and the cover of the detail page.
const char *kReviewWalk =
    "if (PTools.getWebTagName() == 'a' && PTools.getAttribute('class') == 'book')\n"
    "  PTools.appendToAhref(PTools.getAttribute('href', 0));\n";
// Reads the tags that serveDefaults() puts into the /gr/book/ pages: the h1, the span of class
// "price" and the img. A change to that markup has to be made here too.
const char *kReviewDetail =
    "var tag = PTools.getWebTagName();\n"
    "if (tag == 'h1') PTools.setTitle(PTools.getPlainText());\n"
    "if (tag == 'span' && PTools.getAttribute('class') == 'price') PTools.setPrice(PTools.getPlainText());\n"
    "if (tag == 'img') PTools.getImg(PTools.getAttribute('src', 0));\n";
// A URL element is taken only when nameXml(1) is LargeImage, the nesting detailXml() writes, and
// is stored as imgUrl. The other five are stored under their own element names, which the Init
// section of writeBundle() ties to field IDs.
const char *kXmlDetail =
    "var n = PTools.nameXml(0);\n"
    "if (n === 'URL' && PTools.nameXml(1) === 'LargeImage') PTools.addData('imgUrl', PTools.currentData);\n"
    "else if (['Title', 'Price', 'Rating', 'Authors', 'Year'].indexOf(n) >= 0)\n"
    "  PTools.addData(n, PTools.currentData);\n";

// The title and the picture address go into the XML as they stand, so a caller passes text that
// needs no escaping. Price, rating, authors and year are the same for every item.
inline QByteArray detailXml(const QString &title, const QString &picture)
{
    QString xml = "<?xml version=\"1.0\"?><ItemLookupResponse><Items><Item>"
                  "<Title>" + title + "</Title><Price>12 EUR</Price><Rating>4.7</Rating>"
                  "<Authors>Ann Lee, Bo Chen</Authors><Year>2001-05-17</Year>";
    // With an empty picture the LargeImage element is left out altogether, so kXmlDetail stores no
    // imgUrl.
    if (!picture.isEmpty())
        xml += "<LargeImage><URL>" + picture + "</URL></LargeImage>";
    return (xml + "</Item></Items></ItemLookupResponse>").toUtf8();
}

// The test collection: a made-up one with every field type the updater
// writes, three items with the IDs 111, 222 and 333.
struct Books : CLookupCollection
{
    // These are positions in an item's values, so their order must match the field() calls in the
    // constructor. A field added to one needs its place in the other.
    enum { FTitle, FIcon, FId, FLinks, FPrice, FRating, FAuthors, FPubDate, FImages };

    // The two types let a test try other kinds of ID and links field. With withId false the third
    // field is called "code", so no field has the ID "id", yet it keeps position FId and is still
    // filled.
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
        // The start values differ from what the server delivers (title "New 111", rating 4.7, year
        // 2001-05-17), so an update shows. The date is one integer: 1999 * 65536 + 2 * 256 + 3 =
        // 131006979.
        for (int i = 0; i < 3; ++i) {
            auto *item = new CDataFile::slinedata;
            data->construcDataLine(item);
            data->copyDataLine(data->doc.defaultLine, item);
            *item->values[FTitle].text() = QStringLiteral("Old %1").arg(i + 1);
            // idType is the caller's choice, and text() may give null for a type without text; the
            // ID then stays as the default line has it. Otherwise the items get 111, 222 and 333,
            // the numbers the served pages are filed under.
            if (QString *id = item->values[FId].text())
                *id = QString::number(111 * (i + 1));
            *item->values[FRating].integer() = 3;
            *item->values[FPubDate].integer() = 1999 * 65536 + 2 * 256 + 3;
            data->doc.items.append(item);
        }
        // Called last, when the nine fields and three items are in place.
        data->genLocalData();
    }
    // The ID serves as the title too. The list settings go to doc.fields.last(), so they must
    // directly follow addField().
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
    // The value is written through text() without a test for null, so field must be one that holds
    // text, such as FTitle.
    void setText(int i, int field, const QString &text) { *item(i)->values[field].text() = text; }
};


// Holds the server and the parser bundle for a whole test program. startCase() comes first, since
// the other set-up steps use m_server; startEach() goes before each test and endCase() at the end.
struct CBookUpdaterCase
{

    // Owned here: made in startCase(), deleted in endCase().
    CCannedServer *m_server = nullptr;
    QTemporaryDir m_bundleDir;

    // Needs the running server, because its base address is written into the scripts. The bundle
    // therefore fits only this server object.
    bool writeBundle()
    {
        const QString host = m_server->base();
        QJsonArray sections;
        auto add = [&sections](const QString &name, const QStringList &scripts) {
            sections.append(pkBundleSection(name, scripts));
        };
        // The second script ties each parsed name to a field ID of Books, for example Year to
        // "pubdate" and Image to "images". The names must match those kXmlDetail stores and the
        // Amazon section selects.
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
        // The place in the list counts: the two empty entries keep the request script third and
        // the selection fourth. For item 111 the request goes to /isbn/111.
        add("Amazon", {QString(), QString(),
                       "PTools.setRequestAmazonCommon(\"" + host + "/isbn/\" + PTools.itemId);",
                       "PTools.setParserSel([\"Title\", \"Price\", \"Rating\", \"Authors\", \"Year\","
                       " \"Links\", \"Image\"]);"});
        add("ParserXml", {QString(), QString::fromLatin1(kXmlDetail)});
        // The section name comes from the dialog itself, so both sides agree on it. The first
        // entry is a plain address, not a script.
        add(CBookUpdateDlg::reviewSiteKey(), {host + "/gr/search/", QString::fromLatin1(kReviewWalk),
                                              QString::fromLatin1(kReviewDetail)});
        return useBundle(m_bundleDir, sections);
    }

    void serveDefaults()
    {
        const QByteArray base = m_server->base().toLatin1();
        m_server->page("/img/red.png", CCannedServer::png(Qt::red), "image/png");
        m_server->page("/img/blue.png", CCannedServer::png(Qt::blue), "image/png");
        // Announced as a PNG but holding plain text, for tests that need a picture that can't be
        // decoded. No default page links to it.
        m_server->page("/img/text.png", "not a picture", "image/png");
        // The two routes give different results, so a test can tell which one filled an item. For
        // 111, /isbn/ gives "New 111" and the red picture, while /gr/search/ leads to /gr/book/
        // with "Read 111", 7 USD and the blue one.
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
        return pkUseParserBundle(dir.path(), sections);
    }

    static CBookUpdateDlg *dialog(CBookUpdateDlgWin &win) { return win.m_dlg; }
    static QList<int> allRows() { return {0, 1, 2}; }
    static void choose(CBookUpdateDlg *dlg, const QString &parser)
    {
        // An unknown name makes findText() return -1, which leaves the box with nothing selected
        // instead of keeping the old choice.
        dlg->m_parserBox->setCurrentIndex(dlg->m_parserBox->findText(parser));
    }
    static QList<QColor> colours(CBookUpdateDlg *dlg)
    {
        QList<QColor> out;
        for (int r = 0; r < dlg->m_table->rowCount(); ++r)
            out << dlg->rowColour(r);
        return out;
    }
    static QColor colour(int outcome) { return CBookUpdateDlg::outcomeColour(outcome); }
    // Stored pictures are re-encoded: a colour within a few levels.
    static bool near(const QColor &a, const QColor &b)
    {
        // Each channel may differ by at most 7: 248 passes for 255, 247 does not. Alpha is not
        // compared.
        return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
    }


    // The set-up and tear-down every test program of this family runs.
    void startCase()
    {
        m_server = new CCannedServer;
        // The server has to exist by now. A failing QVERIFY only leaves startCase(), so the
        // calling test function still runs on.
        QVERIFY(writeBundle());
    }

    void startEach()
    {
        // Fresh limits come first, so nothing a previous test changed, such as a short step
        // time-out, survives beneath the generous ones.
        CLookupLimits::current() = CLookupLimits();
        pkGenerousLookupLimits();
        m_server->onRequest = nullptr;
        m_server->mode = CCannedServer::Serve;
        // Puts back default pages a test has replaced. Pages a test added under other paths are
        // not removed here.
        serveDefaults();
        // Cleared at the end of the set-up, so that a test counts only its own requests.
        m_server->requests.clear();
    }

    void endCase()
    {
        // The folder setting is static and outlives this object, whereas m_bundleDir deletes its
        // folder when destroyed; so the setting is reset here.
        CParserMapping::setBundleFolder(QString());
        delete m_server;
    }
};

} // namespace bookupdatercase
