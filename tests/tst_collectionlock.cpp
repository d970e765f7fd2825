// A collection open in one program is marked by a lock file beside it: a
// second program opening it warns before it goes on, a lock left by a
// program that is gone is taken over without a word, and the lock goes when
// the window closes. Whatever else has the lock's name (an empty or damaged
// file, a huge one, a pipe, a link, a copy of a live lock, a stale lock in a
// folder that became read-only) neither warns nor hangs the open; a lock of
// another host, or one a running program holds, still warns. A program that
// opened a collection anyway takes its lock once it is free. Another host's
// lock names its file and is taken over when the user says so, that very
// lock only. The lock file is no collection to the picture clean-up and no
// part of a backup.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "collectionchild.h"
#include "hangguard.h"
#include "heldlockfile.h"
#include "smalldisk.h"
#include "collectionwindowcase.h"
#include "collectionfiles.h"
#include "collection/collectionlock.h"
#include "collection/unnamedpictures.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "infoboxshot.h"
#include "picturecollection.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "platform/systemsources.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "settings/translate.h"
#include "testenv.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The warning a second program shows, as the user reads it.
QString warningFor(qint64 pid, const QString &program = QString(), const QString &host = QString())
{
    return tr_("Warning") + QStringLiteral(": ")
           + tr_("This collection is already open in another program.") + QStringLiteral("\r\n")
           + tr_("Program:") + QLatin1Char(' ')
           + (program.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : program)
           + QStringLiteral(" (") + tr_("process") + QLatin1Char(' ') + QString::number(pid)
           + QStringLiteral(", ") + (host.isEmpty() ? QSysInfo::machineHostName() : host)
           + QStringLiteral(")\r\n")
           + tr_("Changes saved in one program will replace those saved in the other.")
           + QStringLiteral("\r\n") + tr_("Would you like to open it anyway?");
}

// The warning about another host's lock, whose program this one cannot
// see: it names the lock file, says when it may go and offers to take it
// over.
QString otherHostWarningFor(qint64 pid, const QString &program, const QString &host, const QString &lockFile)
{
    return tr_("Warning") + QStringLiteral(": ")
           + tr_("This collection is already open in another program.") + QStringLiteral("\r\n")
           + tr_("Program:") + QLatin1Char(' ') + program + QStringLiteral(" (") + tr_("process") + QLatin1Char(' ')
           + QString::number(pid) + QStringLiteral(", ") + host + QStringLiteral(")\r\n") + tr_("Lock file:")
           + QStringLiteral("\r\n") + lockFile + QStringLiteral("\r\n")
           + tr_("When the collection is not open on %1 (its program was closed, or that computer stopped), "
                 "the lock file may be removed.")
                 .arg(host)
           + QStringLiteral("\r\n") + tr_("\"Take Over\" removes it and opens the collection with this program's lock.")
           + QStringLiteral("\r\n") + tr_("Changes saved in one program will replace those saved in the other.")
           + QStringLiteral("\r\n") + tr_("Would you like to open it anyway?");
}

// A lock file as earlier versions wrote it: process id, program, host.
QByteArray earlierLock(qint64 pid, const QString &host)
{
    return QByteArray::number(pid) + "\nkavest\n" + host.toUtf8() + "\n";
}

// The id of a process that is gone.
qint64 goneProcess()
{
    QProcess process;
    process.start(QStringLiteral("true"), QStringList());
    const qint64 pid = process.waitForStarted(kPkEventCeilingMs) ? process.processId() : 0;
    process.waitForFinished(pkWorkCeilingMs());
    return pid;
}

} // namespace

class TestCollectionLock : public QObject, public CCollectionWindowCase
{
    Q_OBJECT

    QString lockOf(const QString &relative) const { return CCollectionLock::lockPath(path(relative)); }

private slots:
    void init() { QVERIFY(startEach()); }
    void cleanup() { endEach(); }

