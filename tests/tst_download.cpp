// The one downloader against servers on 127.0.0.1 that answer well and
// badly: status, redirects and address rules, a size cap checked as bytes
// arrive, an idle time-out that restarts with every byte, a deadline that a
// drip-feeding server cannot escape, an endless body that never fills the
// memory, and file targets that keep the old file until a new one is
// complete and checked.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "cannedserver.h"
#include "hangguard.h"
#include "net/download.h"
#include "net/webaddress.h"
#include "platform/partfile.h"
#include "platform/systemsources.h"
#include "peakmemory.h"
#include "testenv.h"

Q_DECLARE_METATYPE(CDownload::Outcome)

namespace {

// Short limits for the failures the tests provoke, where the server never
// ends the request by itself; a wait that must end well takes the work
// ceiling (-1), so that no busy machine runs into it.
CDownloadLimits limits(qint64 maxBytes = 1000, int idleMs = -1, int deadlineMs = -1, int redirects = 0)
{
    return CDownloadLimits::of(maxBytes, idleMs < 0 ? pkWorkCeilingMs() : idleMs,
                               deadlineMs < 0 ? pkWorkCeilingMs() : deadlineMs, false, redirects);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCannedServer> m_server;

    void serveAll()
    {
        m_server->page("/good", "body");
        m_server->answer("/missing", "<html>not here</html>", 404);
        m_server->answer("/broken", "<html>server error</html>", 500);
        m_server->page("/empty", QByteArray());
        m_server->page("/big", QByteArray(4096, 'b'));
        m_server->answer("/moved", "", 302, "/good");
        m_server->answer("/twice", "", 302, "/moved");
        m_server->answer("/tofile", "", 302, "file:///etc/passwd");
        CCannedServer::Answer stall;
        stall.stall = true;
        stall.body = "never";
        m_server->answer("/stall", stall);
        CCannedServer::Answer cut;
        cut.body = QByteArray(800, 'c');
        cut.closeAfter = 300;
        m_server->answer("/cut", cut);
    }

private slots:
    void init()
    {
        m_server.reset(new CCannedServer);
        serveAll();
    }
    void cleanup() { m_server.reset(); }

    void addressRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("secure");
        QTest::newRow("https") << "https://updates.example.org/files/x.pkg" << true << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/x" << true << true;
        QTest::newRow("http localhost") << "http://localhost/x" << true << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:8080/x" << true << true;
        QTest::newRow("http elsewhere") << "http://updates.example.org/x" << true << false;
        QTest::newRow("http 127.0.0.1 look-alike") << "http://127.0.0.1.example.org/x" << true << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        QTest::newRow("data") << "data:text/plain,x" << false << false;
        QTest::newRow("no host") << "https:///x" << false << false;
    }
    void addressRules()
    {
        QFETCH(QString, url);
        QTEST(CWebAddress::isWeb(QUrl(url)), "web");
        QTEST(CWebAddress::isSecure(QUrl(url)), "secure");
    }

