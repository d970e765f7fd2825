/*
 * Keeps one note per account of pictures named again whose change time that account could not
 * renew itself. freshen first tries to renew the files and writes down those that refuse; read
 * gathers the notes of the different accounts into one map, and namedSince looks a picture up in
 * it. The notes share the line format of CUnnamedPictures under a header of their own, so format
 * and parse swap the first line and leave the rest to that class.
 */
#include "collection/namedagainpictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>

#include "collection/storage.h"
#include "platform/diskutils.h"
#include "platform/partfile.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QByteArray kHeader("named-again 1\n");
const QString kPrefix = QStringLiteral(".pknamed-");

// The unnamed note's lines after its first.
QByteArray linesOf(const QByteArray &unnamedNote)
{
    const int end = unnamedNote.indexOf('\n');
    return end < 0 ? QByteArray() : unnamedNote.mid(end + 1);
}

#ifdef Q_OS_UNIX
// The note under path when it counts as owner's (see the class), else empty
// and false.
bool readNote(const QByteArray &path, uid_t owner, int maxEntries, CUnnamedPictures::Entries &entries)
{
    entries.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The length of a line is measured, as a note of one entry less an empty one, so it follows
    // the format if that changes.
    const qint64 lineBytes = CUnnamedPictures::format({{1, CUnnamedPictures::SEntry()}}).size()
                             - CUnnamedPictures::format({}).size();
    const qint64 bound = kHeader.size() + (qint64(qMax(maxEntries, 0)) + CUnnamedPictures::kNotedSinceListing) * lineBytes;
    // The owner must match the account in the note's name, and a second hard link or write
    // permission for group or others rules the note out. The INT_MAX / 2 limit keeps the int
    // conversion below in range.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != owner || st.st_nlink != 1
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_size > bound || st.st_size >= qint64(INT_MAX / 2)) {
        ::close(fd);
        return false;
    }
    // One byte more than the size is asked for: if a note of 100 bytes has grown since fstat, 101
    // arrive and it is refused.
    const QByteArray bytes = duReadUpTo(fd, int(st.st_size) + 1);
    ::close(fd);
    return bytes.size() <= st.st_size && CNamedAgainPictures::parse(bytes, entries);
}
#endif
} // namespace

QString CNamedAgainPictures::fileName()
{
#ifdef Q_OS_UNIX
    return kPrefix + QString::number(qulonglong(::geteuid()));
#else
    return kPrefix;
#endif
}

QByteArray CNamedAgainPictures::format(const CUnnamedPictures::Entries &entries)
{
    return kHeader + linesOf(CUnnamedPictures::format(entries));
}

bool CNamedAgainPictures::parse(const QByteArray &bytes, CUnnamedPictures::Entries &entries)
{
    entries.clear();
    if (!bytes.startsWith(kHeader))
        return false;
    // Formatting no entries yields the other class's header, so its text is not repeated here.
    const QByteArray unnamedHeader = CUnnamedPictures::format({});
    return CUnnamedPictures::parse(unnamedHeader + bytes.mid(kHeader.size()), entries);
}

