// What the window meets in a picture folder's shared files: pictures added
// in the entry form while another program stands still holding the folder's
// number lock (the window answers all the while, and is told once that
// numbers are taken without the lock), a note of the folder's numbers
// that cannot be written (the clean-up keeps the pictures it would have
// deleted, and the window says so once), and a locks' file this program
// cannot lock (its unsaved pictures are then kept from other programs'
// clean-ups by their week only: said once).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>

#include <atomic>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "immutablefile.h"
#include "itemcommandsfixture.h"
#include "pictures/imagemanager.h"
#include "platform/diskutils.h"
#include "platform/workertask.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "settings/translate.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// Another program that took the picture folder's number lock (on the locks'
// file and on the note, as every version takes it) and then stood still: a
// process stopped with SIGSTOP. Killed when the object goes.
class CStoppedLockHolder
{
public:
    explicit CStoppedLockHolder(const QString &folder)
    {
        const QByteArray lock = QFile::encodeName(folder + CPictureFolderUse::lockFileName());
        const QByteArray note = QFile::encodeName(folder + CPictureFolderUse::fileName());
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only system calls here: the parent has threads.
            ::close(ready[0]);
            bool held = true;
            for (const QByteArray *path : {&lock, &note}) {
                const int fd = ::open(path->constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                struct flock range = {};
                range.l_type = F_WRLCK;
                range.l_whence = SEEK_SET;
                range.l_start = 0;
                range.l_len = 1;
                held = held && fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &range) == 0;
            }
            const char said = held ? 'h' : 'n';
            if (::write(ready[1], &said, 1) != 1)
                _exit(2);
            ::raise(SIGSTOP);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char said = 0;
        const bool heard = m_pid > 0 && ::read(ready[0], &said, 1) == 1;
        ::close(ready[0]);
        int status = 0;
        m_stopped = heard && said == 'h' && ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    ~CStoppedLockHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    CStoppedLockHolder(const CStoppedLockHolder &) = delete;
    CStoppedLockHolder &operator=(const CStoppedLockHolder &) = delete;
    bool stopped() const { return m_stopped; }

private:
    pid_t m_pid = -1;
    bool m_stopped = false;
};

// How many of the status line's messages are text.
int timesSaid(CVuzerized *c, const QString &text)
{
    int said = 0;
    for (const CStatusWidget::stexts &message : qAsConst(c->m_statusWidget->m_messages))
        said += message.text == text ? 1 : 0;
    return said;
}

// The locks' file of a picture folder refuses every lock, as a file system
// without locks does; other files lock as usual.
int refuseLocksOfTheLocksFile(int fd, bool)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const QString target = QFile::symLinkTarget(QString::fromLatin1(link));
    return target.endsWith(QLatin1Char('/') + CPictureFolderUse::lockFileName()) ? ENOLCK : 0;
}
} // namespace

class TestPictureFolderUse : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    QString pictures() const { return f.c()->m_storage->settings.imageFolder; }

