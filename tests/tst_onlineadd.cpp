// The web add window against a local server: searching as the user types,
// both roads of hits, Auto-Add, Manual and closing, and the main window's
// "Add (Web)" command.

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include <QCheckBox>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QScriptEngine>
#include <QGroupBox>
#include <QScrollArea>
#include <functional>

#include "cannedserver.h"
#include "fakeframesource.h"
#include "itemcommandsfixture.h"
#include "pictures/camscanwidget.h"
#include "pictures/capturebridge.h"
#include <QToolButton>
#include "seams/modaldriver.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/parsersettings.h"
#include "dialogs/settingsdlg.h"
#include "dialogs/settingsdlgwin.h"
#include "lookup/lookuplimits.h"
#include "lookup/parsermapping.h"
#include "lookup/script.h"
#include <QPushButton>
#include "lookupcollection.h"
#include "lookupfixture.h"
#include "collection/constructbasefile.h"
#include "online/adddlg.h"
#include "online/adddlgwin.h"
#include "online/bookupdatedlg.h"
#include "online/bookupdatedlgwin.h"
#include "settings/serviceaddresses.h"
#include "parserbundles.h"
#include "screenshot.h"
#include "testenv.h"

namespace {
// The element script of the page road: one hit per link of class "hit".
const char *kWalkScript =
    "if (PTools.getWebTagName() == 'a' && PTools.getAttribute('class') == 'hit') {\n"
    "  PTools.appendToAhref(PTools.getAttribute('href', 0));\n"
    "  PTools.appendToAhreftext(PTools.getPlainText());\n"
    "  if (PTools.getAttribute('data-img', 0) != '') {\n"
    "    PTools.appendToAhrefi(PTools.getAttribute('data-img', 0));\n"
    "    PTools.appendToAhrefpx();\n"
    "  }\n"
    "}\n";

// The detail script of the page road: the title from the page's heading,
// the cover from the picture of class "cover".
const char *kDetailScript =
    "if (PTools.getWebTagName() == 'h1')\n"
    "  PTools.setTitle(PTools.getPlainText());\n"
    "if (PTools.getWebTagName() == 'img' && PTools.getAttribute('class') == 'cover')\n"
    "  PTools.getImg(PTools.getAttribute('src', 0));\n";

// The look-up site of the shipped parsers, answering like the real one: a
// search page with one hit and that book's page, its cover at {COVER}.
const char *kSiteSearch =
    "<html><body><main><ol>"
    "<li data-testid='search-result-1'><a href='/title/4711?ref=s'><img src='/covers/thumb.png'>"
    "<h2>Dune</h2></a><span data-testid='author-1'>Frank Herbert</span></li>"
    "</ol></main></body></html>";
// The odd spellings are there to be converted. checkBook expects the comma gone from "Herbert,
// Brian", the year alone from "August 1965", the first of the two numbers as the id, and "history"
// matched to the field's "History". "Space opera" has no match in that field's list and ends up in
// a note.
const char *kSiteBook =
    "<html><body><main>"
    "<h1 data-testid='title'>Dune</h1>"
    "<span data-testid='author-1'>Frank Herbert</span>"
    "<span data-testid='author-2'>Herbert, Brian</span>"
    "<span data-testid='isbn'>9780000000002 0000000002</span>"
    "<span data-testid='publisher'>Chilton Books</span>"
    "<span data-testid='publication-date'>August 1965</span>"
    "<span data-testid='language'>English</span>"
    "<span data-testid='format'>Hardcover</span>"
    "<span data-testid='edition'>First edition</span>"
    "<ul data-testid='subjects'><li>Fiction</li><li>Space opera</li><li>history</li></ul>"
    "<p data-testid='summary'>A desert planet.</p>"
    "<img data-testid='cover' src='{COVER}'>"
    "</main></body></html>";

// Runs the event loop until done() holds or ms pass; for use inside handlers.
bool waitFor(const std::function<bool()> &done, int ms)
{
    // The condition is tested before the clock, so one that already holds returns without running
    // the event loop. The last call of done() counts a change that came in during the final 20 ms
    // pause, so the result is the state on return and not merely whether time ran out.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}
} // namespace

// The tests share one server, one fixture bundle and the static look-up limits. The server keeps
// its pages, its mode and its list of requests from test to test, so a test that switches the mode
// sets it back, and a test that checks requests looks only at those added since a count it took
// first.
class TestOnlineAdd : public QObject
{
    Q_OBJECT

    CCannedServer *m_server = nullptr;
    // Holds the fixture bundle. The parser mapping points here except while a ShippedBundle is
    // alive or after cleanupTestCase().
    QTemporaryDir m_bundleDir;

    // Writes the fixture bundle with a page-road parser "Web" beside "Amazon".
    bool writeBundle(bool empty = false)
    {
        // The folder is emptied first so that no parser.prb of an earlier call is left. With empty
        // set, the function stops with the mapping on an existing folder that has no bundle in it,
        // which is the state emptyOrMissingBundleDisablesLookUp() needs.
        QDir(m_bundleDir.path()).removeRecursively();
        QDir().mkpath(m_bundleDir.path());
        CParserMapping::setBundleFolder(m_bundleDir.path() + "/");
        if (empty)
            return true;
        // The fixture's sections are copied as they are except "Init", whose scripts are replaced:
        // the parser list has to name "Web" as well, and the field set has to offer Links and
        // Images beside Title for the page road to fill.
        const scriptStruct fixture = pkLookupFixtureBundle(m_server->host());
        QJsonArray sections;
        for (const scrLangLevel &s : fixture.sections) {
            QStringList scripts = s.scripts;
            if (s.name == "Init")
                scripts = QStringList({"PTools.setParserList([\"Amazon\", \"Web\"]);\n"
                             "PTools.setParserLang({\"English\": \"en\", \"Deutsch\": \"de\"});\n"
                             "PTools.setParserIndex({\"Veruz\": \"books\"});\n",
                                       "PTools.setFieldsSetTmp([{name: 'Title', idName: 'title',"
                                       " type: 'TYPE_STRING'}, {name: 'Links', idName: 'links',"
                                       " type: 'TYPE_STRING'}, {name: 'Images', idName: 'images',"
                                       " type: 'TYPE_IMAGE'}]);"});
            sections.append(QJsonArray({s.name, QJsonArray::fromStringList(scripts)}));
        }
        // The section name has the same form as the collection's "parsersName" value, parser and
        // language joined by "[#]". The address ends in "q=" because the encoded search words are
        // appended to it, as in "/web/search?q=a%26b+%231".
        sections.append(QJsonArray({"Web[#]English",
                                    QJsonArray({m_server->base() + "/web/search?q="})}));
        // The section stored under pageWalkSectionKey() has the walk script as its second entry
        // and the detail script as its third.
        sections.append(QJsonArray({CAddDlg::pageWalkSectionKey(),
                                    QJsonArray({QString(), QString::fromLatin1(kWalkScript),
                                                QString::fromLatin1(kDetailScript)})}));
        QJsonObject spec;
        spec["sections"] = sections;
        return pkWriteParserBundle(m_bundleDir.path() + "/parser.prb", spec);
    }

