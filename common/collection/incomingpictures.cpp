#include "collection/incomingpictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "collection/picturecleanup.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "platform/partfile.h"
#include "platform/progresssink.h"

namespace {
// How deep attached files' folders go; a deeper tree is not a collection's.
const int kMaxDepth = 16;
// How many numbers a picture tries when names are taken under it.
const int kNameAttempts = 100;
// Beyond this many new files one sync of the whole disk is cheaper than one
// a file.
const int kOneByOne = 32;

void (*g_broughtHook)(int) = nullptr;
void (*g_checkedHook)(const QString &, const QString &) = nullptr;

// A plain file opened for reading, never through a link and never waited
// on (a pipe is no picture); -1 when the name holds no plain file.
int openPlain(const QString &path)
{
#ifdef Q_OS_UNIX
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
#else
    Q_UNUSED(path)
    return -1;
#endif
}

// The descriptor of a plain file, closed when it goes.
struct SPlainFile
{
    explicit SPlainFile(const QString &path) : fd(openPlain(path)) {}
    ~SPlainFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    SPlainFile(const SPlainFile &) = delete;
    SPlainFile &operator=(const SPlainFile &) = delete;
    int fd;
};

// Whether two open plain files hold the same bytes.
bool sameBytes(int a, int b)
{
    struct stat first, second;
    if (a < 0 || b < 0 || ::fstat(a, &first) != 0 || ::fstat(b, &second) != 0 || first.st_size != second.st_size)
        return false;
    const qint64 chunk = 256 * 1024;
    for (qint64 at = 0;; at += chunk) {
        const QByteArray x = duReadUpTo(a, int(chunk), at);
        const QByteArray y = duReadUpTo(b, int(chunk), at);
        if (x != y)
            return false;
        if (x.size() < chunk)
            return at + x.size() == qint64(first.st_size);
    }
}

// Copies the whole of the open plain file in (from its start) into out:
// the bytes of the file that was checked, whatever its name stands for by
// now. The kernel copies them itself where it can.
bool copyOpen(int in, int out)
{
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || ::lseek(in, 0, SEEK_SET) != 0)
        return false;
    off_t left = st.st_size;
    while (left > 0) {
        const ssize_t done = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        left -= done;
    }
    if (left == 0)
        return true;
    // Where the kernel cannot: from where it stopped, through a buffer.
    const off_t at = st.st_size - left;
    if (::lseek(in, at, SEEK_SET) != at || ::lseek(out, at, SEEK_SET) != at)
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!duWriteAll(out, QByteArray::fromRawData(buffer.constData(), int(got))))
            return false;
    }
}

// Freshens a picture another collection names, before this one names it
// too: its change time becomes now, so that a week a clean-up noted for it
// starts again (see CUnnamedPictures). False when it cannot be freshened
// (another account's file this one may not touch).
bool freshen(int fd)
{
#ifdef Q_OS_UNIX
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    return ::futimens(fd, times) == 0;
#else
    Q_UNUSED(fd)
    return false;
#endif
}
} // namespace

CIncomingPictures::CIncomingPictures(const QString &sourceFolder, const QString &targetFolder)
    : m_source(QDir::cleanPath(sourceFolder)), m_target(QDir::cleanPath(targetFolder))
{
}

bool CIncomingPictures::fail(const QString &path, int error)
{
    m_failedPath = path;
    m_error = error;
    dropEmptyFolders();
    return false;
}

bool CIncomingPictures::stepDone(CProgressSink *progress)
{
    ++m_done;
    if (!progress)
        return true;
    if (progress->progressCanceled()) {
        m_canceled = true;
        dropEmptyFolders();
        return false;
    }
    progress->setProgressValue(m_steps > 0 ? int(qint64(m_done) * 100 / m_steps) : 100);
    return true;
}