private slots:
    void init()
    {
        f.setUp();
        CPictureFolderUse::forgetNotices();
    }
    void cleanup()
    {
        CWorkerTask::setWorkHook(nullptr);
        duSetLockHook(nullptr);
        f.tearDown();
    }

    // The picture folder's locks' file cannot be locked here: this
    // program's use of the folder counts for no other program. No deletion
    // depends on it (a picture another program's clean-up finds unnamed
    // waits its week, and the one this program stored and never saved goes
    // at its own save), so the saves go on and the status line says nothing
    // of the lock file.
    void unusableLockFileStopsNothing()
    {
        duSetLockHook(refuseLocksOfTheLocksFile);
        f.writeAndOpen(2);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const idNameImg stored = f.c()->m_storage->addImage(&image, QStringLiteral("unsaved"));
        QVERIFY(stored.id > 0);
        for (int i = 0; i < 2; ++i) {
            f.data()->local.modified = true;
            QVERIFY(f.c()->OnSaveDoc());
        }
        // Stored here, never saved: gone with the save.
        QVERIFY(!QFileInfo::exists(CStorage::picturePathIn(pictures(), stored.id)));
        for (const CStatusWidget::stexts &message : qAsConst(f.c()->m_statusWidget->m_messages))
            QVERIFY2(!message.text.contains(QStringLiteral("lock file")), qPrintable(message.text));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // Another program took the picture folder's number lock and stands
    // still. Two pictures added through the entry form's picture list are
    // both stored; the window's events go on all the while (the wait for
    // the lock runs off the window's thread, once: the second picture does
    // not wait again), and the status line says once that numbers are
    // taken without the lock.
    void picturesAddedWhileAnotherProgramHoldsTheNumberLock()
    {
        f.writeAndOpen(2);
        QVERIFY(QDir().mkpath(pictures()));
        CStoppedLockHolder holder(pictures());
        QVERIFY(holder.stopped());
        QStringList files;
        for (int i = 0; i < 2; ++i) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(QColor(40 * i, 120, 200));
            files << f.path(QStringLiteral("new%1.png").arg(i));
            QVERIFY(image.save(files.last()));
        }
        // Every wait for the numbers' lock goes through a worker task of
        // this name. While one runs, the window's thread must turn its
        // events: something posted to it from the worker is done before
        // the wait goes on.
        std::atomic<int> waits{0};
        std::atomic<int> windowTurned{0};
        CWorkerTask::setWorkHook([&waits, &windowTurned](const QString &name) {
            if (name != QLatin1String("picture numbers"))
                return;
            ++waits;
            QSemaphore turned;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&turned]() { turned.release(); }, Qt::QueuedConnection);
            if (turned.tryAcquire(1, kPkEventCeilingMs))
                ++windowTurned;
        });

        QList<idNameImg> added;
        CModalDriver driver;
        driver.act(
                  [&](QWidget *window) {
                      CEntryDlgWin *entry = qobject_cast<CEntryDlgWin *>(window);
                      CImageManager *list = entry ? qobject_cast<CImageManager *>(
                                                        entry->m_dlg->editorOf(F::FImages))
                                                  : nullptr;
                      if (!list)
                          return;
                      CUiSeam::setScriptedPaths({QStringList({files.at(0)}), QStringList({files.at(1)})});
                      list->OnAddImage();
                      list->OnAddImage();
                      added = list->pictureRefs;
                      // Ok from here: a step of its own would run inside the
                      // waits above, which let the window's events go on.
                      for (QPushButton *button : window->findChildren<QPushButton *>()) {
                          if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QLatin1String("Ok")) {
                              button->click();
                              break;
                          }
                      }
                  },
                  QStringLiteral("Edit Item"));
        driver.start();
        f.c()->OnAddItemNoWeb();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());

        QCOMPARE(added.size(), 2);
        for (const idNameImg &picture : qAsConst(added))
            QVERIFY(QFile::exists(CStorage::picturePathIn(pictures(), picture.id)));
        QVERIFY(added.at(0).id != added.at(1).id);
        // One wait for the lock, off the window's thread, which went on
        // meanwhile; the second picture did not wait again.
        QCOMPARE(waits.load(), 1);
        QCOMPARE(windowTurned.load(), 1);
        const QString told = tr_("Another program holds the number lock of the picture folder %1 and does "
                                 "not let go: new pictures take their numbers without it.")
                                 .arg(QDir::toNativeSeparators(QDir::cleanPath(pictures())));
        PK_TRY_VERIFY(timesSaid(f.c(), told) == 1);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void unusableNoteIsToldOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to a file elsewhere") << "link";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a note nobody may write") << "read-only";
    }
    // The note of the numbers the picture folder gave cannot be written: a
    // save's clean-up keeps the picture it would have deleted (a number it
    // cannot note as given could come back), and the status line says so,
    // once however many saves meet it.
    void unusableNoteIsToldOnce()
    {
        QFETCH(QString, kind);
        f.writeAndOpen(2);
        QVERIFY(QDir().mkpath(pictures()));
        const QString note = pictures() + CPictureFolderUse::fileName();
        const QString elsewhere = f.path(QStringLiteral("elsewhere"));
        QFile::remove(note);
        CImmutableFile immutable;
        if (kind == QLatin1String("link")) {
            QFile out(elsewhere);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("last-given 00000000\n");
            out.close();
            QVERIFY(QFile::link(elsewhere, note));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(note).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(note));
        } else {
            QFile out(note);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.close();
            if (!immutable.set(note))
                QSKIP("this file system (or these rights) keeps no immutable files");
        }

        // A picture stored and dropped again before any save names it.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const idNameImg dropped = f.c()->m_storage->addImage(&image, QStringLiteral("dropped"));
        QVERIFY(dropped.id > 0);
        const QString file = CStorage::picturePathIn(pictures(), dropped.id);
        for (int i = 0; i < 2; ++i) {
            f.data()->local.modified = true;
            QVERIFY(f.c()->OnSaveDoc());
            QVERIFY(QFile::exists(file));
        }
        const QString path = QDir::toNativeSeparators(QDir::cleanPath(note));
        const QString told =
            kind == QLatin1String("read-only")
                ? tr_("The picture folder's note of the numbers it gave, %1, cannot be written: "
                      "saves keep the pictures no item names any more.")
                      .arg(path)
                : tr_("The picture folder's note of the numbers it gave, %1, is not a plain "
                      "file: saves keep the pictures no item names any more.")
                      .arg(path);
        QCOMPARE(timesSaid(f.c(), told), 1);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        if (kind == QLatin1String("link")) {
            QFile in(elsewhere);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), QByteArray("last-given 00000000\n"));
        }
    }
};

PK_TEST_MAIN(TestPictureFolderUse)

#include "tst_picturefolderuse.moc"