    // Sets both boxes every time, so an empty argument clears the other term. A switch from a
    // title to a code therefore leaves no old title behind in the search.
    static void type(CAddDlg *dlg, const QString &title, const QString &code)
    {
        dlg->m_titleEdit->setText(title);
        dlg->m_codeEdit->setText(code);
    }
    // Auto-Add on a single shown hit with the id "B1".
    static void takeOneHit(CAddDlg *dlg)
    {
        // Fills the link list and the visible list by hand, without a search. Both must have the
        // entry at the same index, since the chosen row stands for the link at that place.
        dlg->resultLinks = QStringList({"B1"});
        dlg->m_hitList->addItem("First");
        dlg->m_hitList->setCurrentRow(0);
        dlg->OnAdd();
    }
    // Points the look-ups at the bundle the build ships, copied where the
    // program installs it, and the shipped scripts' site at the local server.
    struct ShippedBundle
    {
        // The destructor's body runs before the members are destroyed, so the mapping is back on
        // the old folder before this temporary one is deleted. Tests declare the object ahead of
        // their windows, which makes it outlive them.
        QTemporaryDir dir;
        QString restore;
        ShippedBundle(const QString &restoreFolder) : restore(restoreFolder)
        {
            QFile::copy(pkTestDataFolder() + "templates/parsers/parser.prb", dir.filePath("parser.prb"));
            CParserMapping::setBundleFolder(dir.path() + "/");
        }
        ~ShippedBundle() { CParserMapping::setBundleFolder(restore); }
    };
    // The waits of a look-up that must succeed, as long as the program's
    // own: a busy machine may not turn them into failures.
    struct GenerousLimits
    {
        // The member initializer copies the current limits before the constructor's body raises
        // them. The destructor can therefore put back exactly what was set, including values that
        // init() had chosen.
        CLookupLimits kept = CLookupLimits::current();
        GenerousLimits()
        {
            // Has to be a reference: a copy would take the new values and leave the shared limits,
            // which the look-up reads, as they were.
            CLookupLimits &limits = CLookupLimits::current();
            limits.downloadMs = limits.thumbnailMs = limits.reviewMs = 30000;
        }
        ~GenerousLimits() { CLookupLimits::current() = kept; }
    };
    void serveSite(const QByteArray &cover)
    {
        // The thumbnail is yellow while the callers serve a green cover. If the small picture of
        // the search page were stored in place of the book's cover, the colour check in
        // checkBook() would notice.
        m_server->page("/search", kSiteSearch);
        m_server->page("/title/4711", QByteArray(kSiteBook).replace("{COVER}", cover));
        m_server->page("/covers/thumb.png", CCannedServer::png(Qt::yellow), "image/png");
    }
    // The new item of the standard book collection as the shipped parsers
    // fill it from the site's book page.
    static void checkBook(const CDataFile *data, const CDataFile::slinedata *item, const QColor &cover)
    {
        // Comes first because the lines below read through the pointer.
        QVERIFY(item);
        // A field without a text gives a null pointer here. Turning it into "<no text>" makes the
        // comparison fail with a readable message and avoids a crash.
        const auto text = [&](const char *id) {
            const QString *value = item->values.at(data->indexByFieldID(id)).text();
            return value ? *value : QStringLiteral("<no text>");
        };
        QCOMPARE(text("title"), QString("Dune"));
        QCOMPARE(item->values.at(data->indexByFieldID("authors")).stringList()->names,
                 QStringList({"Frank Herbert", "Herbert Brian"}));
        QCOMPARE(text("publ"), QString("Chilton Books"));
        QCOMPARE(text("date"), QString("1965"));
        QCOMPARE(text("lang"), QString("English"));
        QCOMPARE(text("format"), QString("Hardcover"));
        QCOMPARE(text("edition"), QString("First edition"));
        QCOMPARE(text("id"), QString("9780000000002"));
        QCOMPARE(text("plot"), QString("A desert planet."));
        // A category value is stored as indexes into the field's own list of names, so the
        // expected numbers are looked up in that list. Of the page's three subjects two remain:
        // "Fiction" and, despite its small first letter, "history".
        const int subject = data->indexByFieldID("subj");
        const QVector<QString> &subjects = data->doc.fields.at(subject).values;
        // Names the field's list has are taken (in any letter case), others not.
        QCOMPARE(item->values.at(subject).categorySet()->indexes,
                 QList<int>({subjects.indexOf("Fiction"), subjects.indexOf("History")}));
        const QList<idNameImg> images = item->values.at(data->indexByFieldID("images")).imageList()->images;
        QCOMPARE(images.size(), 1);
        // Each colour channel may differ by up to 7 from the served picture, so the check asks for
        // the right picture and not for identical pixel values.
        const QColor stored = pkCentreColour(data->storage->getImage(images.first().id));
        QVERIFY2(qAbs(stored.red() - cover.red()) < 8 && qAbs(stored.green() - cover.green()) < 8
                     && qAbs(stored.blue() - cover.blue()) < 8,
                 qPrintable(stored.name()));
    }

    // Answers the Add (Web) window that the main window opens: types the
    // terms, takes the first hit with Auto-Add once shown() holds and the
    // list is filled, and keeps the window's result.
    static void autoAddInWindow(int *result, const std::function<void(CAddDlg *)> &type,
                                const std::function<bool(CAddDlg *)> &shown, int ms)
    {
        // The handler runs later, when the main window opens the dialog and this function has long
        // returned. Hence the capture by value: references to the parameters would be dangling by
        // then. The caller's result variable is reached through its pointer and must live until
        // the handler is cleared.
        CUiSeam::setDialogHandler([=](QDialog *dialog) {
            auto *window = qobject_cast<CAddDlgWin *>(dialog);
            if (!window)
                return false;
            window->show();
            CAddDlg *dlg = window->m_dlg;
            type(dlg);
            // Entries show up before their thumbnails are loaded, so the row is taken only after
            // the filling has ended too. If the wait runs out, nothing is clicked and the
            // unchanged m_result goes to the caller, whose comparison with 1 then fails.
            if (waitFor([&] { return shown(dlg) && !dlg->m_filling; }, ms)) {
                dlg->m_hitList->setCurrentRow(0);
                dlg->m_btnAdd->click();
                // m_result is -1 as long as nothing has been decided, so any value from 0 up means
                // that the window has finished.
                waitFor([dlg] { return dlg->m_result >= 0; }, ms);
            }
            *result = dlg->m_result;
            return true;
        });
    }

