#include "collection/incomingpictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>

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

bool isPlainFile(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink();
}

// Whether two plain files hold the same bytes.
bool sameBytes(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (!isPlainFile(first) || !isPlainFile(second) || first.size() != second.size())
        return false;
    QFile one(a);
    QFile two(b);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly))
        return false;
    const qint64 chunk = 256 * 1024;
    for (;;) {
        const QByteArray x = one.read(chunk);
        const QByteArray y = two.read(chunk);
        if (x != y)
            return false;
        if (x.isEmpty())
            return one.atEnd() && two.atEnd();
    }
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
    takeBack();
    return false;
}

bool CIncomingPictures::stepDone(CProgressSink *progress)
{
    ++m_done;
    if (!progress)
        return true;
    if (progress->progressCanceled()) {
        m_canceled = true;
        takeBack();
        return false;
    }
    progress->setProgressValue(m_steps > 0 ? int(qint64(m_done) * 100 / m_steps) : 100);
    return true;
}

CIncomingPictures::EPlaced CIncomingPictures::copyNew(const QString &source, const QString &target,
                                                       bool reservedName)
{
    if (duExistsOrLink(target))
        return kNameTaken;
    if (reservedName) {
        // A name made new here, by this call alone (an exclusive create):
        // one step less for the file system than a nameless file given its
        // name, which counts over thousands of pictures.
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
        if (!duCopyFileInto(source, file.handle())) {
            m_error = errno;
            m_failedPath = source;
            return kFailed;
        }
        duStartWriteBack(file.handle());
        file.close();
        if (g_broughtHook)
            g_broughtHook(m_written.size());
        return kPlaced;
    }
    CPartFile part(target, CPartFile::kUnnamed);
    errno = 0;
    if (!part.isReady()) {
        m_error = part.error();
        m_failedPath = target;
        return kFailed;
    }
    if (!duCopyFileInto(source, part.handle())) {
        m_error = errno;
        m_failedPath = source;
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

int CIncomingPictures::bringPicture(int id, int number, int *next, int blockEnd)
{
    const QString targetFolder = m_target + QLatin1Char('/');
    const QString source = CStorage::picturePathIn(m_source + QLatin1Char('/'), id);
    // Named but not there: a number of its own with no file, so that the
    // target's picture of that number is never taken for it.
    if (!isPlainFile(QFileInfo(source)))
        return number;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const EPlaced placed = copyNew(source, CStorage::picturePathIn(targetFolder, number), true);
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
        if (!isPlainFile(entry))
            continue;
        if (sameBytes(entry.absoluteFilePath(), target))
            continue;
        const EPlaced placed = copyNew(entry.absoluteFilePath(), target, false);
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

    // A file with the same bytes under the same number is the same picture.
    const QString targetFolder = m_target + QLatin1Char('/');
    const QString sourceFolder = m_source + QLatin1Char('/');
    QVector<int> coming;
    for (int id : qAsConst(numbers)) {
        if (sameBytes(CStorage::picturePathIn(sourceFolder, id), CStorage::picturePathIn(targetFolder, id))) {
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

void CIncomingPictures::takeBack()
{
    for (const QString &path : qAsConst(m_written))
        QFile::remove(path);
    m_written.clear();
    // Folders this object made, deepest first, and only while empty but for
    // the number note and its locks' file the reservation made there.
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
