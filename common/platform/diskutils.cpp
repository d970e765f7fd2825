#include "platform/diskutils.h"

#include "platform/heapgrowth.h"
#include "platform/workpool.h"

#include <QStringList>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// Decided on the first getTmpPath() call and kept for the whole run.
QString g_tmpPath;

const QLatin1String kTmpFolderName("pktemp-files");

// The temporary folder is emptied at every start, and it lives in a folder that
// every user can write to. Before using it we make sure it is a real folder
// (not a link someone planted to make us delete their choice of files) that
// belongs to us and that nobody else can read or write. A missing folder is
// created with mode 0700.
bool claimPrivateFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // O_NOFOLLOW: a link in the folder's place fails here instead of being
    // followed, and the checks below look at exactly what we opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    if (!info.exists())
        return QDir().mkdir(path);
    return info.isDir();
#endif
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The path with links resolved as far as it exists, for comparing folders.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = info.absolutePath();
    const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
    if (canonicalParent.isEmpty())
        return cleanAbsolute(path);
    return QDir::cleanPath(canonicalParent + QLatin1Char('/') + info.fileName());
}

bool isSameOrInside(const QString &inner, const QString &outer)
{
    if (inner == outer)
        return true;
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

// Folders no helper here may empty or copy into as a whole.
bool isProtectedFolder(const QString &resolved)
{
    return resolved.isEmpty() || resolved == QLatin1String("/")
           || resolved == QFileInfo(QDir::homePath()).canonicalFilePath()
           || resolved == cleanAbsolute(QDir::homePath());
}

void copyTree(const QString &source, const QString &destination)
{
    QDir src(source);
    if (!src.exists())
        return;
    const QFileInfo destInfo(destination);
    if (destInfo.isSymLink())
        return;
    if (!destInfo.exists()) {
        // With its missing parents: a new user may have no documents folder yet.
        if (!QDir().mkpath(destination))
            return;
    } else if (!destInfo.isDir()) {
        return;
    }

    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    const QFileInfoList files = src.entryInfoList(QStringList(QStringLiteral("*")),
                                                  QDir::Files | QDir::NoSymLinks, order);
    for (const QFileInfo &file : files) {
        const QString target = destination + QLatin1Char('/') + file.fileName();
        if (QFileInfo(target).isSymLink())
            continue;
        // QFile::copy never overwrites: existing files are kept.
        QFile::copy(source + QLatin1Char('/') + file.fileName(), target);
    }
    const QFileInfoList folders = src.entryInfoList(
        QStringList(QStringLiteral("*")), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, order);
    for (const QFileInfo &folder : folders)
        copyTree(source + QLatin1Char('/') + folder.fileName(),
                 destination + QLatin1Char('/') + folder.fileName());
}

} // namespace

QString duCheckDir(QString path)
{
    if (QFileInfo::exists(path))
        return path;
    if (path.endsWith(QLatin1String("untitled/")))
        path.chop(9);
    else if (path.endsWith(QLatin1String("untitled")))
        path.chop(8);
    return path;
}

QString duSafeTmpFolder(const QString &parent)
{
    QString base = parent;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QDir().mkpath(base);
    QStringList candidates;
    candidates << base + kTmpFolderName;
#ifdef Q_OS_UNIX
    // Someone else got the shared name first (or put a link there): use a name
    // of our own instead, under the same checks.
    candidates << base + kTmpFolderName + QLatin1Char('-') + QString::number(::geteuid());
#endif
    for (const QString &candidate : qAsConst(candidates)) {
        if (claimPrivateFolder(candidate))
            return candidate;
    }
    return QString();
}