    // Each reply ends in one outcome; a memory target holds the body of a
    // complete reply, the start of one over the cap and the page a server
    // sent with its error status.
    void outcomes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("redirects");
        QTest::addColumn<CDownload::Outcome>("outcome");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("good") << "/good" << 0 << CDownload::Complete << 200 << QByteArray("body")
                              << QStringList{"/good"};
        QTest::newRow("empty") << "/empty" << 0 << CDownload::Complete << 200 << QByteArray()
                               << QStringList{"/empty"};
        QTest::newRow("404") << "/missing" << 0 << CDownload::HttpError << 404
                             << QByteArray("<html>not here</html>") << QStringList{"/missing"};
        QTest::newRow("500 with a page") << "/broken" << 0 << CDownload::HttpError << 500
                                         << QByteArray("<html>server error</html>") << QStringList{"/broken"};
        QTest::newRow("over the cap") << "/big" << 0 << CDownload::TooLarge << 200 << QByteArray(1000, 'b')
                                      << QStringList{"/big"};
        QTest::newRow("cut mid-body") << "/cut" << 0 << CDownload::Failed << 200 << QByteArray(300, 'c')
                                      << QStringList{"/cut"};
        QTest::newRow("redirect not followed") << "/moved" << 0 << CDownload::HttpError << 302 << QByteArray()
                                               << QStringList{"/moved"};
        QTest::newRow("redirect followed") << "/moved" << 1 << CDownload::Complete << 200 << QByteArray("body")
                                           << QStringList{"/moved", "/good"};
        QTest::newRow("one redirect too many") << "/twice" << 1 << CDownload::HttpError << 302 << QByteArray()
                                               << QStringList{"/twice", "/moved"};
        QTest::newRow("redirect to a file") << "/tofile" << 3 << CDownload::Refused << 302 << QByteArray()
                                            << QStringList{"/tofile"};
        QTest::newRow("stall") << "/stall" << 0 << CDownload::Idle << 200 << QByteArray() << QStringList{"/stall"};
    }
    void outcomes()
    {
        QFETCH(QString, path);
        QFETCH(int, redirects);
        QFETCH(CDownload::Outcome, outcome);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, sent);
        // Only the stall needs the idle time-out to be short.
        const CDownloadLimits bounds = limits(1000, path == "/stall" ? 300 : -1, -1, redirects);
        const CDownload::Result result = CDownload::get(nullptr, QNetworkRequest(QUrl(m_server->base() + path)), bounds);
        QCOMPARE(result.outcome, outcome);
        if (status)
            QCOMPARE(result.status, status);
        QCOMPARE(result.body, body);
        QCOMPARE(result.ok(), outcome == CDownload::Complete);
        QCOMPARE(result.reason().isEmpty(), outcome == CDownload::Complete);
        QCOMPARE(m_server->requests, sent);
    }

    // Addresses outside the rules are never sent; an address where nothing
    // listens is a site that could not be reached, not a missing page.
    void refusedAndUnreachable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("secureOnly");
        QTest::addColumn<CDownload::Outcome>("outcome");
        QTest::newRow("file") << "file:///etc/passwd" << false << CDownload::Refused;
        QTest::newRow("qrc") << "qrc:/qt-project.org/qmime/freedesktop.org.xml" << false << CDownload::Refused;
        QTest::newRow("plain http elsewhere, secure only") << "http://updates.invalid/x" << true
                                                           << CDownload::Refused;
        QTest::newRow("nothing listens") << QString("http://127.0.0.1:%1/x").arg(CCannedServer::closedPort()) << false
                                         << CDownload::Unreachable;
    }
    void refusedAndUnreachable()
    {
        QFETCH(QString, url);
        QFETCH(bool, secureOnly);
        QFETCH(CDownload::Outcome, outcome);
        CDownloadLimits bounds = limits();
        bounds.secureOnly = secureOnly;
        CDownload download(nullptr, bounds);
        QSignalSpy finished(&download, &CDownload::finished);
        download.start(QUrl(url));
        // The end is announced after start() has returned, never inside it.
        QCOMPARE(finished.count(), 0);
        QVERIFY(finished.wait(kPkEventCeilingMs));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(download.result().outcome, outcome);
        if (outcome == CDownload::Unreachable)
            QCOMPARE(download.result().reason(), QStringLiteral("The site could not be reached."));
        QVERIFY(m_server->requests.isEmpty());
    }

    // A slow transfer that keeps moving is not cut by the idle time-out:
    // every byte starts it again. Its bytes come three quarters of the idle
    // time apart, so the whole transfer lasts well past twice the idle time
    // and completes; the same transfer with one gap of the whole idle time
    // ends there. The test holds the steady clock the time-out measures
    // with and moves it itself, and the server sends each byte when the test
    // says: neither the machine's speed nor its timers decide.
    void idleTimeOutRestartsWithBytes_data()
    {
        QTest::addColumn<int>("silentAfter"); // bytes taken before a gap of the whole idle time; 0: none
        QTest::addColumn<CDownload::Outcome>("outcome");
        QTest::newRow("every gap under the idle time") << 0 << CDownload::Complete;
        QTest::newRow("a gap of the idle time after three bytes") << 3 << CDownload::Idle;
    }
    void idleTimeOutRestartsWithBytes()
    {
        QFETCH(int, silentAfter);
        QFETCH(CDownload::Outcome, outcome);
        // On the test's clock; the downloader's timer only looks that often.
        const int idleMs = 200;
        const int bytes = 8;
        qint64 now = 0;
        CSystemSources::setSteadyClock([&now] { return now; });
        struct SRestore
        {
            ~SRestore() { CSystemSources::setSteadyClock(nullptr); }
        } restore;
        CCannedServer::Answer drip;
        drip.body = QByteArray(bytes, 'd');
        drip.dripBytes = 1;
        drip.dripOnRelease = true;
        m_server->answer("/drip", drip);
        CDownload download(nullptr, limits(1000, idleMs));
        QSignalSpy finished(&download, &CDownload::finished);
        QTimer *idle = download.findChild<QTimer *>(QStringLiteral("idle"));
        QVERIFY(idle);
        QSignalSpy looked(idle, &QTimer::timeout);
        download.start(QUrl(m_server->base() + "/drip"));
        for (int taken = 1; taken <= bytes; ++taken) {
            PK_TRY_VERIFY(download.result().received == taken || download.isFinished());
            QCOMPARE(download.result().received, qint64(taken));
            if (taken == silentAfter) {
                now += idleMs;
                break;
            }
            if (taken < bytes) {
                QVERIFY(!download.isFinished());
                now += idleMs * 3 / 4;
                // The time-out looks at the clock before the next byte comes.
                looked.clear();
                QVERIFY(looked.wait(kPkEventCeilingMs));
                m_server->nextPiece();
            }
        }
        QVERIFY(finished.count() == 1 || finished.wait(kPkEventCeilingMs));
        QCOMPARE(download.result().outcome, outcome);
        if (outcome == CDownload::Complete) {
            QVERIFY(now > 2 * idleMs);
            QCOMPARE(download.result().body, QByteArray(bytes, 'd'));
        } else {
            QCOMPARE(download.result().received, qint64(silentAfter));
            QVERIFY(download.result().timedOut());
        }
    }

    // A server sending one byte a second never ends the request: the
    // deadline does (the idle time-out lies beyond the test), and nothing is
    // stored.
    void dripFeedEndsAtTheDeadline()
    {
        CCannedServer::Answer drip;
        drip.body = QByteArray(3600, 'd');
        drip.dripBytes = 1;
        drip.dripIntervalMs = 1000;
        m_server->answer("/drip", drip);
        QTemporaryDir folder;
        const QString target = folder.filePath("file.bin");
        CDownload download(nullptr, limits(1024 * 1024, -1, 3000));
        download.setTargetFile(target);
        {
            CHangGuard guard(QStringLiteral("a download past its deadline"));
            download.start(QUrl(m_server->base() + "/drip"));
            QCOMPARE(download.wait().outcome, CDownload::Deadline);
        }
        QVERIFY(download.result().timedOut());
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // An endless fast body ends at the cap; it goes to the file as it
    // arrives, so the memory stays low though the cap is far above it.
    void endlessBodyEndsAtTheCap()
    {
        const qint64 cap = qint64(160) * 1024 * 1024;
        CCannedServer::Answer endless;
        endless.endless = true;
        endless.type = "application/octet-stream";
        m_server->answer("/endless", endless);
        QTemporaryDir folder;
        const QString target = folder.filePath("package.bin");
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        CPeakMemory memory;
        CDownload download(nullptr, limits(cap));
        download.setTargetFile(target);
        qint64 seen = 0;
        connect(&download, &CDownload::progress, this, [&seen](qint64 received, qint64) { seen = received; });
        download.start(QUrl(m_server->base() + "/endless"));
        QCOMPARE(download.wait().outcome, CDownload::TooLarge);
        QVERIFY2(memory.growthMB() < 100.0, qPrintable(QString::number(memory.growthMB())));
        QVERIFY(seen > 0);
        QCOMPARE(download.result().received, cap);
        // The old file stays as it was, and no temporary file is left.
        QCOMPARE(QFileInfo(target).size(), 0);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"package.bin"});
    }

    // A file target takes its new content only from a complete, non-empty
    // reply its check accepts; otherwise the old file stays.
    void fileTarget_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<CDownload::Outcome>("outcome");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("good") << "/good" << true << CDownload::Complete << QByteArray("body");
        QTest::newRow("refused by the check") << "/good" << false << CDownload::Rejected << QByteArray("old");
        QTest::newRow("empty") << "/empty" << true << CDownload::Rejected << QByteArray("old");
        QTest::newRow("404 page") << "/missing" << true << CDownload::HttpError << QByteArray("old");
        QTest::newRow("cut") << "/cut" << true << CDownload::Failed << QByteArray("old");
        QTest::newRow("over the cap") << "/big" << true << CDownload::TooLarge << QByteArray("old");
    }
    void fileTarget()
    {
        QFETCH(QString, path);
        QFETCH(bool, accept);
        QFETCH(CDownload::Outcome, outcome);
        QFETCH(QByteArray, after);
        QTemporaryDir folder;
        const QString target = folder.filePath("t.html");
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QString checked;
        CDownload download(nullptr, limits());
        download.setTargetFile(target, [&](const QString &temporary) {
            checked = readFile(temporary);
            // The temporary file lies beside the target, named as a part of
            // this run, so that a later start removes it should the run stop.
            return accept && QFileInfo(temporary).absolutePath() == QFileInfo(target).absolutePath()
                   && CPartFile::isPartName(QFileInfo(temporary).fileName())
                   && QFileInfo(temporary).fileName().contains(CPartFile::runToken());
        });
        download.start(QUrl(m_server->base() + path));
        QCOMPARE(download.wait().outcome, outcome);
        QCOMPARE(readFile(target), after);
        QVERIFY(download.result().body.isEmpty());
        if (path == "/good")
            QCOMPARE(checked, QStringLiteral("body"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"t.html"});
    }

    // A body announced larger than the cap is refused before it comes.
    void announcedTooLargeForAFile()
    {
        m_server->page("/huge", QByteArray(8 * 1024 * 1024, 'h'));
        QTemporaryDir folder;
        CDownload download(nullptr, limits(1024));
        download.setTargetFile(folder.filePath("x"));
        download.start(QUrl(m_server->base() + "/huge"));
        QCOMPARE(download.wait().outcome, CDownload::TooLarge);
        QVERIFY(download.result().received <= 1024);
    }

    // Cancel ends a waiting download at once; a cancelled download stores nothing.
    void cancelEndsTheWait()
    {
        QTemporaryDir folder;
        CDownload download(nullptr, limits(1000));
        download.setTargetFile(folder.filePath("x"));
        download.start(QUrl(m_server->base() + "/stall"));
        PK_TRY_VERIFY(m_server->requests.contains("/stall"));
        // Posted: Cancel comes at the first turn of the wait's own loop.
        QTimer::singleShot(0, &download, &CDownload::cancel);
        QCOMPARE(download.wait().outcome, CDownload::Cancelled);
        QCOMPARE(download.result().reason(), QStringLiteral("Cancelled"));
        QVERIFY(!QFile::exists(folder.filePath("x")));
    }
};

PK_TEST_MAIN(TestDownload)
#include "tst_download.moc"
