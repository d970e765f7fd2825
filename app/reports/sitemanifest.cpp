// The note of the files an HTML site's exports wrote in its folder.
#include "reports/sitemanifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/diskutils.h"
#include "platform/partfile.h"

namespace {

// The form of the note: a line a file, "size, modification time, change
// time, inode, name" separated by tabs, the times in nanoseconds. A change
// time taken before the file had its name is written ">time". The earlier
// form ("pk-site-files 1": size, time and name) knew a file by its size and
// modification time only and proves nothing.
const QByteArray kHead("pk-site-files 2");
// A site of 20,000 items with thumbnails and pictures notes some 100,000
// files; a note beyond these bounds is not read further.
const qint64 kMaxNoteBytes = 32 * 1024 * 1024;
const int kMaxEntries = 500000;
const int kMaxNameChars = 4096;
// Longest line read: four numbers and the longest name in UTF-8.
const int kMaxLineBytes = 4 * 21 + 2 + 4 * kMaxNameChars;
// Lines kept of one name: the versions of runs stopped one after another
// before any ended and rewrote the note; the latest count.
const int kMaxEntriesPerName = 8;
// Names read from the folder and its subfolders to match the note's lines
// against; the lines of a folder beyond prove nothing.
const int kMaxListedNames = 1000000;
// A note holds at most kMaxEntriesPerName lines a file the folder has, and
// these few more (of files removed by hand since the last run): reading
// stops there, so that a note costs no more than the folder's listing.
const int kMaxLinesBeyond = 10000;
// The note is read in blocks of this size.
const int kBlockBytes = 256 * 1024;

// The names in a folder, without "." and ".."; read false when it could not
// be read.
struct SListing
{
    bool read = false;
    QSet<QByteArray> names;
};

// names as UTF-8, as the note and the program name them.
SListing listNames(const QByteArray &folder, bool utf8Names)
{
    SListing listing;
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        // A missing folder holds nothing.
        listing.read = errno == ENOENT || errno == ENOTDIR;
        return listing;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        listing.names.insert(utf8Names ? QFile::decodeName(name).toUtf8() : name);
    }
    listing.read = errno == 0;
    ::closedir(dir);
    return listing;
}

// A decimal number of a note's line; false when it is none.
bool readNumber(const char *from, const char *to, qint64 &value)
{
    if (from == to || to - from > 20)
        return false;
    bool ok = false;
    value = QByteArray::fromRawData(from, int(to - from)).toLongLong(&ok);
    return ok;
}

} // namespace

// The files and folders below a site folder, by their relative names as
// the note writes them (UTF-8), each folder listed once when first asked
// about, and only when its parent's listing holds it: a note's lines cost
// a look-up each, however many name what is not there.
class CSiteManifest::CFolderNames
{
public:
    explicit CFolderNames(const QString &root) : m_root(QFile::encodeName(root)) {}

    bool contains(const QByteArray &relative)
    {
        const int slash = relative.lastIndexOf('/');
        const SListing *listing = folder(slash < 0 ? QByteArray() : relative.left(slash));
        return listing && listing->names.contains(slash < 0 ? relative : relative.mid(slash + 1));
    }

private:
    // The listing of the folder at relative ("" the root); null when it is
    // not there or could not be read.
    const SListing *folder(const QByteArray &relative)
    {
        const auto known = m_folders.constFind(relative);
        if (known != m_folders.constEnd())
            return known->read ? &known.value() : nullptr;
        // Folders that are not there are not kept: a note may name a
        // million of them.
        if (!relative.isEmpty() && !contains(relative))
            return nullptr;
        SListing listing;
        if (m_listed < kMaxListedNames) {
            const QByteArray path =
                relative.isEmpty() ? m_root : m_root + '/' + QFile::encodeName(QString::fromUtf8(relative));
            listing = listNames(path, true);
            m_listed += listing.names.size();
        }
        const auto added = m_folders.insert(relative, listing);
        return added->read ? &added.value() : nullptr;
    }

    QByteArray m_root;
    QHash<QByteArray, SListing> m_folders;
    int m_listed = 0;

public:
    // The names read so far.
    int listed() const { return m_listed; }
};

const QString CSiteManifest::kFileName = QStringLiteral(".pksite-files");

CSiteManifest::EHolder CSiteManifest::holderOf(const struct stat &st)
{
    if (!S_ISREG(st.st_mode))
        return kNotPlainFile;
    if (st.st_uid != ::geteuid())
        return kOthersFile;
    // A line another account could add, or a link another account may
    // hold, would be taken for the account's own.
    if (st.st_nlink != 1 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return kOwnOther;
    return kOwnNote;
}

CSiteManifest::CSiteManifest(const QString &folder, const QString &noteName)
    : m_folder(QDir::cleanPath(folder)), m_noteName(noteName)
{
    // Not through a link, and not waiting on a pipe put under the name.
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + m_noteName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        // What could not be opened is still told: a link, or a file the
        // account may not read.
        if (::lstat(path.constData(), &st) == 0)
            m_holder = holderOf(st);
        return;
    }
    if (::fstat(fd, &st) == 0) {
        m_holder = holderOf(st);
        if (m_holder == kOwnNote)
            readNote(fd);
    } else {
        m_holder = kNotPlainFile;
    }
    ::close(fd);
}

