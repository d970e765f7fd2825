/*
 * Reads and writes a picture folder's note as a set of picture numbers, one text line for each.
 * What read returns is meant to come back to write as was, which lets an unchanged set skip the
 * disk. Writing goes through a part file that is committed once its text is complete.
 */
#include "collection/keptpictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

#include "collection/storage.h"
#include "platform/diskutils.h"
#include "platform/partfile.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QLatin1String kName(".pkkept");
const QByteArray kKey("kept ");
// One line of the note: "kept img0000001a.jpg\n".
const qint64 kLineBytes = 21;
// A folder of a million pictures is a large one: more of the note is never read.
const qint64 kMaxBytes = 32 << 20;

QString pathIn(const QString &imageFolder)
{
    return QDir(imageFolder).filePath(kName);
}

bool isPlainOrMissing(const QString &path)
{
    // The link test is needed beside exists(), which follows links and would report a dangling one
    // as missing.
    const QFileInfo info(path);
    return !info.isSymLink() && (!info.exists() || info.isFile());
}
} // namespace

QString CKeptPictures::fileName()
{
    return kName;
}

QSet<int> CKeptPictures::read(const QString &imageFolder, int maxEntries)
{
    QSet<int> numbers;
    if (maxEntries <= 0)
        return numbers;
#ifdef Q_OS_UNIX
    // Never through a link, never a pipe waited on.
    const int fd = ::open(QFile::encodeName(pathIn(imageFolder)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return numbers;
    struct stat st;
    QFile file;
    // Once the open succeeds the QFile owns the descriptor and closes it; until then it has to be
    // closed by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return numbers;
    }
    // A line is 5 + 15 + 1 = 21 bytes, so for 2 entries at most 63 are read, one line to spare.
    // The sum is done in 64 bits, so a maxEntries of INT_MAX does not overflow.
    const QByteArray text = file.read(qMin(kMaxBytes, (qint64(maxEntries) + 1) * kLineBytes));
    for (const QByteArray &line : text.split('\n')) {
        quint32 id = 0;
        // Lines that fail a test are skipped without spoiling the rest, and repeated numbers count
        // once in the set.
        if (numbers.size() < maxEntries && line.startsWith(kKey)
            && CStorage::pictureIdOfName(QString::fromLatin1(line.mid(kKey.size())), &id)
            && id <= quint32(INT_MAX))
            numbers.insert(int(id));
    }
#else
    Q_UNUSED(imageFolder)
#endif
    return numbers;
}

bool CKeptPictures::write(const QString &imageFolder, const QSet<int> &numbers, const QSet<int> &was)
{
    if (numbers == was)
        return true;
    const QString path = pathIn(imageFolder);
    if (!isPlainOrMissing(path))
        return false;
    // An empty set leaves no file behind; a note that is already gone counts as success.
    if (numbers.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    // A QSet has no fixed order; sorting gives the same set the same bytes.
    QList<int> sorted(numbers.begin(), numbers.end());
    std::sort(sorted.begin(), sorted.end());
    QByteArray text;
    for (int id : qAsConst(sorted))
        text += kKey + QFileInfo(CStorage::picturePathIn(QString(), id)).fileName().toLatin1() + '\n';
    // A note cut short by a stop only keeps pictures: it need not be synced.
    CPartFile part(path, true);
    if (!part.isReady())
        return false;
    if (!duWriteAll(part.handle(), text)) {
        part.discard();
        return false;
    }
    return part.commit(false);
}
