#include "collection/unnamedpictures.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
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
const QByteArray kHeader("unnamed-since 2\n");
// One line: "img0000001a.jpg" and four values of 16 hexadecimal digits
// (device, inode, change time in ns, first found unnamed in UTC ms).
const int kNameBytes = 15;
const int kValues = 4;
const int kLineBytes = kNameBytes + kValues * 17 + 1;

QString pathIn(const QString &imageFolder)
{
    return QDir(imageFolder).filePath(CUnnamedPictures::fileName());
}

bool isLowerHex(const char *digits, int count)
{
    for (int i = 0; i < count; ++i) {
        const char c = digits[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}
} // namespace

QString CUnnamedPictures::fileName()
{
#ifdef Q_OS_UNIX
    return QStringLiteral(".pkunnamed-") + QString::number(qulonglong(::geteuid()));
#else
    return QStringLiteral(".pkunnamed");
#endif
}

QByteArray CUnnamedPictures::format(const Entries &entries)
{
    QList<int> ids = entries.keys();
    std::sort(ids.begin(), ids.end());
    QByteArray text;
    text.reserve(kHeader.size() + ids.size() * kLineBytes);
    text += kHeader;
    char line[kLineBytes + 1];
    for (int id : qAsConst(ids)) {
        const SEntry &entry = entries[id];
        std::snprintf(line, sizeof line, "img%08x.jpg %016llx %016llx %016llx %016llx\n", quint32(id),
                      qulonglong(entry.device), qulonglong(entry.inode),
                      qulonglong(qMax<qint64>(entry.changedNs, 0)), qulonglong(qMax<qint64>(entry.since, 0)));
        text += QByteArray(line, kLineBytes);
    }
    return text;
}

bool CUnnamedPictures::parse(const QByteArray &bytes, Entries &entries)
{
    entries.clear();
    if (!bytes.startsWith(kHeader) || (bytes.size() - kHeader.size()) % kLineBytes != 0)
        return false;
    Entries read;
    for (int at = kHeader.size(); at < bytes.size(); at += kLineBytes) {
        const char *line = bytes.constData() + at;
        quint32 id = 0;
        if (!CStorage::pictureIdOfName(QString::fromLatin1(line, kNameBytes), &id) || id > quint32(INT_MAX)
            || !isLowerHex(line + 3, 8) || line[kLineBytes - 1] != '\n' || read.contains(int(id)))
            return false;
        qulonglong values[kValues];
        for (int i = 0; i < kValues; ++i) {
            const char *value = line + kNameBytes + 1 + i * 17;
            if (value[-1] != ' ' || !isLowerHex(value, 16))
                return false;
            bool ok = false;
            values[i] = QByteArray(value, 16).toULongLong(&ok, 16);
            if (!ok)
                return false;
        }
        if (values[2] > qulonglong(LLONG_MAX) || values[3] > qulonglong(LLONG_MAX))
            return false;
        SEntry entry;
        entry.device = values[0];
        entry.inode = values[1];
        entry.changedNs = qint64(values[2]);
        entry.since = qint64(values[3]);
        read.insert(int(id), entry);
    }
    // Exactly the form format writes (the picture names as it spells them).
    if (format(read) != bytes)
        return false;
    entries = read;
    return true;
}

bool CUnnamedPictures::entryOf(const QString &imageFolder, const QString &name, qint64 since, SEntry &entry)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::lstat(QFile::encodeName(QDir(imageFolder).filePath(name)).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    entry.device = quint64(st.st_dev);
    entry.inode = quint64(st.st_ino);
    entry.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000LL + qint64(st.st_ctim.tv_nsec);
    entry.since = since;
    return true;
#else
    Q_UNUSED(imageFolder)
    Q_UNUSED(name)
    Q_UNUSED(since)
    Q_UNUSED(entry)
    return false;
#endif
}

bool CUnnamedPictures::weekOver(const SEntry &entry, qint64 now)
{
    // A change time after now (a clock that disagrees) keeps the file as
    // long as it is ahead, and a week after.
    const qint64 changedMs = entry.changedNs / 1000000;
    return now - entry.since >= kWaitMs && now - changedMs >= kWaitMs;
}

CUnnamedPictures::SNote CUnnamedPictures::read(const QString &imageFolder, int maxEntries, qint64 now)
{
    SNote note;
#ifdef Q_OS_UNIX
    // Never through a link, never a pipe waited on.
    const int fd = ::open(QFile::encodeName(pathIn(imageFolder)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        note.present = errno != ENOENT;
        return note;
    }
    note.present = true;
    struct stat st;
    // Only this account's own note, which no one else may change and which
    // is no other file's name too, says anything.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return note;
    }
    // Longer than any note written for this folder: not one, and not read.
    const qint64 bound =
        kHeader.size() + (qint64(qMax(maxEntries, 0)) + kNotedSinceListing) * kLineBytes;
    if (st.st_size > bound || st.st_size >= qint64(INT_MAX / 2)) {
        ::close(fd);
        return note;
    }
    // One byte more than the size tells a note that grew meanwhile.
    const QByteArray bytes = duReadUpTo(fd, int(st.st_size) + 1);
    ::close(fd);
    if (bytes.size() > st.st_size)
        return note;
    Entries entries;
    if (!parse(bytes, entries))
        return note;
    // A date after now: the clock or the note is wrong, and no date of it
    // can be relied on.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it->since > now)
            return note;
    }
    note.trusted = true;
    note.entries = entries;
#else
    Q_UNUSED(imageFolder)
    Q_UNUSED(maxEntries)
    Q_UNUSED(now)
#endif
    return note;
}

bool CUnnamedPictures::write(const QString &imageFolder, const Entries &since, const SNote &was)
{
    if (was.trusted && since == was.entries)
        return true;
#ifdef Q_OS_UNIX
    const QString path = pathIn(imageFolder);
    const QByteArray name = QFile::encodeName(path);
    if (since.isEmpty()) {
        if (!was.present)
            return true;
        // Only this account's own file goes; anything else stays, and
        // counts as no note.
        struct stat st;
        if (::lstat(name.constData(), &st) != 0)
            return errno == ENOENT;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            return true;
        return ::unlink(name.constData()) == 0 || errno == ENOENT;
    }
    // A new file of its own, renamed over the name: a link or another
    // file under the name is replaced, never written through. A note cut
    // short by a stop is no note: it only keeps pictures longer.
    const QString part = CPartFile::nameBeside(path);
    if (part.isEmpty())
        return false;
    const QByteArray partName = QFile::encodeName(part);
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = duWriteAll(fd, format(since));
    written = ::close(fd) == 0 && written;
    if (written && std::rename(partName.constData(), name.constData()) == 0)
        return true;
    ::unlink(partName.constData());
    return false;
#else
    Q_UNUSED(imageFolder)
    Q_UNUSED(since)
    return false;
#endif
}
