/*
 * Works out from a collection file's name where its pictures lie, and which neighbouring files use
 * the same folder. Both answers rest on the base name, cut at the first dot, so several files can
 * share one folder. filesSharingPictures() gathers candidates by a name pattern and accepts them
 * by their ending or, failing that, by their first bytes.
 */
#include "collection/collectionpaths.h"

#include "collection/collectionreader.h"
#include "platform/filereplace.h"
#include "platform/plainname.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QString kSuffix = QStringLiteral(".qvd");

// Whether a file's bytes start as a collection's: only a plain file's,
// opened without following a link or waiting (a pipe is no collection).
bool startsAsCollection(const QString &path)
{
    QFile file;
#ifdef Q_OS_UNIX
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    struct stat st;
    // The type is asked of the open descriptor, so the file checked is the file read.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return false;
    }
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // The QFile takes over the descriptor only when its open succeeds; otherwise it is closed
        // here.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
#endif
    QDataStream in(&file);
    CCollectionReader reader(in);
    return reader.readMarker();
}
}

QString CCollectionPaths::baseName(const QString &collectionFile)
{
    return QFileInfo(collectionFile).baseName();
}

QString CCollectionPaths::pictureFolder(const QString &collectionFile)
{
    if (collectionFile.isEmpty())
        return QString();
    const QFileInfo info(collectionFile);
    QString folder = info.path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // "F/b.other.qvd" gives "F/b/".
    return folder + info.baseName() + QLatin1Char('/');
}

QString CCollectionPaths::stripSuffix(const QString &name)
{
    if (name.endsWith(kSuffix))
        return name.left(name.size() - kSuffix.size());
    return name;
}

bool CCollectionPaths::isPlainName(const QString &name)
{
    const QString base = stripSuffix(name);
    // "abc.qvd" passes as "abc"; "a.b.qvd" leaves "a.b" and is refused, since its pictures would
    // go to "a/".
    return isPlainFileName(base) && !base.contains(QLatin1Char('.'));
}

QStringList CCollectionPaths::filesSharingPictures(const QString &collectionFile)
{
    const QString base = baseName(collectionFile);
    // A name starting with a dot has an empty base, and the pattern below would become ".*",
    // taking in unrelated hidden files.
    if (base.isEmpty())
        return QStringList();
    const QDir dir(QFileInfo(collectionFile).absolutePath());
    // QDir matches the pattern in any case: on a disk that ignores case
    // "B.other.qvd" keeps its pictures in "b/" too.
    const QStringList names =
        dir.entryList({base + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList sharing;
    for (const QString &name : names) {
        // "b.txt" drops out here unopened, while "b.qvd.bak" goes on to the content test.
        if (!name.contains(kSuffix) || duIsWorkFileName(name))
            continue;
        if (isCollectionName(name) || startsAsCollection(dir.filePath(name)))
            sharing << name;
    }
    return sharing;
}

bool CCollectionPaths::isCollectionName(const QString &name)
{
    return name.endsWith(kSuffix) || name.endsWith(kSuffix + QStringLiteral(".000"));
}