void CNamedAgainPictures::freshen(const QString &imageFolder, const QList<int> &ids, qint64 now)
{
#ifdef Q_OS_UNIX
    const QDir dir(imageFolder);
    CUnnamedPictures::Entries untouchable;
    for (int id : ids) {
        const QString name = QFileInfo(CStorage::picturePathIn(imageFolder, id)).fileName();
        const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A picture that cannot be opened is neither freshened nor noted.
        if (fd < 0)
            continue;
        struct stat st;
        // Its own mode again: the change time is now.
        const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        // The mask drops the file type bits from st_mode and keeps the permissions with the set-id
        // and sticky bits. Changing the mode takes the file's owner or a privileged account, so
        // for other accounts' pictures this fails and the note has to serve.
        const bool freshened = plain && ::fchmod(fd, st.st_mode & 07777) == 0;
        ::close(fd);
        CUnnamedPictures::SEntry entry;
        if (plain && !freshened && CUnnamedPictures::entryOf(imageFolder, name, now, entry))
            untouchable.insert(id, entry);
    }
    if (untouchable.isEmpty())
        return;
    // The account's note: what it said of files still there, and these.
    const QString path = dir.filePath(fileName());
    const QByteArray noteName = QFile::encodeName(path);
    CUnnamedPictures::Entries was;
    // The result is not needed: with no note to open, was stays empty and nothing is carried over.
    readNote(noteName, ::geteuid(), duPlainFiles(imageFolder).size(), was);
    CUnnamedPictures::Entries entries = untouchable;
    for (auto it = was.cbegin(); it != was.cend(); ++it) {
        CUnnamedPictures::SEntry current;
        // An entry just made wins over the old one for the same number. An old one is carried
        // over, with its earlier time, only while the same file is still under that name; this
        // keeps the note from collecting pictures that are gone or replaced.
        if (entries.contains(it.key())
            || !CUnnamedPictures::entryOf(imageFolder, QFileInfo(CStorage::picturePathIn(imageFolder, it.key())).fileName(),
                                          it->since, current)
            || !current.sameFile(*it))
            continue;
        entries.insert(it.key(), *it);
    }
    // A new file of its own renamed over the name, readable by every
    // account whose clean-up reads it.
    const QString part = CPartFile::nameBeside(path);
    if (part.isEmpty())
        return;
    const QByteArray partName = QFile::encodeName(part);
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // The mode given to open is cut by the umask, for example to 0600 under 077, so it is set
    // again here.
    bool written = ::fchmod(fd, 0644) == 0 && duWriteAll(fd, format(entries));
    // close comes first in the expression so that it runs even after a failed write; its own
    // failure counts as well.
    written = ::close(fd) == 0 && written;
    // The rename replaces the old note in one step, so a reader meets either the old or the new
    // one. On failure the old note stays and the part file goes.
    if (!written || std::rename(partName.constData(), noteName.constData()) != 0)
        ::unlink(partName.constData());
#else
    Q_UNUSED(imageFolder)
    Q_UNUSED(ids)
    Q_UNUSED(now)
#endif
}

CNamedAgainPictures::Named CNamedAgainPictures::read(const QString &imageFolder, int maxEntries, qint64 now)
{
    Named named;
#ifdef Q_OS_UNIX
    const QDir dir(imageFolder);
    const QStringList notes =
        dir.entryList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : notes) {
        bool ok = false;
        const qulonglong owner = name.mid(kPrefix.size()).toULongLong(&ok);
        // The name is rebuilt from the number and compared, so one account has just one valid
        // spelling: ".pknamed-0100" parses as 100 but is passed over.
        if (!ok || owner > qulonglong(UINT_MAX) || name != kPrefix + QString::number(owner))
            continue;
        CUnnamedPictures::Entries entries;
        if (!readNote(QFile::encodeName(dir.filePath(name)), uid_t(owner), maxEntries, entries))
            continue;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            CUnnamedPictures::SEntry entry = *it;
            // Dated ahead: named now, as far as anyone can tell.
            entry.since = qMin(entry.since, now);
            // Appended, not replaced, because several accounts may have noted the same number,
            // perhaps for different files.
            named[it.key()].append(entry);
        }
    }
#else
    Q_UNUSED(imageFolder)
    Q_UNUSED(maxEntries)
    Q_UNUSED(now)
#endif
    return named;
}

bool CNamedAgainPictures::namedSince(const Named &named, int id, const CUnnamedPictures::SEntry &noted)
{
    const auto found = named.constFind(id);
    if (found == named.cend())
        return false;
    for (const CUnnamedPictures::SEntry &entry : *found) {
        // Equal times count as named again: with noted.since at 500, an entry of 500 is enough and
        // one of 499 is not. The number alone proves nothing, as another file may have taken it.
        if (entry.sameFile(noted) && entry.since >= noted.since)
            return true;
    }
    return false;
}
