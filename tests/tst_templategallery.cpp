// The on-line template gallery against a server on 127.0.0.1: which links are
// templates, picture names that would leave their folder, links to other
// servers, refused replies, a stall, Cancel, and a template that becomes an
// open collection through the main window. The template collection comes
// from the independent generator fixtures/gen_qvd.py.
#include <QBuffer>
#include <QDirIterator>
#include <QWebFrame>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebView>
#include <QtTest>

#include <memory>

#include "cannedserver.h"
#include "generouslimits.h"
#include "collectionfiles.h"
#include "collection/datafile.h"
#include "collections/creationhost.h"
#include "collections/loadtemplatedlg.h"
#include "collections/loadtemplatedlgwin.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "online/onlinelimits.h"
#include "peakmemory.h"
#include "mainwindow/vuzerized.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "settingsfile.h"
#include "testenv.h"
#include "widgets/progressdialog.h"

namespace {

// The whole text of the one box a failed download puts up. A refused reply, a template on another
// server, a stall and a body over its limits are all expected to end in this same message.
const QString kError = QStringLiteral("Template load ERROR!");

// Texts of the message boxes asked so far, in order. Comparing the result with a one-element list
// checks the wording and also that the box came up exactly once.
QStringList askedMessages()
{
    QStringList texts;
    for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes())
        texts << asked.text;
    return texts;
}

// Runs the generator into a temporary folder and hands back the bytes, since the folder and its
// file are gone once the function returns. An empty array stands for any failure, so the caller
// has to check for it before serving the bytes.
QByteArray templateCollection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tpl.qvd");
    QProcess gen;
    gen.start("python3", {QString(PK_TESTS_SOURCE_DIR) + "/fixtures/gen_qvd.py", "--version", "535",
                          "--variant", "full", "--out", path});
    // waitForFinished() is also false when python3 can't be started or the time runs out. The exit
    // code is looked at only after a finished run, as it means nothing before that.
    if (!gen.waitForFinished(pkWorkCeilingMs()) || gen.exitCode() != 0)
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stands in for the main window's controller.
class CStandInHost : public CCreationHost
{
public:
    // The calls in the order they came. Tests compare the whole list, so a missing, extra or
    // swapped call fails them. saveCollection() leaves no entry here, so an empty list says
    // nothing about it.
    QStringList calls;
    QByteArray data;
    QList<sTemplateDownload> pictures;

    bool saveCollection() override { return true; }
    void setTemplateStore(const QByteArray &, const QList<sTemplatePicture> &) override { calls << "store"; }
    void OnNewDoc(bool fromTemplate) override { calls << (fromTemplate ? "new from template" : "new"); }
    // Keeps what the gallery hands over, so a test can compare the bytes and the picture names
    // after the window has closed.
    void setDownloadedTemplate(const QByteArray &bytes, const QList<sTemplateDownload> &files) override
    {
        calls << "downloaded";
        data = bytes;
        pictures = files;
    }
    void OnLoadTemplate() override { calls << "gallery"; }
};

} // namespace

class TestTemplateGallery : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCannedServer> m_server;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CDataFile> m_data;
    // Null until openGallery() makes it, so gallery() may be used only after that call. It is
    // given plain pointers to the data, the settings and the host, none of which it may outlive.
    std::unique_ptr<CLoadTemplateDlgWin> m_win;
    CStandInHost m_host;

    CLoadTemplateDlg *gallery() const { return m_win->m_content; }
    QString link(const QString &rest) const { return m_server->base() + "/qvdtemplates/" + rest; }

    // Serves the start page and shows the window. The page is registered before the window exists,
    // so that the first request finds it. On return the request has reached the server, but the
    // page need not be rendered yet; a test that reads its text has to wait for it. The start page
    // is the first entry in the server's request list, and later counts include it.
    void openGallery()
    {
        m_server->page("/qvdtemplates/", "<html><body><a href='t/Books.qvd?set1/img0000aa01.jpg'>Books</a>"
                                         "</body></html>");
        m_win.reset(new CLoadTemplateDlgWin(m_data.get(), m_settings.get(), &m_host, nullptr));
        m_win->show();
        PK_TRY_WORK_VERIFY(m_server->requests.contains("/qvdtemplates/"));
    }

    // A click on a link of the page, as the view reports it.
    void click(const QString &url) { emit gallery()->m_webView->linkClicked(QUrl(url)); }

