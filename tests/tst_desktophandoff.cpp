// The hand-off of files and addresses to the desktop's programs, judged by
// how the launcher ends: a fake "xdg-open" first on the search path ends
// with 3 (Debian's xdg-open without a program for the file), 4 (the program
// it found failed), 0, another status, a crash, or runs on like one waiting
// for the viewer it started. When nothing took the file, the box says which
// of these happened and names its place or the address (pages handed on
// together: each address, in one box); the window goes on while the
// launcher runs; the file name or address reaches the launcher as one
// argument, whatever it holds.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "dialogs/desktophandoff.h"
#include "dialogs/infodlgwin.h"
#include "fakelauncher.h"
#include "seams/uiseam.h"
#include "seams/urllauncher.h"
#include "testenv.h"

namespace {
typedef CInfoDlgWin::sAnswer Answer;

// Status a fake launcher ends with to stand for a crash.
const int kCrash = -1;

QStringList askedTexts()
{
    QStringList texts;
    for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes())
        texts << asked.title + QStringLiteral(": ") + asked.text;
    return texts;
}

// Every launcher run has ended and its answer has been given (the answer is
// posted before the run deletes itself).
bool launchersDone()
{
    return qApp->findChildren<CUrlLauncher *>().isEmpty();
}

// Every launcher this process started has ended (gone, or ended and not yet
// collected), as the system's process list tells, without an event turn.
bool launchersEnded()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile file(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!entry.at(0).isDigit() || !file.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent ...": the name may hold anything; the
        // last ")" ends it.
        const QByteArray stat = file.readAll();
        const int open = stat.indexOf('(');
        const int close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (rest.size() >= 2 && rest.at(1) == self && stat.mid(open + 1, close - open - 1) == "xdg-open"
            && rest.at(0) != "Z")
            return false;
    }
    return true;
}
} // namespace

