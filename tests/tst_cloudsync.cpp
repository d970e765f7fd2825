// The cloud client, the cloud file and the sync engine against the fake
// cloud service on 127.0.0.1: authorisation, signed requests (checked by
// python3-oauthlib), listing, delete, log out, failures, time-outs and
// streamed downloads into the packet reader.
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "cannedserver.h"
#include "collection/datafile.h"
#include "collectionfiles.h"
#include "fakecloudserver.h"
#include "hangguard.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "sync/cloudsettings.h"
#include "sync/dropboxmanager.h"
#include "sync/qdropbox.h"
#include "sync/qdropboxfile.h"
#include "syncfixture.h"
#include "testenv.h"

namespace {

// The server in init() gets the same key and secret as the settings, so a request signed with any
// other pair can be told apart.
const QString kKey = QStringLiteral("k3y4pp0000000ab");
// The secret holds "&", "=", "+" and a space on purpose: these have a meaning of their own in a
// query string, so a signature that is not percent-encoded correctly does not survive the trip.
const QString kSecret = QStringLiteral("s3cr3t&=+ 00ab");
// Keys of the fake's file map start with the root "dropbox" and no slash. The engine's own paths
// leave the root out and start with a slash: "dropbox/Pellinorkavest/a.qvdsync" here is
// "/Pellinorkavest/a.qvdsync" there.
const QString kFolder = QStringLiteral("dropbox/Pellinorkavest/");

// The python that has oauthlib (Debian's), else none.
QString oauthPython()
{
    // The fixed path is tried before the one found through PATH, which may be another installation
    // without the module.
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        // execute() returns a negative value when the program cannot be started and the exit code
        // otherwise, so a missing python and a failed import both move on to the next candidate.
        if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import oauthlib")}) == 0)
            return python;
    }
    // The empty string is the sign for the caller to skip its test rather than fail it.
    return QString();
}

} // namespace

// Each test gets a new fake server, new settings and a new collection from init(), then builds its
// engine with attach(). Engine calls mostly run to their end before they return, so results are
// checked straight after them; only the authorisation link may come later and is waited for.
class TestCloudSync : public QObject
{
    Q_OBJECT
private:
    // Made once and shared by all tests and data rows, so each one that writes files uses
    // subfolders of its own, such as "src0" and "dl0" for the first download row.
    QTemporaryDir m_dir;
    QScopedPointer<CFakeCloudServer> m_fake;
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_data;
    // Null until attach() is called; init() does not fill it. A test that uses the engine must
    // attach first and create its spies afterwards, as attach() makes a new object.
    QScopedPointer<CDropBoxManager> m_engine;

    // An engine attached to the collection, with the access pair stored.
    void attach(bool withTokens = true)
    {
        // Without tokens the settings keep what the test put there before, which is how
        // authorisationSequence() starts from a stale pair.
        if (withTokens) {
            m_settings->cloudToken = m_fake->accessToken;
            m_settings->cloudTokenSecret = m_fake->accessSecret;
        }
        m_engine.reset(new CDropBoxManager);
        // The engine reaches the settings through the collection, which init() built on
        // m_settings.
        m_engine->init(m_data.data());
    }

    // The packet of source/Books.qvd and its companion folder; empty on failure.
    static QByteArray packetOf(const QString &source)
    {
        // The leading "::" is needed: inside the class the plain name finds this one-argument
        // method and hides the free function with two.
        return ::packetOf(source + QStringLiteral("/Books.qvd"), source + QStringLiteral("/Books"));
    }

    // The engine's reader aimed at target/base and its cloud file set for a
    // streamed download of the packet name in the cloud folder.
    QDropboxFile *prepareDownload(const QString &name, const QString &target, const QString &base,
                                  bool headerOnly = false)
    {
        // The reader belongs to the engine and is not made anew for a download, so it is reset
        // before its mode and target are set.
        m_engine->reader().reset();
        m_engine->reader().setHeaderOnly(headerOnly);
        m_engine->reader().setTarget(target, base);
        QDropboxFile *file = m_engine->cloudFile();
        file->chunkedMode = true;
        file->setFilename(kFolder + name);
        // The file is returned unopened. The transfer runs inside the caller's open(), so a spy
        // has to be in place before that call.
        return file;
    }

    // Joins the first two arguments of each emission as "path|time", so that one list comparison
    // checks the number of rows, their order and both fields.
    QStringList rowsOf(QSignalSpy &spy)
    {
        QStringList rows;
        for (const QList<QVariant> &args : qAsConst(spy))
            rows << args.at(0).toString() + QLatin1Char('|') + args.at(1).toString();
        return rows;
    }

