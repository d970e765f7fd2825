#include "collection/collectionsavelock.h"

#include "platform/diskutils.h"
#include "platform/progresssink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// How often a waiting save looks again (and at its cancel).
const int kPollMs = 10;

// 0: every lock was had; 1: one was not, the user is to be told; 2: told.
std::atomic<int> g_noLocking{0};

std::atomic<int> g_askAfterMs{CCollectionSaveLock::kAskAfterMs};

// The same for a lock's name that holds something else than a plain file.
QMutex g_notPlainMutex;
int g_notPlain = 0;
QString g_notPlainPath;
// The same for a plain file that cannot be opened here.
int g_unusable = 0;
QString g_unusablePath;

} // namespace

CCollectionSaveLock::CCollectionSaveLock(const QString &collectionFile)
    : m_path(lockPath(collectionFile))
{
}

CCollectionSaveLock::~CCollectionSaveLock()
{
    release();
}

QString CCollectionSaveLock::lockPath(const QString &collectionFile)
{
    return QFileInfo(collectionFile).absolutePath() + QStringLiteral("/.pksave-lock");
}

CCollectionSaveLock::EResult CCollectionSaveLock::acquire(const CProgressSink *progress,
                                                          int ceilingMs, const Question &goOn)
{
    if (m_fd >= 0)
        return kLocked;
#ifndef Q_OS_UNIX
    Q_UNUSED(progress)
    Q_UNUSED(ceilingMs)
    Q_UNUSED(goOn)
    return kNoLocking;
#else
    // Open for writing where that is allowed (a network file system wants
    // it); another user's file that this one may only read still locks on
    // a local file system.
    const int fd = duOpenLockFile(m_path, true);
    // No file to lock (no folder, or something else under its name): the
    // save goes on and meets what there is on its own; the user learns
    // that it went on without the lock.
    if (fd < 0) {
        const QFileInfo info(m_path);
        if (info.isSymLink() || (info.exists() && !info.isFile()))
            noteNotPlainFile(m_path);
        else if (info.exists())
            noteUnusable(m_path);
        return kNoLocking;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (duFlock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return kLocked;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            noteNoLocking();
            return kNoLocking;
        }
        if (progress && progress->progressCanceled()) {
            ::close(fd);
            return kCanceled;
        }
        if (waited.elapsed() >= ceilingMs) {
            ::close(fd);
            if (!goOn)
                return kTimedOut;
            return goOn(m_path) ? kGoneOn : kCanceled;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
#endif
}

void CCollectionSaveLock::release()
{
    if (m_fd < 0)
        return;
#ifdef Q_OS_UNIX
    ::close(m_fd);
#endif
    m_fd = -1;
}

bool CCollectionSaveLock::heldElsewhere(const QString &collectionFile)
{
    CCollectionSaveLock probe(collectionFile);
    return probe.acquire(nullptr, 0) == kTimedOut;
}

void CCollectionSaveLock::noteNoLocking()
{
    int none = 0;
    g_noLocking.compare_exchange_strong(none, 1);
}

bool CCollectionSaveLock::takeNoLockingNotice()
{
    int due = 1;
    return g_noLocking.compare_exchange_strong(due, 2);
}

void CCollectionSaveLock::noteNotPlainFile(const QString &path)
{
    QMutexLocker lock(&g_notPlainMutex);
    if (g_notPlain != 0)
        return;
    g_notPlain = 1;
    g_notPlainPath = path;
}

QString CCollectionSaveLock::takeNotPlainFileNotice()
{
    QMutexLocker lock(&g_notPlainMutex);
    if (g_notPlain != 1)
        return QString();
    g_notPlain = 2;
    return g_notPlainPath;
}

void CCollectionSaveLock::noteUnusable(const QString &path)
{
    QMutexLocker lock(&g_notPlainMutex);
    if (g_unusable != 0)
        return;
    g_unusable = 1;
    g_unusablePath = path;
}

QString CCollectionSaveLock::takeUnusableNotice()
{
    QMutexLocker lock(&g_notPlainMutex);
    if (g_unusable != 1)
        return QString();
    g_unusable = 2;
    return g_unusablePath;
}

void CCollectionSaveLock::forgetNotices()
{
    g_noLocking.store(0);
    QMutexLocker lock(&g_notPlainMutex);
    g_notPlain = 0;
    g_notPlainPath.clear();
    g_unusable = 0;
    g_unusablePath.clear();
}

int CCollectionSaveLock::askAfterMs()
{
    return g_askAfterMs.load();
}

void CCollectionSaveLock::setAskAfterMs(int ms)
{
    g_askAfterMs.store(ms < 0 ? kAskAfterMs : ms);
}

bool CCollectionSaveLock::askOnWindowThread(const std::function<bool()> &question)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return question();
    bool answer = false;
    QMetaObject::invokeMethod(
        app, [&answer, &question] { answer = question(); }, Qt::BlockingQueuedConnection);
    return answer;
}