class TestDesktopHandOff : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // A file whose name a shell would read as commands.
    QString hostileFile()
    {
        const QString path = m_dir->path() + QStringLiteral("/report 1 $(touch pwned) ;'\" `touch pwned2`.pdf");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("%PDF-1.4\n");
        return path;
    }
    bool anythingRan() const
    {
        for (const QString &name : {QStringLiteral("pwned"), QStringLiteral("pwned2")}) {
            if (QFile::exists(m_dir->path() + QLatin1Char('/') + name) || QFile::exists(name))
                return true;
        }
        return false;
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
    }
    void cleanup()
    {
        // A launcher still running (one that waits for its viewer) ends
        // with its run.
        qDeleteAll(qApp->findChildren<CUrlLauncher *>());
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        m_dir.reset();
    }

    void launcherStatusDecides_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QString>("told"); // the box's first line; empty: no box
        // A launcher that fails on its own is told as no program as well.
        const QString none = QStringLiteral("No program to show this file was found.");
        QTest::newRow("no program for the file (3)") << 3 << false << none;
        QTest::newRow("the program for the file failed (4)")
            << 4 << false << "A program for this file was found, but it failed.";
        QTest::newRow("another failure (1)") << 1 << false << none;
        QTest::newRow("no such file (2)") << 2 << false << none;
        QTest::newRow("the launcher crashes") << kCrash << false << none;
        QTest::newRow("a program took it (0)") << 0 << false << QString();
        QTest::newRow("still running after the bound") << 0 << true << QString();
    }
    // A file handed on: the box when no program took it, saying what
    // happened and where the file is; no box when one did. The hand-off
    // returns at once and the window goes on until the launcher has ended.
    void launcherStatusDecides()
    {
        QFETCH(int, status);
        QFETCH(bool, hang);
        QFETCH(QString, told);
        CFakeLauncher launcher(status == kCrash ? 0 : status, hang, status == kCrash);
        QVERIFY(launcher.isReady());
        const QString path = hostileFile();
        QVERIFY(!path.isEmpty());
        CInfoDlgWin::setScriptedAnswers({Answer(0)});

        bool answered = false;
        bool taken = false;
        QElapsedTimer clock;
        clock.start();
        CDesktopHandOff::open(QUrl::fromLocalFile(path), QString(), nullptr, nullptr, [&](bool programTook) {
            answered = true;
            taken = programTook;
        });
        // Nothing waited: the answer comes through the event loop, which
        // runs meanwhile.
        QVERIFY(!answered);
        int turns = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, this, [&turns]() { ++turns; });
        turn.start(1);
        PK_TRY_WORK_VERIFY(answered);
        QVERIFY(turns > 0);
        QCOMPARE(taken, told.isEmpty());
        if (hang) {
            // Not before the bound: a launcher that waits is not judged early.
            // A lower bound only (a coarse timer may fire a little early): a
            // slow machine lengthens the time, never fails the check.
            QVERIFY2(clock.elapsed() >= CUrlLauncher::kBoundMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
        }
        QCOMPARE(launcher.calls(), QList<QStringList>{QStringList{path}});
        QVERIFY(!anythingRan());
        QCOMPARE(askedTexts(), told.isEmpty() ? QStringList()
                                              : QStringList{QStringLiteral("Information: ") + told
                                                            + QStringLiteral("\r\nThe file is: ") + path});
    }

    void addressesReachTheLauncherWhole_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("argument"); // empty: the launcher is not started
        QTest::addColumn<QString>("told");
        QTest::newRow("mail with blanks and line feeds")
            << "mailto:desk@maker.example.org?subject=Support request&body=line 1\nline 2"
            << "mailto:desk@maker.example.org?subject=Support%20request&body=line%201%0Aline%202"
            << "Information: No mail program was found.\r\nPlease write to: desk@maker.example.org";
        QTest::newRow("web page with shell characters")
            << "http://127.0.0.1:9/find?q=a;b&c=$(touch pwned)"
            << "http://127.0.0.1:9/find?q=a;b&c=$(touch%20pwned)"
            << "Information: No web browser was found.\r\nThe address is: http://127.0.0.1:9/find?q=a;b&c=$(touch pwned)";
        QTest::newRow("no scheme: could pass for an option")
            << "-n" << QString() << "Information: No web browser was found.\r\nThe address is: -n";
    }
    // Whatever an address holds, it is one argument of the launcher, never
    // read by a shell; one that names no scheme is not handed on at all.
    void addressesReachTheLauncherWhole()
    {
        QFETCH(QString, address);
        QFETCH(QString, argument);
        QFETCH(QString, told);
        CFakeLauncher launcher(3);
        QVERIFY(launcher.isReady());
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        bool answered = false;
        CDesktopHandOff::open(QUrl(address, QUrl::TolerantMode), QString(), nullptr, nullptr,
                              [&answered](bool) { answered = true; });
        PK_TRY_WORK_VERIFY(answered);
        QCOMPARE(launcher.arguments(), argument.isEmpty() ? QStringList() : QStringList{argument});
        QCOMPARE(askedTexts(), QStringList{told});
        QVERIFY(!anythingRan());
    }

    // A desktop without xdg-open: the toolkit's own hand-off answers (the
    // test platform has no desktop programs), and its refusal is told.
    void withoutLauncherTheToolkitAnswers()
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir->path()));
        CUiSeam::setOpenUrlRuns(true);
        const QString file = hostileFile();
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        bool answered = false;
        bool taken = true;
        CDesktopHandOff::open(QUrl::fromLocalFile(file), QString(), nullptr, nullptr, [&](bool programTook) {
            answered = true;
            taken = programTook;
        });
        PK_TRY_WORK_VERIFY(answered);
        qputenv("PATH", path);
        QVERIFY(!taken);
        QCOMPARE(askedTexts(), QStringList{QStringLiteral("Information: No program to show this file was found.\r\n"
                                                          "The file is: ")
                                           + file});
    }

    // The window that asked may be gone when the launcher ends: the box
    // still comes, standing alone.
    void boxOutlivesItsWindow()
    {
        CFakeLauncher launcher(3);
        QVERIFY(launcher.isReady());
        const QString file = hostileFile();
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QWidget *window = new QWidget;
        window->show();
        CDesktopHandOff::showWrittenFile(file, nullptr, window);
        delete window;
        PK_TRY_WORK_VERIFY(launchersDone());
        QCOMPARE(askedTexts(), QStringList{QStringLiteral("Information: No program to show this file was found.\r\n"
                                                          "The file is saved as: ")
                                           + file});
    }

    void kindsToldAsTheLauncherEnded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told"); // the box's first line
        QTest::newRow("page, no browser (3)") << "page" << 3 << "No web browser was found.";
        QTest::newRow("page, the browser failed (4)") << "page" << 4 << "A web browser was found, but it failed.";
        QTest::newRow("mail, no mail program (3)") << "mail" << 3 << "No mail program was found.";
        QTest::newRow("mail, the mail program failed (4)") << "mail" << 4 << "A mail program was found, but it failed.";
        QTest::newRow("folder, no file manager (3)") << "folder" << 3 << "No program to show folders was found.";
        QTest::newRow("folder, the file manager failed (4)")
            << "folder" << 4 << "A program to show folders was found, but it failed.";
        QTest::newRow("written file, no viewer (3)") << "written" << 3 << "No program to show this file was found.";
        QTest::newRow("written file, the viewer failed (4)")
            << "written" << 4 << "A program for this file was found, but it failed.";
    }
    // Every kind of hand-off says whether no program was found (3) or the
    // one found failed (4), and where the file is or which address to use.
    void kindsToldAsTheLauncherEnded()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, told);
        CFakeLauncher launcher(status);
        QVERIFY(launcher.isReady());
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QString where;
        if (kind == QLatin1String("written")) {
            const QString file = hostileFile();
            CDesktopHandOff::showWrittenFile(file, nullptr, nullptr);
            where = QStringLiteral("The file is saved as: ") + file;
        } else if (kind == QLatin1String("folder")) {
            CDesktopHandOff::open(QUrl::fromLocalFile(m_dir->path()), QString(), nullptr, nullptr);
            where = QStringLiteral("The files are in: ") + m_dir->path();
        } else if (kind == QLatin1String("mail")) {
            CDesktopHandOff::open(QUrl(QStringLiteral("mailto:desk@maker.example.org")), QString(), nullptr, nullptr);
            where = QStringLiteral("Please write to: desk@maker.example.org");
        } else {
            CDesktopHandOff::open(QUrl(QStringLiteral("http://127.0.0.1:9/find?q=red fox")), QString(), nullptr,
                                  nullptr);
            where = QStringLiteral("The address is: http://127.0.0.1:9/find?q=red fox");
        }
        PK_TRY_WORK_VERIFY(launchersDone());
        QCOMPARE(launcher.calls().size(), 1);
        QCOMPARE(askedTexts(), QStringList{QStringLiteral("Information: ") + told + QStringLiteral("\r\n") + where});
    }

    void pagesHandedOnTogether_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told"); // the box's first line
        QTest::newRow("one page, no browser") << 1 << 3 << "No web browser was found.";
        QTest::newRow("six pages, no browser") << 6 << 3 << "No web browser was found.";
        QTest::newRow("six pages, the browser failed") << 6 << 4 << "A web browser was found, but it failed.";
        QTest::newRow("twelve pages, no browser") << 12 << 3 << "No web browser was found.";
    }
    // Pages handed on together: without a browser, or with one that fails,
    // the user is told once, in one box that names each address (the first
    // ten, then how many more).
    void pagesHandedOnTogether()
    {
        QFETCH(int, pages);
        QFETCH(int, status);
        QFETCH(QString, told);
        CFakeLauncher launcher(status);
        QVERIFY(launcher.isReady());
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        QList<QUrl> urls;
        QStringList addresses;
        for (int page = 1; page <= pages; ++page) {
            addresses << QStringLiteral("http://127.0.0.1:9/find?q=title %1").arg(page);
            urls << QUrl(addresses.last());
        }
        CDesktopHandOff::openEach(urls, QStringLiteral("Web search"), nullptr, nullptr);
        PK_TRY_WORK_VERIFY(launchersDone());
        QCOMPARE(launcher.calls().size(), pages);
        QString expected = QStringLiteral("Web search: ") + told;
        if (pages == 1) {
            expected += QStringLiteral("\r\nThe address is: ") + addresses.first();
        } else {
            expected += QStringLiteral("\r\nThe addresses are:\r\n")
                        + addresses.mid(0, CDesktopHandOff::kNamedAtMost).join(QStringLiteral("\r\n"));
            if (pages > CDesktopHandOff::kNamedAtMost)
                expected += QStringLiteral("\r\nand %1 more").arg(pages - CDesktopHandOff::kNamedAtMost);
        }
        QCOMPARE(askedTexts(), QStringList{expected});
    }

    // Pages that ended differently: those taken are not named; each way of
    // failing is told once, with its addresses in the order handed on.
    void pagesThatEndedDifferently()
    {
        CFakeLauncher launcher(3);
        QVERIFY(launcher.isReady());
        QVERIFY(launcher.endWith(QStringLiteral("/taken"), 0));
        QVERIFY(launcher.endWith(QStringLiteral("/failing"), 4));
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        const QStringList addresses{
            QStringLiteral("http://127.0.0.1:9/taken?1"), QStringLiteral("http://127.0.0.1:9/none?2"),
            QStringLiteral("http://127.0.0.1:9/failing?3"), QStringLiteral("http://127.0.0.1:9/none?4"),
            QStringLiteral("http://127.0.0.1:9/taken?5")};
        QList<QUrl> urls;
        for (const QString &address : addresses)
            urls << QUrl(address);
        CDesktopHandOff::openEach(urls, QStringLiteral("Web search"), nullptr, nullptr);
        PK_TRY_WORK_VERIFY(launchersDone());
        QCOMPARE(launcher.calls().size(), addresses.size());
        QCOMPARE(askedTexts(), QStringList{QStringLiteral("Web search: No web browser was found.\r\n"
                                                          "The addresses are:\r\n")
                                           + addresses.at(1) + QStringLiteral("\r\n") + addresses.at(3)
                                           + QStringLiteral("\r\n\r\nA web browser was found, but it failed.\r\n"
                                                            "The address is: ")
                                           + addresses.at(2)});

        // All taken: no box.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        CDesktopHandOff::openEach({urls.at(0), urls.at(4)}, QStringLiteral("Web search"), nullptr, nullptr);
        PK_TRY_WORK_VERIFY(launchersDone());
        QCOMPARE(launcher.calls().size(), addresses.size() + 2);
        QCOMPARE(askedTexts(), QStringList());
    }

    // The window's thread busy past the bound (a long step right after the
    // hand-off) while the launcher had already ended with "no program": its
    // end decides, not the time that went by.
    void busyWindowPastTheBound()
    {
        CFakeLauncher launcher(3);
        QVERIFY(launcher.isReady());
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        const QString file = hostileFile();
        bool answered = false;
        bool taken = true;
        QElapsedTimer sinceStart;
        sinceStart.start();
        CDesktopHandOff::open(QUrl::fromLocalFile(file), QString(), nullptr, nullptr, [&](bool programTook) {
            answered = true;
            taken = programTook;
        });
        // No event turns from here: the launcher runs and ends meanwhile
        // (it is waited for, however long it takes), and the bound passes.
        // The launcher's end decides; the work ceiling only ends a wait for
        // an end that never comes.
        QElapsedTimer clock;
        clock.start();
        while ((launcher.calls().isEmpty() || !launchersEnded()) && clock.elapsed() < pkWorkCeilingMs())
            QThread::msleep(20);
        QVERIFY(!launcher.calls().isEmpty());
        QVERIFY(launchersEnded());
        // The event under test, the bound passed while the window is busy,
        // is made to happen: the window stays busy at least that long (a
        // slow machine only makes it longer).
        while (sinceStart.elapsed() <= CUrlLauncher::kBoundMs + 500)
            QThread::msleep(20);
        PK_TRY_WORK_VERIFY(answered);
        QVERIFY(!taken);
        QCOMPARE(askedTexts().size(), 1);
    }

    // An answer whose asker is gone is dropped.
    void goneContextGetsNoAnswer()
    {
        CFakeLauncher launcher(3);
        QVERIFY(launcher.isReady());
        QObject *context = new QObject;
        bool answered = false;
        pkOpenUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")), context, [&answered](bool) { answered = true; });
        delete context;
        PK_TRY_WORK_VERIFY(launchersDone());
        QCoreApplication::processEvents();
        QVERIFY(!answered);
        QCOMPARE(launcher.calls().size(), 1);
    }
};

PK_TEST_MAIN(TestDesktopHandOff)
#include "tst_desktophandoff.moc"
