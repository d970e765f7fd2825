#include "collection/picturefolderuse.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

#include "collection/storage.h"
#include "platform/diskutils.h"
#include "platform/partfile.h"
#include "platform/progresssink.h"
#include "platform/workertask.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QLatin1String kName(".pknumbers");
const QLatin1String kLockName(".pknumbers-lock");
const QByteArray kKey("last-given ");
// The note holds one short line: more is never read.
const int kMaxBytes = 64;
// The bytes locked, in the locks' file and (for earlier versions) in the
// note: the numbers' lock, and the use of the folder.
const qint64 kNumbersByte = 0;
const qint64 kUseByte = 1;
// A number is taken in a moment; a lock held longer than this belongs to a
// program that stands still, and the numbers are taken without it rather
// than keep the user waiting.
const int kNumbersWaitMs = 2000;
// How often a wait for the numbers' lock looks again.
const int kNumbersPollMs = 2;

// One of a folder's files, open.
struct SFile
{
    int fd = -1;
    bool writable = false;
    quint64 device = 0;
    quint64 inode = 0;
};

// A folder's files held open in this process, and how many objects hold
// its use.
struct SHeld
{
    SFile lock;
    SFile note;
    int holders = 0;
};

QMutex g_mutex; // guards what follows; numbers of this process are taken one at a time
QHash<QString, SHeld> g_held;
// Folders whose numbers' lock another program kept past the wait: while it
// still does, numbers there are taken at once without it.
QSet<QString> g_stuck;

QMutex g_noticeMutex; // guards the notices
QVector<CPictureFolderUse::SNotice> g_notices;
QSet<int> g_told;
std::atomic<bool> g_noticePending{false};

void notice(CPictureFolderUse::ENotice kind, const QString &path, int error = 0)
{
    QMutexLocker lock(&g_noticeMutex);
    if (g_told.contains(int(kind)))
        return;
    g_told.insert(int(kind));
    CPictureFolderUse::SNotice said;
    said.kind = kind;
    said.path = path;
    said.error = error;
    g_notices.append(said);
    g_noticePending.store(true);
}

QString keyOf(const QString &folder)
{
    return folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString notePath(const QString &key)
{
    return key + QLatin1Char('/') + kName;
}

QString lockPath(const QString &key)
{
    return key + QLatin1Char('/') + kLockName;
}

#ifdef Q_OS_UNIX
// What a name holds: nothing, a plain file, or something else (a link, a
// pipe, a folder).
enum EName { kMissing, kPlain, kOther };
EName nameHolds(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? kMissing : kOther;
    return S_ISREG(st.st_mode) ? kPlain : kOther;
}

// Opens one of the folder's files (made when missing and create is set),
// never through a link and never anything but a plain file; false when it
// cannot. Made by another user who let others read it only: opened for
// reading.
bool openFile(const QString &path, bool create, SFile &into)
{
    into = SFile();
    // The locks' file only its owner may open: no other account can hold
    // the numbers' lock. The note others may read (they do not trust it).
    const bool lockFile = path.endsWith(QLatin1Char('/') + kLockName);
    const int fd = lockFile ? duOpenLockFile(path, create, &into.writable)
                            : duOpenPlainFile(path, create, &into.writable, 0644);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        into = SFile();
        return false;
    }
    into.fd = fd;
    into.device = quint64(st.st_dev);
    into.inode = quint64(st.st_ino);
    return true;
}

// Whether the file's name still stands for the open file.
bool stillNamed(const QString &path, const SFile &open)
{
    struct stat st;
    return open.fd >= 0 && ::lstat(QFile::encodeName(path).constData(), &st) == 0
           && quint64(st.st_dev) == open.device && quint64(st.st_ino) == open.inode;
}

void closeFile(SFile &open)
{
    if (open.fd >= 0)
        ::close(open.fd);
    open = SFile();
}

// A held file opened (again) when it is missing or replaced, with the use
// taken on it. One that cannot be opened or locked (another account's that
// this one may not read, a file system without locks) holds no use of this
// program's: the questions before a collection is replaced then cannot
// tell, and ask as if another program were there.
void refreshFile(const QString &path, SFile &open)
{
    if (stillNamed(path, open))
        return;
    closeFile(open);
    if (!openFile(path, true, open))
        return;
    short type = F_RDLCK;
    duLockByte(open.fd, F_OFD_SETLK, &type, kUseByte);
}

// The held files of a folder opened (again) where missing or replaced.
// Caller holds g_mutex.
void refreshHeld(const QString &key, SHeld &held)
{
    if (!QFileInfo(key).isDir()) {
        closeFile(held.lock);
        closeFile(held.note);
        return;
    }
    refreshFile(lockPath(key), held.lock);
    refreshFile(notePath(key), held.note);
}