CIncomingPictures::EPlaced CIncomingPictures::copyNew(int source, const QString &sourcePath, const QString &target,
                                                       bool reservedName)
{
    if (reservedName) {
        // A name made new here, by this call alone (an exclusive create):
        // one step less for the file system than a nameless file given its
        // name, which counts over thousands of pictures. The create alone
        // tells a name another program took meanwhile.
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const int error = errno;
            if (error == EEXIST || duExistsOrLink(target))
                return kNameTaken;
            m_error = error;
            m_failedPath = target;
            return kFailed;
        }
        m_written << target;
        if (!copyOpen(source, file.handle())) {
            m_error = errno;
            m_failedPath = sourcePath;
            return kFailed;
        }
        duStartWriteBack(file.handle());
        file.close();
        if (g_broughtHook)
            g_broughtHook(m_written.size());
        return kPlaced;
    }
    if (duExistsOrLink(target))
        return kNameTaken;
    CPartFile part(target, CPartFile::kUnnamed);
    errno = 0;
    if (!part.isReady()) {
        m_error = part.error();
        m_failedPath = target;
        return kFailed;
    }
    if (!copyOpen(source, part.handle())) {
        m_error = errno;
        m_failedPath = sourcePath;
        return kFailed;
    }
    duStartWriteBack(part.handle());
    if (!part.commitNew()) {
        if (part.error() == EEXIST)
            return kNameTaken;
        m_error = part.error();
        m_failedPath = target;
        return kFailed;
    }
    m_written << target;
    if (g_broughtHook)
        g_broughtHook(m_written.size());
    return kPlaced;
}

void CIncomingPictures::setBroughtHook(void (*hook)(int))
{
    g_broughtHook = hook;
}

void CIncomingPictures::setCheckedHook(void (*hook)(const QString &source, const QString &target))
{
    g_checkedHook = hook;
}

int CIncomingPictures::bringPicture(int id, int number, int *next, int blockEnd)
{
    const QString targetFolder = m_target + QLatin1Char('/');
    const QString source = CStorage::picturePathIn(m_source + QLatin1Char('/'), id);
    // Copied from the file checked here, never opened again by its name
    // (which may stand for another file by then).
    const SPlainFile from(source);
    // Named but not there: a number of its own with no file, so that the
    // target's picture of that number is never taken for it.
    if (from.fd < 0)
        return number;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString target = CStorage::picturePathIn(targetFolder, number);
        if (g_checkedHook)
            g_checkedHook(source, target);
        const EPlaced placed = copyNew(from.fd, source, target, true);
        if (placed == kPlaced)
            return number;
        if (placed == kFailed)
            return -1;
        // Taken meanwhile by a program that did not ask the note: the next
        // number of the block, or a new one beyond it.
        number = *next < blockEnd ? (*next)++ : CPictureFolderUse::nextNumber(targetFolder, number + 1);
        if (number < 0) {
            m_error = EOVERFLOW;
            m_failedPath = targetFolder;
            return -1;
        }
    }
    m_error = EEXIST;
    m_failedPath = targetFolder;
    return -1;
}

bool CIncomingPictures::bringAttached(const QString &relative, CProgressSink *progress)
{
    const int depth = relative.count(QLatin1Char('/'));
    const QString from = relative.isEmpty() ? m_source : m_source + QLatin1Char('/') + relative;
    const QString to = relative.isEmpty() ? m_target : m_target + QLatin1Char('/') + relative;
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const QString inside = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        quint32 id = 0;
        // The pictures came with their numbers; only the names a collection
        // never gives its pictures are attached files. A new folder takes
        // the whole source folder along, as a copy always did.
        if (relative.isEmpty() && !m_newFolder && CStorage::pictureIdOfName(name, &id))
            continue;
        const QString target = to + QLatin1Char('/') + name;
        if (entry.isDir()) {
            if (depth + 1 >= kMaxDepth)
                continue;
            const QFileInfo there(target);
            if (!there.exists() && !there.isSymLink()) {
                if (!QDir().mkdir(target))
                    return fail(target, errno);
                m_madeFolders << target;
            } else if (!there.isDir() || there.isSymLink()) {
                m_keptApart << inside;
                continue;
            }
            if (!bringAttached(inside, progress))
                return false;
            continue;
        }
        const SPlainFile from(entry.absoluteFilePath());
        if (from.fd < 0)
            continue;
        const SPlainFile there(target);
        if (sameBytes(from.fd, there.fd))
            continue;
        const EPlaced placed = copyNew(from.fd, entry.absoluteFilePath(), target, false);
        if (placed == kFailed)
            return fail(m_failedPath, m_error);
        if (placed == kNameTaken)
            m_keptApart << inside;
    }
    return stepDone(progress);
}

