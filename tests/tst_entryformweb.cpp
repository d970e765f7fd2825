// The entry form's web search and camera pages against pages served by a
// local server on 127.0.0.1: search addresses (words percent-encoded and
// joined by "+"), sites that are not configured, the result scans of the
// four services (only absolute web addresses kept), the thumbnail page,
// failures and time-outs, Escape stopping a search, opening an address,
// adding the picture under the pointer, capturing the page, and camera
// pictures reaching the main picture list through a fake camera. The
// browser's limits: pages of several megabytes load whole, larger ones are
// cut and keep what arrived, and the form says in plain words what a limit,
// the load deadline or the automatic-load limit did; pictures a page leaves
// to its scripts load without any script; a double-click on a linked
// picture takes the picture. SVG pictures are taken as the page draws
// them, in whatever box of a result grid they sit, at their shown size;
// clear parts come out on what the page shows behind them, and no
// selection is ever part of a picture. A page whose pictures only its
// scripts would show is told so, one that only has scripts only that; the
// address box follows the page shown; a page that goes while it loads
// tells nobody anything.
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QLabel>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>
#include <QWebSettings>

#include "settings/appsettings.h"
#include "pictures/camwidget.h"
#include "pictures/capturebridge.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "entryformfixture.h"
#include "browserpages.h"
#include "picturecells.h"
#include "cannedserver.h"
#include "fakeframesource.h"
#include "screenshot.h"
#include "pictures/imagemanager.h"
#include "dialogs/infodlgwin.h"
#include "collection/storage.h"
#include "platform/systemsources.h"
#include "testenv.h"
#include "entryform/websearchlayers.h"
#include "entryform/websearchlazypictures.h"
#include "entryform/websearchnetwork.h"
#include "entryform/websearchpage.h"
#include "entryform/websearchpicture.h"
#include "entryform/websearchsites.h"
#include "entryform/wview.h"

namespace {

typedef CEntryFormFixture F;
typedef CInfoDlgWin::sAnswer Answer;

QString viewHtml(CEntryDlg *dlg)
{
    return dlg->m_webView->page()->mainFrame()->toHtml();
}

bool waitLoaded(CEntryDlg *dlg)
{
    QSignalSpy spy(dlg->m_webView, &QGraphicsWebView::loadFinished);
    return spy.wait(pkWorkCeilingMs()) && spy.first().first().toBool();
}

// A mouse event of the web view at a point of the page.
void webMouse(CEntryDlg *dlg, QEvent::Type type, QPointF pos, Qt::MouseButton button, bool press)
{
    QGraphicsSceneMouseEvent event(type);
    event.setPos(pos);
    event.setButton(button);
    event.setButtons(button);
    if (press)
        dlg->OnWebClick(&event);
    else
        dlg->OnWebDoubleClick(&event);
}

CWebSearchPage *browserPage(CEntryDlg *dlg)
{
    return qobject_cast<CWebSearchPage *>(dlg->m_webView->page());
}

// The picture the browser shows at a point of the page (null: none).
QImage pictureAt(CEntryDlg *dlg, QPoint pos)
{
    return dlg->m_webView->page()->mainFrame()->hitTestContent(pos).pixmap().toImage();
}

} // namespace

class TestEntryFormWeb : public QObject
{
    Q_OBJECT
private:
    CFakeFrameSource m_camera;
    F *m_fx = nullptr;
    CEntryDlgWin *m_win = nullptr;
    CEntryDlg *m_dlg = nullptr;
    CCannedServer *m_server = nullptr;

    void configure(CWebSearchSites::Site site, const QString &address)
    {
        CWebSearchSites::setAddress(m_fx->settings, site, address);
    }
    QLineEdit *phrase() const { return qobject_cast<QLineEdit *>(m_dlg->m_webEdits.at(0)); }
    QLineEdit *address() const { return qobject_cast<QLineEdit *>(m_dlg->m_webEdits.at(1)); }
    void waitSearch()
    {
        PK_TRY_WORK_VERIFY(!m_dlg->isSearching());
    }
    // The browser's place while the bar above it says nothing.
    QRect m_quietBrowser;
    // The window shown on its "Web search" page.
    void showWebPage()
    {
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win, kPkEventCeilingMs));
        m_dlg->m_pageList->setCurrentRow(m_dlg->m_pageList->count() - 2);
        QVERIFY(!m_dlg->m_webNotice->isVisible());
        m_quietBrowser = m_dlg->m_webGraphicsView->geometry();
    }
    // Opens path of the server with "Open URL" and waits for its load.
    bool openPage(const QString &path)
    {
        QSignalSpy loaded(m_dlg->m_webView, &QGraphicsWebView::loadFinished);
        address()->setText(m_server->base() + path);
        m_dlg->m_openUrlButton->click();
        return loaded.wait(pkWorkCeilingMs());
    }
    // The sentences above the browser, checked to be where the user reads
    // them: from the line kept for them above the page (more lines lie over
    // its top), as wide as the browser, which stays where it was without
    // them.
    QString shownNotice()
    {
        QLabel *notice = m_dlg->m_webNotice;
        const QRect browser = m_dlg->m_webGraphicsView->geometry();
        if (m_quietBrowser.isValid() && browser != m_quietBrowser)
            return QStringLiteral("the page moved");
        if (!notice->isVisible())
            return QString();
        if (notice->y() != browser.y() - m_dlg->webNoticeLine() || notice->height() < m_dlg->webNoticeLine()
            || notice->width() != browser.width() || notice->x() != browser.x())
            return QStringLiteral("misplaced");
        return notice->text();
    }
    // Whether the page stays: no click on a link waits to be followed, no
    // load started (started: the page's loadStarted) and the browser still
    // shows path.
    bool pageStays(const QSignalSpy &started, const QString &path)
    {
        QCoreApplication::processEvents();
        return !browserPage(m_dlg)->m_linkTimer->isActive() && started.isEmpty()
               && m_dlg->m_webView->url().path() == path;
    }
    // A real right-click, and a real double-click (press, release, press,
    // double-click, release), at a point of the page.
    void rightClickAt(QPoint at)
    {
        QTest::mouseClick(m_dlg->m_webGraphicsView->viewport(), Qt::RightButton, Qt::NoModifier, inView(at));
    }
    void doubleClickAt(QPoint at)
    {
        QWidget *viewport = m_dlg->m_webGraphicsView->viewport();
        const QPoint in = inView(at);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QCoreApplication::processEvents();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, in);
    }
    QPoint inView(QPoint at) const
    {
        return m_dlg->m_webGraphicsView->mapFromScene(m_dlg->m_webView->mapToScene(QPointF(at)));
    }
    // The overlay page's card shown, and the middle of its picture as a
    // point of the page's view.
    QPoint showCard(const sPkOverlayCard &card)
    {
        return pkShowCell(m_dlg->m_webView->page()->mainFrame(),
                          sPkPictureCell{card.name, QString(), card.id + QStringLiteral("-picture"), card.size,
                                         card.colour});
    }
    // Shows the window on its camera page, as a user first sees it.
    void showCameraPage()
    {
        m_win->show();
        m_dlg->m_pageList->setCurrentRow(m_dlg->m_pageList->count() - 1);
    }