void closeHeld(SHeld &held)
{
    closeFile(held.lock);
    closeFile(held.note);
}

// The file at path when this process holds it open for the use of a folder
// under another name (a link to the folder, another mount of it): its use
// there is this program's own, not another's. Caller holds g_mutex.
bool heldAs(const QString &path, SFile &into)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto same = [&st](const SFile &file) {
        return file.fd >= 0 && file.device == quint64(st.st_dev) && file.inode == quint64(st.st_ino);
    };
    for (auto it = g_held.cbegin(); it != g_held.cend(); ++it) {
        if (it->holders <= 0)
            continue;
        for (const SFile &file : {it->lock, it->note}) {
            if (same(file)) {
                into = file;
                return true;
            }
        }
    }
    return false;
}

// The files of a folder for one look: the held ones while this process
// holds the folder's use, else ones opened now (endLook closes those).
// Caller holds g_mutex.
struct SLook
{
    SFile lock;
    SFile note;
    bool held = false;
    // Files this process holds for the folder under another name.
    bool lockHeld = false;
    bool noteHeld = false;
};

SLook lookAt(const QString &key, bool create)
{
    SLook look;
    auto held = g_held.find(key);
    if (held != g_held.end() && held->holders > 0) {
        refreshHeld(key, *held);
        look.lock = held->lock;
        look.note = held->note;
        look.held = true;
    } else {
        look.lockHeld = heldAs(lockPath(key), look.lock);
        if (!look.lockHeld)
            openFile(lockPath(key), create, look.lock);
        look.noteHeld = heldAs(notePath(key), look.note);
        if (!look.noteHeld)
            openFile(notePath(key), create, look.note);
    }
    if (look.lock.fd < 0 && nameHolds(lockPath(key)) == kOther)
        notice(CPictureFolderUse::kLockFileNotPlainFile, lockPath(key));
    return look;
}

void endLook(SLook &look)
{
    if (!look.held && !look.lockHeld)
        closeFile(look.lock);
    if (!look.held && !look.noteHeld)
        closeFile(look.note);
    look = SLook();
}

// The numbers' lock as taken: on the locks' file, and on the note (where
// earlier versions take it).
struct SNumbersLock
{
    int lockFd = -1;
    int noteFd = -1;
};

// Takes the numbers' lock without waiting on one file; 1 when another
// program holds it, 0 otherwise (taken, or none to be had there).
int tryByte(const SFile &file, int &taken)
{
    if (file.fd < 0 || !file.writable)
        return 0;
    short type = F_WRLCK;
    if (duLockByte(file.fd, F_OFD_SETLK, &type, kNumbersByte) == 0) {
        taken = file.fd;
        return 0;
    }
    return errno == EAGAIN || errno == EACCES || errno == EINTR ? 1 : 0;
}

void unlockNumbers(SNumbersLock &taken)
{
    for (int *fd : {&taken.noteFd, &taken.lockFd}) {
        if (*fd >= 0) {
            short type = F_UNLCK;
            duLockByte(*fd, F_OFD_SETLK, &type, kNumbersByte);
        }
        *fd = -1;
    }
}

enum ETry { kTaken, kBusy, kNoLock };
ETry tryNumbersLock(const SLook &look, SNumbersLock &taken)
{
    if (tryByte(look.lock, taken.lockFd) != 0)
        return kBusy;
    if (tryByte(look.note, taken.noteFd) != 0) {
        unlockNumbers(taken);
        return kBusy;
    }
    return taken.lockFd >= 0 || taken.noteFd >= 0 ? kTaken : kNoLock;
}

// Whether another open file holds a lock on byte of file.
bool lockedElsewhere(const SFile &file, qint64 byte)
{
    short type = F_WRLCK;
    return file.fd >= 0 && duLockByte(file.fd, F_OFD_GETLK, &type, byte) == 0 && type != F_UNLCK;
}

// Waits at most ms for the numbers' lock to be free, looking through files
// of its own (what this process holds is not waited for: its numbers are
// taken one at a time). On the window's thread the wait runs on a worker
// while the window's events go on.
void waitForNumbers(const QString &key, qint64 ms)
{
    const auto wait = [key, ms] {
        SFile lock, note;
        openFile(lockPath(key), false, lock);
        openFile(notePath(key), false, note);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms
               && (lockedElsewhere(lock, kNumbersByte) || lockedElsewhere(note, kNumbersByte)))
            std::this_thread::sleep_for(std::chrono::milliseconds(kNumbersPollMs));
        closeFile(lock);
        closeFile(note);
    };
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        CWorkerTask::run([&wait](CProgressSink &) { wait(); }, nullptr, nullptr,
                         QStringLiteral("picture numbers"));
    else
        wait();
}

