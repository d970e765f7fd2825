/*
 * Keeps a collection file and its picture folder together through copying, deleting and renaming.
 * A caller makes its renames through one instance, which notes those that succeed in m_done; when
 * one returns false, undo() puts the earlier names back. The static helpers use no instance state.
 * copy() and remove() both ask existsOrLink() about a name before they create or delete it.
 */
#include "collection/collectionpair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/datafile.h"
#include "platform/diskutils.h"
#include "platform/filereplace.h"

bool CCollectionPair::rename(const QString &from, const QString &to)
{
    if (!existsOrLink(from))
        return true;
    // The target is tested first, so a rename does not land on something already there. A refused
    // rename is not noted, and undo() leaves it alone.
    if (existsOrLink(to) || !QDir().rename(from, to))
        return false;
    m_done.append(qMakePair(from, to));
    return true;
}

void CCollectionPair::undo()
{
    // Backwards, because a later rename may use a name an earlier one freed: after X to X.1 and
    // new to X, X must be vacated before X.1 can return to it.
    for (int i = m_done.size() - 1; i >= 0; --i)
        QDir().rename(m_done.at(i).second, m_done.at(i).first);
    m_done.clear();
}

QString CCollectionPair::realPath(const QString &path)
{
    return duRealPath(path);
}

bool CCollectionPair::sameOrInside(const QString &path, const QString &folder, bool caseSensitive)
{
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (path.compare(folder, cs) == 0)
        return true;
    // The slash keeps siblings out: for "/a/b" the prefix is "/a/b/", which "/a/b/c" starts with
    // and "/a/bc" does not.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, cs);
}

bool CCollectionPair::existsOrLink(const QString &path)
{
    // exists() follows links and is false for a dangling one.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool CCollectionPair::remove(const QString &file, const QString &pictures)
{
    if (existsOrLink(pictures) && !CDataFile::removeDir(pictures))
        return false;
    if (existsOrLink(file) && !QFile::remove(file))
        return false;
    return true;
}

bool CCollectionPair::copy(const QString &sourceFile, const QString &sourcePictures,
                           const QString &file, const QString &pictures, CAppSettings *settings, int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    CDataFile::sDBFile source;
    if (!CDataFile::loadDBPreview(sourceFile, source, QString()))
        return false;
    if (existsOrLink(file) || existsOrLink(pictures))
        return false;
    // The file reaches the disk before anything names it as a copy.
    if (!duCopyFileContents(sourceFile, file, error))
        return false;
    if (!duSyncFile(file)) {
        *error = errno;
        return false;
    }
    const QFileInfo sourceInfo(sourcePictures);
    if (sourceInfo.isDir() && !sourceInfo.isSymLink()) {
        if (!CDataFile::cpDir(sourcePictures, pictures, settings, nullptr, error))
            return false;
    } else if (::mkdir(QFile::encodeName(pictures).constData(), 0777) != 0) {
        *error = errno;
        return false;
    }
    CDataFile::sDBFile copy;
    return QFileInfo(file).size() == QFileInfo(sourceFile).size()
           && CDataFile::loadDBPreview(file, copy, QString()) && copy.identity == source.identity
           && copy.itemCount == source.itemCount;
}
