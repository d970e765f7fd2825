// The version check and the self-update against a server on 127.0.0.1 and a
// fake installer that records what it was given.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "cannedserver.h"
#include "generouslimits.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "online/onlinelimits.h"
#include "online/updatecheck.h"
#include "peakmemory.h"
#include "infoboxshot.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "settingsfile.h"
#include "testenv.h"
#include "widgets/progressdialog.h"

namespace {

// userCheck compares these with startsWith and the shown-box test with contains, so a box may add
// details such as a status code. kUpdateError is compared whole in updateFailures.
const QString kUpToDate = QStringLiteral("Your software is up to date");
const QString kNotUnderstood = QStringLiteral("The update server's reply was not understood.");
const QString kNotReached = QStringLiteral("The update server could not be reached.");
const QString kUpdateError = QStringLiteral("Update error");
// 14 bytes of text plus 5000 of filler make 5014 bytes. At the one byte a second of the "drip" row
// the whole package would need about 84 minutes, so a three second deadline surely strikes first.
const QByteArray kPackage = QByteArray("package bytes\n") + QByteArray(5000, 'p');

// Gives the texts of the recorded boxes in the order they were asked. The list starts over when a
// test installs a new script, so a count taken after setScriptedAnswers covers that step alone.
QStringList askedTexts()
{
    QStringList texts;
    for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes())
        texts << asked.text;
    return texts;
}

} // namespace

