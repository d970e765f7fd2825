// A collection open in one program is marked by a lock file beside it: a
// second program opening it warns before it goes on, a lock left by a
// program that is gone is taken over without a word, and the lock goes when
// the window closes. The lock file is no collection to the picture clean-up
// and no part of a backup.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "collectionchild.h"
#include "collectionwindowcase.h"
#include "collectionfiles.h"
#include "collection/collectionlock.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "infoboxshot.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "settings/translate.h"
#include "testenv.h"

#include <unistd.h>

namespace {
QString pictureName(int id)
{
    return QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
}

// A title field and a picture list field; item i names pictures[i].
void writeCollection(const QString &path, int items, const QList<QList<int>> &pictures = {})
{
    CDataFile data(nullptr, nullptr, false);
    data.doc.fields.append(titleField());
    CDataFile::sdtype list;
    list.type = CDataFile::DT_IMAGELIST;
    list.fieldId = QStringLiteral("images");
    list.title = QStringLiteral("Images");
    data.doc.fields.append(list);
    addItems(data, items);
    for (int i = 0; i < items; ++i) {
        *data.doc.items[i]->values[0].text() = QStringLiteral("Item %1").arg(i);
        for (int id : pictures.value(i))
            data.doc.items[i]->values[1].imageList()->images.append(
                idNameImg(id, QStringLiteral("p%1").arg(id)));
    }
    data.doc.title = QStringLiteral("Locked");
    data.doc.identity = QStringLiteral("10c610c6");
    QVERIFY(saveCollection(data, path));
}

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The warning a second program shows, as the user reads it.
QString warningFor(qint64 pid)
{
    return tr_("Warning") + QStringLiteral(": ")
           + tr_("This collection is already open in another program.") + QStringLiteral("\r\n")
           + tr_("Program:") + QLatin1Char(' ') + QFileInfo(QCoreApplication::applicationFilePath()).fileName()
           + QStringLiteral(" (") + tr_("process") + QLatin1Char(' ') + QString::number(pid)
           + QStringLiteral(", ") + QSysInfo::machineHostName() + QStringLiteral(")\r\n")
           + tr_("Changes saved in one program will replace those saved in the other.")
           + QStringLiteral("\r\n") + tr_("Would you like to open it anyway?");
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
        writeCollection(path("a.qvd"), 1);
        writeCollection(path("c.qvd"), 2);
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
        writeCollection(path("c.qvd"), 2);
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
        writeCollection(path("c.qvd"), 2);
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

    // Saved under another name, the collection's lock follows it.
    void lockFollowsSaveUnderANewName()
    {
        writeCollection(path("c.qvd"), 2);
        QVERIFY(open(path("c.qvd")));
        c()->m_dataFile->fileName = QStringLiteral("d.qvd");
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFileInfo::exists(lockOf("d.qvd")));
        QVERIFY(!QFileInfo::exists(lockOf("c.qvd")));
    }

    // While the lock stands beside the collection, a picture the collection
    // stopped naming still goes (the lock is no sibling collection that
    // cannot be read), and a backup holds no lock file.
    void lockStaysOutOfCleanUpAndBackups()
    {
        writeCollection(path("c.qvd"), 2, {{1}, {2}});
        for (int id : {1, 2})
            QVERIFY(writeFile(path("c/") + pictureName(id), "jpg"));
        QVERIFY(open(path("c.qvd")));
        QVERIFY(QFileInfo::exists(lockOf("c.qvd")));
        c()->m_doc->items.at(1)->values[1].imageList()->images.clear();
        for (int save = 0; save < 2; ++save) {
            c()->m_localRes->modified = true;
            QVERIFY(c()->OnSaveDoc());
        }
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