// A note's word this far above the folder's highest picture is no word of
// the folder's (a damaged note, or one written for another folder): the
// numbers are counted from the pictures instead.
const qint64 kPlausibleAbove = qint64(1) << 20;
// The highest word of each folder's note this process wrote or found
// plausible; a word not far above it is not checked again (the check lists
// the folder). Guarded by g_mutex.
QHash<QString, qint64> g_knownMark;

// Whether the note open at fd is this account's own, which no one else
// may change: a note of another account (or one others may write) is
// input, not a word about what was given.
bool ownNote(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int readMark(const SFile &note)
{
    if (note.fd < 0)
        return -1;
    char buffer[kMaxBytes];
    ssize_t got;
    do
        got = ::pread(note.fd, buffer, sizeof buffer, 0);
    while (got < 0 && errno == EINTR);
    return got > 0 ? CPictureFolderUse::parse(QByteArray(buffer, int(got))) : -1;
}

// Why a note that is there is not taken.
enum ENoteKept { kNoteTaken, kNoteKeptAtEnd, kNoteKeptNotOwn, kNoteKeptNotPlausible };

// The note's word where it is taken, else -1 (no note, one of another form,
// or one not taken: kept says why, and such a note stays as it is).
// listed() gives the folder's highest picture.
template <typename Listed>
int noteWord(const QString &key, const SLook &look, ENoteKept &kept, Listed listed)
{
    kept = kNoteTaken;
    if (look.note.fd < 0)
        return -1;
    if (!ownNote(look.note.fd)) {
        kept = kNoteKeptNotOwn;
        notice(CPictureFolderUse::kNoteNotOwn, notePath(key));
        return -1;
    }
    const int mark = readMark(look.note);
    if (mark == INT_MAX) {
        kept = kNoteKeptAtEnd;
        return -1;
    }
    if (mark > g_knownMark.value(key, -1) + kPlausibleAbove && mark > listed() + kPlausibleAbove) {
        kept = kNoteKeptNotPlausible;
        notice(CPictureFolderUse::kNoteNotPlausible, notePath(key));
        return -1;
    }
    if (mark >= 0)
        g_knownMark[key] = qMax(g_knownMark.value(key, 0), qint64(mark));
    return mark;
}

// Writes highest into the note: over the note itself while it is a plain
// file of one link open for writing, else (a note that is another file's
// name too) as a new note put in its place. Nothing but a plain file (or
// nothing) under its name is replaced, and a note this user may only read
// is not. durable: on the disk before this returns true. replaced tells
// whether a new note took the name. False with errno telling why.
bool writeNote(const QString &key, const SLook &look, int highest, bool durable, bool &replaced)
{
    const QString path = notePath(key);
    const QByteArray bytes = CPictureFolderUse::format(highest);
    struct stat st;
    const bool open = look.note.fd >= 0 && ::fstat(look.note.fd, &st) == 0;
    const bool own = open && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                     && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (own && look.note.writable && st.st_nlink == 1 && stillNamed(path, look.note)) {
        ssize_t written;
        do
            written = ::pwrite(look.note.fd, bytes.constData(), size_t(bytes.size()), 0);
        while (written < 0 && errno == EINTR);
        if (written != bytes.size()) {
            if (written >= 0)
                errno = ENOSPC;
            return false;
        }
        if (st.st_size != bytes.size() && ::ftruncate(look.note.fd, bytes.size()) != 0)
            return false;
        return !durable || ::fdatasync(look.note.fd) == 0;
    }
    const EName holds = nameHolds(path);
    if (holds == kOther) {
        errno = EEXIST;
        return false;
    }
    // A note this account may not write, or another account's, stays.
    if (holds == kPlain && (!open || !own || !look.note.writable)) {
        errno = EACCES;
        return false;
    }
    CPartFile part(path, true);
    if (!part.isReady()) {
        errno = part.error() != 0 ? part.error() : EIO;
        return false;
    }
    if (::fchmod(part.handle(), 0644) != 0 || !duWriteAll(part.handle(), bytes)) {
        const int why = errno;
        part.discard();
        errno = why;
        return false;
    }
    if (!part.commit(durable)) {
        errno = part.error() != 0 ? part.error() : EIO;
        return false;
    }
    replaced = true;
    return true;
}

// The numbers of the folder's pictures.
QVector<quint32> pictureNumbers(const QString &key)
{
    QVector<quint32> numbers;
    for (const QString &name : duPlainFiles(key)) {
        quint32 id = 0;
        if (CStorage::pictureIdOfName(name, &id) && id <= quint32(INT_MAX))
            numbers.append(id);
    }
    return numbers;
}

// The first of count numbers in a row, at least lowest, that no picture of
// the folder has; -1 when there is none. Where the numbers ran out at the
// top, a free number below still serves: the name is taken by a call that
// refuses an existing one.
int freeRun(const QString &key, qint64 lowest, int count)
{
    QVector<quint32> taken = pictureNumbers(key);
    std::sort(taken.begin(), taken.end());
    for (const qint64 from : {lowest, qint64(1)}) {
        qint64 start = from;
        for (const quint32 id : qAsConst(taken)) {
            if (qint64(id) < start)
                continue;
            if (qint64(id) - start >= count)
                break;
            start = qint64(id) + 1;
        }
        if (start + count - 1 <= INT_MAX)
            return int(start);
    }
    return -1;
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

// Runs work(look, replaced) on the folder's files (made when missing) under
// the numbers' lock: waited for a moment while another program holds it
// (never on the window's thread), and gone without where none can be had
// or another program keeps it. Takes g_mutex.
template <typename Work>
auto underNumbersLock(const QString &key, Work work)
{
    QElapsedTimer waited;
    waited.start();
    bool without = false;
    for (;;) {
        {
            QMutexLocker lock(&g_mutex);
            SLook look = lookAt(key, true);
            SNumbersLock taken;
            ETry got = without ? kNoLock : tryNumbersLock(look, taken);
            // Still held by the program that kept it: not waited for again.
            if (got == kBusy && g_stuck.contains(key))
                got = kNoLock;
            if (got != kBusy) {
                if (got == kTaken)
                    g_stuck.remove(key);
                bool replaced = false;
                const auto result = work(look, replaced);
                unlockNumbers(taken);
                endLook(look);
                // The held note went: the use is taken on the new one.
                auto held = g_held.find(key);
                if (replaced && held != g_held.end() && held->holders > 0)
                    refreshHeld(key, *held);
                return result;
            }
            endLook(look);
            if (waited.elapsed() >= kNumbersWaitMs) {
                g_stuck.insert(key);
                without = true;
                notice(CPictureFolderUse::kNumbersWithoutLock, key);
                continue;
            }
        }
        waitForNumbers(key, kNumbersWaitMs - waited.elapsed());
    }
}
#endif

} // namespace

CPictureFolderUse::CPictureFolderUse(const QString &imageFolder)
    : m_key(keyOf(imageFolder))
{
    if (m_key.isEmpty())
        return;
    QMutexLocker lock(&g_mutex);
    SHeld &held = g_held[m_key];
    ++held.holders;
#ifdef Q_OS_UNIX
    refreshHeld(m_key, held);
#endif
}

CPictureFolderUse::~CPictureFolderUse()
{
    if (m_key.isEmpty())
        return;
    QMutexLocker lock(&g_mutex);
    auto found = g_held.find(m_key);
    if (found == g_held.end() || --found->holders > 0)
        return;
#ifdef Q_OS_UNIX
    closeHeld(*found);
#endif
    g_held.erase(found);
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
    refreshHeld(m_key, g_held[m_key]);
#endif
}

CPictureFolderUse::EOthers CPictureFolderUse::othersUse(const QString &imageFolder)
{
    const QString key = keyOf(imageFolder);
    if (key.isEmpty())
        return kUnknown;
#ifdef Q_OS_UNIX
    QMutexLocker lock(&g_mutex);
    SLook look = lookAt(key, false);
    // This process's own use is on the same open files: only others' count.
    // Every program that uses the folder made the locks' file, or (an
    // earlier version) the note: where neither is, nobody uses it.
    const auto useOn = [](const SFile &file, const QString &path) {
        if (file.fd < 0)
            return nameHolds(path) == kMissing ? kAlone : kUnknown;
        short type = F_WRLCK;
        if (duLockByte(file.fd, F_OFD_GETLK, &type, kUseByte) != 0)
            return kUnknown;
        return type == F_UNLCK ? kAlone : kOthers;
    };
    const EOthers byLock = useOn(look.lock, lockPath(key));
    // The note holds a use only as a plain file (where earlier versions
    // took it): a link or another thing under its name is nobody's use.
    const EOthers byNote = look.note.fd < 0 && nameHolds(notePath(key)) == kOther
                               ? kAlone
                               : useOn(look.note, notePath(key));
    endLook(look);
    if (byLock == kOthers || byNote == kOthers)
        return kOthers;
    return byLock == kAlone && byNote == kAlone ? kAlone : kUnknown;
#else
    return kUnknown;
#endif
}

int CPictureFolderUse::nextNumber(const QString &imageFolder, int floor)
{
    return reserveNumbers(imageFolder, floor, 1);
}

int CPictureFolderUse::reserveNumbers(const QString &imageFolder, int floor, int count, int *givenBefore)
{
    const QString key = keyOf(imageFolder);
    if (givenBefore)
        *givenBefore = 0;
    if (key.isEmpty() || count < 1)
        return -1;
    const qint64 lowest = qMax(floor, 1);
#ifdef Q_OS_UNIX
    return underNumbersLock(key, [&](const SLook &look, bool &replaced) {
        qint64 pictures = -1;
        const auto listed = [&] {
            if (pictures < 0)
                pictures = highestPicture(key);
            return pictures;
        };
        // A note that is not taken (another account's, far above the
        // pictures, or at the last number) stays as it is, and the pictures
        // there say what was given.
        ENoteKept kept = kNoteTaken;
        const int mark = noteWord(key, look, kept, listed);
        const bool atEnd = kept != kNoteTaken;
        // Without the note's word the pictures there are what was given; a
        // picture above it (written by an earlier version) is counted too.
        qint64 given = 0;
        if (mark < 0 || QFileInfo::exists(CStorage::picturePathIn(key + QLatin1Char('/'), mark + 1)))
            given = listed();
        given = qMax(given, qint64(mark));
        if (givenBefore)
            *givenBefore = int(given);
        const qint64 first = qMax(given + 1, lowest);
        // The numbers above are used up: free numbers below serve while
        // there are any (the note keeps its word).
        if (first + count - 1 > INT_MAX)
            return freeRun(key, lowest, count);
        // Where the note cannot take them, the next numbers are counted
        // from the pictures again (these among them once they are written),
        // and the clean-up deletes nothing until the note can.
        if (!atEnd && writeNote(key, look, int(first + count - 1), false, replaced))
            g_knownMark[key] = first + count - 1;
        return int(first);
    });
#else
    const qint64 given = highestPicture(key);
    if (givenBefore)
        *givenBefore = int(given);
    const qint64 first = qMax(given + 1, lowest);
    return first + count - 1 > INT_MAX ? -1 : int(first);
#endif
}

bool CPictureFolderUse::noteGiven(const QString &imageFolder, int highest)
{
    const QString key = keyOf(imageFolder);
    if (key.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    return underNumbersLock(key, [&](const SLook &look, bool &replaced) {
        ENoteKept kept = kNoteTaken;
        const int mark = noteWord(key, look, kept, [&key] { return qint64(highestPicture(key)); });
        if (kept != kNoteTaken) {
            // Numbers are counted from the pictures now: none may go.
            if (kept == kNoteKeptAtEnd)
                notice(kNoteAtEnd, notePath(key));
            return false;
        }
        if (mark >= highest)
            return ::fdatasync(look.note.fd) == 0;
        if (writeNote(key, look, highest, true, replaced))
            return true;
        if (errno == EEXIST)
            notice(kNoteNotPlainFile, notePath(key));
        else
            notice(kNoteNotWritable, notePath(key), errno);
        return false;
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

QString CPictureFolderUse::lockFileName()
{
    return kLockName;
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
    // A number taken under the lock meanwhile is in the word read after it;
    // a lock another program keeps is not waited for: what it gave is in
    // its pictures or in the word it wrote before.
    SLook look = lookAt(key, false);
    SNumbersLock taken;
    tryNumbersLock(look, taken);
    const int mark = look.note.fd >= 0 && ownNote(look.note.fd) ? readMark(look.note) : -1;
    unlockNumbers(taken);
    endLook(look);
    return qMax(mark, highestPicture(key));
#else
    return highestPicture(key);
#endif
}

QVector<CPictureFolderUse::SNotice> CPictureFolderUse::takeNotices()
{
    QMutexLocker lock(&g_noticeMutex);
    QVector<SNotice> taken;
    taken.swap(g_notices);
    g_noticePending.store(false);
    return taken;
}

bool CPictureFolderUse::noticesPending()
{
    return g_noticePending.load();
}

void CPictureFolderUse::forgetNotices()
{
    QMutexLocker lock(&g_noticeMutex);
    g_notices.clear();
    g_told.clear();
    g_noticePending.store(false);
}