    static QStringList entries(CAddDlg *dlg)
    {
        QStringList out;
        for (int i = 0; i < dlg->m_hitList->count(); ++i)
            out << dlg->m_hitList->item(i)->text();
        return out;
    }

private slots:
    void initTestCase()
    {
        // The server has to exist before the bundle is written, since writeBundle() puts the
        // server's address into the search sections.
        m_server = new CCannedServer;
        m_server->page("/img/red.png", CCannedServer::png(Qt::red), "image/png");
        m_server->page("/img/blue.png", CCannedServer::png(Qt::blue), "image/png");
        // Text under a picture's name: the download succeeds but gives no image.
        // runnerHitsOfUnequalLists() uses it, whereas "/img/missing.png" below is not served at
        // all.
        m_server->page("/img/text.png", "not a picture", "text/plain");
        m_server->page("/xml/search", m_server->fixtureText("lookup-replies/search.xml"), "text/xml");
        m_server->page("/xml/ISBN", m_server->fixtureText("lookup-replies/search.xml"), "text/xml");
        m_server->page("/xml/ASIN", m_server->fixtureText("lookup-replies/detail.xml"), "text/xml");
        const QByteArray base = m_server->base().toLatin1();
        // Three kinds of hit: the first has a picture that loads, the second a picture address
        // without a page, a query part and a trailing backslash, the third no picture attribute.
        // The walk script thus collects three links and three texts but two pictures.
        m_server->page("/web/search",
                       "<html><body><a class='hit' href='/i/1' data-img='" + base + "/img/red.png'>One</a>"
                       "<a class='hit' href='/i/2?ref=list' data-img='" + base + "/img/missing.png'>Two\\</a>"
                       "<a class='hit' href='/i/3'>Three</a>"
                       "</body></html>");
        m_server->page("/i/1", "<html><body><h1>One in detail</h1><img class='cover' src='" + base
                                   + "/img/red.png'></body></html>");
        m_server->page("/i/2", "<html><body><h1>Two in detail</h1></body></html>");
        QVERIFY(writeBundle());
    }
    void cleanupTestCase()
    {
        // The temporary folder goes away with the test object, so the static mapping must not keep
        // pointing at it.
        CParserMapping::setBundleFolder(QString());
        delete m_server;
    }
    // Qt Test calls this before each test function and again before each data row. A limit that
    // one test shortens, such as reviewMs set to 1500, therefore does not carry over into the
    // next.
    void init()
    {
        // Generous waits, so a busy machine changes nothing; the tests of a
        // time-out shorten the one they run into.
        CLookupLimits::current() = CLookupLimits();
        CLookupLimits::current().thumbnailMs = 30000;
        CLookupLimits::current().reviewMs = 30000;
    }