// Drives a real window and its controller against a local server. The order matters: init makes
// the server, the test gives it answers, configure writes its address into the settings, and only
// then may makeWindow run, because the start-up check is decided while the window is built.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    // Made anew by init for each test row. configure takes the address from it, so settings
    // written for one row do not fit the next.
    std::unique_ptr<CCannedServer> m_server;
    // Lives as long as the test object, not just one row. Files the fake installer wrote therefore
    // outlast a row, which is why fakeInstaller removes the old argument log.
    QTemporaryDir m_tools;

    // Usable only after makeWindow, since it reads through m_window without a check.
    CVuzerized *c() const { return m_window->m_controller; }

    // The settings a user who configured the update service would have.
    void configure(int interval, const QDateTime &lastCheck, const QString &installer = QString())
    {
        const QString base = m_server->base();
        writeSettings([&](CAppSettings &s) {
            // The codes are those of the dueByInterval rows: 0 is off, 1 daily, 2 weekly and 3
            // monthly.
            s.updateInterval = interval;
            s.lastUpdateCheck = lastCheck;
            CServiceAddresses::setAddress(&s, QLatin1String(CServiceAddresses::kUpdateServer), base);
            // The package is fetched from below this address, not from the update server's. The
            // "insecure" row of updateFailures changes this one alone to turn the download into a
            // failure.
            CServiceAddresses::setAddress(&s, QLatin1String(CServiceAddresses::kMakerSite), base + "/");
            CServiceAddresses::setAddress(&s, QLatin1String(CServiceAddresses::kDownloadPage),
                                          base + "/download.html");
            // This is a command line, not just a path: updateNowInstalls appends options and a
            // quoted argument to it. Tests that never install leave it empty.
            CServiceAddresses::setAddress(&s, QLatin1String(CServiceAddresses::kUpdateInstaller), installer);
        });
    }

    // Builds the window and halts its start-up timer, so that nothing the timer would set off
    // mixes with the requests and boxes a test counts. The version check does not wait for that
    // timer, so startupCheck still sees it.
    void makeWindow()
    {
        m_window.reset(new PK);
        if (c()->m_startupTimer)
            c()->m_startupTimer->stop();
    }

    // A fake installer: records its arguments, the package's folder mode and
    // the package's bytes, then exits with code.
    QString fakeInstaller(int code)
    {
        // The exit code is part of the name, so the script that succeeds and the one that fails
        // can lie side by side, such as install-0.sh and install-3.sh.
        const QString path = m_tools.filePath(QStringLiteral("install-%1.sh").arg(code));
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        const QString log = m_tools.filePath(QStringLiteral("args.txt"));
        // The log is emptied first and gets one line per argument, so "two words" stays a single
        // line. The second loop leaves the last argument, the package path, in $last. Mode and
        // bytes are saved here because the package folder is gone once the installer is done. The
        // three paths are put in by one arg call, so text inside a path is not taken for a marker,
        // and %s and %a are no markers to QString.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    ": > '%1'\n"
                                    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                    "last=\"\"; for a in \"$@\"; do last=\"$a\"; done\n"
                                    "stat -c %a \"$(dirname \"$last\")\" > '%2'\n"
                                    "cp \"$last\" '%3'\n"
                                    "exit %4\n")
                         .arg(log, m_tools.filePath("mode.txt"), m_tools.filePath("copy.bin"))
                         .arg(code)
                         .toUtf8());
        // Closing writes out the buffered text and lets go of the file. Linux refuses to run a
        // file that is still open for writing.
        script.close();
        // A file made by QFile has no execute permission, so without this the installer could not
        // be started and each install would look like a failure.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // With the old log gone, an empty recordedArguments() means that the installer did not run
        // in this row.
        QFile::remove(log);
        return path;
    }

    // Returns what the fake installer was given, one entry per argument. A missing log and an
    // empty one both give an empty list.
    QStringList recordedArguments() const
    {
        QFile file(m_tools.filePath(QStringLiteral("args.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Each line ends in a newline, so splitting "a\nb\n" gives a, b and an empty entry. That
        // last one is no argument and is dropped.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    int versionRequests() const
    {
        return m_server->requests.count(QStringLiteral("/qvdupd2.php"));
    }

private slots:
    // Qt Test runs this before each data row. Limits, scripted boxes and scripted dialogs are set
    // before a window exists, so nothing opened during construction waits for a user.
    void init()
    {
        pkGenerousOnlineLimits();
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        CUiSeam::setDialogHandler([](QDialog *) { return true; });
        // Without this, a row would inherit the server address and check time of the row before,
        // and the rows that need an unconfigured service would send requests.
        QFile::remove(PK::settingsFilePath());
        m_server.reset(new CCannedServer);
    }

    void cleanup()
    {
        // The window goes before the server, so that a request still under way is not left talking
        // to a server that has been destroyed.
        m_window.reset();
        m_server.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        // The limits are shared by the whole process and updateFailures shortens them, so they go
        // back to their defaults here, also after a failed row.
        COnlineLimits::current() = COnlineLimits();
    }

    // A reply needs at least two fields split by ";", the first a hexadecimal version. Other rows
    // pair 50c0b with 5.12.11 and 50c0c with 5.12.12, which fits one byte per part: 0x0c is 12 and
    // 0x0b is 11.
    void readsReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("answer");
        QTest::newRow("own version") << QByteArray("50c0b;x") << int(CUpdateCheck::UpToDate);
        QTest::newRow("higher") << QByteArray("50c0c;x") << int(CUpdateCheck::Newer);
        // Upper case digits count too, and an empty second field is still a field: the ";" is what
        // matters.
        QTest::newRow("higher, empty second field") << QByteArray("50C0C;") << int(CUpdateCheck::Newer);
        QTest::newRow("lower") << QByteArray("40000;x;y") << int(CUpdateCheck::UpToDate);
        // The number is higher than the own version, yet without a second field it must not lead
        // to an offer.
        QTest::newRow("single field") << QByteArray("50c0c") << int(CUpdateCheck::Ignored);
        QTest::newRow("empty") << QByteArray() << int(CUpdateCheck::Ignored);
        QTest::newRow("not a number") << QByteArray("v6;x") << int(CUpdateCheck::Ignored);
        QTest::newRow("words") << QByteArray("hello;world;again") << int(CUpdateCheck::Ignored);
        // The length is given because the constructor would otherwise stop at the NUL. The reply
        // is read up to that byte, here "50c0c;x", which still has two fields.
        QTest::newRow("NUL after fields") << QByteArray("50c0c;x\0;junk", 13) << int(CUpdateCheck::Newer);
        // Here the ";" comes after the NUL, so just "50c0c" is left, a single field.
        QTest::newRow("NUL cuts the fields") << QByteArray("50c0c\0;x", 8) << int(CUpdateCheck::Ignored);
    }

    void readsReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, answer);
        // Compared as int, so the enum needs no registration as a meta type for the data table.
        QCOMPARE(int(CUpdateCheck::readReply(body)), answer);
    }

    void dueByInterval_data()
    {
        // A fixed moment in UTC, passed in as the current time, keeps the rows free of the clock
        // and of daylight saving.
        const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
        QTest::addColumn<int>("code");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        QTest::newRow("off") << 0 << now.addDays(-400) << now << false;
        QTest::newRow("daily, yesterday") << 1 << now.addSecs(-25 * 3600) << now << true;
        QTest::newRow("daily, an hour ago") << 1 << now.addSecs(-3600) << now << false;
        QTest::newRow("weekly, 6 days") << 2 << now.addDays(-6) << now << false;
        QTest::newRow("weekly, 8 days") << 2 << now.addDays(-8) << now << true;
        QTest::newRow("monthly, 20 days") << 3 << now.addDays(-20) << now << false;
        // 31 days before 15 June is 15 May, so this row is due whether a month is counted by the
        // calendar or as 30 days.
        QTest::newRow("monthly, 31 days") << 3 << now.addDays(-31) << now << true;
        // An invalid date stands for a check that never took place, and that counts as due.
        QTest::newRow("never checked") << 1 << QDateTime() << now << true;
    }

    void dueByInterval()
    {
        QFETCH(int, code);
        QFETCH(QDateTime, last);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        QCOMPARE(CUpdateCheck::isDue(code, last, now), due);
    }

    // Start-up: nothing is sent without the server address or before the
    // interval has passed; when due, the check is silent.
    void startupCheck_data()
    {
        // "sent" tells whether a request must reach the server, "stamped" whether the last check
        // time must move. They differ where a request is answered by something that is no version.
        QTest::addColumn<bool>("configured");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stamped");
        const QByteArray own("50c0b;1");
        // The interval and the 48 hours would make this due, so the missing address alone holds
        // the request back.
        QTest::newRow("not configured") << false << 1 << 48 << false << own << 200 << false;
        QTest::newRow("due") << true << 1 << 48 << true << own << 200 << true;
        // The time stays as it was after a useless reply, so the check is still due at the next
        // start.
        QTest::newRow("due, not a version") << true << 1 << 48 << true << QByteArray("hello;world;x") << 200
                                           << false;
        QTest::newRow("due, 404") << true << 1 << 48 << true << QByteArray("<html>gone</html>") << 404 << false;
        QTest::newRow("not due yet") << true << 1 << 2 << false << own << 200 << false;
        QTest::newRow("weekly, not due") << true << 2 << 48 << false << own << 200 << false;
        QTest::newRow("switched off") << true << 0 << 10000 << false << own << 200 << false;
    }

    void startupCheck()
    {
        QFETCH(bool, configured);
        QFETCH(int, interval);
        QFETCH(int, hoursAgo);
        QFETCH(bool, sent);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, stamped);
        m_server->answer("/qvdupd2.php", body, status);
        // The controller measures against the real clock, so the last check is placed relative to
        // now and not at a fixed date.
        const QDateTime last = QDateTime::currentDateTimeUtc().addSecs(-3600 * hoursAgo);
        if (configured)
            configure(interval, last);
        else
            writeSettings([&](CAppSettings &s) {
                s.updateInterval = interval;
                s.lastUpdateCheck = last;
            });
        // Recording starts before the window is built, so a box shown during construction would be
        // caught as well.
        CInfoDlgWin::startRecording();
        makeWindow();
        if (sent) {
            // Waiting for the request comes first. An empty m_versionCheck by itself could also
            // mean that no check was ever started.
            PK_TRY_WORK_COMPARE(versionRequests(), 1);
            // The reply is handled when the request is no longer held.
            PK_TRY_WORK_VERIFY(!c()->m_versionCheck);
            QVERIFY(m_server->rawRequests.first().contains("User-Agent: Check for updates"));
        } else {
            // The decision is made while the window is built: nothing is under way.
            QVERIFY(!c()->m_versionCheck);
            QCOMPARE(m_server->requests.size(), 0);
        }
        // A new stamp is about now, at least two hours after last in these rows. The margin of 60
        // seconds keeps rounding of the stored time from passing for a new stamp.
        QCOMPARE(c()->m_settings->lastUpdateCheck > last.addSecs(60), stamped);
        // The silent check shows nothing: not "up to date", not a failure.
        QCOMPARE(askedTexts(), QStringList());
    }

    // "Check for updates" says what came of it: up to date, a reply that is
    // no version or an error page (not understood), or no server at all
    // (not reached). Only a version reply stamps the last check time.
    void userCheck_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("equal") << QByteArray("50c0b;5.12.11") << 200 << kUpToDate << true;
        // The literal is split because "\060" would be read as one octal escape. The bytes after
        // the NUL hold a higher version, so reading past it would bring up an offer in place of
        // "up to date".
        QTest::newRow("NUL byte") << QByteArray("50c0b;\0" "60000;", 13) << 200 << kUpToDate << true;
        QTest::newRow("single field") << QByteArray("60000") << 200 << kNotUnderstood << false;
        QTest::newRow("not a version") << QByteArray("hello;world;again") << 200 << kNotUnderstood << false;
        // The body alone would be a newer version; the status 500 must win over it.
        QTest::newRow("error page") << QByteArray("60000;x") << 500 << kNotUnderstood << false;
        QTest::newRow("404") << QByteArray("<html>gone</html>") << 404 << kNotUnderstood << false;
        // Status 0 is a mark for userCheck to point the address at a closed port, not something a
        // server sends.
        QTest::newRow("nothing listens") << QByteArray() << 0 << kNotReached << false;
    }

    void userCheck()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(bool, stamped);
        m_server->answer("/qvdupd2.php", body, status);
        // One hour ago is not due on a daily interval, so no start-up check runs and the one
        // handled signal belongs to the user's click.
        const QDateTime last = QDateTime::currentDateTimeUtc().addSecs(-3600);
        configure(1, last);
        if (status == 0) {
            const QString address = QStringLiteral("http://127.0.0.1:%1").arg(CCannedServer::closedPort());
            writeSettings([&](CAppSettings &s) {
                CServiceAddresses::setAddress(&s, QLatin1String(CServiceAddresses::kUpdateServer), address);
            });
        }
        makeWindow();
        CInfoDlgWin::startRecording();
        // The spy is connected before the trigger, so a result that arrives quickly is not missed.
        QSignalSpy handled(c(), &CVuzerized::updateCheckFinished);
        QVERIFY(c()->m_actCheckForUpdates->isEnabled());
        c()->m_actCheckForUpdates->trigger();
        QVERIFY(handled.wait(pkWorkCeilingMs()));
        const QStringList texts = askedTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().startsWith(shown), qPrintable(texts.first()));
        if (status == 404)
            QVERIFY2(texts.first().contains(QStringLiteral("404")), qPrintable(texts.first()));
        QCOMPARE(c()->m_settings->lastUpdateCheck > last.addSecs(60), stamped);
        // The busy state has to end after failures too, not just after a good reply.
        QVERIFY(!c()->m_busy);
    }

    // The answer to a reply that is no version, as the user sees it: the
    // real box, its words drawn.
    void userCheckAnswerIsShown()
    {
        m_server->answer("/qvdupd2.php", QByteArray("hello;world;again"), 200);
        configure(1, QDateTime::currentDateTimeUtc().addSecs(-3600));
        makeWindow();
        // Takes back the scripting that init installed, so that the real box opens and can be
        // drawn.
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        CModalDriver driver;
        sInfoBoxShot box;
        // The box follows the version check: long work.
        pkShootNextInfoBox(driver, &box, "Update", "updatecheck-notunderstood.png", pkWorkCeilingMs());
        QSignalSpy handled(c(), &CVuzerized::updateCheckFinished);
        c()->m_actCheckForUpdates->trigger();
        // The signal may already have come by the time trigger returns, and wait counts new
        // signals only, hence the look at the count first.
        QVERIFY(handled.count() == 1 || handled.wait(pkWorkCeilingMs()));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(kNotUnderstood), qPrintable(box.text));
    }

    void notConfiguredSaysSo()
    {
        makeWindow();
        CInfoDlgWin::startRecording();
        c()->m_actCheckForUpdates->trigger();
        // Without a server nothing is sent: the answer is immediate.
        const QStringList texts = askedTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().contains(QStringLiteral("is not configured")));
    }

    // A newer version: "Manual Download" opens the download page, "Close"
    // does nothing.
    void offerChoices()
    {
        m_server->page("/qvdupd2.php", "50c0c;5.12.12");
        // A check stamped now is not due, so the requests in this test come from onUpdate.
        configure(1, QDateTime::currentDateTimeUtc());
        makeWindow();
        // Answers are button positions: 0 is "Manual Download", 1 is "Update Now", and -1 closes
        // the box without a choice.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        CUiSeam::setScriptedPaths({});
        QSignalSpy handled(c(), &CVuzerized::updateCheckFinished);
        c()->onUpdate();
        QVERIFY(handled.wait(pkWorkCeilingMs()));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        const CInfoDlgWin::sAsked offer = CInfoDlgWin::askedBoxes().first();
        QCOMPARE(offer.title, QStringLiteral("Ostrel Veruz Pellinor Kavest Update"));
        QVERIFY(offer.buttons.contains(QStringLiteral("Update Now")));
        QCOMPARE(CUiSeam::calls().size(), 1);
        QCOMPARE(CUiSeam::calls().first().url, QUrl(m_server->base() + "/download.html"));

        // The new script starts the list of boxes over, so one box is expected again. The recorded
        // calls go on from before, so a count still at one shows that closing opened no page.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        c()->onUpdate();
        QVERIFY(handled.wait(pkWorkCeilingMs()));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CUiSeam::calls().size(), 1);
        QVERIFY(!m_server->requests.contains(QStringLiteral("/files/ostrel-veruz-pk-update.pkg")));
    }

    // Failures say "Update error" and keep the window open; a cancel says
    // nothing. A package that stalls, drips or never ends is cut by its
    // limits, and the endless one never sits in memory.
    void updateFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("installer fails") << "installer";
        QTest::newRow("installer missing") << "missing";
        QTest::newRow("package 404") << "404";
        QTest::newRow("stall") << "stall";
        QTest::newRow("one byte a second") << "drip";
        QTest::newRow("endless") << "endless";
        QTest::newRow("plain http elsewhere") << "insecure";
        QTest::newRow("cancel") << "cancel";
    }

    void updateFailures()
    {
        QFETCH(QString, failure);
        m_server->page("/qvdupd2.php", "50c0c;5.12.12");
        const QString packagePath = QStringLiteral("/files/ostrel-veruz-pk-update.pkg");
        CCannedServer::Answer shaped;
        shaped.type = "application/octet-stream";
        shaped.body = kPackage;
        // A reference to the shared limits, so the changes below take effect for the download
        // itself. cleanup undoes them.
        CDownloadLimits &limits = COnlineLimits::current().updatePackage;
        if (failure == "stall" || failure == "cancel") {
            shaped.stall = true;
            m_server->answer(packagePath, shaped);
            // A time-out against a server that sends nothing may be short;
            // the cancel must come first (its time-out is the work ceiling).
            if (failure == "stall")
                limits.idleMs = 500;
        } else if (failure == "drip") {
            // A byte each second keeps data moving, so the limit on the whole transfer is
            // shortened here and not the one on silence.
            shaped.dripBytes = 1;
            shaped.dripIntervalMs = 1000;
            m_server->answer(packagePath, shaped);
            limits.deadlineMs = 3000;
        } else if (failure == "endless") {
            shaped.endless = true;
            m_server->answer(packagePath, shaped);
            // The cap lies above the 100 MB of growth allowed below. A download collected in
            // memory would pass that bound before reaching the cap, so the row can tell streaming
            // from collecting.
            limits.maxBytes = qint64(160) * 1024 * 1024;
        } else if (failure != "404") {
            m_server->page(packagePath, kPackage, "application/octet-stream");
        }
        // Made in each row, also where no installer should run, because this call clears the old
        // argument log.
        QString installer = fakeInstaller(failure == "installer" ? 3 : 0);
        if (failure == "missing")
            installer = m_tools.filePath("no-such-installer");
        configure(1, QDateTime::currentDateTimeUtc(), installer);
        // The package stays available on the local server, but the maker address now names another
        // host over plain http. The .invalid domain is reserved and never resolves.
        if (failure == "insecure")
            writeSettings([](CAppSettings &s) {
                CServiceAddresses::setAddress(&s, QLatin1String(CServiceAddresses::kMakerSite),
                                              "http://updates.invalid/");
            });
        makeWindow();
        m_window->show();
        // Cancel once the package is asked for: the window's own cancel.
        QTimer poll;
        // Runs inside the event loop of the wait below. It holds off until the server has seen the
        // package request, so the cancel hits a running download and not the version check.
        connect(&poll, &QTimer::timeout, this, [&]() {
            if (failure != "cancel" || !m_server->requests.contains(packagePath))
                return;
            poll.stop();
            c()->m_progress->cancel();
        });
        poll.start(20);
        CPeakMemory memory;
        // The first answer picks "Update Now" in the offer, the second closes the error box. The
        // cancel row never uses the second.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(1), CInfoDlgWin::sAnswer(0)});
        QSignalSpy handled(c(), &CVuzerized::updateCheckFinished);
        c()->onUpdate();
        const QStringList expected = failure == "cancel" ? QStringList() : QStringList{kUpdateError};
        // The download runs inside the handling of the version reply.
        QVERIFY(handled.wait(pkWorkCeilingMs()));
        // The first box is the offer and is skipped. What remains must be one error, or nothing
        // after a cancel.
        QCOMPARE(askedTexts().mid(1), expected);
        QVERIFY(m_window->isVisible());
        QVERIFY(!c()->m_progress->isVisible());
        QVERIFY(!c()->m_busy);
        if (failure == "endless")
            QVERIFY2(memory.growthMB() < 100.0, qPrintable(QString::number(memory.growthMB())));
        // The installer setting has no options here, so the package path is the one argument.
        if (failure == "installer")
            QCOMPARE(recordedArguments().size(), 1);
        // In these rows no complete package was accepted, so the installer must not have been
        // started.
        if (failure != "installer" && failure != "missing")
            QVERIFY(recordedArguments().isEmpty());
    }

    // "Update Now": the package lands in a private folder and goes to the
    // installer as one argument; success closes the window.
    void updateNowInstalls()
    {
        m_server->page("/qvdupd2.php", "50c0c;5.12.12");
        m_server->page("/files/ostrel-veruz-pk-update.pkg", kPackage, "application/octet-stream");
        // The quotes must survive as grouping: --install and two words reach the script as two
        // arguments, with the package path added as the third.
        configure(1, QDateTime::currentDateTimeUtc(), fakeInstaller(0) + " --install \"two words\"");
        makeWindow();
        m_window->show();
        // The window has to be up first, or its being hidden later would not prove that the update
        // closed it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPkEventCeilingMs));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(1)});
        c()->onUpdate();
        PK_TRY_WORK_VERIFY(!m_window->isVisible());
        QCOMPARE(askedTexts().size(), 1); // the offer only
        const QString package = c()->lastUpdatePackage();
        QCOMPARE(recordedArguments(), (QStringList{"--install", "two words", package}));
        QCOMPARE(QFileInfo(package).fileName(), QStringLiteral("ostrel_vuzerized_update.pkg"));
        // Read from what the script noted during its run, since the folder no longer exists. 700
        // means that the owner alone can enter it.
        QFile mode(m_tools.filePath("mode.txt"));
        QVERIFY(mode.open(QIODevice::ReadOnly));
        QCOMPARE(mode.readAll().trimmed(), QByteArray("700"));
        QFile copy(m_tools.filePath("copy.bin"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), kPackage);
        // The private folder goes once the installer is done.
        QVERIFY(!QFileInfo::exists(package));
        // Closing the window asked the application to quit; a pass through
        // its loop clears that, so later local loops run again (posted: the
        // loop ends at its first turn; no clock is involved).
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        qApp->exec();
    }
};

// The moc include after this line supplies the meta-object code, needed because the Q_OBJECT class
// is declared in a .cpp file.
PK_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