bool CIncomingPictures::bring(const QSet<int> &ids, bool withAttached, CProgressSink *progress)
{
    const QFileInfo target(m_target);
    if (!target.exists() && !target.isSymLink()) {
        if (!QDir().mkpath(m_target))
            return fail(m_target, errno);
        m_madeFolders << m_target;
        m_newFolder = true;
    } else if (!target.isDir()) {
        return fail(m_target, ENOTDIR);
    }
    QVector<int> numbers;
    for (int id : ids) {
        if (id >= 0)
            numbers.append(id);
    }
    std::sort(numbers.begin(), numbers.end());
    m_steps = numbers.size() + 1;
    m_done = 0;

    // A file with the same bytes under the same number is the same picture,
    // shared while a collection file of the target names it (no clean-up
    // then counts it as unnamed) and once it is freshened (a week a
    // clean-up noted for it before starts again). A picture the target's
    // files do not name may go with another program's clean-up, or be one
    // another program has just stored: the incoming one takes a new number.
    const QString targetFolder = m_target + QLatin1Char('/');
    const QString sourceFolder = m_source + QLatin1Char('/');
    bool namesRead = false;
    bool namesKnown = false;
    QSet<int> named;
    QVector<int> coming;
    for (int id : qAsConst(numbers)) {
        const SPlainFile theirs(CStorage::picturePathIn(targetFolder, id));
        bool shared = false;
        if (theirs.fd >= 0) {
            const SPlainFile ours(CStorage::picturePathIn(sourceFolder, id));
            if (sameBytes(ours.fd, theirs.fd)) {
                if (!namesRead) {
                    namesRead = true;
                    namesKnown = CPictureCleanUp::namedBeside(m_target + QStringLiteral(".qvd"), named);
                }
                shared = namesKnown && named.contains(id) && freshen(theirs.fd);
            }
        }
        if (shared) {
            if (!stepDone(progress))
                return false;
            continue;
        }
        coming.append(id);
    }
    if (!coming.isEmpty()) {
        // A block of new numbers above every incoming one; a number above
        // all the target gave is the picture's own.
        int given = 0;
        const int floor = coming.last() < INT_MAX ? coming.last() + 1 : INT_MAX;
        const int first = CPictureFolderUse::reserveNumbers(targetFolder, floor, coming.size(), &given);
        if (first < 0)
            return fail(targetFolder, EOVERFLOW);
        int next = first;
        const int blockEnd = first + coming.size();
        for (int id : qAsConst(coming)) {
            const int wanted = id > given ? id : next++;
            const int number = bringPicture(id, wanted, &next, blockEnd);
            if (number < 0)
                return fail(m_failedPath, m_error);
            if (number != id)
                m_renumbered.insert(id, number);
            if (!stepDone(progress))
                return false;
        }
    }
    const QFileInfo source(m_source);
    if (withAttached && source.isDir() && !source.isSymLink())
        return bringAttached(QString(), progress);
    return stepDone(progress);
}

bool CIncomingPictures::sync()
{
    if (m_written.isEmpty())
        return true;
    errno = 0;
    bool synced = true;
    if (m_written.size() > kOneByOne) {
        synced = duSyncFileSystem(m_target);
    } else {
        QSet<QString> folders;
        for (const QString &path : qAsConst(m_written)) {
            folders.insert(QFileInfo(path).absolutePath());
            if (!duSyncFile(path)) {
                synced = false;
                break;
            }
        }
        for (auto it = folders.cbegin(); synced && it != folders.cend(); ++it)
            synced = duSyncFolder(*it);
    }
    if (!synced) {
        m_error = errno;
        m_failedPath = m_target;
    }
    return synced;
}

void CIncomingPictures::dropEmptyFolders()
{
    // Folders this object made, deepest first, and only while empty but for
    // the number note and its locks' file the reservation made there. The
    // pictures it copied stay: no file names them, and a clean-up takes
    // them after their week.
    for (auto it = m_madeFolders.crbegin(); it != m_madeFolders.crend(); ++it) {
        const QDir folder(*it);
        const QStringList left = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QStringList notes{CPictureFolderUse::fileName(), CPictureFolderUse::lockFileName()};
        bool onlyNotes = true;
        for (const QString &name : left)
            onlyNotes = onlyNotes && notes.contains(name);
        if (!onlyNotes)
            continue;
        for (const QString &name : left)
            QFile::remove(folder.filePath(name));
        QDir().rmdir(*it);
    }
    m_madeFolders.clear();
    m_renumbered.clear();
}