private slots:
    // Runs before each test and each data row. The server has to come before the address, because
    // its base URL is known only once it exists.
    void init()
    {
        pkGenerousOnlineLimits();
        CInfoDlgWin::setScriptedAnswers({});
        m_server.reset(new CCannedServer);
        m_settings.reset(new CAppSettings);
        CServiceAddresses::setAddress(m_settings.get(), QLatin1String(CServiceAddresses::kTemplateGallery),
                                      m_server->base());
        m_data.reset(new CDataFile(nullptr, m_settings.get()));
        // Assigning a fresh value empties the record of the previous row while the object the
        // window points to stays the same.
        m_host = CStandInHost();
    }

    // The window goes first, while the server, settings, data and host it works with still exist.
    // The limits are shared by the whole process, so the defaults are put back here; otherwise a
    // short idle time or deadline set by one test would carry over to the next.
    void cleanup()
    {
        m_win.reset();
        m_server.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        COnlineLimits::current() = COnlineLimits();
    }

    void links_data()
    {
        // A template link needs ".qvd" directly followed by "?", in any case of letters. What
        // follows the marker is split at commas into picture entries.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isTemplate");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("marker in capitals") << "http://h/qvdtemplates/Sample.QVD?x/img1.jpg" << true
                                            << QStringList{"x/img1.jpg"};
        QTest::newRow("no question mark") << "http://h/qvdtemplates/Sample.qvd" << false << QStringList{};
        QTest::newRow("two pictures") << "http://h/t.qvd?a/img00000001.jpg,b/img00000002.jpg" << true
                                      << QStringList{"a/img00000001.jpg", "b/img00000002.jpg"};
        // Nothing after the marker gives a list with one empty entry, not an empty list. The stall
        // and never-ending tests use this form to ask for a template that names no picture.
        QTest::newRow("ends with the marker") << "http://h/t.qvd?" << true << QStringList{""};
    }

    void links()
    {
        QFETCH(QString, url);
        QTEST(CLoadTemplateDlg::isTemplateLink(QUrl(url)), "isTemplate");
        QTEST(CLoadTemplateDlg::pictureEntries(QUrl(url)), "entries");
    }

    void storedNames_data()
    {
        // The stored name starts at the first "/img", found in any case of letters, without its
        // slash; an entry that has none is kept whole. "a/imgset/img0000aa01.jpg" has two: the cut
        // at the first gives "imgset/img0000aa01.jpg", where the last would give only
        // "img0000aa01.jpg".
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::newRow("in a set folder") << "set1/img0000aa01.jpg" << "img0000aa01.jpg";
        QTest::newRow("no /img") << "pics/cover.jpg" << "pics/cover.jpg";
        QTest::newRow("folder starting with img") << "a/imgset/img0000aa01.jpg" << "imgset/img0000aa01.jpg";
        QTest::newRow("capitals") << "S/IMG0000AA01.JPG" << "IMG0000AA01.JPG";
    }

    void storedNames()
    {
        QFETCH(QString, entry);
        QTEST(CLoadTemplateDlg::storedPictureName(entry), "name");
    }

    void windowAndBrowsing()
    {
        openGallery();
        QCOMPARE(m_win->windowTitle(), QStringLiteral("Load Template"));
        QCOMPARE(m_win->size(), QSize(1000, 820));
        QCOMPARE(m_win->minimumSize(), QSize(800, 570));
        QCOMPARE(gallery()->m_webView->size(), m_win->size());
        PK_TRY_WORK_VERIFY(gallery()->m_webView->page()->mainFrame()->toPlainText().contains("Books"));
        pkSaveShot(m_win.get(), "templategallery.png");

        // A ".qvd" link without "?" is a page like any other.
        m_server->page("/qvdtemplates/more/Other.qvd", "<html><body>More templates</body></html>");
        click(link("more/Other.qvd"));
        PK_TRY_WORK_VERIFY(m_server->requests.contains("/qvdtemplates/more/Other.qvd"));
        PK_TRY_WORK_VERIFY(gallery()->m_webView->page()->mainFrame()->toPlainText().contains("More templates"));

        // Links to other servers and schemes are not followed.
        const int before = m_server->requests.size();
        // The port is the test server's own, so the host is the only thing that makes this link
        // foreign.
        click("http://127.0.0.2:" + QString::number(QUrl(m_server->base()).port()) + "/qvdtemplates/x.html");
        click("file:///etc/passwd");
        // A sound gallery follows neither at any pace; the pause only gives
        // a request a fault would send the time to arrive.
        QTest::qWait(200);
        QCOMPARE(m_server->requests.size(), before);
        // A file link would never show up among the server's requests, so the page still on
        // display is what proves it was not opened.
        QVERIFY(gallery()->m_webView->page()->mainFrame()->toPlainText().contains("More templates"));
        QVERIFY(m_host.calls.isEmpty());
    }

    void templateBecomesTheStore()
    {
        openGallery();
        m_server->page("/qvdtemplates/set1/img0000aa01.jpg", "jpeg one", "image/jpeg");
        m_server->page("/qvdtemplates/set1/img0000aa02.jpg", "jpeg two", "image/jpeg");
        m_server->page("/qvdtemplates/t/Books.qvd", "collection bytes", "application/octet-stream");
        const QStringList before = fileTree(pkTestHome());
        QList<double> values;
        // Connected before the click, because the bar's opening 0 is among the values checked.
        connect(gallery()->m_progress->m_bar, &QProgressBar::valueChanged, this,
                [&](int value) { values << value; });
        // Two good entries, then three that would leave the folder: one climbing directly, one
        // whose stored name "img/../../x" still climbs after the cut at "/img", and an absolute
        // path.
        click(link("t/Books.qvd?set1/img0000aa01.jpg,set1/img0000aa02.jpg,../x,a/img/../../x,/etc/x"));
        // The host must receive the template before it is told to make a new collection from it,
        // so the order counts.
        PK_TRY_WORK_COMPARE(m_host.calls, (QStringList{"downloaded", "new from template"}));
        QCOMPARE(m_host.data, QByteArray("collection bytes"));
        QCOMPARE(m_host.pictures.size(), 2);
        QCOMPARE(m_host.pictures.at(0).fileName, QStringLiteral("img0000aa01.jpg"));
        QCOMPARE(m_host.pictures.at(1).data, QByteArray("jpeg two"));
        // The names that would leave the folder were never asked for, and
        // nothing was written anywhere.
        for (const QString &request : m_server->requests) {
            // The template's own request carries the whole entry list in its query, refused names
            // included, so it is left out of the search.
            if (!request.startsWith("/qvdtemplates/t/Books.qvd?"))
                QVERIFY2(!request.contains("..") && !request.contains("etc"), qPrintable(request));
        }
        // The start page, two pictures and the template.
        QCOMPARE(m_server->requests.size(), 4);
        QCOMPARE(fileTree(pkTestHome()), before);
        // Five entries: a sixth of the bar each (of 101), then 99 on arrival.
        QCOMPARE(values.first(), 0.0);
        // The three refused entries take their steps of the bar too, which is why five values
        // follow the opening 0 although only two pictures are fetched.
        QCOMPARE(values.mid(1, 5), (QList<double>{16, 33, 50, 66, 83}));
        QCOMPARE(values.last(), 99.0);
        PK_TRY_WORK_VERIFY(!m_win->isVisible());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void refusedReplies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("template 404") << "/qvdtemplates/t/Books.qvd" << 404 << QByteArray("<html>gone</html>");
        QTest::newRow("template 500 with a page") << "/qvdtemplates/t/Books.qvd" << 500 << QByteArray("<html>oops</html>");
        // A reply of 200 with an empty body counts as a failure, just like an error status.
        QTest::newRow("template empty") << "/qvdtemplates/t/Books.qvd" << 200 << QByteArray();
        QTest::newRow("picture 404") << "/qvdtemplates/set1/img0000aa01.jpg" << 404 << QByteArray("gone");
        QTest::newRow("picture empty") << "/qvdtemplates/set1/img0000aa01.jpg" << 200 << QByteArray();
    }

    void refusedReplies()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        openGallery();
        m_server->page("/qvdtemplates/set1/img0000aa01.jpg", "jpeg", "image/jpeg");
        m_server->page("/qvdtemplates/t/Books.qvd", "collection bytes", "application/octet-stream");
        // Comes after the two good answers and replaces the one at the row's path, so each row has
        // exactly one thing go wrong.
        m_server->answer(path, body, status);
        click(link("t/Books.qvd?set1/img0000aa01.jpg"));
        PK_TRY_WORK_COMPARE(askedMessages(), QStringList{kError});
        QVERIFY(m_host.calls.isEmpty());
        PK_TRY_WORK_VERIFY(!m_win->isVisible());
        if (path.endsWith(".jpg"))
            QCOMPARE(m_server->requests.count("/qvdtemplates/t/Books.qvd"), 0);
    }

    void foreignTemplateIsRefused()
    {
        openGallery();
        const QString port = QString::number(QUrl(m_server->base()).port());
        // Other foreign links are ignored silently, as windowAndBrowsing() checks; one that has
        // the form of a template link brings up the error box instead. In both cases nothing is
        // requested.
        click("http://127.0.0.2:" + port + "/qvdtemplates/t/Books.qvd?set1/img0000aa01.jpg");
        PK_TRY_WORK_COMPARE(askedMessages(), QStringList{kError});
        QCOMPARE(m_server->requests, QStringList{"/qvdtemplates/"});
        QVERIFY(m_host.calls.isEmpty());
    }

    void stallTimesOut()
    {
        openGallery();
        // A time-out against a server that sends nothing may be short.
        COnlineLimits::current().galleryTemplate.idleMs = 300;
        CCannedServer::Answer stall;
        stall.stall = true;
        stall.body = QByteArray(1000, 'x');
        m_server->answer("/qvdtemplates/t/Books.qvd", stall);
        click(link("t/Books.qvd?"));
        PK_TRY_WORK_COMPARE(askedMessages(), QStringList{kError});
        QVERIFY(m_host.calls.isEmpty());
    }

    // A template file that drips one byte a second or never ends is cut by
    // its limits: the user gets the error and nothing is made.
    void neverEndingTemplate_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::newRow("one byte a second") << false;
        QTest::newRow("endless") << true;
    }
    void neverEndingTemplate()
    {
        QFETCH(bool, endless);
        openGallery();
        // With one byte a second, about 3 of the 4000 bytes have come when these 3 seconds are
        // over, so only the deadline can end that row. The endless row can run into the size cap
        // as well.
        COnlineLimits::current().galleryTemplate.deadlineMs = 3000;
        // A cap well below the bound checked: the body's buffer may reserve
        // twice the cap, and a copy of it while it grows (the sanitizer's
        // realloc always copies) holds three times the cap for a moment.
        COnlineLimits::current().galleryTemplate.maxBytes = 16 * 1024 * 1024;
        CCannedServer::Answer never;
        never.type = "application/octet-stream";
        never.body = QByteArray(4000, 'q');
        never.endless = endless;
        if (!endless) {
            never.dripBytes = 1;
            never.dripIntervalMs = 1000;
        }
        m_server->answer("/qvdtemplates/t/Books.qvd", never);
        CPeakMemory memory;
        click(link("t/Books.qvd?"));
        PK_TRY_WORK_COMPARE(askedMessages(), QStringList{kError});
        QVERIFY(m_host.calls.isEmpty());
        // Three times the 16 MB cap is 48 MB, which leaves about half of the 100 MB for everything
        // else the process allocates meanwhile.
        QVERIFY2(memory.growthMB() < 100.0, qPrintable(QString::number(memory.growthMB())));
    }

    void cancelStopsEverything()
    {
        openGallery();
        CCannedServer::Answer stall;
        stall.stall = true;
        stall.body = QByteArray(1000, 'x');
        m_server->answer("/qvdtemplates/set1/img0000aa01.jpg", stall);
        m_server->page("/qvdtemplates/set1/img0000aa02.jpg", "jpeg two", "image/jpeg");
        m_server->page("/qvdtemplates/t/Books.qvd", "collection bytes", "application/octet-stream");
        // The download waits inside the picture request: a timer presses Cancel.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&]() {
            // Cancel is pressed only once the server has seen the first picture's request, so it
            // lands in the middle of a transfer and not before the download has begun.
            if (!m_server->requests.contains("/qvdtemplates/set1/img0000aa01.jpg"))
                return;
            // Stopped before the click, so that Cancel is pressed once even if the click lets
            // further timer events through.
            poll.stop();
            gallery()->m_cancelButton->click();
        });
        poll.start(20);
        click(link("t/Books.qvd?set1/img0000aa01.jpg,set1/img0000aa02.jpg"));
        PK_TRY_WORK_VERIFY(!m_win->isVisible());
        // Nothing more is asked at any pace; the pause only gives a request
        // a fault would still send the time to arrive.
        QTest::qWait(200);
        QCOMPARE(m_server->requests.count("/qvdtemplates/set1/img0000aa02.jpg"), 0);
        QCOMPARE(m_server->requests.count("/qvdtemplates/t/Books.qvd"), 0);
        QVERIFY(m_host.calls.isEmpty());
        // Cancelling is the user's own choice and not a failure, so no error box may appear.
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // ---- through the main window ----

    void notConfigured()
    {
        // An empty address means no gallery is set up: the command answers with one box and asks
        // no server. The server from init() runs only as a witness for that.
        writeSettings([](CAppSettings &s) {
            CServiceAddresses::setAddress(&s, QLatin1String(CServiceAddresses::kTemplateGallery), QString());
        });
        PK window;
        window.m_controller->OnLoadTemplate();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QVERIFY(m_server->requests.isEmpty());
    }

    void galleryMakesACollection()
    {
        // The main window really opens this template, so it has to be a genuine collection; the
        // placeholder bytes of the other tests would not do.
        const QByteArray bytes = templateCollection();
        QVERIFY2(!bytes.isEmpty(), "python3 and fixtures/gen_qvd.py are needed");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG");
        m_server->page("/qvdtemplates/", "<html><body>Gallery</body></html>");
        m_server->page("/qvdtemplates/set1/img00000001.jpg", jpeg, "image/jpeg");
        m_server->page("/qvdtemplates/t/Books.qvd", bytes, "application/octet-stream");
        const QString base = m_server->base();
        writeSettings([&](CAppSettings &s) {
            CServiceAddresses::setAddress(&s, QLatin1String(CServiceAddresses::kTemplateGallery), base);
        });
        PK window;
        CVuzerized *c = window.m_controller;
        if (c->m_startupTimer)
            c->m_startupTimer->stop();
        QTemporaryDir target;
        // Answers the question for a folder, so the new collection lands in the temporary one,
        // whose file tree is compared below.
        CUiSeam::addScriptedPath(target.path());
        const QString url = link("t/Books.qvd?set1/img00000001.jpg");
        CModalDriver driver;
        // The steps are laid down and the driver started before OnLoadTemplate(), which returns
        // only after the dialogs are through. The first step waits for the gallery's start page
        // request before it sends the template link.
        driver.act([&](QWidget *w) {
                  CLoadTemplateDlgWin *win = qobject_cast<CLoadTemplateDlgWin *>(w);
                  PK_TRY_WORK_VERIFY(m_server->requests.contains("/qvdtemplates/"));
                  emit win->m_content->m_webView->linkClicked(QUrl(url));
              }, "Load Template")
            .type(1, "fromweb", "New Collection")
            .type(2, "From The Gallery", "New Collection")
            .click("Create", "New Collection");
        driver.start();
        c->OnLoadTemplate();
        // Checked first, since a step that failed in a dialog explains the mismatches that would
        // follow. The two typed texts then come back as the file name, with ".qvd" added, and as
        // the title.
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QCOMPARE(c->m_dataFile->fileName, QStringLiteral("fromweb.qvd"));
        QCOMPARE(c->m_dataFile->doc.title, QStringLiteral("From The Gallery"));
        // The new collection is open: its lock file stands beside it.
        QCOMPARE(fileTree(target.path()), (QStringList{"fromweb.qvd/.pksave-lock", "fromweb.qvd/.~lock.fromweb.qvd#",
                                                    "fromweb.qvd/fromweb.qvd", "fromweb.qvd/fromweb.qvd.000",
                                                    "fromweb.qvd/fromweb/.pknumbers", "fromweb.qvd/fromweb/.pknumbers-lock",
                                                    "fromweb.qvd/fromweb/img00000001.jpg"}));
        // The downloaded template must not stay behind in the controller once the collection is
        // made, and the busy flag must be down again.
        QVERIFY(c->m_templateData.isEmpty());
        QVERIFY(!c->m_busy);
    }
};

PK_TEST_MAIN(TestTemplateGallery)
#include "tst_templategallery.moc"
