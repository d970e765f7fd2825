// Each check of the report save stands on its own: the stream's status (a
// long write the disk takes only in part, after which nothing is left in the
// file's buffer), the flush before the sync (the whole file is on the disk
// when it is synced), the sync's own result and the result of the close (the
// last place a file system may report a lost write). Each case here fails
// when its check is taken away; the old report stays as it was.
//
// The writes, the sync and the close are watched through this executable's
// own write, fsync and close, which the program and Qt call instead of the C
// library's; they act only on the save's temporary file ("*.pkr.000") while
// a case asks them to. The write plays a small disk: it takes no byte past a
// size, the next write fails as on a full disk. The same case runs once more
// on a real small file system where one can be mounted.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportfolder.h"
#include "report/reportpe.h"
#include "collectionfiles.h"
#include "reportfixture.h"
#include "smalldisk.h"
#include "testenv.h"

namespace {

// What the watched calls do; all off outside a case.
bool g_watch = false;
bool g_failSync = false;
bool g_failClose = false;
qint64 g_diskBytes = -1; // the small disk's size; no limit below 0
int g_syncs = 0;
int g_closes = 0;
int g_fullWrites = 0;
qint64 g_sizeAtSync = -1;

bool isSaveTemporary(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return QByteArray(target).endsWith(".pkr.000");
}

} // namespace

extern "C" int fsync(int fd)
{
    if (g_watch && isSaveTemporary(fd)) {
        ++g_syncs;
        struct stat st;
        g_sizeAtSync = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
        if (g_failSync) {
            errno = EIO;
            return -1;
        }
    }
    return int(::syscall(SYS_fsync, fd));
}

extern "C" ssize_t write(int fd, const void *data, size_t count)
{
    if (g_watch && g_diskBytes >= 0 && count > 0 && isSaveTemporary(fd)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        const qint64 room = at < 0 ? 0 : qMax<qint64>(0, g_diskBytes - at);
        if (room == 0) {
            ++g_fullWrites;
            errno = ENOSPC;
            return -1;
        }
        count = size_t(qMin<qint64>(room, qint64(count)));
    }
    return ssize_t(::syscall(SYS_write, fd, data, count));
}

extern "C" int close(int fd)
{
    const bool fail = g_watch && g_failClose && isSaveTemporary(fd);
    const int result = int(::syscall(SYS_close, fd));
    if (g_watch && fail)
        ++g_closes;
    if (fail && result == 0) {
        // The descriptor is gone, as after a real failing close; the error
        // is the delayed one of a network file system.
        errno = EIO;
        return -1;
    }
    return result;
}

namespace {

struct CWatch
{
    CWatch(bool failSync, bool failClose, qint64 diskBytes = -1)
    {
        g_watch = true;
        g_failSync = failSync;
        g_failClose = failClose;
        g_diskBytes = diskBytes;
        g_syncs = 0;
        g_closes = 0;
        g_fullWrites = 0;
        g_sizeAtSync = -1;
    }
    ~CWatch()
    {
        g_watch = g_failSync = g_failClose = false;
        g_diskBytes = -1;
    }
};

} // namespace

class TestReportSaveChecks : public QObject
{
    Q_OBJECT

private slots:
    // The temporary file is synced whole: what the stream wrote is flushed
    // out of the file's buffer before the sync, not after it at the close.
    void syncedWhole()
    {
        CReportFixture fx;
        CReportPE doc(fx.data.get(), &fx.settings);
        doc.reportName = QStringLiteral("Synced");
        placeContent(doc.currentPage, CREPageItem::KindText, 10, 10, 200, 40)->text =
            QStringLiteral("A short text");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report1.pkr"));
        {
            CWatch watch(false, false);
            QVERIFY(CReportFolder::saveReport(&doc, path));
            QCOMPARE(g_syncs, 1);
        }
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(g_sizeAtSync, QFileInfo(path).size());
        CReportFolder::SHead head;
        QVERIFY(CReportFolder::readHead(path, head));
        QCOMPARE(head.name, QStringLiteral("Synced"));
    }

    // The sync or the close reports an error after every byte was taken:
    // the save fails, the old report stays and no temporary file is left.
    void syncOrCloseFails_data()
    {
        QTest::addColumn<bool>("failSync");
        QTest::addColumn<bool>("failClose");
        QTest::newRow("sync fails") << true << false;
        QTest::newRow("close fails") << false << true;
    }
    void syncOrCloseFails()
    {
        QFETCH(bool, failSync);
        QFETCH(bool, failClose);
        CReportFixture fx;
        CReportPE doc(fx.data.get(), &fx.settings);
        doc.reportName = QStringLiteral("Not kept");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report1.pkr"));
        QVERIFY(writeFile(path, generatedReport(262)));
        const QByteArray before = fileSha256(path);
        {
            CWatch watch(failSync, failClose);
            QVERIFY(!CReportFolder::saveReport(&doc, path));
            // The failure came from the watched call, not from elsewhere.
            QCOMPARE(failSync ? g_syncs : g_closes, 1);
        }
        QCOMPARE(fileSha256(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral(".000")));
    }

    // A disk that takes the head of the report but only part of a long text
    // at its end: that text goes to the file in one write past the file's
    // buffer, the write falls short, and nothing is left in the buffer for
    // the flush or the close to fail on. Only the stream's status knows.
    void longTextCutShort_data()
    {
        QTest::addColumn<bool>("mounted");
        QTest::newRow("write past the disk's size") << false;
        QTest::newRow("small file system") << true;
    }
    void longTextCutShort()
    {
        QFETCH(bool, mounted);
        CReportFixture fx;
        QTemporaryDir dir;
        CSmallDisk disk;
        QString folder = dir.path();
        if (mounted) {
            if (!disk.mount(dir.filePath(QStringLiteral("small")), 512))
                QSKIP("a small file system cannot be mounted here");
            folder = disk.folder();
        }
        const QString path = folder + QStringLiteral("/report1.pkr");
        QVERIFY(writeFile(path, generatedReport(262)));
        const QByteArray before = fileSha256(path);
        CWatch watch(false, false, mounted ? -1 : 512 * 1024);

        CReportPE doc(fx.data.get(), &fx.settings);
        doc.reportName = QStringLiteral("Cut short");
        placeContent(doc.currentPage, CREPageItem::KindText, 10, 10, 200, 40)->text =
            QStringLiteral("A short text");
        // The last object written: 2 MB of text, four times the disk.
        placeContent(doc.currentPage, CREPageItem::KindText, 10, 60, 200, 40)->text =
            QStringLiteral("word ").repeated(200 * 1024);
        QVERIFY(!CReportFolder::saveReport(&doc, path));
        QCOMPARE(fileSha256(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral(".000")));
        if (!mounted)
            QVERIFY(g_fullWrites > 0); // the disk's size, not something else, stopped the save

        // The same report without the long text fits and is saved.
        doc.currentPage->items.last()->child->text = QStringLiteral("short again");
        QVERIFY(CReportFolder::saveReport(&doc, path));
        CReportFolder::SHead head;
        QVERIFY(CReportFolder::readHead(path, head));
        QCOMPARE(head.name, QStringLiteral("Cut short"));
    }
};

PK_TEST_MAIN(TestReportSaveChecks)
#include "tst_reportsavechecks.moc"