    void codeRules_data()
    {
        // Characters other than digits are dropped first and the rest is then judged by its
        // length. "97800000ABC00002" leaves 8 + 5 = 13 digits and passes, "0 306 40615 2" leaves
        // 10 and passes, while nine digits or none give an empty code.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("searched");
        QTest::newRow("hyphen groups") << "978-0-00-000000-2" << "9780000000002";
        QTest::newRow("isbn-10") << "0 306 40615 2" << "0306406152";
        QTest::newRow("nine digits") << "123456789" << "";
        QTest::newRow("letters dropped") << "97800000ABC00002" << "9780000000002";
        QTest::newRow("letters only") << "ISBN" << "";
    }
    void codeRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, searched);
        QCOMPARE(CAddDlg::searchableCode(typed), searched);
    }

    void typedWordsArePercentEncoded()
    {
        // The words are encoded one by one and then joined with "+". Left as typed, the "&" would
        // begin a new query parameter and the "#" would cut off the rest of the address as a
        // fragment.
        QCOMPARE(CAddDlg::templateAddress("http://h/s?q=", {"a&b", "#1"}),
                 QString("http://h/s?q=a%26b+%231"));
    }

    void typingSearchesOnceAfterStableTicks()
    {
        CLookupCollection c(true);
        // The stored choice is one string, "Amazon[#]Deutsch", which the window splits at "[#]"
        // and shows in its two boxes.
        c.data->doc.properties.insert("parsersName", "Amazon[#]Deutsch");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        CAddDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->m_parserBox->currentText(), QString("Amazon"));
        QCOMPARE(dlg->m_langBox->currentText(), QString("Deutsch"));
        // Opening does not rewrite the choice.
        QCOMPARE(c.data->doc.properties.value("parsersName"), QString("Amazon[#]Deutsch"));

        type(dlg, "x", QString());
        QTest::qWait(1200);
        // A single letter is too little to search for. That nothing starts can be shown only by
        // waiting, here for 1200 ms.
        QCOMPARE(dlg->m_searchCount, 0);
        QVERIFY(dlg->m_titleClear->isVisible() || !win.isVisible());
        // isVisibleTo() asks whether the button would show if the dialog did. The window is not
        // shown in this test, so a plain isVisible() would be false whatever the state of the
        // button.
        QCOMPARE(dlg->m_codeClear->isVisibleTo(dlg), false);

        type(dlg, QString(), "978-0-00-000000-2");
        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_searchCount, 1, 30000);
        // The remembered term is the cleaned code, not the text in the box. That is why typing
        // "978-0-00-000000-2" once more below does not count as a new search.
        QCOMPARE(dlg->m_searchedCode, QString("9780000000002"));
        QVERIFY(dlg->m_codeClear->isVisibleTo(dlg));
        QTRY_COMPARE_WITH_TIMEOUT(entries(dlg), QStringList({"First", "Second", "Third"}), 30000);
        const QImage shot = pkSaveShot(&win, "onlineadd-hits.png");
        QVERIFY(pkHasInk(shot, QRect(12, 85, 60, 20)));
        // Retyping the same terms starts nothing.
        type(dlg, QString(), "978-0-00-000000-2");
        QTest::qWait(1200);
        QCOMPARE(dlg->m_searchCount, 1);
        // A parser change empties the searched terms and stores the choice.
        dlg->m_langBox->setCurrentIndex(dlg->m_langBox->findText("English"));
        QCOMPARE(c.data->doc.properties.value("parsersName"), QString("Amazon[#]English"));
        // Nothing was typed between the two searches. The code in the box is unchanged, but with
        // the searched terms emptied it counts as new again, so the counter goes from 1 to 2.
        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_searchCount, 2, 30000);
    }

    void scannedCodeReplacesTerms()
    {
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        type(win.m_dlg, "some title", "1");
        // Both boxes hold something beforehand, so the checks show that the scan overwrites the
        // old code "1" and also clears the title, which would otherwise stay part of the search.
        win.m_dlg->OnCodeReady("9780000000002");
        QCOMPARE(win.m_dlg->m_codeEdit->text(), QString("9780000000002"));
        QCOMPARE(win.m_dlg->m_titleEdit->text(), QString());
    }

    void pageRoadShowsHitsWithThumbnails()
    {
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Web[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        CAddDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->m_parserBox->currentText(), QString("Web"));
        // The server's list also holds the requests of earlier tests. Taking its size here lets
        // mid(before) below see just those that this search sends.
        const int before = m_server->requests.size();
        type(dlg, "a&b #1", QString());
        // Three texts, two thumbnails (the second failed and keeps its place).
        QTRY_COMPARE_WITH_TIMEOUT(entries(dlg), QStringList({"One", "Two\\"}), 30000);
        // The typed "a&b #1" is two words: "a&b" becomes "a%26b", "#1" becomes "%231", and a "+"
        // joins them.
        QVERIFY(m_server->requests.mid(before).contains("/web/search?q=a%26b+%231"));
        QVERIFY(!dlg->m_hitList->item(0)->icon().isNull());
        // The second entry shows that a failed download still takes up its place. If it were
        // skipped, later pictures would move up to the wrong hits.
        QVERIFY(dlg->m_hitList->item(1)->icon().isNull());
    }

    // Runner hits: names lose "\\", lists of unequal length and thumbnails
    // that are no picture show entries without icons.
    void runnerHitsOfUnequalLists()
    {
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        CAddDlg *dlg = win.m_dlg;
        const QString base = m_server->base();
        // Three ids meet two names and two pictures. The ids give the number of entries here, so a
        // third one appears with neither text nor icon. The first picture is the plain text page,
        // so its entry has no icon, while the second entry still gets its own.
        dlg->searchResult({base + "/img/text.png", base + "/img/red.png"},
                          {"A\\b", "C"}, {"1", "2", "3"});
        QCOMPARE(entries(dlg), QStringList({"Ab", "C", ""}));
        QVERIFY(dlg->m_hitList->item(0)->icon().isNull());
        QVERIFY(!dlg->m_hitList->item(1)->icon().isNull());
        QVERIFY(dlg->m_hitList->item(2)->icon().isNull());
        // The stored text is the cleaned one as well, not just the text on display.
        QCOMPARE(dlg->resultTexts.value(0), QString("Ab"));
    }

    void doubleClickDuringFillingTakesThatHit()
    {
        CCannedServer::Answer slow;
        slow.type = "image/png";
        slow.body = CCannedServer::png(Qt::green);
        // Each thumbnail takes at least 300 ms, which leaves a wide gap for the double click at
        // 150 ms to fall into while the first one is still on its way.
        slow.delayMs = 300;
        for (const char *path : {"/slow/1", "/slow/2", "/slow/3"})
            m_server->answer(path, slow);
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        const QString base = m_server->base();
        const int before = m_server->requests.size();
        // The timer is set up before the filling begins, so that it fires in the middle of it. The
        // dialog is its context object: if the dialog were gone by then, the call would be
        // dropped.
        QTimer::singleShot(150, dlg, [dlg] {
            QVERIFY(dlg->m_filling);
            dlg->m_hitList->setCurrentRow(0);
            dlg->OnItemDoubleClicked(dlg->m_hitList->item(0));
        });
        dlg->searchResult({base + "/slow/1", base + "/slow/2", base + "/slow/3"},
                          {"First", "Second", "Third"}, {"B1", "B2", "B3"});
        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_result, 1, 30000);
        // The thumbnails are fetched one after another, and taking a hit ends the filling. The
        // second picture must therefore not have been asked for, although its address was handed
        // over.
        QVERIFY(!m_server->requests.mid(before).contains("/slow/2"));
        QCOMPARE(*dlg->newItem->values[c.fieldIndex("title")].text(), QString("First"));
    }

    void detailAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("page");
        QTest::newRow("query cut") << "http://h/b/1?ref=x" << "http://h/b/1";
        QTest::newRow("cut at the last") << "http://h/a?b?c" << "http://h/a?b";
        QTest::newRow("only a leading ?") << "?abc" << "?abc";
        QTest::newRow("no query") << "/i/3" << "/i/3";
    }
    void detailAddresses()
    {
        QFETCH(QString, link);
        QTEST(CAddDlg::detailAddress(link), "page");
    }

    // The page road reads a chosen hit's own page with the detail script:
    // its values, its pictures and "Links"; a page without pictures is
    // complete at once, and a hit's query part is not sent.
    void reviewRoadBuildsTheItem_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pictureCount");
        QTest::newRow("with a cover") << 0 << "/i/1" << "One in detail" << 1;
        QTest::newRow("no picture, query cut") << 1 << "/i/2" << "Two in detail" << 0;
    }
    void reviewRoadBuildsTheItem()
    {
        QFETCH(int, row);
        QFETCH(QString, page);
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Web[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        // The server finds a page by its path, so the search word is of no account here and the
        // usual page with its two entries comes back.
        type(dlg, "review", QString());
        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_hitList->count(), 2, 30000);
        // Counted after the hits have been listed, so the search request itself is not among those
        // checked below.
        const int before = m_server->requests.size();
        dlg->m_hitList->setCurrentRow(row);
        dlg->OnAdd();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_result, 1, 30000);
        const QStringList asked = m_server->requests.mid(before);
        QVERIFY2(asked.contains(page), qPrintable(asked.join(' ')));
        QVERIFY(!asked.join(' ').contains("ref=list"));
        QVERIFY(dlg->newItem);
        QTEST(*dlg->newItem->values[c.fieldIndex("title")].text(), "title");
        // This road puts parser and language in front of the address. The link stays as the page
        // wrote it, except for the query: row 1 gives "Web(English): /i/2".
        QCOMPARE(*dlg->newItem->values[c.fieldIndex("links")].text(), "Web(English): " + dlg->detailAddress(
                                                                           row == 0 ? "/i/1" : "/i/2?ref=list"));
        QTEST(dlg->newItem->values[c.fieldIndex("images")].imageList()->images.size(), "pictureCount");
        QVERIFY(!win.isVisible());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void reviewRoadFailureShowsOneError()
    {
        CCannedServer::Answer stall;
        stall.stall = true;
        stall.body = QByteArray(500, 'x');
        m_server->answer("/i/stall", stall);
        // Shortens the wait for a hit's own page, since the stalled answer would otherwise hold
        // the test for the full 30 seconds that init() allows.
        CLookupLimits::current().reviewMs = 1500;
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Web[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        CInfoDlgWin::setScriptedAnswers({});
        dlg->resultLinks = QStringList({m_server->base() + "/i/stall"});
        dlg->m_hitList->addItem("Stalled");
        dlg->m_hitList->setCurrentRow(0);
        dlg->OnAdd();
        QTRY_COMPARE_WITH_TIMEOUT(CInfoDlgWin::askedBoxes().size(), 1, 30000);
        QCOMPARE(CInfoDlgWin::askedBoxes().at(0).text, QString("Unable to connect and get data!"));
        // Back to searching: the window stays, nothing was taken, and a
        // late page or picture changes nothing.
        QCOMPARE(dlg->m_result, -1);
        QVERIFY(dlg->m_titleEdit->isEnabled());
        // Longer than the 1500 ms limit, so a second time-out or a late reply would fall into this
        // pause and show up as another box or a changed result.
        QTest::qWait(2000);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(dlg->m_result, -1);
        QVERIFY(win.isVisible());
    }

    void pageWithoutHitsSaysNotFound()
    {
        // Replaces the search page of initTestCase() and does not put it back. Qt Test runs the
        // functions in the order of their declaration, so a test that needs the usual hits has to
        // stand above this one.
        m_server->page("/web/search", "<html><body><p>nothing</p></body></html>");
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Web[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        type(win.m_dlg, "none here", QString());
        QTRY_COMPARE_WITH_TIMEOUT(entries(win.m_dlg), QStringList({"Not found"}), 30000);
    }

    void autoAddBuildsTheMappedItem()
    {
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        type(dlg, "First", QString());
        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_hitList->count(), 3, 30000);
        // The count is reached before the thumbnails are in. Waiting for the filling to end keeps
        // this test on the ordinary path, apart from the one that
        // doubleClickDuringFillingTakesThatHit() covers.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->m_filling, 30000);
        dlg->m_hitList->setCurrentRow(0);
        dlg->OnAdd();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_result, 1, 30000);
        QVERIFY(dlg->newItem);
        const int title = c.fieldIndex("title");
        qDebug() << dlg->m_script->getPres().values;
        QCOMPARE(*dlg->newItem->values[title].text(), QString("First"));
        QVERIFY(!win.isVisible());
    }

    void manualAndAutoAddWithoutHit()
    {
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        dlg->m_titleEdit->setText("Typed title");
        dlg->m_codeEdit->setText("978-0-00");
        // No row is chosen, so Auto-Add builds the item from the typed terms and gives 0, where a
        // taken hit gives 1. The code goes in as typed, "978-0-00" with its hyphens, unlike the
        // cleaned form used for searching.
        dlg->OnAdd();
        QCOMPARE(dlg->m_result, 0);
        QVERIFY(dlg->newItem);
        QCOMPARE(*dlg->newItem->values[c.fieldIndex("title")].text(), QString("Typed title"));
        QCOMPARE(*dlg->newItem->values[c.fieldIndex("id")].text(), QString("978-0-00"));
        QVERIFY(!win.isVisible());
    }

    void closeGivesMinusOneAndIgnoresLateReplies()
    {
        m_server->mode = CCannedServer::Silent;
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        {
            // On the heap, so that the window can be deleted while its request is still
            // unanswered. The result is read before that.
            auto *win = new CAddDlgWin(c.data.get(), &c.settings, nullptr);
            win->show();
            CAddDlg *dlg = win->m_dlg;
            dlg->resultLinks = QStringList({"B1"});
            dlg->m_hitList->addItem("First");
            dlg->m_hitList->setCurrentRow(0);
            dlg->OnAdd();
            win->close();
            QCOMPARE(dlg->m_result, -1);
            delete win;
        }
        // Runs the event loop after the window is gone. A reply or timer still tied to the deleted
        // dialog would strike here.
        QTest::qWait(300);
        m_server->mode = CCannedServer::Serve;
    }

    void noAnswerShowsOneError()
    {
        m_server->mode = CCannedServer::Silent;
        CLookupLimits::current().reviewMs = 1500;
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        // Two answers are laid out though one box is expected. A second box would thus be answered
        // as well and raise the count checked below.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(), CInfoDlgWin::sAnswer()});
        takeOneHit(dlg);
        // The title box can be used again once the window has returned to searching, which marks
        // the end of the failed attempt.
        QTRY_VERIFY_WITH_TIMEOUT(dlg->m_titleEdit->isEnabled(), 30000);
        QTest::qWait(2000);
        // The list of boxes is copied before clearScript() is called, so the check does not depend
        // on what that call does to the record.
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        CInfoDlgWin::clearScript();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(dlg->m_result, -1);
        m_server->mode = CCannedServer::Serve;
    }

    void lateReplyAfterCloseChangesNothing()
    {
        CCannedServer::Answer slow;
        slow.type = "text/xml";
        slow.body = m_server->fixtureText("lookup-replies/detail.xml");
        // The reply is a complete, usable detail page that comes 400 ms late. If the closed window
        // still took it, an item would be built, and the 1200 ms pause below is long enough for
        // that to happen.
        slow.delayMs = 400;
        m_server->answer("/xml/ASIN", slow);
        CLookupCollection c(true);
        c.data->doc.properties.insert("parsersName", "Amazon[#]English");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        takeOneHit(dlg);
        win.close();
        QTest::qWait(1200);
        QCOMPARE(dlg->m_result, -1);
        QVERIFY(!dlg->newItem);
        m_server->page("/xml/ASIN", m_server->fixtureText("lookup-replies/detail.xml"), "text/xml");
    }

    void scannedEan13DrivesASearch()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath("ean.png");
        QProcess gen;
        gen.start("python3", {QStringLiteral(PK_TESTS_SOURCE_DIR) + "/fixtures/tst_camera_ean13.py",
                              "978000000000", png, "2", "80"});
        QVERIFY(gen.waitForFinished(20000));
        // The script is given twelve digits and prints thirteen. Its output serves as the expected
        // value, so the test does not repeat how the last digit is worked out.
        const QString digits = QString::fromLatin1(gen.readAllStandardOutput()).trimmed();
        QCOMPARE(digits.size(), 13);
        // The barcode in the scanned centre of a camera-sized frame.
        QImage frame(640, 480, QImage::Format_RGB32);
        frame.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the frame is handed to the source.
        QPainter(&frame).drawImage(QPoint(207, 190), QImage(png));
        CFakeFrameSource fake;
        fake.devices = QStringList{"Fake Cam"};
        fake.setStream({frame}, 30);
        setCaptureSource(&fake);
        // Unsets the capture source on every way out, including the early return of a failed
        // check. It is declared after the fake source and so destroyed before it, which means the
        // global pointer does not outlast the object.
        struct Reset { ~Reset() { setCaptureSource(nullptr); } } reset;
        {
            CLookupCollection c(true);
            c.data->doc.properties.insert("parsersName", "Amazon[#]English");
            CAddDlgWin win(c.data.get(), &c.settings, nullptr);
            win.show();
            CAddDlg *dlg = win.m_dlg;
            dlg->m_titleEdit->setText("typed");
            // The frame shows the barcode the right way round, so mirroring is switched off.
            dlg->m_camScan->mirrorBox->setChecked(false);
            dlg->m_camScan->OnStartCam();
            QTRY_COMPARE_WITH_TIMEOUT(dlg->m_codeEdit->text(), digits, 30000);
            QCOMPARE(dlg->m_titleEdit->text(), QString());
            // The scan does more than fill the box: the code is also searched, after the same
            // stable ticks as typed text.
            QTRY_COMPARE_WITH_TIMEOUT(dlg->m_searchedCode, digits, 30000);
            win.close();
            QVERIFY(!fake.isRunning());
        }
    }

    void addWebThroughTheMainWindow()
    {
        CItemCommandsFixture f;
        f.setUp();
        f.writeAndOpen(2);
        f.data()->doc.properties.insert("parsersName", "Amazon[#]English");
        // Cleared after the setup, so that the flag found set at the end comes from adding the
        // item.
        f.data()->local.modified = false;
        // The window gives -1, 0 or 1 in these tests, so -2 left over would mean that the handler
        // did not run at all.
        int result = -2;
        // The handler and the driver both have to be in place before the button is clicked,
        // because the click leads through the Add (Web) window and the entry form before it
        // returns.
        autoAddInWindow(
            &result, [](CAddDlg *dlg) { dlg->m_titleEdit->setText("First"); },
            [](CAddDlg *dlg) { return dlg->m_hitList->count() == 3; }, 30000);
        CModalDriver driver;
        driver.click(QStringLiteral("Ok"), QStringLiteral("Edit Item"));
        driver.start();
        QVERIFY(f.c()->m_btnAddWeb->isEnabled());
        f.c()->m_btnAddWeb->click();
        CUiSeam::clear();
        QCOMPARE(result, 1);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QCOMPARE(f.data()->doc.items.size(), 3);
        QCOMPARE(*f.data()->doc.items.last()->values.at(CItemCommandsFixture::FTitle).text(),
                 QString("First"));
        QVERIFY(f.data()->local.modified);
        f.tearDown();
    }

    // ---- The shipped bundle, as the program installs it ----

    // A new user's first look-up: the bundle as shipped, the standard book
    // collection, the program's language as localization, a code typed into
    // the box and Auto-Add. The cover may be named relative to the book's page.
    void shippedBundleFillsTheItem_data()
    {
        // Three ways to name a cover, as seen from the book's page "/title/4711". A full address
        // is used as it is, one with a leading slash starts at the server's root, and "art/c.png"
        // replaces the last part of the page's path, giving "/title/art/c.png".
        QTest::addColumn<QByteArray>("cover");
        QTest::addColumn<QString>("served");
        QTest::newRow("absolute cover") << QByteArray("http://{HOST}/covers/abs.png") << "/covers/abs.png";
        QTest::newRow("cover from the root") << QByteArray("/covers/root.png") << "/covers/root.png";
        QTest::newRow("cover beside the page") << QByteArray("art/c.png") << "/title/art/c.png";
    }
    void shippedBundleFillsTheItem()
    {
        QFETCH(QByteArray, cover);
        QFETCH(QString, served);
        ShippedBundle shipped(m_bundleDir.path() + "/");
        GenerousLimits limits;
        serveSite(cover.replace("{HOST}", m_server->host().toLatin1()));
        m_server->page(served, CCannedServer::png(Qt::green), "image/png");
        CLookupCollection c(true);
        // The site is stored with a slash at its end here and without one in
        // shippedBundleThroughTheMainWindow(). Both forms must work, and the link checked at the
        // end shows that the slash is not doubled.
        c.settings.lastFolders.insert(CServiceAddresses::kBookLookUpSite, m_server->base() + "/");
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        CAddDlg *dlg = win.m_dlg;
        // The test has stored no parser choice in the collection, so these are the parser and the
        // language that the window picks by itself.
        QCOMPARE(dlg->m_parserBox->currentText(), QString("Worldcat"));
        QCOMPARE(dlg->m_langBox->currentText(), QString("English"));
        const int before = m_server->requests.size();
        // Sent as single key presses, so the box passes through shorter codes, one of ten digits
        // among them, before it holds all thirteen.
        QTest::keyClicks(dlg->m_codeEdit, "978-0-00-000000-2");
        QTRY_COMPARE_WITH_TIMEOUT(entries(dlg), QStringList({"Dune / Frank Herbert"}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->m_filling, 20000);
        // The code is sent with "bn:" in front, whose colon is encoded as "%3A", and with the
        // hyphens removed.
        QVERIFY2(m_server->requests.mid(before).contains(
                     "/search?q=bn%3A9780000000002&itemSubTypeModified=book-printbook&lang=en"),
                 qPrintable(m_server->requests.mid(before).join(' ')));
        // The hit's thumbnail is named relative to the search page.
        QVERIFY(!dlg->m_hitList->item(0)->icon().isNull());
        if (QTest::currentDataTag() == QLatin1String("cover beside the page"))
            pkSaveShot(&win, "onlineadd-shipped.png");

        dlg->m_hitList->setCurrentRow(0);
        // The subject the field's list lacks is named in a note.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        // Taking the hit brings up the note about the unknown subject, so its answer had to be
        // laid out before this click.
        dlg->m_btnAdd->click();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->m_result, 1, 20000);
        const QList<CInfoDlgWin::sAsked> notes = CInfoDlgWin::askedBoxes();
        CInfoDlgWin::clearScript();
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().text.contains("Space opera"), qPrintable(notes.first().text));
        QVERIFY(m_server->requests.mid(before).contains("/title/4711"));
        QVERIFY(m_server->requests.mid(before).contains(served));
        checkBook(c.data.get(), dlg->newItem, Qt::green);
        const QString *links = dlg->newItem->values.at(c.fieldIndex("links")).text();
        // These scripts store the bare address, without the parser and language that the page road
        // puts in front. The hit's "?ref=s" is gone and its relative link has been completed with
        // the site's address.
        QCOMPARE(*links, m_server->base() + "/title/4711");
        QVERIFY(!win.isVisible());
    }

    // The same through the main window's Add (Web): the entry form that
    // opens offers the found values, and saving it adds them.
    void shippedBundleThroughTheMainWindow()
    {
        ShippedBundle shipped(m_bundleDir.path() + "/");
        GenerousLimits limits;
        serveSite("/covers/root.png");
        m_server->page("/covers/root.png", CCannedServer::png(Qt::green), "image/png");
        CItemCommandsFixture f;
        f.setUp();
        // Starts from no items and builds the standard book fields, so the one item found at the
        // end must be the added one, and checkBook() finds the field ids it asks for.
        f.writeAndOpen(0, [](CDataFile *data) {
            constructBaseFile(data, QStringLiteral("Books"), QImage(), QString());
        });
        f.c()->m_settings->lastFolders.insert(CServiceAddresses::kBookLookUpSite, m_server->base());
        int result = -2;
        // Waits for one link and not for one row, because a search without hits also fills a row,
        // with "Not found".
        autoAddInWindow(
            &result, [](CAddDlg *dlg) { dlg->m_codeEdit->setText("9780000000002"); },
            [](CAddDlg *dlg) { return dlg->resultLinks.size() == 1; }, 20000);
        QStringList shown;
        CModalDriver driver;
        // Two steps for the same form, in this order: its texts must be read before the click on
        // "Ok" closes it.
        driver.act(
            [&shown](QWidget *form) {
                for (QLineEdit *edit : form->findChildren<QLineEdit *>())
                    shown << edit->text();
                pkSaveShot(form, "onlineadd-entryform.png");
            },
            QStringLiteral("Edit Item"));
        driver.click(QStringLiteral("Ok"), QStringLiteral("Edit Item"));
        driver.start(30000);
        // The subject missing from the field's list leads to a note on this way too, which needs
        // an answer during the click below.
        CInfoDlgWin::addScriptedAnswer(CInfoDlgWin::sAnswer(0));
        f.c()->m_btnAddWeb->click();
        CUiSeam::clear();
        QCOMPARE(result, 1);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        // The collected texts come from single-line edits, so the form is checked for these plain
        // values only. Authors, subjects, plot and cover are left to checkBook(), which looks at
        // the saved item.
        for (const char *value : {"Dune", "9780000000002", "Chilton Books", "1965", "English", "Hardcover"})
            QVERIFY2(shown.contains(value), qPrintable(shown.join(" | ")));
        QCOMPARE(f.data()->doc.items.size(), 1);
        checkBook(f.data(), f.data()->doc.items.last(), Qt::green);
        f.tearDown();
    }

    // The shipped scripts read their site from the program's setting, whose
    // default is the site they were written for.
    void siteAddressIsASetting()
    {
        ShippedBundle shipped(m_bundleDir.path() + "/");
        CLookupCollection c(true);
        const QString key = QLatin1String(CServiceAddresses::kBookLookUpSite);
        const QString site = QString::fromLatin1(CServiceAddresses::kBookLookUpSiteDefault);
        // An address stored under the key would hide the default, so the entry is taken out first.
        c.settings.lastFolders.remove(key);
        QCOMPARE(CServiceAddresses::address(&c.settings, key), site);
        {
            CAddDlgWin win(c.data.get(), &c.settings, nullptr);
            QCOMPARE(win.m_dlg->m_script->getSiteAddress(), site);
        }
        // The default is not stored, so it can change with the program.
        CServiceAddresses::setAddress(&c.settings, key, site);
        QVERIFY(!c.settings.lastFolders.contains(key));

        // Where the user sets it: Preferences, under Web services.
        {
            CSettingsDlgWin preferences(&c.settings, c.data.get(), nullptr);
            preferences.show();
            QLineEdit *edit = nullptr;
            for (QLineEdit *e : qAsConst(preferences.m_dlg->m_serviceEdits)) {
                // The edits are told apart by their "serviceKey" property, which holds the
                // settings key, so the check does not depend on their order in the group.
                if (e->property("serviceKey").toString() == key)
                    edit = e;
            }
            QVERIFY(edit);
            QCOMPARE(edit->text(), site);
            // The blanks around the address and the slash at its end are deliberate: saving strips
            // the blanks but keeps the slash, as the next comparison shows.
            edit->setText(" http://127.0.0.1:9/books/ ");
            if (auto *scroll = preferences.m_dlg->m_servicesGroup->findChild<QScrollArea *>())
                scroll->ensureWidgetVisible(edit);
            pkSaveShot(&preferences, "preferences-lookupsite.png");
            preferences.m_dlg->OnOk();
        }
        QCOMPARE(CServiceAddresses::address(&c.settings, key), QString("http://127.0.0.1:9/books/"));
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        // The script drops the slash at the end, so that a path beginning with "/" can be
        // appended. For the id "77" this gives the site followed by "/title/77", with a single
        // slash between them.
        QCOMPARE(win.m_dlg->m_script->getSiteAddress(), QString("http://127.0.0.1:9/books"));
        win.m_dlg->m_script->addWebId("77");
        QCOMPARE(win.m_dlg->m_script->getRequestDetail(), QString("http://127.0.0.1:9/books/title/77"));
    }

    // Parser Settings of the add window, with the shipped bundle on the
    // standard book collection: every label the shipped parser reports has
    // its field, without the user choosing anything.
    void shippedParserSettings()
    {
        ShippedBundle shipped(m_bundleDir.path() + "/");
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        win.show();
        // A failed check inside the driver's step leaves just that step. The flag is set on its
        // last line, so it stays false if the step broke off early or never ran.
        bool checked = false;
        CModalDriver driver;
        driver.act(
            [&](QWidget *window) {
                auto *settings = qobject_cast<CParserSettings *>(window);
                QVERIFY(settings);
                QMap<QString, QString> chosen;
                // A row without a usable box is recorded as "(hidden)", which matches none of the
                // expected field ids and also names the cause in the failure message.
                for (const CParserSettings::boxName &row : settings->boxes)
                    chosen.insert(row.label, row.box->isHidden() ? QStringLiteral("(hidden)")
                                                                 : row.box->currentData().toString());
                const QMap<QString, QString> expected = {
                    {"Title", "title"},  {"Authors", "authors"}, {"ISBN / ID", "id"},
                    {"Publisher", "publ"}, {"Year", "date"},     {"Language", "lang"},
                    {"Format", "format"}, {"Edition", "edition"}, {"Subject", "subj"},
                    {"Plot", "plot"},     {"Links", "links"},     {"Image", "images"}};
                // Goes through the expected labels, not through the rows of the window, so an
                // additional row does not fail the test while a missing one does.
                for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
                    QCOMPARE(chosen.value(it.key()), it.value());
                pkSaveShot(window, "parsersettings-shipped.png");
                checked = true;
            },
            QStringLiteral("Parser Settings"));
        driver.click(QStringLiteral("Done"), QStringLiteral("Parser Settings"));
        driver.start(20000);
        // The driver is started first because the click does not return until the settings window
        // has been closed.
        win.m_dlg->m_btnSettings->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(checked);
    }

    // ---- What page scripts can reach ----

    // "PTools" in the runner's engine and in the engines of the add window
    // and the book updater: the interface of each, and nothing of the
    // windows or of QObject.
    void scriptsSeeOnlyTheHostInterface_data()
    {
        // The expected values are what the script operator typeof gives for a member of "PTools".
        // "undefined" means that scripts cannot see it, and the two columns differ where the
        // runner and the windows offer different functions.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("inRunner");
        QTest::addColumn<QString>("inDialogs");
        const QString none = QStringLiteral("undefined");
        const QString function = QStringLiteral("function");
        for (const char *member : {"deleteLater", "close", "hide", "show", "setStyleSheet", "grab",
                                   "objectName", "setObjectName", "parent", "children", "destroyed",
                                   "windowTitle", "setEnabled", "update", "setParent", "metaObject",
                                   // the windows' own slots, signals and members
                                   "OnAdd", "OnManual", "getFields", "finish", "slotOpenParserSet",
                                   "slotParserSel", "OnOk", "OnExit", "pageFinished", "slotTimeOut",
                                   "imreplyFinished", "imreplyFinished2", "loadedImage",
                                   "signalFieldUpdated", "itemUpdated", "setInputTitle",
                                   "setInputCode", "runScript", "setCurrentElement", "setRecord",
                                   "forgetPictures", "values", "pictures", "newItem", "dataFile",
                                   "bundle", "pageAddress", "pictureTag"})
            QTest::newRow(member) << member << none << none;
        // The interfaces: the runner's and the host's.
        QTest::newRow("setParserList") << "setParserList" << function << none;
        QTest::newRow("setTypeOperation") << "setTypeOperation" << function << none;
        QTest::newRow("siteAddress") << "siteAddress" << "string" << none;
        for (const char *member : {"getImg", "getImg2", "setTitle", "setAddAuthor", "setIsbn",
                                   "getRecName", "getRecCode", "setUrlScr", "appendToAhrefpx",
                                   "getAttribute", "isAddVal", "strGet", "strMid", "outDebug",
                                   "indexOf", "replace"})
            QTest::newRow(member) << member << none << function;
    }
    void scriptsSeeOnlyTheHostInterface()
    {
        QFETCH(QString, member);
        QFETCH(QString, inRunner);
        QFETCH(QString, inDialogs);
        CLookupCollection c(true);
        {
            // The runner's answer is read through its own interface: the "Init" script passes the
            // typeof result to setParserList() as the sole entry, and getParserList() hands it
            // back. For "siteAddress" the list is then just "string".
            Script runner(c.data.get());
            scrLangLevel init;
            init.name = QStringLiteral("Init");
            init.scripts << "PTools.setParserList([typeof PTools." + member + "]);";
            scriptStruct bundle;
            bundle.sections << init;
            runner.setScript(bundle);
            QCOMPARE(runner.getParserList(), QStringList({inRunner}));
        }
        CAddDlgWin add(c.data.get(), &c.settings, nullptr);
        // Here the engine itself is at hand, so the expression is evaluated directly, first in the
        // add window and then in the updater.
        QCOMPARE(add.m_dlg->scriptEngine()->evaluate("typeof PTools." + member).toString(), inDialogs);
        CBookUpdateDlgWin updater(c.data.get(), &c.settings, {}, c.storage.get(), nullptr);
        QCOMPARE(updater.m_dlg->scriptEngine()->evaluate("typeof PTools." + member).toString(), inDialogs);
    }

    // A page script that reaches for the windows changes nothing: each
    // window stays, and closes as usual afterwards.
    void pageScriptsCannotTouchTheWindows()
    {
        // Each name is called with null inside a try block, and a call that goes through raises
        // the counter. The title carries the counter out, so "still 0" means that none could be
        // called. The script then tries to overwrite getImg and to replace and delete "PTools"
        // itself.
        QStringList names;
        for (const char *name : {"deleteLater", "close", "hide", "setStyleSheet", "grab", "setParent",
                                 "OnManual", "OnAdd", "OnExit", "OnOk", "getFields", "imreplyFinished",
                                 "setInputTitle", "runScript"})
            names << name;
        const QString hostile = "var reached = 0;\n"
                                "[" + ("'" + names.join("', '") + "'") + "].forEach(function (name) {\n"
                                "  try { PTools[name](null); ++reached; } catch (e) {}\n"
                                "});\n"
                                "try { PTools.getImg = null; } catch (e) {}\n"
                                "PTools.setTitle('still ' + reached);\n"
                                "try { PTools = null; } catch (e) {}\n"
                                "try { delete PTools; } catch (e) {}\n";
        CLookupCollection c(true);
        {
            CAddDlgWin win(c.data.get(), &c.settings, nullptr);
            win.show();
            // A QPointer becomes null when its object is deleted, so the check after the script
            // can tell a destroyed dialog without touching freed memory.
            QPointer<CAddDlg> dlg = win.m_dlg;
            const QString style = dlg->styleSheet();
            dlg->runScript(hostile);
            // deleteLater() merely posts an event. Delivering such events at once makes a deletion
            // that the script had managed to request happen before the checks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(50);
            QVERIFY(dlg);
            QVERIFY(win.isVisible());
            QCOMPARE(dlg->styleSheet(), style);
            QCOMPARE(dlg->m_result, -1);
            QVERIFY(!dlg->newItem);
            QCOMPARE(dlg->values.value("Title"), QString("still 0"));
            // What one script did to its "PTools" is gone for the next.
            dlg->runScript("PTools.setFormat(typeof PTools.getImg);");
            // The script before this one had set getImg to null and removed "PTools", yet the
            // function is there again, so each run must start with a fresh interface.
            QCOMPARE(dlg->values.value("Format"), QString("function"));
            win.close();
            QCOMPARE(dlg->m_result, -1);
        }
        {
            CBookUpdateDlgWin win(c.data.get(), &c.settings, {}, c.storage.get(), nullptr);
            win.show();
            QPointer<CBookUpdateDlg> dlg = win.m_dlg;
            dlg->runScript(hostile);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(50);
            QVERIFY(dlg);
            QVERIFY(win.isVisible());
            // The updater's result is 0 while nothing has been done, unlike the add window's -1,
            // and closing it leaves that value as it is.
            QCOMPARE(dlg->m_result, 0);
            QCOMPARE(dlg->values.value("Title"), QString("still 0"));
            dlg->m_btnClose->click();
            QVERIFY(!win.isVisible());
            QCOMPARE(dlg->m_result, 0);
        }
    }

    void emptyOrMissingBundleDisablesLookUp()
    {
        QVERIFY(writeBundle(true));
        CLookupCollection c(true);
        CAddDlgWin win(c.data.get(), &c.settings, nullptr);
        QVERIFY(!win.m_dlg->m_titleEdit->isEnabled());
        QVERIFY(!win.m_dlg->m_parserBox->isEnabled());
        // Writes the full bundle again, because the folder is shared and would otherwise stay
        // without a parser file for whatever runs next.
        QVERIFY(writeBundle());
    }
};

// The moc output is included below because a class with Q_OBJECT that is declared in a source
// file, not in a header, has its generated code compiled as part of that same file.
PK_TEST_MAIN(TestOnlineAdd)
#include "tst_onlineadd.moc"