    // Whether the engine has a request under way: a request sent shows
    // among the replies its client (when it has one) holds, or at the fake
    // server once it ended, with no waiting.
    bool requestUnderWay() const
    {
        // findChildren() searches the whole tree below the engine, so replies owned by a network
        // manager inside the client are found too.
        for (const QNetworkReply *reply : m_engine->findChildren<QNetworkReply *>()) {
            // A finished reply can stay in the tree until it is deleted, so its presence alone
            // does not mean that a request is running.
            if (!reply->isFinished())
                return true;
        }
        // This speaks only for the present moment. Callers that must prove nothing was sent also
        // look at the fake's list of requests.
        return false;
    }

    // Takes the first argument of each emission, so it serves error and errorReason alike.
    // Comparing the whole list also catches a message reported twice.
    QStringList errorsOf(QSignalSpy &spy)
    {
        QStringList texts;
        for (const QList<QVariant> &args : qAsConst(spy))
            texts << args.at(0).toString();
        return texts;
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so no test has to check the
    // folder again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Runs before every test function and again before each data row, so no tokens, files or
    // planned failures carry over from one row to the next.
    void init()
    {
        // The server comes first because the address stored below is taken from it.
        m_fake.reset(new CFakeCloudServer(kKey, kSecret));
        m_settings.reset(new CAppSettings(nullptr));
        CCloudSettings::setAddress(m_settings.data(), m_fake->base() + QStringLiteral("/"));
        CCloudSettings::setAppKey(m_settings.data(), kKey);
        CCloudSettings::setAppSecret(m_settings.data(), kSecret);
        // The collection keeps working on these settings, so they are made before it and, in
        // cleanup(), destroyed after it.
        m_data.reset(new CDataFile(nullptr, m_settings.data()));
        CUiSeam::setScriptedPaths({});
    }

    // Runs after every test, so a badly signed request fails the test that sent it even if that
    // test never looks at signatures.
    void cleanup()
    {
        // Has to come before the resets, as the list of faults goes away with the server.
        QVERIFY2(m_fake->oauthFaults.isEmpty(), qPrintable(m_fake->oauthFaults.join(QLatin1Char('\n'))));
        // From here on the users go before what they use: the engine works on the collection, the
        // collection on the settings.
        m_engine.reset();
        m_data.reset();
        m_settings.reset();
        m_fake.reset();
        CUiSeam::clear();
    }

    void addressSetting_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("plain http elsewhere") << "http://cloud.example.com" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
        QTest::newRow("https") << "https://cloud.example.com/api" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080" << true;
        QTest::newRow("localhost http") << "http://localhost:8080/" << true;
    }
    // Needs no engine: serviceUrl() works from the settings alone, and the address set here
    // replaces the one from init().
    void addressSetting()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        CCloudSettings::setAddress(m_settings.data(), address);
        QString error;
        QCOMPARE(CCloudSettings::serviceUrl(m_settings.data(), &error).isValid(), usable);
        // The error text and the URL exclude each other: a valid URL leaves the text empty, an
        // invalid one must come with a reason.
        QCOMPARE(error.isEmpty(), usable);
    }

    // Nothing is sent while the address is empty; every call says so.
    void nothingSentWithoutAddress()
    {
        // The access pair is still stored by attach(), so the refusals below are due to the
        // address and not to missing tokens.
        CCloudSettings::setAddress(m_settings.data(), QString());
        attach();
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        m_engine->getDataList();
        m_engine->logOut();
        m_engine->removePath(QStringLiteral("/Pellinorkavest/a.qvdsync"));
        m_engine->requestAccessToken();
        // Four calls, four messages: each call reports exactly once.
        QCOMPARE(errors.count(), 4);
        QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("Cloud storage is not configured.")));
        QCOMPARE(m_engine->getLink(), QString());
        // Looks for requests still open; the next line covers those that already reached the
        // server. Only both together show that nothing was sent.
        QVERIFY(!requestUnderWay());
        QVERIFY(m_fake->requests.isEmpty());
        // A log out that could not be carried out must not forget the tokens.
        QCOMPARE(m_settings->cloudToken, m_fake->accessToken);
    }

    // From a refused token to a stored access pair: the link goes out
    // through the URL seam, the user allows access, the exchange stores the
    // pair and the listing runs.
    void authorisationSequence()
    {
        m_settings->cloudToken = QStringLiteral("stale");
        m_settings->cloudTokenSecret = QStringLiteral("stale secret");
        // One packet in the cloud makes the listing after the successful exchange show exactly one
        // row, which is counted at the end.
        m_fake->files.insert(kFolder + QStringLiteral("B_T_1.qvdsync"), "x");
        attach(false);
        QSignalSpy links(m_engine.data(), &CDropBoxManager::signalTokenExpired);
        QSignalSpy rows(m_engine.data(), &CDropBoxManager::addData);
        connect(m_engine.data(), &CDropBoxManager::signalTokenExpired, this,
                [](const QString &link) { pkOpenUrl(QUrl(link)); });
        m_engine->getDataList();
        // The signal may already have come during getDataList(). wait() only sees a new emission
        // and would then run into its time limit, so the count is looked at first.
        QVERIFY(links.count() == 1 || links.wait(kPkEventCeilingMs));
        // The refused pair is gone from the settings before the user has answered, so it is not
        // tried again.
        QCOMPARE(m_settings->cloudToken, QString());
        QCOMPARE(m_settings->cloudTokenSecret, QString());
        QVERIFY(m_engine->linkIssued);
        const QUrl link(links.first().first().toString());
        QCOMPARE(link.path(), QStringLiteral("/1/oauth/authorize"));
        QCOMPARE(CUiSeam::calls().last().function, QStringLiteral("openUrl"));
        QCOMPARE(CUiSeam::calls().last().url, link);
        // Before the user allows it, the exchange is refused and nothing stored.
        m_engine->reauthorize = false;
        // Created only now, so it holds the message of this one exchange and nothing from the
        // listing before.
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        m_engine->requestAccessToken();
        QCOMPARE(m_settings->cloudToken, QString());
        QCOMPARE(errorsOf(errors), QStringList{QStringLiteral("Connection ERROR")});
        // The user opens the link and allows access.
        QNetworkAccessManager browser;
        // A plain manager plays the user's browser: it opens the link unsigned, separate from the
        // engine's client.
        QNetworkReply *page = browser.get(QNetworkRequest(link));
        QSignalSpy done(page, &QNetworkReply::finished);
        // No check of the count is needed here, as finished() arrives through the event loop,
        // which does not run between get() and this wait.
        QVERIFY(done.wait(kPkEventCeilingMs));
        QVERIFY(m_fake->authorized);
        m_engine->reauthorize = false;
        m_engine->requestAccessToken();
        QCOMPARE(m_settings->cloudToken, m_fake->accessToken);
        QCOMPARE(m_settings->cloudTokenSecret, m_fake->accessSecret);
        // The row comes from the listing that the exchange starts by itself; the test does not
        // call getDataList() a second time.
        QCOMPARE(rows.count(), 1);
        // Still the first link: neither the refused exchange nor the successful one asked for
        // another.
        QCOMPARE(links.count(), 1);
    }

    // Every request carries the OAuth items in their fixed order with a
    // PLAINTEXT signature that python3-oauthlib accepts.
    void requestsAreSignedInOrder()
    {
        // The signatures are judged by an independent library, so a mistake shared by the client
        // and the fake server does not go unnoticed.
        const QString python = oauthPython();
        if (python.isEmpty())
            QSKIP("python3-oauthlib is needed as the signature oracle");
        attach();
        m_fake->files.insert(kFolder + QStringLiteral("a.qvdsync"), "abc");
        m_engine->getDataList();
        QDropboxFile *file = m_engine->cloudFile();
        file->setFilename(kFolder + QStringLiteral("a.qvdsync"));
        QVERIFY(file->open(QIODevice::ReadOnly));
        // Listing, download and delete together give the oracle targets of different kinds, among
        // them a "/fileops/" call, whose items differ.
        QVERIFY(file->removeFile(QStringLiteral("/Pellinorkavest/a.qvdsync"), QStringLiteral("dropbox")));
        // The script loops over the targets it is given and would pass on an empty list, so enough
        // of them must have been recorded first.
        QVERIFY(m_fake->targets.size() >= 4);
        // With "-c" the arguments start at argv[1]: key, secret, token secret, then the targets
        // from argv[4]. For each target the names must match the expected list in order, with the
        // signature last; "/fileops/" calls are expected without nonce and timestamp. A failed
        // assertion ends the script with a non-zero exit code.
        const QString check = QStringLiteral(
            "import sys\n"
            "from urllib.parse import urlsplit\n"
            "from oauthlib.common import Request, urldecode\n"
            "from oauthlib.oauth1.rfc5849 import signature\n"
            "key, secret, token_secret = sys.argv[1:4]\n"
            "for target in sys.argv[4:]:\n"
            "    uri = 'http://127.0.0.1' + target\n"
            "    # The query is form-encoded once (collect_parameters would decode\n"
            "    # oauth_ values a second time, as it does for header values).\n"
            "    params = urldecode(urlsplit(uri).query)\n"
            "    names = [n for n, v in params if n.startswith('oauth_')]\n"
            "    want = ['oauth_consumer_key', 'oauth_nonce', 'oauth_signature_method',\n"
            "            'oauth_timestamp', 'oauth_token', 'oauth_version', 'oauth_signature']\n"
            "    if '/fileops/' in target:\n"
            "        want = [n for n in want if n not in ('oauth_nonce', 'oauth_timestamp')]\n"
            "    assert names == want, names\n"
            "    assert params[-1][0] == 'oauth_signature'\n"
            "    values = dict(params)\n"
            "    assert values['oauth_consumer_key'] == key\n"
            "    request = Request(uri, http_method='GET')\n"
            "    request.signature = values['oauth_signature']\n"
            "    assert signature.verify_plaintext(request, secret, token_secret), target\n"
            "print('ok', len(sys.argv) - 4)\n");
        QProcess process;
        process.start(python, QStringList{QStringLiteral("-c"), check, kKey, kSecret, m_fake->accessSecret}
                                  + m_fake->targets);
        QVERIFY(process.waitForFinished(pkWorkCeilingMs()));
        // The script's error output becomes the failure text, so the log shows the names or the
        // target that did not pass.
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        // The count printed is the number of arguments after the first four, so "ok 4" for four
        // targets shows that the loop ran over all of them.
        QCOMPARE(process.readAllStandardOutput().trimmed(),
                 QByteArray("ok ") + QByteArray::number(m_fake->targets.size()));
        // The same oracle refuses a signature made with another secret.
        process.start(python, {QStringLiteral("-c"), check, kKey, QStringLiteral("other"),
                               m_fake->accessSecret, m_fake->targets.first()});
        // One target is enough for the counter-check. Without it, a script that accepts everything
        // would look like a success.
        QVERIFY(process.waitForFinished(pkWorkCeilingMs()));
        QVERIFY(process.exitCode() != 0);
    }

    // Only ".qvdsync" files are listed, "\u00e9" is decoded, and the
    // modification time follows the collection's date format.
    void listingShowsPacketsOnly()
    {
        // Five entries, two expected rows. The others differ in one point each: another ending,
        // the ending not at the end of the name (".qvdsync.bak"), and a folder that carries a
        // packet's name.
        m_fake->files.insert(kFolder + QStringLiteral("Books_My_Books_00aa.qvdsync"), "1");
        m_fake->files.insert(kFolder + QStringLiteral("notes.txt"), "2");
        m_fake->files.insert(kFolder + QStringLiteral("Caf\u00e9_Menu_01.qvdsync"), "3");
        m_fake->files.insert(kFolder + QStringLiteral("old.qvdsync.bak"), "4");
        m_fake->folders.insert(kFolder + QStringLiteral("folder.qvdsync"));
        // The order day, month, year with dots is set here so that the expected rows can only come
        // from the collection's format; the time of day follows it.
        m_data->doc.docSettings.dateFormat = QStringLiteral("dd.MM.yyyy");
        attach();
        QSignalSpy cleared(m_engine.data(), &CDropBoxManager::clear);
        QSignalSpy rows(m_engine.data(), &CDropBoxManager::addData);
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        m_engine->getDataList();
        // One clear for one listing, so a view that follows the signals does not show rows twice.
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(rowsOf(rows), (QStringList{
                                   QStringLiteral("/Pellinorkavest/Books_My_Books_00aa.qvdsync|01.12.2026 10:20:30"),
                                   QStringLiteral("/Pellinorkavest/Caf\u00e9_Menu_01.qvdsync|01.12.2026 10:20:30")}));
        QVERIFY(errors.isEmpty());
        // The "?" directly after the folder name pins the path: root and folder, with no slash at
        // the end.
        QVERIFY(m_fake->requests.last().contains(QStringLiteral("/1/metadata/dropbox/Pellinorkavest?")));
    }

    // removePath() refreshes the list itself, so the rows are counted without a call to
    // getDataList().
    void deleteAndLogOut()
    {
        m_fake->files.insert(kFolder + QStringLiteral("a.qvdsync"), "1");
        m_fake->files.insert(kFolder + QStringLiteral("b.qvdsync"), "2");
        attach();
        QSignalSpy rows(m_engine.data(), &CDropBoxManager::addData);
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        m_engine->removePath(QStringLiteral("/Pellinorkavest/a.qvdsync"));
        QVERIFY(!m_fake->files.contains(kFolder + QStringLiteral("a.qvdsync")));
        QCOMPARE(rows.count(), 1);
        QVERIFY(rows.first().first().toString().endsWith(QStringLiteral("b.qvdsync")));
        // A failed delete shows only in the refreshed list.
        rows.clear();
        // The row still there is "b.qvdsync". The refresh runs after the failed delete too, and no
        // error is reported.
        m_engine->removePath(QStringLiteral("/Pellinorkavest/missing.qvdsync"));
        QCOMPARE(rows.count(), 1);
        QVERIFY(errors.isEmpty());

        QSignalSpy links(m_engine.data(), &CDropBoxManager::signalTokenExpired);
        m_engine->logOut();
        // The log out leads to a new authorisation link, which may come during the call or after
        // it, so both cases are covered.
        QVERIFY(links.count() == 1 || links.wait(kPkEventCeilingMs));
        QCOMPARE(m_settings->cloudToken, QString());
        QCOMPARE(m_settings->cloudTokenSecret, QString());
        // Logging out forgets the tokens only; the packets in the cloud stay.
        QVERIFY(m_fake->files.contains(kFolder + QStringLiteral("b.qvdsync")));
    }

    // 401 clears the tokens and starts the authorisation; 500, 507 and a
    // refused connection keep them and report.
    void failures_data()
    {
        // The status 0 is no HTTP status: it marks the row in which no server listens at all.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("tokensKept");
        QTest::newRow("401") << 401 << false;
        QTest::newRow("500") << 500 << true;
        QTest::newRow("507") << 507 << true;
        QTest::newRow("503") << 503 << true;
        QTest::newRow("refused") << 0 << true;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(bool, tokensKept);
        m_fake->files.insert(kFolder + QStringLiteral("a.qvdsync"), "1");
        if (status == 0) {
            // A port with no listener gives a refused connection at once, with no time-out to wait
            // for.
            const quint16 port = CCannedServer::closedPort();
            CCloudSettings::setAddress(m_settings.data(), QStringLiteral("http://127.0.0.1:%1").arg(port));
        } else {
            m_fake->failStatus = status;
            // Only one request fails, and only one whose path contains "/metadata/". In the 401
            // row the request for a new token therefore gets through and the link can arrive.
            m_fake->failCount = 1;
            m_fake->failPath = QStringLiteral("/metadata/");
        }
        // Comes after the address and the planned failure are set, so the engine starts with both
        // in place.
        attach();
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        QSignalSpy reasons(m_engine.data(), &CDropBoxManager::errorReason);
        QSignalSpy links(m_engine.data(), &CDropBoxManager::signalTokenExpired);
        QSignalSpy rows(m_engine.data(), &CDropBoxManager::addData);
        m_engine->getDataList();
        QCOMPARE(rows.count(), 0);
        if (tokensKept) {
            QCOMPARE(m_settings->cloudToken, m_fake->accessToken);
            QCOMPARE(m_settings->cloudTokenSecret, m_fake->accessSecret);
            QCOMPARE(errorsOf(errors), QStringList{QStringLiteral("Connection ERROR")});
            // The message stays; the reason comes beside it.
            const QString reason = status == 0 ? QStringLiteral("The site could not be reached.")
                                               : QStringLiteral("The server answered: %1").arg(status);
            // One reason for one error. Only its beginning is compared below, so the text may go
            // on after it.
            QCOMPARE(reasons.count(), 1);
            QVERIFY2(errorsOf(reasons).first().startsWith(reason), qPrintable(errorsOf(reasons).first()));
            // A link would follow a request for a token.
            QVERIFY(!requestUnderWay());
            QCOMPARE(links.count(), 0);
        } else {
            QCOMPARE(m_settings->cloudToken, QString());
            QCOMPARE(m_settings->cloudTokenSecret, QString());
            // As the token was refused, the engine asks for a new one by itself; the link is the
            // proof, and no error is shown beside it.
            QVERIFY(links.count() == 1 || links.wait(kPkEventCeilingMs));
            QVERIFY(errors.isEmpty());
            // A second refusal while the link is out changes nothing.
            const int before = m_fake->requests.size();
            // Emits the client's signal directly, as a second 401 would, without needing another
            // request. The number of requests must stay the same, so no second token is asked for.
            emit m_engine->client()->tokenExpired();
            QVERIFY(!requestUnderWay());
            QCOMPARE(m_fake->requests.size(), before);
        }
    }

    void stallHitsTheTimeOut()
    {
        attach();
        // Set after attach(), which makes a new engine. The limit of 300 ms keeps the test short,
        // as the server never answers.
        m_engine->setTimeout(300);
        m_fake->delivery = CFakeCloudServer::Stall;
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        QSignalSpy reasons(m_engine.data(), &CDropBoxManager::errorReason);
        QSignalSpy progress(m_engine.data(), &CDropBoxManager::progress);
        {
            // getDataList() blocks until the client gives up. If the time-out did not work, the
            // guard would end the wait instead of the whole run hanging; the block limits it to
            // this one call.
            CHangGuard guard(QStringLiteral("a listing the cloud service never answers"));
            m_engine->getDataList();
        }
        QCOMPARE(errorsOf(errors), QStringList{QStringLiteral("Connection ERROR")});
        QCOMPARE(errorsOf(reasons), QStringList{QStringLiteral("The cloud service did not answer in time.")});
        // The progress ends at 100 after a failure too, so a bar that follows it does not stop
        // half way.
        QCOMPARE(progress.last().first().toDouble(), 100.0);
        // A time-out says nothing about the tokens, so they are kept, unlike after a 401.
        QCOMPARE(m_settings->cloudToken, m_fake->accessToken);
        // The aborted client lists nothing until its next request.
        QVERIFY(m_engine->client()->isAborted());
    }

    // Each init replaces the client and the file; none stays behind.
    void initReplacesClientAndFile()
    {
        attach();
        // QPointer turns null when its object is destroyed, which a plain pointer could not show.
        QPointer<QDropbox> first = m_engine->client();
        QPointer<QDropboxFile> firstFile = m_engine->cloudFile();
        m_engine->init(m_data.data());
        // No event loop runs between init() and this check, so the old client must be deleted at
        // once; a deleteLater() would still leave it alive here.
        QVERIFY(first.isNull());
        QVERIFY(firstFile.isNull());
        // Exactly one also shows that the new client exists and hangs below the engine, which
        // therefore deletes it.
        QCOMPARE(m_engine->findChildren<QDropbox *>().size(), 1);
        QCOMPARE(m_engine->findChildren<QDropboxFile *>().size(), 1);
    }

    // The cloud file: chunked upload and commit, whole-file upload, quota,
    // create folder, download of a missing file, the device functions.
    void cloudFileRequests()
    {
        // The steps build on each other: the same file object is used throughout, and the sizes
        // checked later count what was stored earlier.
        attach();
        QDropboxFile *file = m_engine->cloudFile();
        file->chunkedMode = true;
        file->setFilename(kFolder + QStringLiteral("up.qvdsync"));
        QVERIFY(file->open(QIODevice::WriteOnly));
        file->write("first-");
        QVERIFY(file->flush(true));
        QVERIFY(!file->uploadId().isEmpty());
        // The offset is the number of bytes the server has so far, kept as text: "first-" has 6.
        QCOMPARE(file->uploadOffset(), QStringLiteral("6"));
        // The first chunk cannot name an upload, as the server gives out the id in its answer; the
        // second chunk must send that id or it would start a new upload.
        QVERIFY(!m_fake->requests.last().contains(QStringLiteral("upload_id")));
        file->write("second");
        QVERIFY(file->flush(false));
        QVERIFY(m_fake->requests.last().contains(QStringLiteral("upload_id=")));
        // In chunked mode nothing is a file in the cloud until this close commits it. The root and
        // the path are passed separately.
        file->close(QStringLiteral("dropbox"), QStringLiteral("Pellinorkavest/up.qvdsync"));
        QCOMPARE(file->lastErrorCode(), 0);
        QCOMPARE(m_fake->files.value(kFolder + QStringLiteral("up.qvdsync")), QByteArray("first-second"));

        QDropbox *client = m_engine->client();
        const QDropboxAccount account = client->requestAccountInfoAndWait();
        QVERIFY(account.isValid());
        QCOMPARE(account.quota(), m_fake->quota);
        // 6 bytes of "first-" and 6 of "second" make the 12 in use.
        QCOMPARE(account.quotaNormal(), 12);

        // Over the quota the commit is refused with 507.
        m_fake->quota = 20;
        // 12 bytes are stored and 30 more are sent, which makes 42 against a quota of 20.
        QVERIFY(file->open(QIODevice::WriteOnly));
        file->write(QByteArray(30, 'q'));
        // The chunk itself is accepted; the quota is only checked at the commit, so the error code
        // is read after close().
        QVERIFY(file->flush(true));
        // The commit takes its name from this argument, not from setFilename(), which still holds
        // "up.qvdsync".
        file->close(QStringLiteral("dropbox"), QStringLiteral("Pellinorkavest/big.qvdsync"));
        QCOMPARE(file->lastErrorCode(), 507);
        QVERIFY(!m_fake->files.contains(kFolder + QStringLiteral("big.qvdsync")));
        // Raised again so that the uploads that follow are not refused as well.
        m_fake->quota = 1000000;

        // Whole-file mode.
        file->chunkedMode = false;
        file->setFilename(kFolder + QStringLiteral("whole.bin"));
        QVERIFY(file->open(QIODevice::WriteOnly));
        file->write("whole");
        // Without chunks the flush alone stores the file, under the name given to setFilename(),
        // with no commit to follow.
        QVERIFY(file->flush(true));
        QCOMPARE(m_fake->files.value(kFolder + QStringLiteral("whole.bin")), QByteArray("whole"));
        // Appending downloads the content first and writes at its end.
        QVERIFY(file->open(QIODevice::WriteOnly | QIODevice::Append));
        // The position is the length of the downloaded "whole", so the next write would go behind
        // it.
        QCOMPARE(file->pos(), 5);
        QVERIFY(file->seek(5));
        // Position 5 is the end and still valid; 6 would leave a gap and is refused.
        QVERIFY(!file->seek(6));

        // The argument order differs from close(): here the folder comes first and the root
        // second.
        QVERIFY(file->createFolder(QStringLiteral("Pellinorkavest"), QStringLiteral("dropbox")));
        QVERIFY(m_fake->folders.contains(QStringLiteral("dropbox/Pellinorkavest")));

        // A missing file downloads as an empty file.
        file->setFilename(kFolder + QStringLiteral("missing.qvdsync"));
        QVERIFY(file->open(QIODevice::ReadOnly));
        // The buffer still held "whole" from the append above; opening a missing file has to empty
        // it, not leave the earlier content.
        QCOMPARE(file->bufferContent(), QByteArray());
        QCOMPARE(file->pos(), 0);
        // 503 counts as failure.
        m_fake->failStatus = 503;
        m_fake->failCount = 1;
        file->setFilename(kFolder + QStringLiteral("whole.bin"));
        // The file exists in the cloud, so only the 503 can make this fail. An absent file opens
        // as empty, a server error does not.
        QVERIFY(!file->open(QIODevice::ReadOnly));
        QCOMPARE(file->lastErrorCode(), 503);
        // After an abort nothing is sent.
        file->abortOperation();
        const int before = m_fake->requests.size();
        // The flush must both return false and leave the count of requests unchanged, so the
        // refusal is made locally.
        QVERIFY(!file->flush(false));
        QCOMPARE(m_fake->requests.size(), before);
    }

    // A streamed download of a packet goes into the reader piece by piece
    // and writes the same files; a close mid-body fails with a message.
    void streamedDownload_data()
    {
        // The enum travels as an int, so it needs no registration as a meta type; the test casts
        // it back.
        QTest::addColumn<int>("delivery");
        QTest::newRow("whole") << int(CFakeCloudServer::Whole);
        QTest::newRow("one-byte pieces") << int(CFakeCloudServer::OneBytePieces);
        QTest::newRow("close mid-body") << int(CFakeCloudServer::CloseMidBody);
    }
    void streamedDownload()
    {
        QFETCH(int, delivery);
        // The delivery number goes into the folder names because the rows share m_dir; files of an
        // earlier row could otherwise hide a download that wrote nothing.
        const QString source = m_dir.path() + QStringLiteral("/src%1").arg(delivery);
        QVERIFY(writeTitleCollection(source + QStringLiteral("/Books.qvd"), QStringLiteral("My Books"),
                                     QStringLiteral("abcdef"), 2));
        QVERIFY(writeFile(source + QStringLiteral("/Books/img00000001.jpg"), QByteArray(70, 'i')));
        QVERIFY(writeFile(source + QStringLiteral("/Books/custom-files/n.txt"), "n"));
        const QByteArray packet = packetOf(source);
        QVERIFY(!packet.isEmpty());
        m_fake->files.insert(kFolder + QStringLiteral("Books.qvdsync"), packet);
        m_fake->delivery = CFakeCloudServer::Delivery(delivery);

        attach();
        const QString target = m_dir.path() + QStringLiteral("/dl%1/T.qvd").arg(delivery);
        // The target folder is created by the test; the reader is given a place that exists.
        QVERIFY(QDir().mkpath(target));
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        QSignalSpy pieces(m_engine->cloudFile(), &QDropboxFile::getData);
        QDropboxFile *file = prepareDownload(QStringLiteral("Books.qvdsync"), target, QStringLiteral("Books"));
        // Kept rather than checked at once, as the result means something different in the row
        // that closes early.
        const bool opened = file->open(QIODevice::ReadOnly);
        if (delivery == CFakeCloudServer::CloseMidBody) {
            // A body cut short may show as a failed open() or as the aborted flag, and either will
            // do. The single message and the refused finish() are what is fixed.
            QVERIFY(!opened || file->aborted);
            QCOMPARE(errorsOf(errors), QStringList{QStringLiteral("Connection ERROR")});
            // The reader has to notice by itself that the packet is incomplete, or half a
            // collection would count as received.
            QVERIFY(!m_engine->reader().finish());
            return;
        }
        QVERIFY(opened);
        QVERIFY(!file->aborted);
        QVERIFY(errors.isEmpty());
        QVERIFY(m_engine->reader().finish());
        // The network may join bytes that were sent one by one, so only a low limit is checked. It
        // still shows that the body was passed on in pieces and not gathered first.
        if (delivery == CFakeCloudServer::OneBytePieces)
            QVERIFY2(pieces.count() > 20, qPrintable(QString::number(pieces.count())));
        // The collection file and the companion folder both take their name from the base "Books",
        // not from the target folder "T.qvd".
        QCOMPARE(readFile(target + QStringLiteral("/Books.qvd")), readFile(source + QStringLiteral("/Books.qvd")));
        QCOMPARE(readFile(target + QStringLiteral("/Books/img00000001.jpg")), QByteArray(70, 'i'));
        QCOMPARE(readFile(target + QStringLiteral("/Books/custom-files/n.txt")), QByteArray("n"));
    }

    // The header pass stops after the collection file, writes nothing, and
    // the transfer ends as an ordinary one.
    void headerPass()
    {
        const QString source = m_dir.path() + QStringLiteral("/hdr");
        QVERIFY(writeTitleCollection(source + QStringLiteral("/Books.qvd"), QStringLiteral("Header Title"),
                                     QStringLiteral("feed01"), 2));
        // A companion file of 3,000,000 bytes lies behind the collection in the packet, so there
        // is plenty left to pass over once the header has been read.
        QVERIFY(writeFile(source + QStringLiteral("/Books/big.bin"), QByteArray(3000000, 'b')));
        const QByteArray packet = packetOf(source);
        QVERIFY(!packet.isEmpty());
        // Stored under a name without title or identity, so the values checked at the end can only
        // come from the content.
        m_fake->files.insert(kFolder + QStringLiteral("renamed.qvdsync"), packet);
        attach();
        const QString target = m_dir.path() + QStringLiteral("/hdr-target/T.qvd");
        QVERIFY(QDir().mkpath(target));
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        QDropboxFile *file = prepareDownload(QStringLiteral("renamed.qvdsync"), target,
                                             QStringLiteral("Books"), true);
        QVERIFY(file->open(QIODevice::ReadOnly));
        QVERIFY(!file->aborted);
        QVERIFY(errors.isEmpty());
        // The flag and the errors are checked before and after this call: finish() must accept the
        // partial read without turning it into a failure.
        QVERIFY(m_engine->reader().finish());
        QVERIFY(!file->aborted);
        QVERIFY(errors.isEmpty());
        QVERIFY(QDir(target).isEmpty());
        CDataFile::sDBFile preview;
        // In this mode the collection is kept in memory. The preview is read from these bytes,
        // which is why both paths passed to it are empty.
        const QByteArray header = m_engine->reader().receivedCollection();
        QVERIFY(CDataFile::loadDBPreview(QString(), preview, QString(), &header));
        QCOMPARE(preview.identity, QStringLiteral("feed01"));
        QCOMPARE(preview.title, QStringLiteral("Header Title"));
    }

    // A corrupt packet stops the transfer with "Data is corrupted!".
    void corruptDownloadStops()
    {
        // Starts with four letters and goes on with filler that cannot be read as a packet, so the
        // reader has to refuse it while the transfer runs.
        m_fake->files.insert(kFolder + QStringLiteral("bad.qvdsync"), QByteArray("SYNC") + QByteArray(100, 'x'));
        attach();
        const QString target = m_dir.path() + QStringLiteral("/bad/T.qvd");
        QVERIFY(QDir().mkpath(target));
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        QDropboxFile *file = prepareDownload(QStringLiteral("bad.qvdsync"), target, QStringLiteral("B"));
        // The return value is left out on purpose: the flag and the message are what tell that the
        // transfer was stopped.
        file->open(QIODevice::ReadOnly);
        QVERIFY(file->aborted);
        // Only this one message: stopping the transfer must not add a "Connection ERROR" of its
        // own.
        QCOMPARE(errorsOf(errors), QStringList{QStringLiteral("Data is corrupted!")});
        QVERIFY(QDir(target).isEmpty());
    }

    // The slots are called by name through the meta-object, so the mapping is tested without any
    // transfer.
    void progressMapping()
    {
        attach();
        QSignalSpy progress(m_engine.data(), &CDropBoxManager::progress);
        QMetaObject::invokeMethod(m_engine.data(), "calcProgressUpload", Q_ARG(double, 0));
        // With the progress fields as a new engine has them, a value of 0 emits nothing.
        QCOMPARE(progress.count(), 0);
        m_engine->progressBase = 10;
        m_engine->progressStart = 10;
        m_engine->progressEnd = 100;
        QMetaObject::invokeMethod(m_engine.data(), "calcProgressUpload", Q_ARG(double, 50));
        // The range from 10 to 100 is 90 wide, so 50 percent gives 10 + 45 = 55. takeFirst() also
        // removes the emission, which the count at the end relies on.
        QCOMPARE(progress.takeFirst().first().toDouble(), 55.0);
        QMetaObject::invokeMethod(m_engine.data(), "calcProgressDownloadPacket", Q_ARG(double, 100));
        // A complete packet download stops at 95 in the same range; the full 100 is not shown yet.
        QCOMPARE(progress.takeFirst().first().toDouble(), 95.0);
        // A negative value, as may come from a transfer of unknown size, must not move the bar.
        QMetaObject::invokeMethod(m_engine.data(), "calcProgressDownloadPacket", Q_ARG(double, -5));
        QCOMPARE(progress.count(), 0);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the class, or the link would fail.
PK_TEST_MAIN(TestCloudSync)
#include "tst_cloudsync.moc"