    // The lock itself: a hidden file beside the collection, held once;
    // whoever comes second learns who holds it; it goes with its holder.
    void lockIsHeldOnce()
    {
        const QString file = path("c.qvd");
        QCOMPARE(CCollectionLock::lockPath(file), path(".~lock.c.qvd#"));
        std::unique_ptr<CCollectionLock> first(new CCollectionLock(file));
        QCOMPARE(first->take(), CCollectionLock::kHeld);
        QVERIFY(QFileInfo::exists(path(".~lock.c.qvd#")));
        CCollectionLock second(file);
        QCOMPARE(second.take(), CCollectionLock::kHeldElsewhere);
        qint64 pid = 0;
        QString host, program;
        QVERIFY(second.holder(&pid, &host, &program));
        QCOMPARE(pid, QCoreApplication::applicationPid());
        QCOMPARE(host, QSysInfo::machineHostName());
        first.reset();
        QVERIFY(!QFileInfo::exists(path(".~lock.c.qvd#")));
        QCOMPARE(second.take(), CCollectionLock::kHeld);
        // Another collection in the same folder has a lock of its own.
        CCollectionLock other(path("c.other.qvd"));
        QCOMPARE(other.take(), CCollectionLock::kHeld);
    }

    void secondProgramIsWarned_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("open it anyway") << 0;
        QTest::newRow("do not open it") << -1;
        QTest::newRow("box closed") << int(CInfoDlgWin::sAnswer::Closed);
    }
    // Another running program has "c.qvd" open: opening it here first says
    // so. Going on opens it without taking the lock; stopping keeps the
    // collection that was open.
    void secondProgramIsWarned()
    {
        QFETCH(int, answer);
        writePictureCollection(path("a.qvd"), 1, 0);
        writePictureCollection(path("c.qvd"), 2, 0);
        QVERIFY(open(path("a.qvd")));
        QVERIFY(QFileInfo::exists(lockOf("a.qvd")));

        CCollectionChild program;
        QVERIFY(program.start(path("c.qvd"), QString(), m_dir->path()));
        QVERIFY(program.waitReady());
        QVERIFY(QFileInfo::exists(lockOf("c.qvd")));

        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        const bool opened = open(path("c.qvd"));
        QCOMPARE(askedTexts(), QStringList({warningFor(program.pid())}));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().buttons, QStringList({tr_("Yes"), tr_("No")}));
        QCOMPARE(opened, answer == 0);
        if (answer == 0) {
            QCOMPARE(c()->m_doc->items.size(), 2);
            // The other program keeps its lock; this one's old lock is gone.
            QVERIFY(!c()->m_collectionLock);
            QVERIFY(!QFileInfo::exists(lockOf("a.qvd")));
        } else {
            QCOMPARE(c()->m_loadedFileName, QStringLiteral("a.qvd"));
            QCOMPARE(c()->m_dataFile->fileName, QStringLiteral("a.qvd"));
            QCOMPARE(c()->m_doc->items.size(), 1);
            QVERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
        }
        program.send("quit");
        QVERIFY(program.finish());
        QVERIFY(!QFileInfo::exists(lockOf("c.qvd")));
    }

    // The warning as the user sees it: the real box, its lines drawn.
    void warningIsShown()
    {
        writePictureCollection(path("c.qvd"), 2, 0);
        CCollectionChild program;
        QVERIFY(program.start(path("c.qvd"), QString(), m_dir->path()));
        QVERIFY(program.waitReady());
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        driver.act([&](QWidget *w) { box = pkShootInfoBox(w, "collectionlock-warning.png"); }, tr_("Warning"))
            .click(tr_("Yes"), tr_("Warning"));
        driver.start(kPkEventCeilingMs);
        QVERIFY(open(path("c.qvd")));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(tr_("This collection is already open in another program."))
                     && box.text.contains(tr_("Would you like to open it anyway?")),
                 qPrintable(box.text));
        program.send("quit");
        QVERIFY(program.finish());
    }

    // A program that was stopped dead left its lock: the next open takes it
    // over without a question, and closing the window releases it.
    void lockOfAStoppedProgramIsTakenOver()
    {
        writePictureCollection(path("c.qvd"), 2, 0);
        CCollectionChild program;
        QVERIFY(program.start(path("c.qvd"), QString(), m_dir->path()));
        QVERIFY(program.waitReady());
        program.kill();
        QVERIFY(QFileInfo::exists(lockOf("c.qvd")));

        QVERIFY(open(path("c.qvd")));
        QCOMPARE(askedTexts(), QStringList());
        QVERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
        CCollectionLock probe(path("c.qvd"));
        QCOMPARE(probe.take(), CCollectionLock::kHeldElsewhere);
        qint64 pid = 0;
        QVERIFY(probe.holder(&pid, nullptr, nullptr));
        QCOMPARE(pid, QCoreApplication::applicationPid());

        // Reopening the collection this window holds asks nothing either.
        QVERIFY(open(path("c.qvd")));
        QCOMPARE(askedTexts(), QStringList());

        m_window.reset();
        QVERIFY(!QFileInfo::exists(lockOf("c.qvd")));
    }

    void strangeLockFilesAreTakenOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty (a crash right after creating it)") << "empty";
        QTest::newRow("garbage bytes") << "garbage";
        QTest::newRow("50 MB naming this process") << "huge";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a link to a file") << "link";
        QTest::newRow("an earlier version's lock of a gone process") << "earlier";
        QTest::newRow("a copy of the folder made while open") << "copy";
    }
    // Whatever has the lock's name without a running program of this host
    // holding it: the open asks nothing, does not hang, and this program
    // holds the lock afterwards (a link's target stays as it was).
    void strangeLockFilesAreTakenOver()
    {
        QFETCH(QString, kind);
        QString file = path("c.qvd");
        writePictureCollection(file, 2, 0);
        const QString lock = lockOf("c.qvd");
        CCollectionChild program;
        if (kind == QLatin1String("empty")) {
            QVERIFY(writeFile(lock, QByteArray()));
        } else if (kind == QLatin1String("garbage")) {
            QByteArray bytes;
            for (int i = 0; i < 3000; ++i)
                bytes.append(char((i * 7919) % 256));
            QVERIFY(writeFile(lock, bytes));
        } else if (kind == QLatin1String("huge")) {
            // The first lines name this very process, which does not hold it.
            QVERIFY(writeFile(lock, QByteArray::number(QCoreApplication::applicationPid()) + "\n"
                                        + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8()
                                        + "\n" + QSysInfo::machineHostName().toUtf8() + "\n"
                                        + QByteArray(100000, 'x')));
            QVERIFY(::truncate(QFile::encodeName(lock).constData(), 50 << 20) == 0);
        } else if (kind == QLatin1String("pipe")) {
            QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0644) == 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(writeFile(path("elsewhere"), "not a lock"));
            QVERIFY(QFile::link(path("elsewhere"), lock));
        } else if (kind == QLatin1String("earlier")) {
            const qint64 gone = goneProcess();
            QVERIFY(gone > 0);
            QVERIFY(writeFile(lock, earlierLock(gone, QSysInfo::machineHostName())));
        } else if (kind == QLatin1String("copy")) {
            // A running program has the original open while its folder is
            // copied, lock file and all.
            QVERIFY(program.start(file, QString(), m_dir->path()));
            QVERIFY(program.waitReady());
            QVERIFY(QFileInfo::exists(lock));
            QVERIFY(QDir().mkpath(path("copy")));
            QVERIFY(QFile::copy(file, path("copy/c.qvd")));
            QVERIFY(QFile::copy(lock, path("copy/.~lock.c.qvd#")));
            file = path("copy/c.qvd");
        }

        {
            CHangGuard guard(QStringLiteral("opening a collection with an odd lock file"));
            QVERIFY(open(file));
        }
        QCOMPARE(askedTexts(), QStringList());
        QVERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
        CCollectionLock probe(file);
        QCOMPARE(probe.take(), CCollectionLock::kHeldElsewhere);
        qint64 pid = 0;
        QVERIFY(probe.holder(&pid, nullptr, nullptr));
        QCOMPARE(pid, QCoreApplication::applicationPid());
        QVERIFY(QFileInfo(CCollectionLock::lockPath(file)).size() < 4096);
        if (kind == QLatin1String("link"))
            QCOMPARE(readFile(path("elsewhere")), QByteArray("not a lock"));
        if (kind == QLatin1String("copy")) {
            // The original's program still holds its own lock.
            program.send("lock");
            QCOMPARE(program.nextLine(), QByteArray("held"));
            program.send("quit");
            QVERIFY(program.finish());
        }
    }

    void heldLocksStillWarn_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("flocked");
        QTest::addColumn<QString>("shownHost");
        QTest::addColumn<QString>("shownProgram");
        QTest::addColumn<bool>("otherHost"); // named with its file, and offered to take over
        QTest::newRow("another host")
            << earlierLock(4242, QStringLiteral("other-host.example")) << false
            << "other-host.example" << "kavest" << true;
        QTest::newRow("another host with a hostile name")
            << QByteArray("4242\nkav\x01" "est\n" + QByteArray(5000, 'h') + "\x7f\n") << false
            << QString(255, QLatin1Char('h')) << "kav?est" << true;
        QTest::newRow("another host's lock a program of this host holds")
            << earlierLock(4242, QStringLiteral("other-host.example")) << true
            << "other-host.example" << "kavest" << false;
        QTest::newRow("an earlier version, still running here")
            << earlierLock(4242, QSysInfo::machineHostName()) << true
            << QSysInfo::machineHostName() << "kavest" << false;
    }
    // A lock written on another host (whose programs this one cannot see)
    // or held by a running program of this host warns, naming the holder as
    // the lock file says it, cut to a printable line. Only another host's
    // lock that no program of this host holds is named with its file and
    // offered to take over.
    void heldLocksStillWarn()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, flocked);
        QFETCH(QString, shownHost);
        QFETCH(QString, shownProgram);
        QFETCH(bool, otherHost);
        writePictureCollection(path("c.qvd"), 2, 0);
        QVERIFY(writeFile(lockOf("c.qvd"), contents));
        std::unique_ptr<CHeldLockFile> holder;
        if (flocked) {
            holder.reset(new CHeldLockFile(lockOf("c.qvd")));
            QVERIFY(holder->held());
        }
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        QVERIFY(!open(path("c.qvd")));
        QCOMPARE(askedTexts(), QStringList({otherHost ? otherHostWarningFor(4242, shownProgram, shownHost, lockOf("c.qvd"))
                                                      : warningFor(4242, shownProgram, shownHost)}));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().buttons,
                 otherHost ? QStringList({tr_("Yes"), tr_("Take Over"), tr_("No")})
                           : QStringList({tr_("Yes"), tr_("No")}));
        // Nothing of the other's lock changed.
        QCOMPARE(readFile(lockOf("c.qvd")), contents);
    }

    void anotherHostsLockIsTakenOverOnlyWhenAsked_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("take it over") << 1;
        QTest::newRow("open it anyway") << 0;
        QTest::newRow("do not open it") << -1;
        QTest::newRow("box closed") << int(CInfoDlgWin::sAnswer::Closed);
    }
    // A program of another host that is gone (a machine that crashed) left
    // its lock: every open warns, until the user takes the lock over. Then
    // this window holds the collection's lock (a second program is warned,
    // naming this one) and nothing else in the folder changed; closing the
    // window releases it. Opened anyway, the other host's lock stays as it
    // was; not opened, the collection that was open stays.
    void anotherHostsLockIsTakenOverOnlyWhenAsked()
    {
        QFETCH(int, answer);
        writePictureCollection(path("a.qvd"), 1, 0);
        writePictureCollection(path("c.qvd"), 2, 0);
        const QByteArray other = earlierLock(4242, QStringLiteral("crashed-host.example"));
        QVERIFY(writeFile(lockOf("c.qvd"), other));
        QVERIFY(writeFile(path("c.qvd.000"), "previous"));
        QVERIFY(open(path("a.qvd")));
        const QStringList before = fileTree(m_dir->path());

        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        const bool opened = open(path("c.qvd"));
        QCOMPARE(askedTexts(), QStringList({otherHostWarningFor(4242, QStringLiteral("kavest"),
                                                                QStringLiteral("crashed-host.example"),
                                                                lockOf("c.qvd"))}));
        QCOMPARE(opened, answer == 0 || answer == 1);
        if (answer == 1) {
            QVERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
            const CCollectionLock::sHolder now = CCollectionLock::parse(readFile(lockOf("c.qvd")));
            QCOMPARE(now.pid, QCoreApplication::applicationPid());
            QCOMPARE(now.host, QSysInfo::machineHostName());
            CCollectionLock second(path("c.qvd"));
            QCOMPARE(second.take(), CCollectionLock::kHeldElsewhere);
            QVERIFY(!second.isOfAnotherHost());
        } else {
            QCOMPARE(readFile(lockOf("c.qvd")), other);
            QCOMPARE(c()->m_loadedFileName, answer == 0 ? QStringLiteral("c.qvd") : QStringLiteral("a.qvd"));
            QCOMPARE(c()->m_collectionLock && c()->m_collectionLock->held(), answer != 0);
        }
        // Nothing else changed but the lock of the collection that went.
        QStringList after = fileTree(m_dir->path());
        QStringList expected = before;
        if (answer == 0 || answer == 1)
            expected.removeAll(QFileInfo(lockOf("a.qvd")).fileName());
        QCOMPARE(after, expected);
        QCOMPARE(readFile(path("c.qvd.000")), QByteArray("previous"));

        // When the window closes, a lock it took over goes with it.
        m_window.reset();
        QCOMPARE(QFileInfo::exists(lockOf("c.qvd")), answer != 1);
    }

    void takeOverTakesOnlyTheLockSeen_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("state"); // what takeOver() gives
        QTest::addColumn<bool>("replaced"); // the lock file is this program's afterwards
        QTest::newRow("nothing changed") << "nothing" << int(CCollectionLock::kHeld) << true;
        QTest::newRow("a program of this host holds it now") << "flocked" << int(CCollectionLock::kHeldElsewhere) << false;
        QTest::newRow("another host's program wrote a new one") << "rewritten" << int(CCollectionLock::kHeldElsewhere) << false;
        QTest::newRow("its holder changed in place") << "changed" << int(CCollectionLock::kHeldElsewhere) << false;
        QTest::newRow("it went") << "removed" << int(CCollectionLock::kHeld) << true;
        QTest::newRow("a link to a file of the user's in its place") << "link" << int(CCollectionLock::kHeld) << true;
    }
    // The user's word takes over that very lock, never another: what
    // stands under the lock's name when the user answers is judged again,
    // and only the same file, unchanged, with no program of this host
    // holding it, goes. A link in its place goes itself, never its target.
    void takeOverTakesOnlyTheLockSeen()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, state);
        QFETCH(bool, replaced);
        writePictureCollection(path("c.qvd"), 2, 0);
        const QByteArray seen = earlierLock(4242, QStringLiteral("crashed-host.example"));
        QVERIFY(writeFile(lockOf("c.qvd"), seen));
        QVERIFY(writeFile(path("notes.txt"), "the user's"));
        CCollectionLock lock(path("c.qvd"));
        QCOMPARE(lock.take(), CCollectionLock::kHeldElsewhere);
        QVERIFY(lock.isOfAnotherHost());

        std::unique_ptr<CHeldLockFile> holder;
        QByteArray now = seen;
        if (meanwhile == QLatin1String("flocked")) {
            holder.reset(new CHeldLockFile(lockOf("c.qvd")));
            QVERIFY(holder->held());
        } else if (meanwhile == QLatin1String("rewritten")) {
            now = earlierLock(5151, QStringLiteral("crashed-host.example"));
            QVERIFY(QFile::remove(lockOf("c.qvd")));
            QVERIFY(writeFile(lockOf("c.qvd"), now));
        } else if (meanwhile == QLatin1String("changed")) {
            now = earlierLock(4243, QStringLiteral("crashed-host.example"));
            QVERIFY(writeFile(lockOf("c.qvd"), now));
        } else if (meanwhile == QLatin1String("removed")) {
            QVERIFY(QFile::remove(lockOf("c.qvd")));
        } else if (meanwhile == QLatin1String("link")) {
            QVERIFY(QFile::remove(lockOf("c.qvd")));
            QVERIFY(QFile::link(path("notes.txt"), lockOf("c.qvd")));
        }

        QCOMPARE(int(lock.takeOver()), state);
        QCOMPARE(lock.held(), replaced);
        if (replaced)
            QCOMPARE(CCollectionLock::parse(readFile(lockOf("c.qvd"))).pid, QCoreApplication::applicationPid());
        else
            QCOMPARE(readFile(lockOf("c.qvd")), now);
        QCOMPARE(readFile(path("notes.txt")), QByteArray("the user's"));
    }

    // The take-over answered while the lock changed (another program of
    // this host took the collection meanwhile): the window says the lock
    // was not taken over, opens nothing and removes nothing.
    void takeOverOfALockThatChangedIsRefused()
    {
        writePictureCollection(path("a.qvd"), 1, 0);
        writePictureCollection(path("c.qvd"), 2, 0);
        QVERIFY(writeFile(lockOf("c.qvd"), earlierLock(4242, QStringLiteral("crashed-host.example"))));
        QVERIFY(open(path("a.qvd")));
        CInfoDlgWin::clearScript();
        std::unique_ptr<CHeldLockFile> holder;
        CModalDriver driver;
        sInfoBoxShot refusal;
        driver.act([&](QWidget *) { holder.reset(new CHeldLockFile(lockOf("c.qvd"))); }, tr_("Warning"))
            .click(tr_("Take Over"), tr_("Warning"))
            .act([&](QWidget *w) { refusal = pkShootInfoBox(w, "collectionlock-takeover-refused.png"); },
                 tr_("Warning"))
            .click(tr_("Ok"), tr_("Warning"));
        driver.start(kPkEventCeilingMs);
        QVERIFY(!open(path("c.qvd")));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(holder && holder->held());
        QVERIFY2(refusal.text.contains(tr_("The lock was not taken over: another program holds it now.")),
                 qPrintable(refusal.text));
        QCOMPARE(c()->m_loadedFileName, QStringLiteral("a.qvd"));
        QCOMPARE(readFile(lockOf("c.qvd")), earlierLock(4242, QStringLiteral("crashed-host.example")));
    }

    // The other host's lock box as the user sees it: the real box, its
    // lines drawn, the lock file named; "Take Over" opens the collection
    // with this window's lock.
    void anotherHostsLockBoxIsShown()
    {
        writePictureCollection(path("c.qvd"), 2, 0);
        QVERIFY(writeFile(lockOf("c.qvd"), earlierLock(4242, QStringLiteral("crashed-host.example"))));
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        driver.act([&](QWidget *w) { box = pkShootInfoBox(w, "collectionlock-otherhost.png"); }, tr_("Warning"))
            .click(tr_("Take Over"), tr_("Warning"));
        driver.start(kPkEventCeilingMs);
        QVERIFY(open(path("c.qvd")));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(lockOf("c.qvd")) && box.text.contains(QStringLiteral("crashed-host.example"))
                     && box.text.contains(tr_("Would you like to open it anyway?")),
                 qPrintable(box.text));
        QVERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
    }

    // A stale lock in a folder that became read-only cannot be removed:
    // the collection opens without a question and without a lock.
    void staleLockInAReadOnlyFolder()
    {
        CSmallDisk disk(path(QStringLiteral("disk")), 1024);
        PK_SMALL_DISK_OR_SKIP(disk);
        const QString file = disk.path() + QStringLiteral("/c.qvd");
        writePictureCollection(file, 2, 0);
        const qint64 gone = goneProcess();
        QVERIFY(gone > 0);
        const QByteArray stale = earlierLock(gone, QSysInfo::machineHostName());
        QVERIFY(writeFile(CCollectionLock::lockPath(file), stale));
        QVERIFY(disk.setReadOnly(true));

        QVERIFY(open(file));
        QCOMPARE(askedTexts(), QStringList());
        QVERIFY(!c()->m_collectionLock);
        QCOMPARE(readFile(CCollectionLock::lockPath(file)), stale);
        // A second program is not warned either.
        CCollectionLock second(file);
        QCOMPARE(second.take(), CCollectionLock::kUnavailable);
    }

    void openedAnywayTakesTheLockWhenFree_data()
    {
        QTest::addColumn<bool>("bySave");
        QTest::newRow("every few seconds") << false;
        QTest::newRow("at a save") << true;
    }
    // The window opened the collection anyway while another program held
    // it; once that program is gone the window holds the lock, and a third
    // program opening the collection is warned, naming the window.
    void openedAnywayTakesTheLockWhenFree()
    {
        QFETCH(bool, bySave);
        writePictureCollection(path("c.qvd"), 2, 0);
        CCollectionChild first;
        QVERIFY(first.start(path("c.qvd"), QString(), m_dir->path()));
        QVERIFY(first.waitReady());
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QVERIFY(open(path("c.qvd")));
        QCOMPARE(askedTexts(), QStringList({warningFor(first.pid())}));
        QVERIFY(!c()->m_collectionLock);
        first.send("quit");
        QVERIFY(first.finish());

        if (bySave) {
            QVERIFY(c()->m_lockRetryTimer);
            c()->m_lockRetryTimer->stop();
            c()->m_localRes->modified = true;
            QVERIFY(c()->OnSaveDoc());
            QVERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
        } else {
            PK_TRY_VERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
        }
        QVERIFY(!c()->m_lockRetryTimer->isActive());

        CCollectionChild third;
        QVERIFY(third.start(path("c.qvd"), QString(), m_dir->path()));
        QVERIFY(third.waitReady());
        third.send("asked");
        QCOMPARE(third.nextLine(),
                 QByteArray("asked ") + tr_("This collection is already open in another program.").toUtf8());
        third.send("quit");
        QVERIFY(third.finish());
    }

    // Saved under another name, the collection's lock follows it.
    void lockFollowsSaveUnderANewName()
    {
        writePictureCollection(path("c.qvd"), 2, 0);
        QVERIFY(open(path("c.qvd")));
        c()->m_dataFile->fileName = QStringLiteral("d.qvd");
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFileInfo::exists(lockOf("d.qvd")));
        QVERIFY(!QFileInfo::exists(lockOf("c.qvd")));
    }

    // While the lock stands beside the collection, a picture the collection
    // stopped naming still goes after its week (the lock is no sibling
    // collection that cannot be read), and a backup holds no lock file.
    void lockStaysOutOfCleanUpAndBackups()
    {
        writePictureCollection(path("c.qvd"), 2, 0, {{1}, {2}});
        for (int id : {1, 2})
            QVERIFY(writeFile(path("c/") + pictureName(id), "jpg"));
        QVERIFY(open(path("c.qvd")));
        QVERIFY(QFileInfo::exists(lockOf("c.qvd")));
        c()->m_doc->items.at(1)->values[1].imageList()->images.clear();
        for (int save = 0; save < 3; ++save) {
            // The third save comes a week after the second.
            if (save == 2)
                CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + CUnnamedPictures::kWaitMs);
            c()->m_localRes->modified = true;
            QVERIFY(c()->OnSaveDoc());
        }
        CSystemSources::reset();
        QVERIFY(QFileInfo::exists(path("c/") + pictureName(1)));
        QVERIFY(!QFileInfo::exists(path("c/") + pictureName(2)));

        const QString folder = path("backups");
        QVERIFY(QDir().mkpath(folder));
        CUiSeam::setScriptedPaths({{folder}});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c()->m_actBackupNow->trigger();
        const QStringList backedUp = fileTree(folder);
        QVERIFY2(!backedUp.isEmpty(), "no backup made");
        QVERIFY2(!backedUp.join(QLatin1Char('|')).contains(QLatin1String("lock")),
                 qPrintable(backedUp.join(QLatin1Char('|'))));
    }
};

PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestCollectionLock)

#include "tst_collectionlock.moc"
