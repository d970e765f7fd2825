/*
 * Turns a swap's work name into a kept name, recognises such names, and uses them to find or clear
 * out kept folders. Both searches walk the collection's folder through one helper, which lets a
 * path on only when isKeptName accepts its name; the name is just a first filter. After it, find
 * compares identity and locks, while dropUnused asks for ownership and use before it removes
 * anything.
 */
#include "collection/keptaside.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "collection/picturefolderuse.h"
#include "collection/swaprecord.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <functional>

namespace {
const QLatin1String kSwapMark("~swap-");
const QLatin1String kKeptMark("~kept-");
// Entries of a collection's folder looked at.
const int kMaxEntries = 100000;

// What follows the mark: the run's token ("<pid>-<start>-<mark>") and the
// swap's id.
bool isTail(const QString &tail)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]+-[0-9]+-[0-9a-f]+-[0-9a-f]+$"));
    return form.match(tail).hasMatch();
}

// Calls take(path) for each entry of folder with a kept name, until it
// returns false.
void forEachKept(const QString &folder, const std::function<bool(const QString &)> &take)
{
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The limit counts entries with other names too, so a kept folder beyond it in a crowded
    // folder is not seen.
    for (int seen = 0; it.hasNext() && seen < kMaxEntries; ++seen) {
        it.next();
        if (CKeptAside::isKeptName(it.fileName()) && !take(it.filePath()))
            return;
    }
}

// A real folder (no link) of this account, with a locks' file of a
// folder's use in it: what a kept folder is.
bool isOwnPictureFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    // lstat looks at the entry itself, so a link to a folder fails the S_ISDIR test.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const QByteArray lock = QFile::encodeName(path + QLatin1Char('/') + CPictureFolderUse::lockFileName());
    return ::lstat(lock.constData(), &st) == 0 && S_ISREG(st.st_mode);
#else
    // Without these ownership checks nothing passes, so dropUnused removes nothing on such
    // platforms.
    Q_UNUSED(path)
    return false;
#endif
}
} // namespace

QString CKeptAside::pathFor(const QString &workPictures)
{
    const QFileInfo info(workPictures);
    const QString name = info.fileName();
    // The last mark counts, since the collection's own name may contain one: ".a~swap-12-34-ab-1"
    // becomes ".a~kept-12-34-ab-1". The result is tested again, so a malformed tail gives an empty
    // path.
    const int mark = name.lastIndexOf(kSwapMark);
    if (mark <= 0 || !name.startsWith(QLatin1Char('.')))
        return QString();
    const QString kept = name.left(mark) + kKeptMark + name.mid(mark + kSwapMark.size());
    return isKeptName(kept) ? info.absolutePath() + QLatin1Char('/') + kept : QString();
}

bool CKeptAside::isKeptName(const QString &name)
{
    const int mark = name.lastIndexOf(kKeptMark);
    return mark > 0 && name.startsWith(QLatin1Char('.')) && isTail(name.mid(mark + kKeptMark.size()));
}

QString CKeptAside::find(const QString &collectionFolder, const CFileIdentity &folder, const CPictureFolderUse *use)
{
    QString found;
    if (!folder.exists)
        return found;
    const bool byLockFile = use && use->holdsLockFile();
    forEachKept(collectionFolder, [&](const QString &path) {
        const CFileIdentity entry = CFileIdentity::ofEntry(path);
        // Returning true here passes over this entry and goes on with the walk; false below ends
        // it at the first match.
        if (!entry.exists || entry.device != folder.device || entry.inode != folder.inode
            || QFileInfo(path).isSymLink() || (byLockFile && !use->holdsLockFileIn(path)))
            return true;
        found = path;
        return false;
    });
    return found;
}

int CKeptAside::dropUnused(const QString &collectionFolder)
{
    // Paths are gathered first and removed afterwards, so the folder does not change under the
    // iterator.
    QStringList unused;
    forEachKept(collectionFolder, [&unused](const QString &path) {
        if (isOwnPictureFolder(path) && !CPictureFolderUse::usedHere(path)
            && CPictureFolderUse::othersUse(path) == CPictureFolderUse::kAlone)
            unused << path;
        return true;
    });
    int dropped = 0;
    for (const QString &path : qAsConst(unused)) {
        if (CSwapRecord::removeOwn(path))
            ++dropped;
    }
    return dropped;
}
