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
#include "collection/swaprecord.h"
#include "platform/diskutils.h"
#include "platform/filereplace.h"

bool CCollectionPair::rename(const QString &from, const QString &to)
{
    if (!existsOrLink(from))
        return true;
    if (existsOrLink(to) || !QDir().rename(from, to))
        return false;
    m_done.append(qMakePair(from, to));
    return true;
}

void CCollectionPair::undo()
{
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
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, cs);
}

bool CCollectionPair::existsOrLink(const QString &path)
{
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

namespace {
// A swap's work name as begin() makes it: an empty plain file, or a folder
// holding nothing but the swap's mark.
bool isEmptyMade(const QString &path, bool folder)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    if (folder)
        return info.isDir() && CSwapRecord::holdsOnlyMarks(path);
    return info.isFile() && info.size() == 0;
}

// Copies from into the empty plain file to, which stays the same file.
bool copyIntoMade(const QString &from, const QString &to, int *error)
{
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    bool ok = duCopyFileInto(from, fd);
    if (!ok)
        *error = errno;
    if (::close(fd) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    return ok;
}
} // namespace

bool CCollectionPair::copy(const QString &sourceFile, const QString &sourcePictures,
                           const QString &file, const QString &pictures, CAppSettings *settings, int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    CDataFile::sDBFile source;
    if (!CDataFile::loadDBPreview(sourceFile, source, QString()))
        return false;
    // A swap's work pair is made (empty) before it is filled, and stays the
    // entries its record noted.
    const bool intoMade = isEmptyMade(file, false) && isEmptyMade(pictures, true);
    if (!intoMade && (existsOrLink(file) || existsOrLink(pictures)))
        return false;
    // The file reaches the disk before anything names it as a copy.
    if (!(intoMade ? copyIntoMade(sourceFile, file, error) : duCopyFileContents(sourceFile, file, error)))
        return false;
    if (!duSyncFile(file)) {
        *error = errno;
        return false;
    }
    const QFileInfo sourceInfo(sourcePictures);
    if (sourceInfo.isDir() && !sourceInfo.isSymLink()) {
        const bool copied = intoMade ? CDataFile::cpDirInto(sourcePictures, pictures, settings, nullptr, error)
                                     : CDataFile::cpDir(sourcePictures, pictures, settings, nullptr, error);
        if (!copied)
            return false;
    } else if (!intoMade && ::mkdir(QFile::encodeName(pictures).constData(), 0777) != 0) {
        *error = errno;
        return false;
    }
    CDataFile::sDBFile copy;
    return QFileInfo(file).size() == QFileInfo(sourceFile).size()
           && CDataFile::loadDBPreview(file, copy, QString()) && copy.identity == source.identity
           && copy.itemCount == source.itemCount;
}
