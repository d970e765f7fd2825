// The note of the files an HTML site's exports wrote in its folder.
#include "reports/sitemanifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/partfile.h"

namespace {

const QByteArray kHead("pk-site-files 1");
// A site of 20,000 items with thumbnails and pictures notes some 100,000
// files; a note beyond these bounds is not read further.
const qint64 kMaxNoteBytes = 32 * 1024 * 1024;
const int kMaxEntries = 500000;
const int kMaxNameChars = 4096;
// Lines kept of one name: the versions of runs stopped one after another
// before any ended and rewrote the note; the latest count.
const int kMaxEntriesPerName = 8;

} // namespace

const QString CSiteManifest::kFileName = QStringLiteral(".pksite-files");

CSiteManifest::CSiteManifest(const QString &folder, const QString &noteName)
    : m_folder(QDir::cleanPath(folder)), m_noteName(noteName)
{
    QFile file(m_folder + QLatin1Char('/') + m_noteName);
    const QFileInfo info(file.fileName());
    if (!info.isFile() || info.isSymLink() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(kMaxNoteBytes);
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.first() != kHead)
        return;
    // A note cut by the bound ends with a line that may be cut too.
    const int usable = bytes.size() == kMaxNoteBytes ? lines.size() - 1 : lines.size();
    int read = 0;
    for (int i = 1; i < usable && read < kMaxEntries; ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() != 3)
            continue;
        bool sizeOk = false, timeOk = false;
        SEntry entry;
        entry.size = fields.at(0).toLongLong(&sizeOk);
        entry.modified = fields.at(1).toLongLong(&timeOk);
        const QString name = QString::fromUtf8(fields.at(2));
        if (!sizeOk || !timeOk || entry.size < 0 || !isSafeName(name))
            continue;
        QVector<SEntry> &versions = m_entries[name];
        if (versions.isEmpty())
            m_order.append(name);
        if (versions.size() >= kMaxEntriesPerName)
            versions.removeFirst();
        versions.append(entry);
        ++read;
    }
}

QByteArray CSiteManifest::headLine()
{
    return kHead + '\n';
}

QByteArray CSiteManifest::entryLine(const QString &relative, const SEntry &entry)
{
    return QByteArray::number(entry.size) + '\t' + QByteArray::number(entry.modified) + '\t' + relative.toUtf8()
           + '\n';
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
    // As QFileInfo counts it, so that notes written before still match.
    entry.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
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
    return ::fstat(fd, &st) == 0 && entryOfStat(st, entry);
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
        if (now.size == noted.size && now.modified == noted.modified)
            return true;
    }
    return false;
}

namespace {

// The names in a folder, read once: a site asks about every name it may
// write, tens of thousands, most of them free.
struct SListing
{
    bool read = false; // false: the folder could not be read, ask by name
    QSet<QByteArray> names;
};

SListing listNames(const QByteArray &folder)
{
    SListing listing;
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        // A missing folder holds nothing; one that cannot be read is
        // asked about name by name.
        listing.read = errno == ENOENT || errno == ENOTDIR;
        return listing;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(dir))
        listing.names.insert(QByteArray(entry->d_name));
    listing.read = errno == 0;
    ::closedir(dir);
    return listing;
}

} // namespace

QStringList CSiteManifest::foreign(const QStringList &relatives) const
{
    QStringList found;
    QHash<QByteArray, SListing> folders;
    for (const QString &relative : relatives) {
        // A link or a folder under the name is the user's too.
        const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + relative);
        const int slash = path.lastIndexOf('/');
        const QByteArray parent = path.left(slash);
        auto listing = folders.find(parent);
        if (listing == folders.end())
            listing = folders.insert(parent, listNames(parent));
        bool there = false;
        if (listing->read) {
            there = listing->names.contains(path.mid(slash + 1));
        } else {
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
        if (known)
            now = *known;
        else if (!entryOf(m_folder + QLatin1Char('/') + relative, now))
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

bool CSiteManifest::write(const QStringList &written) const
{
    // A part is written through a link at its target: a link or a folder
    // under the note's name is left alone.
    const QString target = m_folder + QLatin1Char('/') + m_noteName;
    struct stat st;
    if (::lstat(QFile::encodeName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    const QByteArray note = text(written);
    CPartFile part(target);
    if (!part.isReady())
        return false;
    QFile file(part.path());
    if (!file.open(QIODevice::WriteOnly) || file.write(note) != note.size() || !file.flush())
        return false;
    file.close();
    return file.error() == QFileDevice::NoError && part.commit();
}