void CSiteManifest::readNote(int fd)
{
    CFolderNames names(m_folder);
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    QByteArray pending; // the lines read whose end is not yet
    qint64 total = 0;
    int lines = 0;
    int entries = 0;
    bool head = true;
    bool skipping = false; // within a line too long to be the note's
    for (;;) {
        const qint64 wanted = qMin<qint64>(kBlockBytes, kMaxNoteBytes - total);
        const ssize_t got = wanted > 0 ? ::read(fd, block.data(), size_t(wanted)) : 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return;
        total += got;
        pending.append(block.constData(), int(got));
        int from = 0;
        for (int newline; (newline = pending.indexOf('\n', from)) >= 0; from = newline + 1) {
            const char *line = pending.constData() + from;
            const char *lineEnd = pending.constData() + newline;
            if (skipping) {
                skipping = false;
                continue;
            }
            if (head) {
                if (QByteArray::fromRawData(line, int(lineEnd - line)) != kHead)
                    return;
                head = false;
                continue;
            }
            if (readLine(line, lineEnd, names))
                ++entries;
            if (entries >= kMaxEntries || ++lines > kMaxEntriesPerName * qint64(names.listed()) + kMaxLinesBeyond)
                return;
        }
        pending.remove(0, from);
        if (pending.size() > kMaxLineBytes) {
            if (head)
                return;
            pending.clear();
            skipping = true;
        }
        if (got == 0) {
            // A last line without its end, when the file ended there.
            if (!head && !skipping && !pending.isEmpty())
                readLine(pending.constData(), pending.constData() + pending.size(), names);
            return;
        }
        // A note cut by the bound ends with a line that may be cut too.
        if (total >= kMaxNoteBytes)
            return;
    }
}

bool CSiteManifest::readLine(const char *line, const char *lineEnd, CFolderNames &names)
{
    // Four fields, then the name (which holds no tab).
    const char *fieldEnds[4];
    const char *at = line;
    int fields = 0;
    for (; fields < 4; ++fields) {
        const char *tab = static_cast<const char *>(std::memchr(at, '\t', size_t(lineEnd - at)));
        if (!tab)
            break;
        fieldEnds[fields] = tab;
        at = tab + 1;
    }
    if (fields < 4 || at == lineEnd)
        return false;
    // Only a file the folder holds is looked at further.
    if (!names.contains(QByteArray::fromRawData(at, int(lineEnd - at))))
        return false;
    SEntry entry;
    const char *changed = fieldEnds[1] + 1;
    entry.placed = changed < fieldEnds[2] && *changed != '>';
    if (!entry.placed)
        ++changed;
    qint64 inode = 0;
    if (!readNumber(line, fieldEnds[0], entry.size) || entry.size < 0
        || !readNumber(fieldEnds[0] + 1, fieldEnds[1], entry.modifiedNs)
        || !readNumber(changed, fieldEnds[2], entry.changedNs)
        || !readNumber(fieldEnds[2] + 1, fieldEnds[3], inode) || inode < 0)
        return false;
    entry.inode = quint64(inode);
    const QString name = QString::fromUtf8(at, int(lineEnd - at));
    if (!isSafeName(name))
        return false;
    QVector<SEntry> &versions = m_entries[name];
    if (versions.isEmpty())
        m_order.append(name);
    if (versions.size() >= kMaxEntriesPerName)
        versions.removeFirst();
    versions.append(entry);
    return true;
}

QByteArray CSiteManifest::headLine()
{
    return kHead + '\n';
}

QByteArray CSiteManifest::entryLine(const QString &relative, const SEntry &entry)
{
    return QByteArray::number(entry.size) + '\t' + QByteArray::number(entry.modifiedNs) + '\t'
           + (entry.placed ? QByteArray() : QByteArray(">")) + QByteArray::number(entry.changedNs) + '\t'
           + QByteArray::number(entry.inode) + '\t' + relative.toUtf8() + '\n';
}

bool CSiteManifest::isSafeName(const QString &relative)
{
    if (relative.isEmpty() || relative.size() > kMaxNameChars || QDir::isAbsolutePath(relative)
        || relative.contains(QLatin1Char('\\')) || QDir::cleanPath(relative) != relative)
        return false;
    for (const QChar c : relative) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const QStringList parts = relative.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral("."))
           && !parts.contains(QString());
}

namespace {

bool entryOfStat(const struct stat &st, CSiteManifest::SEntry &entry)
{
    if (!S_ISREG(st.st_mode))
        return false;
    entry.size = st.st_size;
    entry.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    entry.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    entry.inode = quint64(st.st_ino);
    entry.placed = true;
    return true;
}

} // namespace