private slots:
    void initTestCase()
    {
        m_camera.devices = QStringList{QStringLiteral("Test Cam")};
        setCaptureSource(&m_camera);
    }
    void cleanupTestCase()
    {
        setCaptureSource(nullptr);
    }
    void init()
    {
        m_camera.queries = 0;
        m_fx = new F;
        m_fx->buildAllTypes();
        m_server = new CCannedServer;
        m_win = new CEntryDlgWin(nullptr, m_fx->storage, m_fx->settings);
        m_dlg = m_win->m_dlg;
        m_dlg->updateLayout(m_fx->data);
        m_dlg->updateLayout(m_fx->data, m_fx->addItem(), false, 0, false, true);
        CInfoDlgWin::setScriptedAnswers({});
    }
    void cleanup()
    {
        delete m_win;
        delete m_server;
        delete m_fx;
        m_win = nullptr;
        m_dlg = nullptr;
        CInfoDlgWin::clearScript();
        CSystemSources::reset();
    }

    // ---- Addresses ----

    void searchQuery_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("query");
        QTest::newRow("two words") << "red coin" << "red+coin";
        QTest::newRow("two blanks") << "red  coin" << "red+coin";
        QTest::newRow("leading blank") << " red" << "+red";
        QTest::newRow("trailing blank") << "red " << "red";
        QTest::newRow("delimiters") << "a&b=c #d?e" << "a%26b%3Dc+%23d%3Fe";
        QTest::newRow("plus and percent") << "1+1 50%" << "1%2B1+50%25";
        QTest::newRow("not ASCII") << "Münze" << "M%C3%BCnze";
    }
    void searchQuery()
    {
        QFETCH(QString, phrase);
        QFETCH(QString, query);
        QCOMPARE(CEntryDlg::searchQuery(phrase), query);
    }

    void searchAddresses()
    {
        CSystemSources::setRandomSource([] { return 12345; });
        QVERIFY(m_dlg->searchAddress(CEntryDlg::ServiceEBay, QStringLiteral("red coin")).isEmpty());
        configure(CWebSearchSites::EBay, QStringLiteral("http://127.0.0.1:1/"));
        configure(CWebSearchSites::Amazon, QStringLiteral("http://127.0.0.1:2"));
        configure(CWebSearchSites::Delcampe, QStringLiteral("http://127.0.0.1:3"));
        configure(CWebSearchSites::Colnect, QStringLiteral("http://127.0.0.1:4"));
        QCOMPARE(m_dlg->searchAddress(CEntryDlg::ServiceEBay, QStringLiteral("red coin")),
                 QStringLiteral("http://127.0.0.1:1/sch/i.html?_nkw=red+coin&_sacat=See-All-Categories"
                                "&_trksid=p2346.c0.m357.l2346"));
        QCOMPARE(m_dlg->searchAddress(CEntryDlg::ServiceAmazon, QStringLiteral("red coin")),
                 QStringLiteral("http://127.0.0.1:2/s/ref=nb_sb_noss?url=search-alias%3Daps&field-keywords=red+coin"));
        QCOMPARE(m_dlg->searchAddress(CEntryDlg::ServiceDelcampe, QStringLiteral("red coin")),
                 QStringLiteral("http://127.0.0.1:3/items?searchString=red+coin"));
        QCOMPARE(m_dlg->searchAddress(CEntryDlg::ServiceColnect, QStringLiteral("red coin"),
                                      QStringLiteral("stamps")),
                 QStringLiteral("http://127.0.0.1:4/en/stamps/list/item_name/red+coin"));
    }

    void notConfigured()
    {
        phrase()->setText(QStringLiteral("red coin"));
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        m_dlg->m_eBayButton->click();
        QVERIFY(!m_dlg->isSearching());
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text,
                 QStringLiteral("This web search is not configured.\r\n"
                                "Set its address in Preferences, under Web services."));
        QVERIFY(m_dlg->m_eBayButton->isEnabled());
        QVERIFY(m_server->requests.isEmpty());
    }

    void emptyPhraseDoesNothing()
    {
        configure(CWebSearchSites::EBay, m_server->base());
        phrase()->clear();
        m_dlg->m_eBayButton->click();
        m_dlg->m_amazonButton->click();
        QVERIFY(!m_dlg->isSearching());
        QCOMPARE(m_dlg->m_webView->zoomFactor(), 1.0);
        QVERIFY(!viewHtml(m_dlg).contains(QStringLiteral("Processing request")));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
    }

    // ---- Searches ----

    void eBaySearch()
    {
        configure(CWebSearchSites::EBay, m_server->base());
        m_server->fixture(QStringLiteral("/sch/i.html"), QStringLiteral("tst_entryformweb-ebay.html"));
        const QByteArray png = CCannedServer::png(Qt::red, QSize(20, 20));
        for (int i = 1; i <= 9; ++i)
            m_server->page(QStringLiteral("/thumbs/%1.png").arg(i), png, "image/png");
        phrase()->setText(QStringLiteral("red  coin&#<b>"));
        m_dlg->m_eBayButton->click();

        QVERIFY(m_dlg->isSearching());
        QVERIFY(qAbs(m_dlg->m_webView->zoomFactor() - 1.13) < 1e-6);
        for (QPushButton *b : {m_dlg->m_eBayButton, m_dlg->m_amazonButton, m_dlg->m_openUrlButton})
            QVERIFY(!b->isEnabled());
        // The phrase is shown as text, never as markup.
        const QString processing = viewHtml(m_dlg);
        QVERIFY(processing.contains(QStringLiteral("Processing request")));
        QVERIFY(processing.contains(QStringLiteral("&lt;b&gt;")));
        waitSearch();

        QCOMPARE(m_server->requests.value(0).section(QLatin1Char('&'), 0, 1),
                 QStringLiteral("/sch/i.html?_nkw=red+coin%26%23%3Cb%3E&_sacat=See-All-Categories"));
        const QString h = m_server->base();
        QCOMPARE(m_dlg->m_pictureAddresses,
                 QStringList({h + "/thumbs/1.png", h + "/thumbs/2.png", h + "/thumbs/3.png",
                              h + "/thumbs/4.png", QStringLiteral("https://") + m_server->host() + "/thumbs/5.png",
                              h + "/thumbs/6.png?a=1&b=%22x%22", h + "/thumbs/7.png", h + "/thumbs/8.png",
                              h + "/thumbs/9.png"}));
        // Nine pictures: rows of four, four and one.
        const QString page = viewHtml(m_dlg);
        QCOMPARE(page.count(QStringLiteral("<tr>")), 3);
        QCOMPARE(page.count(QStringLiteral("<img")), 9);
        QVERIFY(m_dlg->m_eBayButton->isEnabled());
        // Generated pages run without scripts; the result page's script never ran.
        QVERIFY(!m_dlg->m_webView->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
        QVERIFY(!m_dlg->m_hiddenPage->settings()->testAttribute(QWebSettings::JavascriptEnabled));
        QCOMPARE(m_dlg->m_hiddenPage->mainFrame()->title(), QStringLiteral("Results"));
    }

    void thumbnailPageEscapes()
    {
        const QString page = CEntryDlg::thumbnailPage({QStringLiteral("http://h/a\"onerror=\"x<b>")});
        QVERIFY(!page.contains(QStringLiteral("\"onerror")));
        QVERIFY(page.contains(QStringLiteral("a&quot;onerror=&quot;x&lt;b&gt;")));
        QCOMPARE(CEntryDlg::thumbnailPage({}), QStringLiteral("<html><body><table><tr></tr></table></body></html>"));
        const QString two = CEntryDlg::thumbnailPage({QStringLiteral("http://h/1"), QStringLiteral("http://h/2")});
        QCOMPARE(two, QStringLiteral("<html><body><table><tr>"
                                     "<td width=\"140px\" align=\"center\"><img class=\"img\" width=\"220px\" "
                                     "src=\"http://h/1\" alt=\"Item image\" i=\"i\" itemprop=\"image\"></img><br /></td>"
                                     "<td width=\"140px\" align=\"center\"><img class=\"img\" width=\"220px\" "
                                     "src=\"http://h/2\" alt=\"Item image\" i=\"i\" itemprop=\"image\"></img><br /></td>"
                                     "</tr></table></body></html>"));
    }

    void amazonSearch()
    {
        configure(CWebSearchSites::Amazon, m_server->base());
        m_server->fixture(QStringLiteral("/s/ref=nb_sb_noss"), QStringLiteral("tst_entryformweb-amazon.html"));
        phrase()->setText(QStringLiteral("coin"));
        m_dlg->m_amazonButton->click();
        QVERIFY(viewHtml(m_dlg).contains(QStringLiteral("font-size: 15pt")));
        waitSearch();
        QCOMPARE(m_server->requests.value(0),
                 QStringLiteral("/s/ref=nb_sb_noss?url=search-alias%3Daps&field-keywords=coin"));
        QCOMPARE(m_dlg->m_pictureAddresses,
                 QStringList({m_server->base() + "/a/1.png", m_server->base() + "/a/2.png"}));
    }

    void delcampeSearch()
    {
        configure(CWebSearchSites::Delcampe, m_server->base());
        // The marketplace's picture host, as the links name it after a ".".
        configure(CWebSearchSites::DelcampePictures, m_server->host().mid(4));
        m_server->fixture(QStringLiteral("/items"), QStringLiteral("tst_entryformweb-delcampe.html"));
        phrase()->setText(QStringLiteral("penny black"));
        QVERIFY(m_dlg->m_delcampeButton->isHidden());
        m_dlg->OnDelcampe();
        waitSearch();
        QCOMPARE(m_server->requests.value(0), QStringLiteral("/items?searchString=penny+black"));
        QCOMPARE(m_dlg->m_pictureAddresses,
                 QStringList({m_server->base() + "/img_large/auction/000/1.jpg",
                              m_server->base() + "/IMG_LARGE/Auction/000/3.jpg"}));
    }

    void colnectSearch()
    {
        configure(CWebSearchSites::Colnect, m_server->base());
        configure(CWebSearchSites::ColnectPictures, m_server->host());
        m_server->fixture(QStringLiteral("/en/stamps/list/item_name/penny+black"),
                          QStringLiteral("tst_entryformweb-colnect.html"));
        phrase()->setText(QStringLiteral("penny black"));
        m_dlg->OnColnect();
        waitSearch();
        // Small pictures become full-size ones.
        QCOMPARE(m_dlg->m_pictureAddresses, QStringList({m_server->base() + "/images/f/1/001/Stamp.jpg"}));
    }

    void failedAndTimedOut()
    {
        configure(CWebSearchSites::EBay, m_server->base());
        phrase()->setText(QStringLiteral("coin"));

        m_server->mode = CCannedServer::Drop;
        m_dlg->m_eBayButton->click();
        waitSearch();
        QVERIFY(viewHtml(m_dlg).contains(QStringLiteral("Unable to complete request!")));
        QVERIFY(m_dlg->m_eBayButton->isEnabled());

        // A site that never answers: the time-out stops the page.
        m_server->mode = CCannedServer::Silent;
        m_dlg->m_eBayButton->click();
        QVERIFY(m_dlg->isSearching());
        QCOMPARE(m_dlg->m_pageTimer->interval(), 20000);
        QVERIFY(m_dlg->m_pageTimer->isActive());
        m_dlg->m_pageTimer->start(50);
        waitSearch();
        QVERIFY(viewHtml(m_dlg).contains(QStringLiteral("Unable to complete request!")));
        QVERIFY(m_dlg->m_openUrlButton->isEnabled());
        // The stopped page's late end changes nothing.
        m_dlg->m_pictureAddresses = QStringList{QStringLiteral("kept")};
        emit m_dlg->m_hiddenPage->loadFinished(true);
        QCOMPARE(m_dlg->m_pictureAddresses, QStringList{QStringLiteral("kept")});
    }

    void escapeStopsSearch()
    {
        configure(CWebSearchSites::EBay, m_server->base());
        m_server->mode = CCannedServer::Silent;
        phrase()->setText(QStringLiteral("coin"));
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win, kPkEventCeilingMs));
        m_dlg->m_eBayButton->click();
        PK_TRY_VERIFY(!m_server->requests.isEmpty());
        QTest::keyClick(m_dlg, Qt::Key_Escape);
        QVERIFY(!m_win->isVisible());
        waitSearch();
        QVERIFY(!m_dlg->m_pageTimer->isActive());
        QVERIFY(m_dlg->m_eBayButton->isEnabled());
    }

    // ---- Browser and pictures ----

    void openAddress()
    {
        m_server->page(QStringLiteral("/page.html"),
                       "<html><body>page<script>document.title = 'script ran';</script></body></html>");
        m_dlg->m_webView->setZoomFactor(1.13);
        address()->setText(m_server->host() + QStringLiteral("/page.html"));
        m_dlg->m_openUrlButton->click();
        QVERIFY(waitLoaded(m_dlg));
        QCOMPARE(m_dlg->m_webView->url(), QUrl(m_server->base() + QStringLiteral("/page.html")));
        QCOMPARE(m_dlg->m_webView->zoomFactor(), 1.0);
        // Pages the user opens run none of their scripts.
        QVERIFY(m_dlg->m_webView->title().isEmpty());
        QVERIFY(!m_dlg->m_webView->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled));

        // A page that moved is followed to its new address.
        m_server->answer(QStringLiteral("/moved.html"), QByteArray(), 302, "/page.html?moved");
        QSignalSpy moved(m_dlg->m_webView, &QGraphicsWebView::loadFinished);
        address()->setText(m_server->host() + QStringLiteral("/moved.html"));
        m_dlg->m_openUrlButton->click();
        QVERIFY(moved.wait(pkWorkCeilingMs()));
        QCOMPARE(moved.first().first().toBool(), true);
        QCOMPARE(m_dlg->m_webView->url(), QUrl(m_server->base() + QStringLiteral("/page.html?moved")));
        QVERIFY(viewHtml(m_dlg).contains(QStringLiteral("page")));

        // An empty box opens the start page, when there is one.
        address()->clear();
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        m_dlg->m_openUrlButton->click();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        configure(CWebSearchSites::StartPage, m_server->base() + QStringLiteral("/page.html?start"));
        m_dlg->updateLayout(m_fx->data, m_fx->addItem(), false, 1, false, false);
        QCOMPARE(address()->text(), m_server->base() + QStringLiteral("/page.html?start"));
        address()->clear();
        m_dlg->m_openUrlButton->click();
        QVERIFY(waitLoaded(m_dlg));
        QCOMPARE(m_server->requests.last(), QStringLiteral("/page.html?start"));
    }

    // A link that asks for a new window opens in the browser itself.
    void newWindowLinkOpensHere()
    {
        m_server->page(QStringLiteral("/links.html"),
                       "<html><body style=\"margin:0\"><a target=\"_blank\" href=\"/second.html\" "
                       "style=\"position:absolute;left:0;top:0;width:400px;height:200px;display:block\">go</a>"
                       "</body></html>");
        m_server->page(QStringLiteral("/second.html"), "<html><body>second</body></html>");
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win, kPkEventCeilingMs));
        m_dlg->m_pageList->setCurrentRow(m_dlg->m_pageList->count() - 2);
        address()->setText(m_server->base() + QStringLiteral("/links.html"));
        m_dlg->m_openUrlButton->click();
        PK_TRY_WORK_COMPARE(m_dlg->m_webView->url().path(), QStringLiteral("/links.html"));
        PK_TRY_WORK_VERIFY(m_dlg->m_webView->page()->mainFrame()->toHtml().contains(QStringLiteral("go")));
        const QPoint link = m_dlg->m_webGraphicsView->mapFromScene(m_dlg->m_webView->mapToScene(QPointF(100, 50)));
        QTest::mouseClick(m_dlg->m_webGraphicsView->viewport(), Qt::LeftButton, Qt::NoModifier, link);
        PK_TRY_WORK_COMPARE(m_dlg->m_webView->url().path(), QStringLiteral("/second.html"));
    }

    // The address box shows the address of the page shown: a followed
    // link's, the one the back button returns to, the one an address typed
    // without its scheme opened; a page the form makes itself leaves it be.
    void addressBoxFollowsThePage()
    {
        m_server->page(QStringLiteral("/first.html"),
                       "<html><body style=\"margin:0\"><a href=\"/second.html\" "
                       "style=\"position:absolute;left:0;top:0;width:400px;height:200px;display:block\">go</a>"
                       "</body></html>");
        m_server->page(QStringLiteral("/second.html"), "<html><body>second</body></html>");
        showWebPage();
        address()->setText(m_server->host() + QStringLiteral("/first.html"));
        m_dlg->m_openUrlButton->click();
        PK_TRY_WORK_COMPARE(m_dlg->m_webView->url().path(), QStringLiteral("/first.html"));
        PK_TRY_WORK_VERIFY(viewHtml(m_dlg).contains(QStringLiteral("go")));
        QCOMPARE(address()->text(), m_server->base() + QStringLiteral("/first.html"));

        const QPoint link = m_dlg->m_webGraphicsView->mapFromScene(m_dlg->m_webView->mapToScene(QPointF(100, 50)));
        QTest::mouseClick(m_dlg->m_webGraphicsView->viewport(), Qt::LeftButton, Qt::NoModifier, link);
        PK_TRY_WORK_COMPARE(m_dlg->m_webView->url().path(), QStringLiteral("/second.html"));
        QCOMPARE(address()->text(), m_server->base() + QStringLiteral("/second.html"));

        m_dlg->OnWebBack();
        PK_TRY_WORK_COMPARE(m_dlg->m_webView->url().path(), QStringLiteral("/first.html"));
        QCOMPARE(address()->text(), m_server->base() + QStringLiteral("/first.html"));

        // The fill's empty page keeps the start address it put in the box.
        configure(CWebSearchSites::StartPage, m_server->base() + QStringLiteral("/second.html?start"));
        QSignalSpy emptyPage(m_dlg->m_webView, &QGraphicsWebView::loadFinished);
        m_dlg->updateLayout(m_fx->data, m_fx->addItem(), false, 1, false, false);
        QVERIFY(emptyPage.count() > 0 || emptyPage.wait(pkWorkCeilingMs()));
        QCOMPARE(address()->text(), m_server->base() + QStringLiteral("/second.html?start"));
    }

    // The browser's limits: a page that never comes is given up at the
    // deadline and when the form's window closes; a result page without
    // end is cut off long before the search's time-out.
    void slowPageIsStopped_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("deadline") << false;
        QTest::newRow("window closed") << true;
    }
    void slowPageIsStopped()
    {
        QFETCH(bool, closeWindow);
        CCannedServer::Answer never;
        never.held = true;
        m_server->answer(QStringLiteral("/slow.html"), never);
        CWebSearchPage *page = qobject_cast<CWebSearchPage *>(m_dlg->m_webView->page());
        QVERIFY(page);
        showWebPage();
        address()->setText(m_server->base() + QStringLiteral("/slow.html"));
        m_dlg->m_openUrlButton->click();
        PK_TRY_VERIFY(!m_server->requests.isEmpty());
        QCOMPARE(page->m_loadTimer->interval(), CWebSearchPage::kLoadDeadlineMs);
        QVERIFY(page->m_loadTimer->isActive());
        QCOMPARE(m_server->closedConnections, 0);
        if (closeWindow)
            m_dlg->m_cancelButton->click();
        else
            page->m_loadTimer->start(50);
        // The browser gave up the connection.
        PK_TRY_COMPARE(m_server->closedConnections, 1);
        QVERIFY(!page->m_loadTimer->isActive());
        if (!closeWindow) {
            // And the form says so, in place of the engine's error page.
        page->m_loadTimer->setInterval(CWebSearchPage::kLoadDeadlineMs);
            QCOMPARE(shownNotice(), QStringLiteral("The page stopped loading after 60 s."));
            QVERIFY(!viewHtml(m_dlg).contains(QStringLiteral("Failed to load")));
        }
    }

    // The deadline stops a page that arrives too slowly: what came stays
    // shown, with the pictures that had arrived.
    void stoppedPageKeepsWhatArrived()
    {
        m_server->page(QStringLiteral("/pic.png"), CCannedServer::png(QColor(10, 200, 30), QSize(200, 100)), "image/png");
        CCannedServer::Answer slow;
        const QByteArray first = "<html><body style=\"margin:0\"><img src=\"/pic.png\" "
                                 "style=\"position:absolute;left:0;top:0\"><p style=\"margin-top:150px\">first</p>"
                                 + QByteArray("<p>padding</p>\n").repeated(400);
        slow.body = first + "<p>second</p></body></html>";
        slow.dripBytes = first.size();
        // The rest never comes within the test.
        slow.dripIntervalMs = pkWorkCeilingMs();
        m_server->answer(QStringLiteral("/slow.html"), slow);
        showWebPage();
        CWebSearchPage *page = browserPage(m_dlg);
        address()->setText(m_server->base() + QStringLiteral("/slow.html"));
        m_dlg->m_openUrlButton->click();
        PK_TRY_WORK_VERIFY(!pictureAt(m_dlg, QPoint(50, 40)).isNull());
        QVERIFY(page->m_loadTimer->isActive());
        QSignalSpy finished(page, &QWebPage::loadFinished);
        page->m_loadTimer->start(1);
        QVERIFY(finished.wait(pkWorkCeilingMs()));
        page->m_loadTimer->setInterval(CWebSearchPage::kLoadDeadlineMs);
        QCOMPARE(shownNotice(), CWebSearchPage::deadlineText());
        QVERIFY(viewHtml(m_dlg).contains(QStringLiteral("first")));
        QCOMPARE(QColor(pictureAt(m_dlg, QPoint(50, 40)).pixel(100, 50)).green(), 200);
        pkSaveShot(m_win, QStringLiteral("entryform-web-notice-deadline.png"));
        // The next page the user opens starts without the sentence.
        m_server->page(QStringLiteral("/plain.html"), "<html><body>plain</body></html>");
        QVERIFY(openPage(QStringLiteral("/plain.html")));
        QCOMPARE(shownNotice(), QString());
    }

    // Pages of several megabytes load whole; a page past the limits shows
    // what arrived, keeps its pictures and says which limit cut it.
    void largePage_data()
    {
        QTest::addColumn<qint64>("documentLimit");
        QTest::addColumn<qint64>("pageLimit");
        QTest::addColumn<QString>("notice");
        QTest::newRow("6 MB page, whole") << qint64(-1) << qint64(-1) << QString();
        QTest::newRow("page limit") << qint64(1024 * 1024) << qint64(-1)
                                    << "The page is larger than 1 MB and was cut.";
        QTest::newRow("limit of the page with its pictures")
            << qint64(-1) << qint64(2 * 1024 * 1024)
            << "The page and its pictures are larger than 2 MB together; the rest was not loaded.";
    }
    void largePage()
    {
        QFETCH(qint64, documentLimit);
        QFETCH(qint64, pageLimit);
        QFETCH(QString, notice);
        CWebSearchNetwork *network = browserPage(m_dlg)->network();
        // Result pages of picture and shop sites: the limits leave them whole.
        QVERIFY(network->maxDocumentBytes >= 16 * 1024 * 1024);
        QVERIFY(network->maxPageBytes >= 2 * network->maxDocumentBytes);
        if (documentLimit > 0)
            network->maxDocumentBytes = documentLimit;
        if (pageLimit > 0)
            network->maxPageBytes = pageLimit;
        m_server->page(QStringLiteral("/pic.png"), CCannedServer::png(QColor(10, 200, 30), QSize(200, 100)), "image/png");
        m_server->page(QStringLiteral("/large.html"), pkLargeResultPage(6 * 1024 * 1024));
        showWebPage();
        QSignalSpy loaded(m_dlg->m_webView, &QGraphicsWebView::loadFinished);
        address()->setText(m_server->base() + QStringLiteral("/large.html"));
        m_dlg->m_openUrlButton->click();
        QVERIFY(loaded.wait(pkWorkCeilingMs()));
        // Loaded as a page, never the engine's error page.
        QCOMPARE(loaded.first().first().toBool(), true);
        const QString html = viewHtml(m_dlg);
        QVERIFY(!html.contains(QStringLiteral("Failed to load")));
        QVERIFY(html.contains(QStringLiteral("first")));
        QCOMPARE(html.contains(QStringLiteral("id=\"last\"")), notice.isEmpty());
        QCOMPARE(m_dlg->m_webView->title(), QStringLiteral("Large"));
        QCOMPARE(shownNotice(), notice);
        if (!notice.isEmpty())
            pkSaveShot(m_win, QStringLiteral("entryform-web-notice-cut-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'));
        // The picture that came first is there and can be added.
        PK_TRY_WORK_VERIFY(!pictureAt(m_dlg, QPoint(50, 40)).isNull());
        webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, QPointF(50, 40), Qt::LeftButton, false);
        QCOMPARE(m_dlg->m_mainPictures->pictureRefs.size(), 1);
        QCOMPARE(QColor(m_fx->storage->getImage(m_dlg->m_mainPictures->pictureRefs.first().id).pixel(100, 50)).green(), 200);
        // What the page brought stays within its limits.
        QVERIFY(network->bytesTaken() <= network->maxPageBytes);
    }

    // A picture past its own limit is left out and the form says so.
    void pictureOverItsLimit()
    {
        CWebSearchNetwork *network = browserPage(m_dlg)->network();
        network->maxPictureBytes = 2048;
        QImage noisy(200, 100, QImage::Format_RGB32);
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x)
                noisy.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        noisy.save(&buffer, "PNG");
        QVERIFY(bytes.size() > 2048);
        m_server->page(QStringLiteral("/big.png"), bytes, "image/png");
        m_server->page(QStringLiteral("/small.png"), CCannedServer::png(Qt::blue, QSize(50, 50)), "image/png");
        m_server->page(QStringLiteral("/pics.html"),
                       "<html><body style=\"margin:0\"><img src=\"/big.png\"><img src=\"/small.png\"></body></html>");
        showWebPage();
        QVERIFY(openPage(QStringLiteral("/pics.html")));
        QCOMPARE(shownNotice(), QStringLiteral("A picture of the page is larger than 2 KB and was not loaded."));
        pkSaveShot(m_win, QStringLiteral("entryform-web-notice-picture-too-large.png"));
        QVERIFY(!viewHtml(m_dlg).contains(QStringLiteral("Failed to load")));
    }

    // A page that loads itself again and again stops after the automatic
    // loads it may make, and the form says so.
    void autoLoadLimitIsTold()
    {
        m_server->page(QStringLiteral("/again.html"),
                       "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/again.html?more\"></head>"
                       "<body>again</body></html>");
        showWebPage();
        address()->setText(m_server->base() + QStringLiteral("/again.html"));
        m_dlg->m_openUrlButton->click();
        PK_TRY_WORK_COMPARE(shownNotice(),
                            QStringLiteral("The page loaded more than 20 pages or frames by itself; the rest was not loaded."));
        QVERIFY(m_server->requests.size() <= 22);
        pkSaveShot(m_win, QStringLiteral("entryform-web-notice-autoload.png"));
    }
    void endlessResultPageIsCutOff()
    {
        configure(CWebSearchSites::EBay, m_server->base());
        CCannedServer::Answer endless;
        endless.endless = true;
        endless.body = QByteArray("<p><img src=\"/thumbs/1.png\"></p>\n").repeated(2000);
        m_server->answer(QStringLiteral("/sch/i.html"), endless);
        // A smaller limit: the engine takes its time over a page of many
        // millions of elements.
        CWebSearchNetwork *network = qobject_cast<CWebSearchNetwork *>(m_dlg->m_hiddenPage->networkAccessManager());
        QVERIFY(network);
        network->maxDocumentBytes = 4 * 1024 * 1024;
        phrase()->setText(QStringLiteral("coin"));
        m_dlg->m_eBayButton->click();
        QVERIFY(m_dlg->isSearching());
        // Only the cut-off can end this search.
        m_dlg->m_pageTimer->start(10 * 60 * 1000);
        PK_TRY_WORK_VERIFY(!m_dlg->isSearching());
        // What arrived was searched, and the form says the page was cut.
        QVERIFY(!viewHtml(m_dlg).contains(QStringLiteral("Unable to complete request!")));
        QCOMPARE(m_dlg->m_pictureAddresses.size(), 0);
        QCOMPARE(browserPage(m_dlg)->notices(), QStringList{QStringLiteral("The page is larger than 4 MB and was cut.")});
        QCOMPARE(network->bytesTaken(), network->maxDocumentBytes);
        PK_TRY_VERIFY(m_server->closedConnections >= 1);
    }

    // The picture search on a result page of several megabytes finds its
    // pictures; one past the limit is searched as far as it came.
    void eBaySearchOnLargePage_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("found");
        QTest::newRow("4.9 MB page") << qint64(-1) << 9;
        QTest::newRow("cut after the first pictures") << qint64(2 * 1024 * 1024) << 3;
    }
    void eBaySearchOnLargePage()
    {
        QFETCH(qint64, limit);
        QFETCH(int, found);
        CWebSearchNetwork *network = qobject_cast<CWebSearchNetwork *>(m_dlg->m_hiddenPage->networkAccessManager());
        if (limit > 0)
            network->maxDocumentBytes = limit;
        configure(CWebSearchSites::EBay, m_server->base());
        // The fixture's results with 4.9 MB of the site's data after the third picture.
        QByteArray page = m_server->fixtureText(QStringLiteral("tst_entryformweb-ebay.html"));
        const int at = page.indexOf("<li><img src=\"/thumbs/relative.png\">");
        QVERIFY(at > 0);
        QByteArray data;
        const QByteArray block = "<script type=\"application/json\">{\"x\":\"" + QByteArray(50000, 'd') + "\"}</script>\n";
        while (data.size() < 4900 * 1024 - page.size())
            data += block;
        page.insert(at, data);
        m_server->page(QStringLiteral("/sch/i.html"), page);
        phrase()->setText(QStringLiteral("coin"));
        m_dlg->m_eBayButton->click();
        waitSearch();
        QVERIFY(!viewHtml(m_dlg).contains(QStringLiteral("Unable to complete request!")));
        QCOMPARE(m_dlg->m_pictureAddresses.size(), found);
        QCOMPARE(m_dlg->m_pictureAddresses.value(0), m_server->base() + QStringLiteral("/thumbs/1.png"));
        QCOMPARE(viewHtml(m_dlg).count(QStringLiteral("<img")), found);
        QCOMPARE(browserPage(m_dlg)->notices().join(' '),
                 limit > 0 ? QStringLiteral("The page is larger than 2 MB and was cut.") : QString());
    }

    void picturesFromThePage()
    {
        m_server->page(QStringLiteral("/pic.png"), CCannedServer::png(QColor(10, 200, 30), QSize(200, 100)), "image/png");
        m_server->page(QStringLiteral("/page.html"),
                       "<html><body style=\"margin:0\"><img src=\"/pic.png\" "
                       "style=\"position:absolute;left:0;top:0\"><p style=\"margin-top:300px\">text</p>"
                       "</body></html>");
        address()->setText(m_server->base() + QStringLiteral("/page.html"));
        m_dlg->OnGoogleSearch();
        QVERIFY(waitLoaded(m_dlg));
        CImageManager *pictures = m_dlg->m_mainPictures;
        QVERIFY(pictures);
        QCOMPARE(pictures->pictureRefs.size(), 0);

        // Double-click on the picture: stored and named by its id.
        webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, QPointF(50, 40), Qt::LeftButton, false);
        QCOMPARE(pictures->pictureRefs.size(), 1);
        const idNameImg added = pictures->pictureRefs.first();
        QCOMPARE(added.name, QString::number(added.id));
        const QImage stored = m_fx->storage->getImage(added.id);
        QCOMPARE(stored.size(), QSize(200, 100));
        QCOMPARE(QColor(stored.pixel(100, 50)).green(), 200);
        // A right-button press adds it too; a left press does not.
        webMouse(m_dlg, QEvent::GraphicsSceneMousePress, QPointF(60, 50), Qt::RightButton, true);
        QCOMPARE(pictures->pictureRefs.size(), 2);
        webMouse(m_dlg, QEvent::GraphicsSceneMousePress, QPointF(60, 50), Qt::LeftButton, true);
        QCOMPARE(pictures->pictureRefs.size(), 2);
        QCOMPARE(browserPage(m_dlg)->takeNotice(), CWebSearchPage::addedText());
        // Text and empty space add nothing and say so (not what an earlier
        // take did).
        webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, QPointF(20, 320), Qt::LeftButton, false);
        QCOMPARE(browserPage(m_dlg)->takeNotice(), CWebSearchPage::noPictureText());
        webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, QPointF(900, 420), Qt::LeftButton, false);
        QCOMPARE(pictures->pictureRefs.size(), 2);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
        QCOMPARE(browserPage(m_dlg)->takeNotice(), CWebSearchPage::noPictureText());
        QVERIFY(!browserPage(m_dlg)->takeAdded());

        // The capture button adds the visible page.
        m_dlg->m_captureButton->click();
        QCOMPARE(pictures->pictureRefs.size(), 3);
        QCOMPARE(browserPage(m_dlg)->takeNotice(), CWebSearchPage::pageAddedText());
        const QImage page = m_fx->storage->getImage(pictures->pictureRefs.last().id);
        QCOMPARE(page.size(), m_dlg->m_webView->page()->viewportSize());
        QCOMPARE(QColor(page.pixel(10, 10)).green(), 200);

        // A full list: every way of adding says so.
        while (pictures->pictureRefs.size() < pictures->maxImages)
            pictures->addImage(pictures->pictureRefs.first(), false);
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0), Answer(0)});
        webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, QPointF(900, 420), Qt::LeftButton, false);
        webMouse(m_dlg, QEvent::GraphicsSceneMousePress, QPointF(50, 40), Qt::RightButton, true);
        m_dlg->m_captureButton->click();
        QCOMPARE(pictures->pictureRefs.size(), 50);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 3);
        // The box told it: the bar no longer says what the capture did.
        QCOMPARE(browserPage(m_dlg)->takeNotice(), QString());
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text, QStringLiteral("You have added max number of images!"));
    }

    // Pictures a result grid leaves to its scripts: the addresses in the
    // listed attributes load (resolved against the page, web addresses
    // only) without any script, and the pictures can be added; a picture
    // only a script could fill gets the sentence that the browser runs no
    // page scripts.
    void lazyPictures()
    {
        pkServeLazyGrid(*m_server);
        const QByteArray blank(kPkBlankPicture);
        showWebPage();
        QVERIFY(openPage(QStringLiteral("/lazy/grid.html")));
        // Every picture of the grid comes, through the browser's network.
        for (int i = 0; i < 5; ++i) {
            PK_TRY_WORK_COMPARE(pictureAt(m_dlg, QPoint(i * 120 + 50, 50)).size(), QSize(80, 80));
            QCOMPARE(QColor(pictureAt(m_dlg, QPoint(i * 120 + 50, 50)).pixel(40, 40)).red(), pkLazyGridRed(i));
        }
        // Each once (the copy for browsers without scripts loads by itself too).
        for (const char *path : {"/lazy/a.png", "/lazy/b.png", "/lazy/c.png", "/lazy/d.png"})
            QCOMPARE(m_server->requests.count(QLatin1String(path)), 1);
        QVERIFY(browserPage(m_dlg)->network()->bytesTaken() > 0);
        // Addresses of other kinds, and attributes not listed, are left alone.
        const QWebFrame *frame = m_dlg->m_webView->page()->mainFrame();
        for (const char *id : {"#h1", "#h2", "#h3", "#h4"})
            QVERIFY2(frame->findFirstElement(QLatin1String(id)).attribute(QStringLiteral("src")).isEmpty(), id);
        QCOMPARE(frame->findFirstElement(QStringLiteral("#c")).attribute(QStringLiteral("srcset")),
                 m_server->base() + QStringLiteral("/lazy/c.png 1x"));
        QVERIFY(!m_server->requests.contains(QStringLiteral("/lazy/u.png")));
        QVERIFY(!m_server->requests.contains(QStringLiteral("/lazy/ftp.png")));
        // The copy for browsers without scripts is not shown twice.
        QCOMPARE(frame->findFirstElement(QStringLiteral("noscript")).styleProperty(QStringLiteral("display"), QWebElement::InlineStyle),
                 QStringLiteral("none"));
        // No script of the page ran.
        QCOMPARE(m_dlg->m_webView->title(), QStringLiteral("Grid"));
        QVERIFY(!m_dlg->m_webView->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
        // The picture only a script could fill is told about.
        QCOMPARE(shownNotice(), CWebSearchPage::noScriptsText());
        pkSaveShot(m_win, QStringLiteral("entryform-web-notice-no-scripts.png"));

        // Double-click and right-click add the pictures that came this way.
        CImageManager *pictures = m_dlg->m_mainPictures;
        webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, QPointF(50, 50), Qt::LeftButton, false);
        webMouse(m_dlg, QEvent::GraphicsSceneMousePress, QPointF(4 * 120 + 50, 50), Qt::RightButton, true);
        QCOMPARE(pictures->pictureRefs.size(), 2);
        QCOMPARE(QColor(m_fx->storage->getImage(pictures->pictureRefs.at(0).id).pixel(40, 40)).red(), pkLazyGridRed(0));
        QCOMPARE(QColor(m_fx->storage->getImage(pictures->pictureRefs.at(1).id).pixel(40, 40)).red(), pkLazyGridRed(4));
        // The empty one adds nothing, and the form says why.
        const QPoint empty = frame->findFirstElement(QStringLiteral("#u")).geometry().center();
        webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, empty, Qt::LeftButton, false);
        QCOMPARE(pictures->pictureRefs.size(), 2);
        QCOMPARE(browserPage(m_dlg)->notices(), QStringList{CWebSearchPage::noScriptsText()});
        QCOMPARE(browserPage(m_dlg)->takeNotice(), CWebSearchPage::notLoadedText());
        // Two sentences: the second line lies over the page, which stays.
        QCOMPARE(shownNotice(), CWebSearchPage::noScriptsText() + QLatin1Char(' ') + CWebSearchPage::notLoadedText());
        pkSaveShot(m_win, QStringLiteral("entryform-web-notice-not-loaded.png"));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);

        // A grid whose pictures all come says nothing.
        m_server->page(QStringLiteral("/lazy/whole.html"),
                       "<html><body><img data-src=\"/lazy/a.png\"><img src=\"/lazy/b.png\">"
                       "<img src=\"" + blank + "\" alt=\"icon\"></body></html>");
        QVERIFY(openPage(QStringLiteral("/lazy/whole.html")));
        QCOMPARE(shownNotice(), QString());
    }

    // The walk over a page is bounded in elements and pictures.
    void lazyPicturesBounded()
    {
        QByteArray page = "<html><body>";
        for (int i = 0; i < 50; ++i)
            page += "<img data-src=\"/lazy/" + QByteArray::number(i) + ".png\">";
        m_server->page(QStringLiteral("/many.html"), page + "</body></html>");
        QWebPage plain;
        plain.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
        plain.settings()->setAttribute(QWebSettings::AutoLoadImages, false);
        QSignalSpy loaded(&plain, &QWebPage::loadFinished);
        plain.mainFrame()->load(QUrl(m_server->base() + QStringLiteral("/many.html")));
        QVERIFY(loaded.wait(pkWorkCeilingMs()));
        CWebSearchLazyPictures walk;
        walk.maxPictures = 10;
        CWebSearchLazyPictures::sResult result = walk.reveal(plain.mainFrame());
        QCOMPARE(result.revealed, 10);
        QVERIFY(result.stoppedShort);
        walk.maxElements = 5;
        result = walk.reveal(plain.mainFrame());
        QCOMPARE(result.visited, 5);
        QVERIFY(result.stoppedShort);
        walk = CWebSearchLazyPictures();
        result = walk.reveal(plain.mainFrame());
        QVERIFY(!result.stoppedShort);
        QCOMPARE(result.revealed, 40);
        QCOMPARE(plain.mainFrame()->findAllElements(QStringLiteral("img")).at(49).attribute(QStringLiteral("src")),
                 m_server->base() + QStringLiteral("/lazy/49.png"));
    }

    // Scripts' text is read for names of pictures only so far: a script
    // past what may be read is not looked at.
    void scriptSignsBounded()
    {
        m_server->page(QStringLiteral("/signs.html"),
                       "<html><body><p>text</p><script>var counter = '" + QByteArray(100, 'c')
                           + "';</script><script>var cover = '/covers/1.jpg';</script></body></html>");
        QWebPage plain;
        plain.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
        QSignalSpy loaded(&plain, &QWebPage::loadFinished);
        plain.mainFrame()->load(QUrl(m_server->base() + QStringLiteral("/signs.html")));
        QVERIFY(loaded.wait(pkWorkCeilingMs()));
        CWebSearchLazyPictures walk;
        CWebSearchLazyPictures::sResult result = walk.reveal(plain.mainFrame());
        QCOMPARE(result.scripts, 2);
        QCOMPARE(result.pictureSigns, 1);
        QCOMPARE(result.pictures, 0);
        walk.maxScriptChars = 50;
        result = walk.reveal(plain.mainFrame());
        QCOMPARE(result.scripts, 2);
        QCOMPARE(result.pictureSigns, 0);
    }

    void lazyAddresses_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sourceSet");
        QTest::newRow("absolute path") << "/a.png" << "http://h/a.png" << "http://h/a.png";
        QTest::newRow("relative") << " b.png " << "http://h/p/b.png" << "http://h/p/b.png";
        QTest::newRow("other host") << "//o/c.png" << "http://o/c.png" << "http://o/c.png";
        QTest::newRow("https") << "https://o/d.png?x=1&y=\"2\"" << "https://o/d.png?x=1&y=%222%22"
                               << "https://o/d.png?x=1&y=%222%22";
        QTest::newRow("script") << "javascript:alert(1)" << "" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "" << "";
        QTest::newRow("data") << "data:image/png;base64,AAAA" << "" << "";
        QTest::newRow("ftp") << "ftp://o/e.png" << "" << "";
        QTest::newRow("empty") << "  " << "" << "";
        QTest::newRow("too long") << "/" + QString(9000, 'x') << "" << "";
        QTest::newRow("candidates") << "/a.png 1x, b.png 2x" << "" << "http://h/a.png 1x, http://h/p/b.png 2x";
        QTest::newRow("widths, bad ones left out")
            << "javascript:x 100w,/a.png 300w, ftp://o/f.png 2x,/g.png onerror=x" << "" << "http://h/a.png 300w";
        QTest::newRow("commas end addresses") << "/a.png, /b.png 2x,/c.png" << "" << "http://h/a.png, http://h/b.png 2x, http://h/c.png";
    }
    void lazyAddresses()
    {
        QFETCH(QString, value);
        QFETCH(QString, address);
        QFETCH(QString, sourceSet);
        const QUrl base(QStringLiteral("http://h/p/page.html"));
        if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1String(" 1x")))
            QCOMPARE(QString::fromLatin1(CWebSearchLazyPictures::address(value, base).toEncoded()), address);
        QCOMPARE(CWebSearchLazyPictures::sourceSet(value, base), sourceSet);
    }

    // A double-click on a picture inside a link adds the picture and stays
    // on the page; a single click still follows the link. An SVG picture,
    // whose pixels the engine does not hand out, the same.
    void linkedPicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("PNG") << "/linked.html" << QPoint(100, 50) << "/next.html" << QSize(200, 100)
                             << QColor(10, 200, 30);
        QTest::newRow("SVG") << "/svg/page.html" << QPoint(310, 10) << "/svg/next.html" << QSize(120, 90)
                             << pkSvgColour();
    }
    void linkedPicture()
    {
        QFETCH(QString, path);
        QFETCH(QPoint, at);
        QFETCH(QString, next);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        m_server->page(QStringLiteral("/pic.png"), CCannedServer::png(QColor(10, 200, 30), QSize(200, 100)), "image/png");
        m_server->page(QStringLiteral("/linked.html"),
                       "<html><body style=\"margin:0\"><a href=\"/next.html\"><img src=\"/pic.png\" "
                       "style=\"position:absolute;left:0;top:0\"></a></body></html>");
        m_server->page(QStringLiteral("/next.html"), "<html><body>next</body></html>");
        pkServeSvgPage(*m_server);
        showWebPage();
        QVERIFY(openPage(path));
        QWebFrame *frame = m_dlg->m_webView->page()->mainFrame();
        PK_TRY_WORK_VERIFY(CWebSearchPicture(frame->hitTestContent(at)).found());
        CImageManager *pictures = m_dlg->m_mainPictures;
        QWidget *viewport = m_dlg->m_webGraphicsView->viewport();
        const QPoint in = inView(at);
        QSignalSpy started(m_dlg->m_webView->page(), &QWebPage::loadStarted);
        doubleClickAt(at);
        QCOMPARE(pictures->pictureRefs.size(), 1);
        const QImage added = m_fx->storage->getImage(pictures->pictureRefs.first().id);
        QCOMPARE(added.size(), size);
        QVERIFY(pkNearColour(added.pixel(10, 10), colour));
        // The page stays: no link waits to be followed.
        QVERIFY(pageStays(started, path));
        QVERIFY(!m_server->requests.contains(next));
        QCOMPARE(browserPage(m_dlg)->notices(), QStringList());

        // A single click follows the link, once no second click came.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QVERIFY(browserPage(m_dlg)->m_linkTimer->isActive());
        PK_TRY_WORK_COMPARE(m_dlg->m_webView->url().path(), next);
        QCOMPARE(pictures->pictureRefs.size(), 1);
    }

    // SVG pictures, which the engine draws without handing out pixels, are
    // taken as the page draws them, at their shown size: by a double-click
    // and a right-click, named directly or through a redirect, and drawn
    // inside the page itself. The form never says that a shown one has not
    // loaded; one whose file did not come adds nothing and is told.
    void svgPictures()
    {
        pkServeSvgPage(*m_server);
        showWebPage();
        QVERIFY(openPage(QStringLiteral("/svg/page.html")));
        CImageManager *pictures = m_dlg->m_mainPictures;
        struct sPick
        {
            QPointF at;
            bool right;
            QSize size;
        };
        const QList<sPick> picks = {{QPointF(60, 45), false, QSize(120, 90)},
                                    {QPointF(230, 22), true, QSize(60, 45)},
                                    {QPointF(360, 45), true, QSize(120, 90)},
                                    {QPointF(25, 175), false, QSize(50, 50)}};
        for (const sPick &pick : picks) {
            const int before = pictures->pictureRefs.size();
            if (pick.right)
                webMouse(m_dlg, QEvent::GraphicsSceneMousePress, pick.at, Qt::RightButton, true);
            else
                webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, pick.at, Qt::LeftButton, false);
            QCOMPARE(pictures->pictureRefs.size(), before + 1);
            const QImage added = m_fx->storage->getImage(pictures->pictureRefs.last().id);
            QCOMPARE(added.size(), pick.size);
            // The picture's colour at its edge, its white square in its middle,
            // none of the page's grey.
            QVERIFY2(pkNearColour(added.pixel(2, 2), pkSvgColour()), qPrintable(QColor(added.pixel(2, 2)).name()));
            QVERIFY(pkNearColour(added.pixel(added.width() - 3, added.height() - 3), pkSvgColour()));
            QVERIFY(pkNearColour(added.pixel(added.width() / 2, added.height() / 2), Qt::white));
        }
        QCOMPARE(browserPage(m_dlg)->notices(), QStringList());
        QCOMPARE(shownNotice(), CWebSearchPage::addedText());

        // The picture whose file was not found: nothing, and the form says why.
        webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, QPointF(530, 30), Qt::LeftButton, false);
        QCOMPARE(pictures->pictureRefs.size(), picks.size());
        QCOMPARE(shownNotice(), CWebSearchPage::notLoadedText());
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
    }

    // An SVG picture is drawn at its shown size, at most so many pixels a side.
    void svgPictureBounded()
    {
        pkServeSvgPage(*m_server);
        m_server->page(QStringLiteral("/svg/huge.html"),
                       "<html><body style=\"margin:0\"><img src=\"/svg/pic.svg\" "
                       "style=\"width:20000px;height:15000px\"></body></html>");
        showWebPage();
        QVERIFY(openPage(QStringLiteral("/svg/huge.html")));
        const CWebSearchPicture hit(m_dlg->m_webView->page()->mainFrame()->hitTestContent(QPoint(10, 10)));
        QVERIFY(hit.found());
        const QImage picture = hit.image();
        QCOMPARE(picture.size(), QSize(CWebSearchPicture::kMaxSide, CWebSearchPicture::kMaxSide * 3 / 4));
        QVERIFY(pkNearColour(picture.pixel(10, 10), pkSvgColour()));
        QVERIFY(pkNearColour(picture.pixel(picture.width() / 2, picture.height() / 2), Qt::white));
        QCOMPARE(CWebSearchPicture::draw(QWebElement(), 100), QImage());
    }

    // Result cards that lay a transparent link or an empty box over their
    // picture, as result grids do: a real right-click and a real
    // double-click take the picture the user sees there, whatever shows it
    // (a JPEG or SVG <img>, a <picture>'s source, a CSS background, a
    // picture hit testing passes over, one under several boxes, under a
    // translucent layer or the dark part of a gradient link); the page
    // stays, its markup as it was, and the bar says the take added it. A
    // picture that did not load is told; one under an opaque box or border,
    // or under more boxes than are looked through, is not taken, and the bar
    // says that nothing there can be taken.
    // A single click on a card still follows its link.
    void overlaidCards_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("layers");
        // Boxes looked through to the picture (a picture that hit testing
        // passes over is found inside its box).
        const QHash<QString, int> layers = {{QStringLiteral("jpeg"), 1},
                                            {QStringLiteral("svg"), 1},
                                            {QStringLiteral("background"), 1},
                                            {QStringLiteral("source"), 1},
                                            {QStringLiteral("passed-over"), 0},
                                            {QStringLiteral("stacked"), 4},
                                            {QStringLiteral("tinted"), 2},
                                            {QStringLiteral("gradient"), 1},
                                            {QStringLiteral("veiled-border"), 0},
                                            {QStringLiteral("missing"), 1},
                                            {QStringLiteral("missing-background"), 1},
                                            {QStringLiteral("covered"), 0},
                                            {QStringLiteral("too-deep"), CWebSearchLayers::kMaxLayers}};
        const QList<sPkOverlayCard> cards = pkOverlayCards();
        for (int i = 0; i < cards.size(); ++i)
            QTest::addRow("%s", qPrintable(cards.at(i).name)) << i << layers.value(cards.at(i).id, -1);
    }
    void overlaidCards()
    {
        QFETCH(int, row);
        QFETCH(int, layers);
        const sPkOverlayCard card = pkOverlayCards().at(row);
        const QString path = QStringLiteral("/overlay/cards.html");
        pkServeOverlayCards(*m_server);
        showWebPage();
        QVERIFY(openPage(path));
        QWebFrame *frame = m_dlg->m_webView->page()->mainFrame();
        const QPoint at = showCard(card);
        QVERIFY(!at.isNull());
        // The card's picture has come or failed (the engine asks for a
        // background picture once it draws its box).
        if (card.size.isValid())
            PK_TRY_VERIFY(CWebSearchPicture(frame, at).found());
        PK_TRY_VERIFY(m_server->requests.contains(card.file) && browserPage(m_dlg)->network()->runningReplies() == 0);
        const CWebSearchLayers::sFound found = CWebSearchLayers::find(frame, at);
        QCOMPARE(found.layers, layers);
        QCOMPARE(found.front.linkUrl().path(), card.link);

        // The page as the user sees it, and its markup but for the text of
        // style attributes (which the engine writes out afresh once style
        // was put on them for a moment).
        auto seen = [frame]() {
            QImage view(frame->page()->viewportSize(), QImage::Format_ARGB32);
            view.fill(Qt::white);
            QPainter painter(&view);
            frame->render(&painter);
            return view;
        };
        auto markupOf = [frame]() {
            return frame->documentElement().toOuterXml().remove(QRegularExpression(QStringLiteral(" style=\"[^\"]*\"")));
        };
        const QImage view = seen();
        const QString markup = markupOf();
        CImageManager *pictures = m_dlg->m_mainPictures;
        QSignalSpy started(m_dlg->m_webView->page(), &QWebPage::loadStarted);
        const QString told = card.size.isValid() ? CWebSearchPage::addedText()
                             : card.notLoaded    ? CWebSearchPage::notLoadedText()
                                                 : CWebSearchPage::noPictureText();
        rightClickAt(at);
        QCOMPARE(shownNotice(), told);
        doubleClickAt(at);
        QCOMPARE(shownNotice(), told);
        QVERIFY(pageStays(started, path));
        QCOMPARE(markupOf(), markup);
        // (A double-click where no picture is selects what lies there.)
        m_dlg->m_webView->page()->findText(QString());
        QVERIFY(seen() == view);
        // Nothing was fetched again.
        QCOMPARE(m_server->requests.count(card.file), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);

        QCOMPARE(pictures->pictureRefs.size(), card.size.isValid() ? 2 : 0);
        for (const idNameImg &added : pictures->pictureRefs) {
            const QImage picture = m_fx->storage->getImage(added.id);
            QCOMPARE(picture.size(), card.size);
            for (const QPoint &point : {QPoint(2, 2), QPoint(picture.width() / 2, picture.height() / 2),
                                        QPoint(picture.width() - 3, picture.height() - 3)})
                QVERIFY2(pkNearColour(picture.pixel(point), card.colour), qPrintable(QColor(picture.pixel(point)).name()));
        }
        for (const sPkOverlayCard &other : pkOverlayCards()) {
            if (!other.link.isEmpty())
                QVERIFY2(!m_server->requests.contains(other.link), qPrintable(other.link));
        }

        // A single click follows the card's link, once no second click came.
        if (!card.link.isEmpty()) {
            QTest::mouseClick(m_dlg->m_webGraphicsView->viewport(), Qt::LeftButton, Qt::NoModifier, inView(at));
            PK_TRY_COMPARE(m_dlg->m_webView->url().path(), card.link);
        }
    }

    // A field the user types in is not looked through, though it shows
    // nothing over the picture under it: a right-click there takes nothing,
    // says that nothing can be taken there and leaves the field as it was. A button that shows
    // nothing is looked through like any other box.
    void controlsOverPictures_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<bool>("taken");
        QTest::newRow("text field") << QByteArray("<input id=\"over\" type=\"text\" class=\"over\">") << false;
        QTest::newRow("text area") << QByteArray("<textarea id=\"over\" class=\"over\"></textarea>") << false;
        QTest::newRow("editable box") << QByteArray("<div id=\"over\" class=\"over\" contenteditable=\"true\"></div>")
                                      << false;
        QTest::newRow("button") << QByteArray("<button id=\"over\" class=\"over\"></button>") << true;
    }
    void controlsOverPictures()
    {
        QFETCH(QByteArray, control);
        QFETCH(bool, taken);
        const QColor colour(30, 140, 200);
        const QString path = QStringLiteral("/controls/page.html");
        m_server->page(QStringLiteral("/controls/picture.png"), CCannedServer::png(colour, QSize(200, 150)), "image/png");
        m_server->page(path, "<html><body style=\"margin: 8px; background: #ffffff\"><style>"
                             ".card { position: relative; width: 200px; height: 150px; }"
                             ".card img { width: 200px; height: 150px; display: block; }"
                             ".over { position: absolute; left: 0; top: 0; width: 200px; height: 150px; margin: 0;"
                             " padding: 0; border: 0; outline: none; background: transparent; resize: none;"
                             " -webkit-appearance: none; }"
                             "</style><div class=\"card\"><img id=\"picture\" src=\"/controls/picture.png\" alt=\"\">"
                                 + control + "</div></body></html>");
        showWebPage();
        QVERIFY(openPage(path));
        PK_TRY_VERIFY(browserPage(m_dlg)->network()->runningReplies() == 0);
        QWebFrame *frame = m_dlg->m_webView->page()->mainFrame();
        const QPoint at = frame->findFirstElement(QStringLiteral("#picture")).geometry().center();
        QCOMPARE(frame->hitTestContent(at).element().attribute(QStringLiteral("id")), QStringLiteral("over"));
        const QString markup = frame->documentElement().toOuterXml();

        const CWebSearchLayers::sFound found = CWebSearchLayers::find(frame, at);
        QCOMPARE(!found.picture.element().isNull(), taken);
        QCOMPARE(found.layers, taken ? 1 : 0);
        rightClickAt(at);
        QCOMPARE(shownNotice(), taken ? CWebSearchPage::addedText() : CWebSearchPage::noPictureText());
        CImageManager *pictures = m_dlg->m_mainPictures;
        QCOMPARE(pictures->pictureRefs.size(), taken ? 1 : 0);
        if (taken) {
            const QImage picture = m_fx->storage->getImage(pictures->pictureRefs.first().id);
            QCOMPARE(picture.size(), QSize(200, 150));
            QVERIFY(pkNearColour(picture.pixel(100, 75), colour));
        }
        QCOMPARE(frame->documentElement().toOuterXml(), markup);
    }

    // The bar above the browser says what the last take did: after a
    // picture that did not load, the next picture taken says it was added
    // (and so on for twenty more); a click on text says that nothing can
    // be taken there, the
    // capture button tells its own, a full list's box clears it, another
    // page starts without it. Coming and going, it never moves the page:
    // the browser keeps its place and a card stays under the pointer.
    void barTellsTheLastTake()
    {
        pkServeOverlayCards(*m_server);
        showWebPage();
        QVERIFY(openPage(QStringLiteral("/overlay/cards.html")));
        PK_TRY_COMPARE(browserPage(m_dlg)->network()->runningReplies(), 0);
        QWebFrame *frame = m_dlg->m_webView->page()->mainFrame();
        const QPoint jpeg = frame->findFirstElement(QStringLiteral("#jpeg-picture")).geometry().center();
        const QPoint missing = frame->findFirstElement(QStringLiteral("#missing-picture")).geometry().center();
        // Text outside any link (a click on a link's text follows it).
        const QPoint caption = frame->findFirstElement(QStringLiteral("#svg .caption")).geometry().topLeft() + QPoint(3, 5);
        const QPoint jpegInView = inView(jpeg);
        const QSize page = m_dlg->m_webView->size().toSize();
        auto unmoved = [&]() {
            return m_dlg->m_webGraphicsView->geometry() == m_quietBrowser && inView(jpeg) == jpegInView
                   && m_dlg->m_webView->size().toSize() == page && frame->scrollPosition() == QPoint(0, 0);
        };
        CImageManager *pictures = m_dlg->m_mainPictures;

        rightClickAt(missing);
        QCOMPARE(shownNotice(), CWebSearchPage::notLoadedText());
        QVERIFY(unmoved());
        // One sentence fills the line kept for it, and no more.
        QCOMPARE(m_dlg->m_webNotice->height(), m_dlg->webNoticeLine());
        pkSaveShot(m_win, QStringLiteral("entryform-web-bar-failed.png"));
        for (int i = 1; i <= 21; ++i) {
            rightClickAt(jpeg);
            QCOMPARE(pictures->pictureRefs.size(), i);
            QCOMPARE(shownNotice(), CWebSearchPage::addedText());
            QVERIFY(unmoved());
        }
        pkSaveShot(m_win, QStringLiteral("entryform-web-bar-added.png"));
        doubleClickAt(caption);
        QCOMPARE(pictures->pictureRefs.size(), 21);
        QCOMPARE(shownNotice(), CWebSearchPage::noPictureText());
        QVERIFY(unmoved());
        rightClickAt(missing);
        QCOMPARE(shownNotice(), CWebSearchPage::notLoadedText());
        m_dlg->m_captureButton->click();
        QCOMPARE(shownNotice(), CWebSearchPage::pageAddedText());
        QVERIFY(unmoved());
        QVERIFY(openPage(QStringLiteral("/overlay/detail-jpeg.html")));
        QCOMPARE(shownNotice(), QString());

        QVERIFY(openPage(QStringLiteral("/overlay/cards.html")));
        PK_TRY_COMPARE(browserPage(m_dlg)->network()->runningReplies(), 0);
        rightClickAt(jpeg);
        QCOMPARE(shownNotice(), CWebSearchPage::addedText());
        while (pictures->pictureRefs.size() < pictures->maxImages)
            pictures->addImage(pictures->pictureRefs.first(), false);
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        rightClickAt(jpeg);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(shownNotice(), QString());
        QVERIFY(unmoved());
    }

    // Every picture a result grid shows is taken, whatever box holds it: a
    // double-click and a right-click take it whole, at its shown size (also
    // at the searches' zoom, where boxes start and end part-way into
    // pixels), and the form says nothing about it.
    void picturesInGridCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("zoom");
        const QList<sPkPictureCell> cells = pkPictureCells();
        for (double zoom : {1.0, 1.13}) {
            for (int i = 0; i < cells.size(); ++i)
                QTest::addRow("%s, zoom %g", qPrintable(cells.at(i).name), zoom) << i << zoom;
        }
    }
    void picturesInGridCells()
    {
        QFETCH(int, row);
        QFETCH(double, zoom);
        sPkPictureCell cell = pkPictureCells().at(row);
        pkServePictureCells(*m_server);
        showWebPage();
        QVERIFY(openPage(cell.path));
        m_dlg->m_webView->setZoomFactor(zoom);
        // A picture's shown size rounds one way or the other with where it starts.
        const int slack = zoom == 1.0 ? 0 : 1;
        cell.size = QSize(qRound(cell.size.width() * zoom), qRound(cell.size.height() * zoom));
        QWebFrame *frame = m_dlg->m_webView->page()->mainFrame();
        QPoint at;
        PK_TRY_WORK_VERIFY(!CWebSearchPicture(frame->hitTestContent(at = pkShowCell(frame, cell))).image().isNull());
        CImageManager *pictures = m_dlg->m_mainPictures;
        webMouse(m_dlg, QEvent::GraphicsSceneMouseDoubleClick, at, Qt::LeftButton, false);
        webMouse(m_dlg, QEvent::GraphicsSceneMousePress, at, Qt::RightButton, true);
        QCOMPARE(browserPage(m_dlg)->notices(), QStringList());
        QCOMPARE(pictures->pictureRefs.size(), 2);
        for (const idNameImg &added : pictures->pictureRefs) {
            // A JPEG is taken as decoded, at its own size.
            const bool decoded = cell.id == QLatin1String("jpeg");
            const QString fault = pkCellPictureFault(m_fx->storage->getImage(added.id),
                                                     decoded ? pkPictureCells().at(row) : cell, decoded ? 0 : slack);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // Clear parts of a picture are taken as the page shows them: on the
    // page's white, or on the colour of the card behind the picture.
    void clearPartsAsShown_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QColor>("background");
        QTest::newRow("SVG on white") << "svg-white" << QColor(Qt::white);
        QTest::newRow("PNG on white") << "png-white" << QColor(Qt::white);
        QTest::newRow("SVG on a tinted card") << "svg-tinted" << pkTintColour();
        QTest::newRow("PNG on a tinted card") << "png-tinted" << pkTintColour();
    }
    void clearPartsAsShown()
    {
        QFETCH(QString, id);
        QFETCH(QColor, background);
        pkServeClearPictures(*m_server);
        showWebPage();
        QVERIFY(openPage(QStringLiteral("/clear/page.html")));
        QWebFrame *frame = m_dlg->m_webView->page()->mainFrame();
        const sPkPictureCell cell{id, QString(), id, QSize(100, 150), background};
        QPoint at;
        PK_TRY_WORK_VERIFY(CWebSearchPicture(frame->hitTestContent(at = pkShowCell(frame, cell))).found());
        webMouse(m_dlg, QEvent::GraphicsSceneMousePress, at, Qt::RightButton, true);
        QCOMPARE(m_dlg->m_mainPictures->pictureRefs.size(), 1);
        const QImage picture = m_fx->storage->getImage(m_dlg->m_mainPictures->pictureRefs.first().id);
        QCOMPARE(picture.size(), QSize(100, 150));
        for (const QPoint &corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 149), QPoint(99, 149), QPoint(50, 20)})
            QVERIFY2(pkNearColour(picture.pixel(corner), background), qPrintable(QColor(picture.pixel(corner)).name()));
        QVERIFY(pkNearColour(picture.pixel(50, 75), pkShapeColour()));
    }

    // A double-click on a picture that carries words selects none of them,
    // and no selection ever shows in a taken picture: the pictures taken
    // after a double-click, and with the whole page selected, are the
    // picture taken first; a capture of the page with all of it selected
    // is the capture made before.
    void noSelectionInPictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("SVG inside a page") << "/words/page.html";
        QTest::newRow("SVG page") << "/words/picture.svg";
    }
    void noSelectionInPictures()
    {
        QFETCH(QString, path);
        pkServeWordPictures(*m_server);
        showWebPage();
        QVERIFY(openPage(path));
        QWebFrame *frame = m_dlg->m_webView->page()->mainFrame();
        QWebElement svg = frame->findFirstElement(QStringLiteral("#inline"));
        if (svg.isNull())
            svg = frame->documentElement();
        QCOMPARE(svg.attribute(QStringLiteral("id")), QStringLiteral("inline"));
        // On the word.
        const QPoint at = svg.geometry().topLeft() + QPoint(40, 45);
        CImageManager *pictures = m_dlg->m_mainPictures;
        m_dlg->m_captureButton->click();
        QCOMPARE(pictures->pictureRefs.size(), 1);
        const QImage capture = m_fx->storage->getImage(pictures->pictureRefs.at(0).id);
        webMouse(m_dlg, QEvent::GraphicsSceneMousePress, at, Qt::RightButton, true);
        QCOMPARE(pictures->pictureRefs.size(), 2);
        const QImage first = m_fx->storage->getImage(pictures->pictureRefs.at(1).id);
        QCOMPARE(first.size(), QSize(120, 90));
        QVERIFY(pkNearColour(first.pixel(5, 5), pkSvgColour()));

        QWidget *viewport = m_dlg->m_webGraphicsView->viewport();
        const QPoint in = m_dlg->m_webGraphicsView->mapFromScene(m_dlg->m_webView->mapToScene(QPointF(at)));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, in);
        QCOMPARE(m_dlg->m_webView->page()->selectedText(), QString());
        QCOMPARE(pictures->pictureRefs.size(), 3);
        m_dlg->m_webView->page()->triggerAction(QWebPage::SelectAll);
        QVERIFY(!m_dlg->m_webView->page()->selectedText().isEmpty());
        webMouse(m_dlg, QEvent::GraphicsSceneMousePress, at, Qt::RightButton, true);
        m_dlg->m_webView->page()->triggerAction(QWebPage::SelectAll);
        m_dlg->m_captureButton->click();
        QCOMPARE(pictures->pictureRefs.size(), 5);
        for (int i = 2; i < 4; ++i) {
            const int differ = pkDifferingPixels(first, m_fx->storage->getImage(pictures->pictureRefs.at(i).id));
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("picture %1: %2 pixels differ").arg(i).arg(differ)));
        }
        const int differ = pkDifferingPixels(capture, m_fx->storage->getImage(pictures->pictureRefs.at(4).id));
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("capture: %1 pixels differ").arg(differ)));
    }

    // Pages whose pictures only their scripts would put there (a grid a
    // script fills, results kept as data inside a script) are told so; a
    // page whose scripts show no sign of pictures (an analytics script) is
    // told only that its scripts do not run; a page without scripts and
    // pictures, or with a picture, is told nothing. No script runs.
    void scriptOnlyPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("told");
        QTest::newRow("grid a script fills") << "grid" << CWebSearchPage::noScriptsText();
        QTest::newRow("results as data in a script") << "json" << CWebSearchPage::noScriptsText();
        QTest::newRow("text and an analytics script") << "analytics" << CWebSearchPage::scriptsNotRunText();
        QTest::newRow("no script, no picture") << "plain" << QString();
        QTest::newRow("a script and a picture") << "pictured" << QString();
    }
    void scriptOnlyPictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, told);
        pkServeScriptPages(*m_server);
        showWebPage();
        QVERIFY(openPage(QStringLiteral("/scripts/%1.html").arg(name)));
        QCOMPARE(shownNotice(), told);
        QCOMPARE(m_dlg->m_webView->title(), QStringLiteral("Scripts"));
        QVERIFY(!m_server->requests.contains(QStringLiteral("/scripts/app.js")));
    }

    // A page that goes while it still loads (the form closing) hears the
    // load's end from the engine's part of it, after its own part is gone:
    // that part neither answers nor tells anyone.
    void pageGoesWhileLoading()
    {
        CCannedServer::Answer stalled;
        stalled.type = "image/png";
        stalled.body = CCannedServer::png(Qt::red, QSize(20, 20));
        stalled.stall = true;
        m_server->answer(QStringLiteral("/stalled.png"), stalled);
        m_server->page(QStringLiteral("/loading.html"),
                       "<html><body><script>var a = 1;</script><img src=\"/stalled.png\">"
                       "<img class=\"lazy\" id=\"empty\"></body></html>");
        auto *page = new CWebSearchPage;
        QObject watcher;
        bool going = false;
        int toldWhileGoing = 0;
        QObject::connect(page, &CWebSearchPage::noticesChanged, &watcher, [&]() {
            if (going)
                ++toldWhileGoing;
        });
        QSignalSpy finished(page, &QWebPage::loadFinished);
        page->mainFrame()->load(QUrl(m_server->base() + QStringLiteral("/loading.html")));
        PK_TRY_WORK_VERIFY(m_server->requests.contains(QStringLiteral("/stalled.png"))
                           && !page->mainFrame()->findFirstElement(QStringLiteral("#empty")).isNull());
        QCOMPARE(finished.count(), 0);
        going = true;
        delete page;
        QCOMPARE(toldWhileGoing, 0);

        // The form goes while its browser loads that page.
        showWebPage();
        QGraphicsWebView *view = m_dlg->m_webView;
        bool loaded = false;
        const QMetaObject::Connection watch = QObject::connect(view, &QGraphicsWebView::loadFinished, &watcher, [&]() {
            loaded = loaded || view->url().path() == QLatin1String("/loading.html");
        });
        address()->setText(m_server->base() + QStringLiteral("/loading.html"));
        m_dlg->m_openUrlButton->click();
        PK_TRY_WORK_VERIFY(!view->page()->mainFrame()->findFirstElement(QStringLiteral("#empty")).isNull());
        QObject::disconnect(watch);
        QVERIFY(!loaded);
        delete m_win;
        m_win = nullptr;
        m_dlg = nullptr;
    }

    // Building the form asks the camera service for nothing (asking loads
    // the system's camera service): the camera page asks when first shown.
    void camerasAskedForWhenThePageShows()
    {
        QVERIFY(!m_dlg->m_camWidget);
        m_win->show();
        QCOMPARE(m_camera.queries, 0);
        showCameraPage();
        CCamWidget *camera = m_dlg->m_camWidget;
        QVERIFY(camera && camera->isVisible());
        QCOMPARE(m_camera.queries, 1);
        QCOMPARE(camera->cameraList->count(), 2);
        QCOMPARE(camera->cameraList->itemText(1), QStringLiteral("Test Cam"));
        QCOMPARE(camera->cameraList->currentIndex(), 1);
        QVERIFY(camera->onButton->isEnabled());
        // Choosing the first camera for the list started nothing.
        QCOMPARE(m_camera.startCount(), 0);
        QVERIFY(!camera->running);

        // Once: another page and back ask nothing more.
        m_dlg->m_pageList->setCurrentRow(0);
        showCameraPage();
        QCOMPARE(m_camera.queries, 1);
        pkSaveShot(m_win, QStringLiteral("entry-form-camera-page.png"));
    }

    void cameraPicture()
    {
        showCameraPage();
        CCamWidget *camera = m_dlg->m_camWidget;
        QCOMPARE(camera->cameraList->count(), 2);
        camera->cameraList->setCurrentIndex(1);
        camera->OnStartCam();
        QVERIFY(m_camera.isRunning());
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(QColor(0, 0, 250));
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_camera.push(frame));
        PK_TRY_COMPARE(camera->lastFrame.size(), QSize(64, 48));

        camera->OnCaptureCam();
        CImageManager *pictures = m_dlg->m_mainPictures;
        QCOMPARE(pictures->pictureRefs.size(), 1);
        const QImage stored = m_fx->storage->getImage(pictures->pictureRefs.first().id);
        QCOMPARE(stored.size(), QSize(64, 48));
        QCOMPARE(QColor(stored.pixel(5, 5)).blue(), 250);

        // Closing the window stops the camera.
        m_win->show();
        m_win->close();
        QVERIFY(!m_camera.isRunning());
    }

    void cameraPictureWithoutList()
    {
        F fx;
        fx.addPage(QStringLiteral("Main"));
        fx.addField(QStringLiteral("title"), CDataFile::DT_STRING, 1);
        fx.finish();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        win.m_dlg->updateLayout(fx.data);
        win.m_dlg->updateLayout(fx.data, fx.addItem(), false, 0, false, true);
        QVERIFY(!win.m_dlg->m_mainPictures);
        const int next = fx.storage->nextImageId;
        win.m_dlg->OnImageCaptured(new QImage(8, 8, QImage::Format_RGB32));
        win.m_dlg->OnWebCaptured();
        QCOMPARE(fx.storage->nextImageId, next);
        QVERIFY(QDir(fx.dir.path() + QStringLiteral("/Coins")).entryList(QDir::Files).isEmpty());
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
    }

    void fullListRefusesCameraPicture()
    {
        CImageManager *pictures = m_dlg->m_mainPictures;
        const idNameImg one = m_fx->storePicture(Qt::gray);
        while (pictures->pictureRefs.size() < pictures->maxImages)
            pictures->addImage(one, false);
        const int next = m_fx->storage->nextImageId;
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        m_dlg->OnImageCaptured(new QImage(8, 8, QImage::Format_RGB32));
        QCOMPARE(pictures->pictureRefs.size(), 50);
        QCOMPARE(m_fx->storage->nextImageId, next);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
    }
};

PK_TEST_MAIN(TestEntryFormWeb)
#include "tst_entryformweb.moc"