QString getTmpPath()
{
    if (g_tmpPath.isEmpty()) {
        QString systemTemp = QDir::tempPath();
        if (!systemTemp.endsWith(QLatin1Char('/')))
            systemTemp += QLatin1Char('/');
        QString chosen = duSafeTmpFolder(systemTemp);
        if (chosen.isEmpty()) {
            // Both names in the shared folder are taken by someone else: fall
            // back to the per-user cache folder, which only we can write to.
            const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
            chosen = duSafeTmpFolder(cache);
            if (chosen.isEmpty())
                chosen = QDir::cleanPath(cache) + QLatin1Char('/') + kTmpFolderName;
        }
        g_tmpPath = chosen;
    }
    return g_tmpPath;
}

void clearFolder(QString folder)
{
    if (folder.isEmpty()) // an empty path would mean the working folder
        return;
    QDir dir(folder);
    if (!dir.exists() || isProtectedFolder(resolvedPath(folder)))
        return;
    const QFileInfoList entries = dir.entryInfoList(QStringList(QStringLiteral("*")),
                                                    QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                    QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        // Sub-folders stay; a link (also one to a folder) is removed itself,
        // never what it points to.
        if (entry.isDir() && !entry.isSymLink())
            continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

void clearTmpFolder(QString folder)
{
    clearFolder(folder);
}

void clearTmpFolder()
{
    const QString path = getTmpPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Creates the folder when missing; a folder that is no longer ours (or has
    // become a link) is left exactly as it is.
    if (claimPrivateFolder(path))
        clearTmpFolder(path + QLatin1Char('/'));
}

void copyFolder(QString source, QString destination)
{
    if (source.isEmpty() || destination.isEmpty() || !QDir(source).exists())
        return;
    const QString from = resolvedPath(source);
    const QString to = resolvedPath(destination);
    // Copying a folder into itself would never end; copying over one of its
    // parents or over the whole disk or home folder is never what is meant.
    if (isProtectedFolder(to) || isSameOrInside(to, from) || isSameOrInside(from, to))
        return;
    copyTree(source, destination);
}

namespace {
// Folders of this many entries are asked about by name, and their names
// made, on the pool, in at most this many parts.
const int kListedInParts = 2048;
const int kAskPartsMax = 32;
// A folder's size is taken as a hint for its listing up to this many bytes.
const qint64 kListingHintMax = 64LL * 1024 * 1024;
// Memory of a list filling within its reservation is made this much at once.
const size_t kMadeAtOnce = 256 * 1024;

// Makes room in list for `more` elements: a full list moves to one at least
// twice as large, whose memory is made at once (see CHeapGrowth::populate).
// Listing a folder of 100,000 pictures otherwise faults its lists in page
// by page, at every doubling.
template <typename T>
void roomFor(std::vector<T> &list, size_t more)
{
    if (list.capacity() - list.size() >= more)
        return;
    std::vector<T> larger;
    larger.reserve(std::max({2 * list.capacity(), list.size() + more, size_t(64)}));
    CHeapGrowth::populate(larger.data(), qint64(larger.capacity() * sizeof(T)));
    std::move(list.begin(), list.end(), std::back_inserter(larger));
    list.swap(larger);
}

// A list filled element by element, reserved once where its size can be
// foreseen: its memory is made a block at a time as the filling reaches it,
// so a generous reservation costs nothing it does not use. Past the
// reservation it grows as roomFor grows a list.
template <typename T>
struct sFillingList
{
    std::vector<T> items;
    size_t made = 0; // elements whose memory is made

    void makeRoomFor(size_t more)
    {
        if (items.capacity() - items.size() < more) {
            roomFor(items, more);
            made = items.capacity();
            return;
        }
        const size_t needed = items.size() + more;
        if (needed <= made)
            return;
        const size_t upTo = std::min(items.capacity(), std::max(needed, made + kMadeAtOnce / sizeof(T)));
        CHeapGrowth::populate(items.data() + made, qint64((upTo - made) * sizeof(T)));
        made = upTo;
    }
};
}

QStringList duListFolder(const QString &folder, EFolderEntries kinds, int nameLength,
                         QVector<qint64> *times)
{
    QStringList names;
    if (times)
        times->clear();
    const bool folders = kinds == EFolderEntries::FilesAndFolders;
#ifdef Q_OS_UNIX
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const int fd = ::dirfd(dir);
    // Folders are listed with links followed, plain files without.
    const int statFlags = folders ? 0 : AT_SYMLINK_NOFOLLOW;
    // The listing runs on one thread and is kept as small as it can be: the
    // entries' local names end to end, each ended by a zero byte, where each
    // begins and what is known of it. Those whose type or time must be asked
    // for by name are asked afterwards, and the names made, on several
    // threads for a large folder (a stat each is most of listing 100,000
    // pictures).
    enum : unsigned char { kListed = 1, kAsk = 2 };
    sFillingList<char> localNames;
    sFillingList<quint32> nameAt;
    sFillingList<unsigned char> known;
    // A folder's size covers its entries' names on the usual file systems
    // (each entry holds its name and more, at least 12 bytes in all): the
    // lists are reserved once, not moved through every doubling. Where the
    // size says less, they grow as needed.
    struct stat folderStat = {};
    if (::fstat(fd, &folderStat) == 0 && folderStat.st_size > 0) {
        const size_t hint = size_t(qMin<qint64>(folderStat.st_size, kListingHintMax));
        localNames.items.reserve(hint);
        nameAt.items.reserve(hint / 12);
        known.items.reserve(hint / 12);
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const size_t localLength = std::strlen(entry->d_name);
        // A letter takes at least one byte: shorter names are left at once.
        if (nameLength >= 0
            && (localLength < size_t(nameLength) || QFile::decodeName(entry->d_name).size() != nameLength))
            continue;
        const unsigned char type = entry->d_type;
        // The entry's own type is enough unless the file system leaves it
        // out, a link is to be followed or the time is wanted.
        const bool typeKnown = type != DT_UNKNOWN && !(folders && type == DT_LNK);
        const bool listed = type == DT_REG || (folders && type == DT_DIR);
        const bool ask = !typeKnown || (listed && times);
        if (!listed && !ask)
            continue;
        // Names are addressed by 32 bits: a listing of more is cut there.
        if (localNames.items.size() + localLength + 1 > std::numeric_limits<quint32>::max())
            break;
        localNames.makeRoomFor(localLength + 1);
        nameAt.makeRoomFor(1);
        known.makeRoomFor(1);
        nameAt.items.push_back(quint32(localNames.items.size()));
        localNames.items.insert(localNames.items.end(), entry->d_name, entry->d_name + localLength + 1);
        known.items.push_back((listed ? kListed : 0) | (ask ? kAsk : 0));
    }
    const int count = int(nameAt.items.size());
    // The results go straight to their places, made memory at once: a list
    // of texts holds them side by side.
    static_assert(!QTypeInfo<QString>::isLarge && !QTypeInfo<QString>::isStatic,
                  "a list of texts holds them side by side");
    names.reserve(count);
    if (count > 0) {
        names.append(QString());
        CHeapGrowth::populate(&names[0], qint64(count) * qint64(sizeof(QString)));
    }
    while (names.size() < count)
        names.append(QString());
    QString *const namesAt = count > 0 ? &names[0] : nullptr;
    qint64 *seconds = nullptr;
    if (times) {
        times->reserve(count);
        CHeapGrowth::populate(times->data(), qint64(count) * qint64(sizeof(qint64)));
        times->resize(count);
        seconds = times->data();
    }
    const char *const localAt = localNames.items.data();
    const auto askRange = [&nameAt, &known, localAt, namesAt, seconds, fd, statFlags,
                           folders](int, int from, int to) {
        for (int i = from; i < to; ++i) {
            unsigned char &state = known.items[size_t(i)];
            if (!(state & kAsk))
                continue;
            struct stat st = {};
            const bool listed = ::fstatat(fd, localAt + nameAt.items[size_t(i)], &st, statFlags) == 0
                                && (S_ISREG(st.st_mode) || (folders && S_ISDIR(st.st_mode)));
            state = listed ? kListed : 0;
            if (seconds)
                seconds[i] = st.st_mtime;
        }
        for (int i = from; i < to; ++i) {
            if (known.items[size_t(i)] & kListed)
                namesAt[i] = QFile::decodeName(localAt + nameAt.items[size_t(i)]);
        }
    };
    // Parts small enough that threads freed from other work take the rest,
    // on the calling thread's pool (a listing in the background stays there).
    const int parts = count >= kListedInParts ? qMin(count, kAskPartsMax) : 1;
    if (parts > 1)
        CWorkPool::current().runRanges(count, parts, askRange);
    else
        askRange(0, 0, count);
    ::closedir(dir);
    // Entries that proved to be of another kind (or gone) leave the lists.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (!(known.items[size_t(i)] & kListed))
            continue;
        if (kept != i) {
            namesAt[kept].swap(namesAt[i]);
            if (seconds)
                seconds[kept] = seconds[i];
        }
        ++kept;
    }
    if (kept < count) {
        names.erase(names.begin() + kept, names.end());
        if (times)
            times->resize(kept);
    }
#else
    QDir::Filters filter = QDir::Files | QDir::NoDotAndDotDot;
    filter |= folders ? QDir::Dirs : QDir::NoSymLinks;
    const QStringList patterns =
        nameLength >= 0 ? QStringList(QString(nameLength, QLatin1Char('?'))) : QStringList();
    const QFileInfoList entries = QDir(folder).entryInfoList(patterns, filter, QDir::Unsorted);
    for (const QFileInfo &file : entries) {
        names.append(file.fileName());
        if (times)
            times->append(file.lastModified().toSecsSinceEpoch());
    }
#endif
    return names;
}

QStringList duPlainFiles(const QString &folder, QVector<qint64> *times)
{
    return duListFolder(folder, EFolderEntries::PlainFiles, -1, times);
}

// The path with every link of its existing part resolved; the part that does
// not exist yet is appended as written. Empty for an empty path.
QString duRealPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = absolute;
    QStringList tail;
    while (true) {
        const QFileInfo info(head);
        if (info.exists()) {
            QString resolved = info.canonicalFilePath();
            if (resolved.isEmpty())
                return absolute;
            for (int i = tail.size() - 1; i >= 0; --i)
                resolved = QDir::cleanPath(resolved + QLatin1Char('/') + tail.at(i));
            return resolved;
        }
        if (head == QLatin1String("/") || head.isEmpty())
            return absolute;
        tail << info.fileName();
        head = info.path();
    }
}

namespace {

// Copies the bytes of the open file in into the open, empty file out and
// gives out in's permissions.
bool copyOpenFile(int in, int out)
{
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    bool copied = false;
    // The kernel copies the bytes itself where it can, without taking
    // them through this process; other file systems get a plain loop.
    off_t left = st.st_size;
    while (left > 0) {
        const ssize_t done = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        left -= done;
    }
    if (st.st_size > 0 && left == 0) {
        copied = true;
    } else {
        // Only where nothing went yet: a copy cut short stays failed.
        struct stat now;
        if (::fstat(out, &now) != 0 || now.st_size != 0 || ::lseek(out, 0, SEEK_CUR) != 0
            || ::lseek(in, 0, SEEK_SET) != 0)
            return false;
        QByteArray buffer(int(qBound<qint64>(4096, st.st_size, 1 << 20)), Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                copied = got == 0;
                break;
            }
            if (!duWriteAll(out, QByteArray::fromRawData(buffer.constData(), int(got))))
                break;
        }
    }
    // As a copy always did: a file system without modes keeps its own.
    if (copied)
        (void)::fchmod(out, st.st_mode & 0777);
    return copied;
}

int openToRead(const QString &path)
{
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

bool duCopyFileContents(const QString &from, const QString &to, int *error)
{
    const int in = openToRead(from);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        if (error)
            *error = errno;
        ::close(in);
        return false;
    }
    bool ok = copyOpenFile(in, out);
    int failure = ok ? 0 : errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    ::close(in);
    if (!ok) {
        if (error)
            *error = failure;
        QFile::remove(to);
    }
    return ok;
}

bool duCopyFileInto(const QString &from, int fd)
{
    const int in = openToRead(from);
    if (in < 0)
        return false;
    const bool ok = copyOpenFile(in, fd);
    ::close(in);
    return ok;
}

bool duSyncFileSystem(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

void duStartWriteBack(int fd)
{
#ifdef Q_OS_LINUX
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
#endif
}

bool duMakePrivateFolder(const QString &folder)
{
    if (QFileInfo(folder).isSymLink() || !QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo info(folder);
    return info.isDir() && !info.isSymLink();
}

bool duWriteAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray duReadUpTo(int fd, int maxBytes, qint64 offset)
{
    QByteArray bytes(qMax(maxBytes, 0), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        char *const into = bytes.data() + done;
        const size_t wanted = size_t(bytes.size() - done);
        const ssize_t n = offset < 0 ? ::read(fd, into, wanted) : ::pread(fd, into, wanted, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(int(done));
    return bytes;
}

namespace {
int (*g_lockHook)(int, bool) = nullptr;

// The error the test seam gives a lock of fd, or 0.
int hookedLockError(int fd, bool exclusive)
{
    return g_lockHook ? g_lockHook(fd, exclusive) : 0;
}
} // namespace

int duOpenPlainFile(const QString &path, bool create, bool *writable, int createMode)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(native.constData(), O_RDWR | flags | (create ? O_CREAT : 0), mode_t(createMode));
    if (writable)
        *writable = fd >= 0;
    // Another user's file that this one may only read.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(native.constData(), O_RDONLY | flags);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    Q_UNUSED(path)
    Q_UNUSED(create)
    Q_UNUSED(createMode)
    if (writable)
        *writable = false;
    return -1;
#endif
}

int duOpenLockFile(const QString &path, bool create, bool *writable)
{
    const int fd = duOpenPlainFile(path, create, writable, 0600);
#ifdef Q_OS_UNIX
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
#endif
    return fd;
}

void duSetLockHook(int (*hook)(int fd, bool exclusive))
{
    g_lockHook = hook;
}

int duFlock(int fd, int operation)
{
#ifdef Q_OS_UNIX
    if (const int error = hookedLockError(fd, (operation & LOCK_EX) != 0)) {
        errno = error;
        return -1;
    }
    return ::flock(fd, operation);
#else
    Q_UNUSED(fd)
    Q_UNUSED(operation)
    return 0;
#endif
}

int duLockByte(int fd, int command, short *type, qint64 offset)
{
#if defined(Q_OS_LINUX) && defined(F_OFD_SETLK)
    if (command != F_OFD_SETLK && command != F_OFD_GETLK) {
        errno = EINVAL;
        return -1;
    }
    if (const int error = hookedLockError(fd, *type == F_WRLCK)) {
        errno = error;
        return -1;
    }
    struct flock range = {};
    range.l_type = *type;
    range.l_whence = SEEK_SET;
    range.l_start = off_t(offset);
    range.l_len = 1;
    range.l_pid = 0; // required for open-file-description locks
    int result;
    do
        result = ::fcntl(fd, command, &range);
    while (result != 0 && errno == EINTR && command == F_OFD_GETLK);
    if (result == 0 && command == F_OFD_GETLK)
        *type = range.l_type;
    return result;
#else
    Q_UNUSED(fd)
    Q_UNUSED(command)
    Q_UNUSED(type)
    Q_UNUSED(offset)
    errno = ENOSYS;
    return -1;
#endif
}

bool duLockUnsupported(int error)
{
#ifdef Q_OS_UNIX
    return error == ENOSYS || error == ENOLCK || error == EOPNOTSUPP
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
           || error == ENOTSUP
#endif
        ;
#else
    Q_UNUSED(error)
    return true;
#endif
}
