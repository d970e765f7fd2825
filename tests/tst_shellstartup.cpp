// The main window's start-up: the start-up timer's ticks, damaged settings,
// the first start's settings and copies, and nothing sent at start.
#include "shellcase.h"

using namespace shellcase;

class TestShellStartup : public QObject, public CShellCase
{
    Q_OBJECT

private slots:
    void init() { startEach(); }
    void cleanup() { endEach(); }

    // ---- Start-up ----

    // A new settings file has no maker's site: the first start opens no
    // page, and the help commands say where to set the address.
    void firstStartWithoutMakerSiteOpensNothing()
    {
        makeWindow();
        CVuzerized *ctl = c();
        QVERIFY(ctl->m_settings->firstStart);
        for (int tick = 1; tick <= 5; ++tick)
            ctl->OnLUTimer();
        QVERIFY(openedUrls().isEmpty());
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0),
                                         CInfoDlgWin::sAnswer(0)});
        ctl->m_actUserGuide->trigger();
        ctl->m_actAbout->trigger();
        QVERIFY(openedUrls().isEmpty());
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 3); // the guide's message; About, then its message
        QCOMPARE(asked.at(0).text, QStringLiteral("The maker's site is not configured.\r\n"
                                                  "Set its address in Preferences, under Web services."));
        QCOMPARE(asked.at(2).text, asked.at(0).text);
    }

    void fifthTick_data()
    {
        QTest::addColumn<bool>("firstStart");
        QTest::newRow("first start") << true;
        QTest::newRow("later start") << false;
    }
    void fifthTick()
    {
        QFETCH(bool, firstStart);
        if (!firstStart)
            writeSettings([](CAppSettings &) {});
        makeWindow();
        CVuzerized *ctl = c();
        QCOMPARE(ctl->m_settings->firstStart, firstStart);
        // The set-up page lies on the maker's site, which the user has set.
        setMakerSite(ctl, QStringLiteral("http://127.0.0.1:9/maker"));
        QPointer<QTimer> timer = ctl->m_startupTimer;
        QVERIFY(timer);
        const QPoint placed = m_window->pos();
        for (int tick = 1; tick <= 4; ++tick) {
            ctl->OnLUTimer();
            QCOMPARE(ctl->m_startupTicks, tick);
            QVERIFY(ctl->m_startupTimer);
        }
        QVERIFY(openedUrls().isEmpty());
        m_window->move(placed + QPoint(37, 41));
        ctl->OnLUTimer();
        QCOMPARE(ctl->m_startupTicks, 5);
        QVERIFY(!ctl->m_startupTimer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!timer);
        // The geometry is applied again.
        QCOMPARE(m_window->pos(), placed);
        const QList<QUrl> urls = openedUrls();
        if (firstStart) {
            QCOMPARE(urls.size(), 1);
            QCOMPARE(urls.first(), QUrl(CVuzerized::setupHelpUrl()));
            QVERIFY(urls.first().path().endsWith(QLatin1String("/veruz-collecting-software-setup.html")));
        } else {
            QVERIFY(urls.isEmpty());
        }
        // Further ticks (a late one already queued) change nothing.
        ctl->OnLUTimer();
        QCOMPARE(openedUrls().size(), urls.size());
    }

    void damagedSettingsAreToldOnce_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a settings file") << "garbage";
        QTest::newRow("cut inside the outer splitter sizes") << "splitter";
    }
    // A damaged settings file is kept aside before the window writes its
    // own, and the start-up says once where the copy is. A file the program
    // wrote, cut inside its fixed block, counts as damaged too, and the
    // window gets no member that is neither the file's nor the default.
    void damagedSettingsAreToldOnce()
    {
        QFETCH(QString, damage);
        QByteArray damaged("PKSET?? not a settings file");
        if (damage == QLatin1String("splitter")) {
            writeSettings([](CAppSettings &s) {
                s.outerSplitSizes[0] = 180;
                s.outerSplitSizes[1] = 640;
            });
            const QByteArray whole = readFile(PK::settingsFilePath());
            const int at = whole.indexOf(QByteArray::fromHex("000000b400000280"));
            QVERIFY(at > 0);
            damaged = whole.left(at + 6);
        }
        QVERIFY(writeFile(PK::settingsFilePath(), damaged));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        makeWindow();
        const QString copy = PK::settingsFilePath() + QStringLiteral(".damaged");
        QCOMPARE(readFile(copy), damaged);
        for (int tick = 1; tick <= 6; ++tick)
            c()->OnLUTimer();
        QCOMPARE(askedTexts(), QStringList({QStringLiteral("Warning: The settings file was damaged. "
                                                           "It was kept as:\r\n")
                                            + copy}));
        QCOMPARE(c()->m_settings->outerSplitSizes[0], 100);
        QCOMPARE(c()->m_settings->outerSplitSizes[1], 600);
        // The next start reads the clean file written at the end and says nothing.
        m_window.reset();
        QVERIFY(readFile(PK::settingsFilePath()) != damaged);
        CInfoDlgWin::setScriptedAnswers({});
        makeWindow();
        for (int tick = 1; tick <= 6; ++tick)
            c()->OnLUTimer();
        QVERIFY(askedTexts().isEmpty());
        QCOMPARE(readFile(copy), damaged);
        QFile::remove(copy);
    }

    void firstStartWritesTheSettings()
    {
        QVERIFY(!QFile::exists(PK::settingsFilePath()));
        makeWindow();
        QVERIFY(QFile::exists(PK::settingsFilePath()));
        QVERIFY(c()->m_settings->firstStart);
        QVERIFY(QDir(c()->m_settings->userFolder).exists());
    }

    void firstStartCopies_data()
    {
        QTest::addColumn<bool>("firstStart");
        QTest::addColumn<bool>("parserPresent");
        QTest::addColumn<bool>("previewPresent");
        QTest::addColumn<bool>("copiedBefore");   // the sample came at an earlier start
        QTest::addColumn<bool>("ownCollection");  // the documents folder holds one already
        QTest::addColumn<bool>("noDocuments");    // no ~/Documents at all
        QTest::newRow("first start, nothing installed") << true << false << false << false << false << false;
        QTest::newRow("first start, user's files present") << true << true << true << false << false << false;
        QTest::newRow("first start, no Documents folder") << true << false << false << false << false << true;
        QTest::newRow("first start, a collection of the user's") << true << false << false << false << true << false;
        QTest::newRow("later start, parser missing") << false << false << true << true << false << false;
        QTest::newRow("later start, sample never copied") << false << true << true << false << false << true;
    }
    void firstStartCopies()
    {
        QFETCH(bool, firstStart);
        QFETCH(bool, parserPresent);
        QFETCH(bool, previewPresent);
        QFETCH(bool, copiedBefore);
        QFETCH(bool, ownCollection);
        QFETCH(bool, noDocuments);
        auto write = [](const QString &path, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        QTemporaryDir data;
        const QString program = data.path() + QLatin1Char('/');
        write(program + QStringLiteral("samples/Coins.qvd/Coins.qvd"), "sample");
        write(program + QStringLiteral("samples/Stamps.qvd"), "sample");
        write(program + QStringLiteral("templates/parsers/parser.prb"), "shipped");
        write(program + QStringLiteral("templates/templatePreview/page.html"), "<html/>");
        write(program + QStringLiteral("templates/templatePreview/page/pic.png"), "png");

        QFile::remove(PK::settingsFilePath());
        CAppSettings settings;
        settings.dataFolder = program;
        settings.templatesFolder = program + QStringLiteral("templates/");
        settings.firstStart = firstStart;
        settings.knownCollections.clear();
        const QString user = settings.userFolder + QStringLiteral("/OstrelPK");
        // Earlier tests start the program, which installs the shipped bundle.
        QDir(user).removeRecursively();
        if (parserPresent)
            write(user + QStringLiteral("/parser.prb"), "users");
        if (previewPresent)
            write(user + QStringLiteral("/templatePreview.qvd/mine.html"), "<html/>");
        if (copiedBefore)
            write(user + QStringLiteral("/sample-copied"), "");

        QString docs = CAppSettings::getDefaultDocFolder(QString());
        docs.chop(1);
        const QString documents = pkTestHome() + QStringLiteral("/Documents");
        QVERIFY(docs.startsWith(documents + QLatin1Char('/')));
        QDir(docs).removeRecursively();
        if (noDocuments)
            QVERIFY(QDir(documents).removeRecursively());
        const QString own = docs + QStringLiteral("/Mine.qvd");
        if (ownCollection)
            write(own, "mine");

        CVuzerized::copyFirstStartData(&settings);

        const bool copied = !copiedBefore && !ownCollection;
        const QString sample = docs + QStringLiteral("/Coins.qvd/Coins.qvd");
        QCOMPARE(QFile::exists(sample), copied);
        QCOMPARE(settings.knownCollections.contains(sample), copied);
        QCOMPARE(settings.knownCollections.contains(docs + QStringLiteral("/Stamps.qvd")), copied);
        QCOMPARE(settings.knownCollections.contains(own), ownCollection);
        // Only the files themselves, no guessed paths.
        for (const QString &known : qAsConst(settings.knownCollections))
            QVERIFY2(QFileInfo(known).isFile(), qPrintable(known));
        // Copied once: a later start with the sample removed does not bring it back.
        QCOMPARE(QFile::exists(user + QStringLiteral("/sample-copied")), copied || copiedBefore);
        QCOMPARE(QFile::exists(PK::settingsFilePath()), firstStart || copied);
        if (firstStart || copied) {
            std::unique_ptr<CAppSettings> saved(loadedSettings());
            QCOMPARE(saved->knownCollections.contains(sample), copied);
        }

        QFile parser(user + QStringLiteral("/parser.prb"));
        QVERIFY(parser.open(QIODevice::ReadOnly));
        QCOMPARE(parser.readAll(), parserPresent ? QByteArray("users") : QByteArray("shipped"));
        const QString previews = user + QStringLiteral("/templatePreview.qvd/");
        QCOMPARE(QFile::exists(previews + QStringLiteral("page.html")), !previewPresent);
        QCOMPARE(QFile::exists(previews + QStringLiteral("page/pic.png")), !previewPresent);

        if (copied) {
            QVERIFY(QDir(docs).removeRecursively());
            settings.knownCollections.clear();
            CVuzerized::copyFirstStartData(&settings);
            QVERIFY(!QFileInfo::exists(sample));
            QVERIFY(!QFileInfo::exists(docs + QStringLiteral("/Stamps.qvd")));
        }

        QDir(docs).removeRecursively();
        QDir(user).removeRecursively();
        QFile::remove(PK::settingsFilePath());
        QVERIFY(QDir().mkpath(documents));
    }

    // The update check and the add-on refresh are due at a first start, but
    // no service address is configured: nothing may leave the program. Every
    // request would go through the application proxy, a local listener.
    // This covers the unconfigured case only: the update check and the
    // add-on refresh do not exist yet; the case of a configured service
    // address joins this test when they do.
    void startupSendsNothing()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        int connections = 0;
        connect(&listener, &QTcpServer::newConnection, [&]() {
            while (QTcpSocket *socket = listener.nextPendingConnection()) {
                ++connections;
                socket->abort();
                socket->deleteLater();
            }
        });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), listener.serverPort()));
        struct sProxyReset
        {
            ~sProxyReset() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
        } proxyReset;

        writeSettings([](CAppSettings &s) {
            s.updateInterval = 1;
            s.lastUpdateCheck = QDateTime::currentDateTimeUtc().addYears(-2);
        });
        m_window.reset(new PK);
        PK_TRY_WORK_VERIFY(!c()->m_startupTimer);
        // A sound start-up sends nothing at any pace; the pause only gives a
        // request a fault would send the time to reach the listener.
        QTest::qWait(300);
        QCOMPARE(connections, 0);
        QVERIFY(!c()->m_autoUpdateCheck);

        // The listener does see a request that is sent.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(QStringLiteral("http://probe.invalid/")))));
        PK_TRY_VERIFY(connections > 0);
        reply->abort();
    }
};

PK_TEST_MAIN(TestShellStartup)
#include "tst_shellstartup.moc"