bool CSiteManifest::entryOf(const QString &path, SEntry &entry)
{
    // One look per file, and no local time: a note lists every file of a
    // site, and a conversion through the time zone reads its file each time.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && entryOfStat(st, entry);
}

bool CSiteManifest::entryOfOpen(int fd, SEntry &entry)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !entryOfStat(st, entry))
        return false;
    entry.placed = false;
    return true;
}

bool CSiteManifest::matches(const SEntry &noted, const SEntry &now)
{
    if (now.size != noted.size || now.modifiedNs != noted.modifiedNs || now.inode != noted.inode)
        return false;
    if (noted.placed)
        return now.changedNs == noted.changedNs;
    return now.changedNs >= noted.changedNs && now.changedNs - noted.changedNs <= kPlacingNs;
}

bool CSiteManifest::isAsWritten(const QString &path, const SEntry &written, SEntry &now)
{
    return entryOf(path, now) && matches(written, now);
}

bool CSiteManifest::isOurs(const QString &relative) const
{
    const auto it = m_entries.constFind(relative);
    if (it == m_entries.constEnd())
        return false;
    SEntry now;
    if (!entryOf(m_folder + QLatin1Char('/') + relative, now))
        return false;
    for (const SEntry &noted : it.value()) {
        if (matches(noted, now))
            return true;
    }
    return false;
}

QStringList CSiteManifest::foreign(const QStringList &relatives) const
{
    // The names in a folder, read once: a site asks about every name it
    // may write, tens of thousands, most of them free.
    QStringList found;
    QHash<QByteArray, SListing> folders;
    for (const QString &relative : relatives) {
        // A link or a folder under the name is the user's too.
        const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + relative);
        const int slash = path.lastIndexOf('/');
        const QByteArray parent = path.left(slash);
        auto listing = folders.find(parent);
        if (listing == folders.end())
            listing = folders.insert(parent, listNames(parent, false));
        bool there = false;
        if (listing->read) {
            there = listing->names.contains(path.mid(slash + 1));
        } else {
            // A folder that cannot be read: asked about name by name.
            struct stat st;
            there = ::lstat(path.constData(), &st) == 0;
        }
        if (there && !isOurs(relative))
            found.append(relative);
    }
    return found;
}

QByteArray CSiteManifest::text(const QStringList &written, const QHash<QString, SEntry> &asWritten) const
{
    QByteArray note = headLine();
    QHash<QString, bool> listed;
    auto add = [&](const QString &relative, const SEntry *known) {
        SEntry now;
        if (listed.contains(relative) || relative == m_noteName || !isSafeName(relative))
            return;
        const QString path = m_folder + QLatin1Char('/') + relative;
        // A file noted before it had its name is noted as it is now, when
        // it is still that file.
        if (known && known->placed)
            now = *known;
        else if (known ? !isAsWritten(path, *known, now) : !entryOf(path, now))
            return;
        listed.insert(relative, true);
        note += entryLine(relative, now);
    };
    const QString prefix = m_folder + QLatin1Char('/');
    const QDir folder(m_folder);
    for (const QString &path : written) {
        const auto known = asWritten.constFind(path);
        add(path.startsWith(prefix) ? path.mid(prefix.size()) : folder.relativeFilePath(path),
            known != asWritten.constEnd() ? &known.value() : nullptr);
    }
    for (const QString &relative : m_order) {
        if (listed.size() >= kMaxEntries)
            break;
        // A file this run wrote again is noted already, as it is now.
        if (!listed.contains(relative) && isOurs(relative))
            add(relative, nullptr);
    }
    return note;
}

bool CSiteManifest::keepOthersOut(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    const mode_t mode = st.st_mode & 07777;
    return (mode & (S_IWGRP | S_IWOTH)) == 0 || ::fchmod(fd, mode & ~mode_t(S_IWGRP | S_IWOTH)) == 0;
}

bool CSiteManifest::write(const QStringList &written) const
{
    // A part is written through a link at its target: a link or a folder
    // under the note's name is left alone, and so is another account's file.
    const QString target = m_folder + QLatin1Char('/') + m_noteName;
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st;
    bool othersMayWrite = false;
    if (::lstat(targetName.constData(), &st) == 0) {
        const EHolder holder = holderOf(st);
        if (holder == kOthersFile || holder == kNotPlainFile)
            return false;
        othersMayWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    } else if (errno != ENOENT) {
        return false;
    }
    const QByteArray note = text(written);
    CPartFile part(target, true);
    if (!part.isReady() || part.handle() < 0 || !duWriteAll(part.handle(), note) || !keepOthersOut(part.handle()))
        return false;
    if (!othersMayWrite)
        return part.commit();
    // A part put over a file takes that file's mode: one others may write
    // goes first, and the note takes the name afresh.
    if (::fsync(part.handle()) != 0 || (::unlink(targetName.constData()) != 0 && errno != ENOENT))
        return false;
    return part.commitNew();
}
