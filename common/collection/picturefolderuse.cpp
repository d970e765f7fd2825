#include "collection/picturefolderuse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <climits>
#include <thread>

#include "collection/storage.h"
#include "platform/diskutils.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QLatin1String kName(".pknumbers");
const QByteArray kKey("last-given ");
// The file holds one short line: more is never read.
const int kMaxBytes = 64;
// The bytes locked: the numbers' lock, and the use of the folder.
const qint64 kNumbersByte = 0;
const qint64 kUseByte = 1;
// A number is taken in a moment; a lock held longer than this belongs to a
// program that stands still, and the store goes on without it rather than
// hang the window.
const int kNumbersWaitMs = 2000;

// The folder's open file in this process, and how many objects hold its use.
struct SOpenFile
{
    int fd = -1;
    bool writable = false;
    bool useLocked = false;
    quint64 device = 0;
    quint64 inode = 0;
    int holders = 0;
};

QMutex g_mutex; // guards g_files; numbers of this process are taken one at a time
QHash<QString, SOpenFile> g_files;

QString keyOf(const QString &folder)
{
    return folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QByteArray pathOf(const QString &key)
{
    return QFile::encodeName(key + QLatin1Char('/') + kName);
}

#ifdef Q_OS_UNIX
// Opens the folder's file (made when missing and create is set), never
// through a link and never anything but a plain file; -1 when it cannot.
int openFile(const QString &key, bool create, SOpenFile &into)
{
    // Made by another user who let others read it only: read, never written.
    const int fd = duOpenPlainFile(QFile::decodeName(pathOf(key)), create, &into.writable);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    into.fd = fd;
    into.device = quint64(st.st_dev);
    into.inode = quint64(st.st_ino);
    return fd;
}

// Whether the file's name still stands for the open file.
bool stillNamed(const QString &key, const SOpenFile &open)
{
    struct stat st;
    return ::lstat(pathOf(key).constData(), &st) == 0 && quint64(st.st_dev) == open.device
           && quint64(st.st_ino) == open.inode;
}

void closeFile(SOpenFile &open)
{
    if (open.fd >= 0)
        ::close(open.fd);
    open.fd = -1;
    open.useLocked = false;
}

// The held file of a folder opened (again) when it is missing or replaced,
// with the use taken. Caller holds g_mutex.
void refreshHeld(const QString &key, SOpenFile &open)
{
    if (open.fd >= 0 && stillNamed(key, open))
        return;
    closeFile(open);
    if (!QFileInfo(key).isDir() || openFile(key, true, open) < 0)
        return;
    short type = F_RDLCK;
    open.useLocked = duLockByte(open.fd, F_OFD_SETLK, &type, kUseByte) == 0;
}

// The numbers' lock of an open file: waits a moment for another program;
// false when the file system keeps no locks or the wait ran out (the caller
// goes on without it).
bool lockNumbers(int fd)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        short type = F_WRLCK;
        if (duLockByte(fd, F_OFD_SETLK, &type, kNumbersByte) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return false;
        if (waited.elapsed() >= kNumbersWaitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void unlockNumbers(int fd)
{
    short type = F_UNLCK;
    duLockByte(fd, F_OFD_SETLK, &type, kNumbersByte);
}

int readMark(int fd)
{
    char buffer[kMaxBytes];
    ssize_t got;
    do
        got = ::pread(fd, buffer, sizeof buffer, 0);
    while (got < 0 && errno == EINTR);
    return got > 0 ? CPictureFolderUse::parse(QByteArray(buffer, int(got))) : -1;
}

bool writeMark(int fd, int highest)
{
    const QByteArray bytes = CPictureFolderUse::format(highest);
    ssize_t written;
    do
        written = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0);
    while (written < 0 && errno == EINTR);
    if (written != bytes.size())
        return false;
    struct stat st;
    return ::fstat(fd, &st) == 0 && (st.st_size == bytes.size() || ::ftruncate(fd, bytes.size()) == 0);
}

// The highest number among the folder's pictures.
int highestPicture(const QString &key)
{
    int highest = 0;
    for (const QString &name : duPlainFiles(key)) {
        quint32 id = 0;
        if (CStorage::pictureIdOfName(name, &id) && id <= quint32(INT_MAX))
            highest = qMax(highest, int(id));
    }
    return highest;
}

// The file of a folder for one look: the held one when this process holds
// the folder's use, else one opened now (into temporary, which the caller
// closes). Caller holds g_mutex.
int fileFor(const QString &key, bool create, SOpenFile &temporary)
{
    auto held = g_files.find(key);
    if (held != g_files.end() && held->holders > 0) {
        refreshHeld(key, *held);
        if (held->fd >= 0) {
            temporary.writable = held->writable;
            return held->fd;
        }
    }
    return openFile(key, create, temporary);
}

// Runs work(fd, writable) on the folder's file (made when missing) under the
// numbers' lock; fd is -1 when the file cannot be opened, and the work goes
// on without the lock where none can be had. Caller holds g_mutex.
template <typename Work>
auto underNumbersLock(const QString &key, Work work)
{
    SOpenFile temporary;
    const int fd = fileFor(key, true, temporary);
    const bool locked = fd >= 0 && lockNumbers(fd);
    const auto result = work(fd, temporary.writable);
    if (locked)
        unlockNumbers(fd);
    closeFile(temporary);
    return result;
}
#endif

} // namespace

CPictureFolderUse::CPictureFolderUse(const QString &imageFolder)
    : m_key(keyOf(imageFolder))
{
    if (m_key.isEmpty())
        return;
    QMutexLocker lock(&g_mutex);
    SOpenFile &open = g_files[m_key];
    ++open.holders;
#ifdef Q_OS_UNIX
    refreshHeld(m_key, open);
#endif
}

CPictureFolderUse::~CPictureFolderUse()
{
    if (m_key.isEmpty())
        return;
    QMutexLocker lock(&g_mutex);
    auto found = g_files.find(m_key);
    if (found == g_files.end() || --found->holders > 0)
        return;
#ifdef Q_OS_UNIX
    closeFile(*found);
#endif
    g_files.erase(found);
}

bool CPictureFolderUse::isFor(const QString &imageFolder) const
{
    return !m_key.isEmpty() && keyOf(imageFolder) == m_key;
}

void CPictureFolderUse::refresh()
{
    if (m_key.isEmpty())
        return;
    QMutexLocker lock(&g_mutex);
#ifdef Q_OS_UNIX
    refreshHeld(m_key, g_files[m_key]);
#endif
}

CPictureFolderUse::EOthers CPictureFolderUse::othersUse(const QString &imageFolder)
{
    const QString key = keyOf(imageFolder);
    if (key.isEmpty())
        return kUnknown;
#ifdef Q_OS_UNIX
    QMutexLocker lock(&g_mutex);
    SOpenFile temporary;
    const int fd = fileFor(key, false, temporary);
    if (fd < 0) {
        // Every program that uses the folder made the file: nobody does.
        struct stat st;
        return ::lstat(pathOf(key).constData(), &st) != 0 && errno == ENOENT ? kAlone : kUnknown;
    }
    // This process's own use is on the same open file: only others' count.
    short type = F_WRLCK;
    const bool asked = duLockByte(fd, F_OFD_GETLK, &type, kUseByte) == 0;
    closeFile(temporary);
    if (!asked)
        return kUnknown;
    return type == F_UNLCK ? kAlone : kOthers;
#else
    return kUnknown;
#endif
}

int CPictureFolderUse::nextNumber(const QString &imageFolder, int floor)
{
    const QString key = keyOf(imageFolder);
    if (key.isEmpty())
        return -1;
    qint64 highest = qint64(qMax(floor, 1)) - 1;
#ifdef Q_OS_UNIX
    QMutexLocker lock(&g_mutex);
    return underNumbersLock(key, [&](int fd, bool writable) {
        int mark = fd >= 0 ? readMark(fd) : -1;
        // Without the file's word, the pictures there are what was given; a
        // picture above it (written by an earlier version) is counted too.
        if (mark < 0 || QFileInfo::exists(CStorage::picturePathIn(key + QLatin1Char('/'), mark + 1)))
            mark = qMax(mark, highestPicture(key));
        highest = qMax(highest, qint64(mark));
        const int number = highest >= INT_MAX ? -1 : int(highest + 1);
        if (number > 0 && fd >= 0 && writable)
            writeMark(fd, number);
        return number;
    });
#else
    if (!key.isEmpty())
        highest = qMax(highest, qint64(highestPicture(key)));
    return highest >= INT_MAX ? -1 : int(highest + 1);
#endif
}

bool CPictureFolderUse::noteGiven(const QString &imageFolder, int highest)
{
    const QString key = keyOf(imageFolder);
    if (key.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    QMutexLocker lock(&g_mutex);
    return underNumbersLock(key, [highest](int fd, bool writable) {
        if (fd < 0 || !writable)
            return false;
        const bool noted = readMark(fd) >= highest || writeMark(fd, highest);
        return noted && ::fdatasync(fd) == 0;
    });
#else
    Q_UNUSED(highest)
    return true;
#endif
}

QString CPictureFolderUse::fileName()
{
    return kName;
}

int CPictureFolderUse::parse(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(kMaxBytes);
    if (head.size() != kKey.size() + 9 || !head.startsWith(kKey) || !head.endsWith('\n'))
        return -1;
    const QByteArray digits = head.mid(kKey.size(), 8);
    for (char c : digits) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return -1;
    }
    const quint32 number = digits.toUInt(nullptr, 16);
    return number > quint32(INT_MAX) ? -1 : int(number);
}

QByteArray CPictureFolderUse::format(int highest)
{
    return kKey + QByteArray::number(quint32(qMax(highest, 0)), 16).rightJustified(8, '0') + '\n';
}

int CPictureFolderUse::highestGiven(const QString &imageFolder)
{
    const QString key = keyOf(imageFolder);
    const QFileInfo info(key);
    if (key.isEmpty() || !info.isDir() || info.isSymLink())
        return 0;
#ifdef Q_OS_UNIX
    QMutexLocker lock(&g_mutex);
    // A number taken under the lock meanwhile is in the word read after it.
    SOpenFile temporary;
    const int fd = fileFor(key, false, temporary);
    const bool locked = fd >= 0 && lockNumbers(fd);
    const int mark = fd >= 0 ? readMark(fd) : -1;
    if (locked)
        unlockNumbers(fd);
    closeFile(temporary);
    return qMax(mark, highestPicture(key));
#else
    return highestPicture(key);
#endif
}
