// Thumbnail cache of the picture store: one small JPEG per picture in a
// per-collection folder below the per-user folder, the cache files listed for
// every item, and a bounded table of decoded thumbnails.

#include "collection/storage.h"

#include "collection/jpegheader.h"
#include "collection/jpegreader.h"
#include "platform/diskutils.h"
#include "platform/progresssink.h"
#include "platform/workpool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

namespace {

// "ij" + 32 hex digits of the key + 16 hex digits of the picture id.
const int kThumbNameLength = 50;

// The value of n (at most 16) lower-case hexadecimal digits; false for any
// other character.
bool hexDigits(const QChar *digits, int n, quint64 *value)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i) {
        const ushort c = digits[i].unicode();
        if (c >= '0' && c <= '9')
            v = (v << 4) | quint64(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = (v << 4) | quint64(c - 'a' + 10);
        else
            return false;
    }
    *value = v;
    return true;
}

// A cache file's key (32 hex digits) and the last 8 digits of its picture
// id, as numbers: the folder check finds a picture's cache files by them.
struct sKeyAndTail
{
    quint64 high = 0;
    quint64 low = 0;
    quint64 tail = 0;
    int index = 0; // the cache file's place in the listing

    bool sameAs(const sKeyAndTail &o) const { return high == o.high && low == o.low && tail == o.tail; }
    bool operator<(const sKeyAndTail &o) const
    {
        if (high != o.high)
            return high < o.high;
        if (low != o.low)
            return low < o.low;
        if (tail != o.tail)
            return tail < o.tail;
        return index < o.index;
    }
};

// Folders of this many pictures are matched with their cache files in
// parts on the pool, as are this many keys (a digest each) made.
const int kPicturesInParts = 2048;
const int kKeysInParts = 256;

// The key part of a sKeyAndTail from 32 hex digits; false for others.
bool keyDigits(const QChar *digits, sKeyAndTail *out)
{
    return hexDigits(digits, 16, &out->high) && hexDigits(digits + 16, 16, &out->low);
}

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The keys that tie a cache file to one state of its picture file: the
// cache folder and the picture file's modification time in seconds since
// 1970 UTC (all ones when missing). The time comes straight from stat: no
// time-zone work, which would cost more than the stat itself at 100,000
// pictures. The folder's bytes are taken once, and one hash serves every
// time asked about.
class CFolderKeys
{
public:
    explicit CFolderKeys(const QString &thumbFolder)
        : m_text(thumbFolder.toUtf8()), m_folderBytes(m_text.size())
    {
    }
    QString keyAt(qint64 modified)
    {
        const quint32 seconds = modified >= 0 && modified < 0xFFFFFFFFLL ? quint32(modified) : 0xFFFFFFFFu;
        m_text.truncate(m_folderBytes);
        m_text += QByteArray::number(seconds);
        m_hash.reset();
        m_hash.addData(m_text);
        return QString::fromLatin1(m_hash.result().toHex());
    }

private:
    QByteArray m_text;
    int m_folderBytes;
    QCryptographicHash m_hash{QCryptographicHash::Md5};
};

QString thumbKeyAt(const QString &thumbFolder, qint64 modified)
{
    return CFolderKeys(thumbFolder).keyAt(modified);
}

// The key of one picture file, its time asked for by path.
QString thumbKey(const QString &thumbFolder, const QString &picturePath)
{
    struct stat st;
    if (::stat(QFile::encodeName(picturePath).constData(), &st) != 0)
        return thumbKeyAt(thumbFolder, -1);
    return thumbKeyAt(thumbFolder, st.st_mtime);
}

bool pixelsAllowed(const QSize &size)
{
    return size.isValid() && !size.isEmpty()
           && qint64(size.width()) * size.height() <= CStorage::kMaxPicturePixels;
}

// The entries of folder (files and folders, links followed, hidden names
// left out) whose names are length characters long, in name order with
// capitals ignored, as a listing sorted that way gives them. Only those are
// looked at further: a cache folder holds one file of another length per
// picture.
QStringList entriesOfLength(const QString &folder, int length)
{
    QStringList names = duListFolder(folder, EFolderEntries::FilesAndFolders, length);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int ci = a.compare(b, Qt::CaseInsensitive);
        return ci != 0 ? ci < 0 : a < b;
    });
    return names;
}

// Whether a cache file's header size is one the cache writes: nothing the
// cache makes is larger than its largest square, so a file that claims more
// (a planted or damaged one: a progressive JPEG claiming 10000 x 10000 costs
// hundreds of megabytes and seconds to decode) is not decoded at all.
bool thumbSized(const QSize &size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= CStorage::kMaxThumbSide
           && size.height() <= CStorage::kMaxThumbSide;
}

// A cache file decoded as JPEG; null when missing, unreadable or implausible.
QImage readCacheFile(const QString &path)
{
    return CStorage::readThumbFile(path);
}

// A fresh thumbnail of a picture file. The size is read first (outside files
// may claim gigapixels) and the decoder scales while it reads, so a large
// collection's first load does not decode every picture at full size.
// decoded tells whether the picture itself was readable; the thumbnail is
// null when it was not or when the square is invalid.
QImage makeThumbnail(const QString &picturePath, const QSize &square, bool *decoded)
{
    *decoded = false;
    QImageReader reader(picturePath);
    const QSize size = reader.size();
    if (!pixelsAllowed(size))
        return QImage();
    if (!square.isValid()) {
        *decoded = reader.canRead();
        return QImage();
    }
    const QSize target = size.scaled(square, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    reader.setScaledSize(target);
    QImage thumb;
    if (!reader.read(&thumb) || thumb.isNull())
        return QImage();
    *decoded = true;
    if (thumb.size() != target)
        thumb = thumb.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return thumb;
}

// Writes a cache file: the pictures as JPEGs one after another (none leaves
// an empty file). Written beside and renamed into place, so that the list,
// which may read the file at any moment, never decodes half of one.
void writeCacheFile(const QString &path, const QList<QImage> &pictures)
{
    // Never write through a link planted under a cache name.
    if (QFileInfo(path).isSymLink())
        return;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    bool ok = true;
    for (const QImage &picture : pictures)
        ok = picture.save(&file, "JPG") && ok;
    file.close();
    if (file.error() != QFileDevice::NoError
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(part);
    Q_UNUSED(ok) // an unsaveable picture leaves what was written, as before
}

// The cache folder may be touched only when it is configured and is a real
// folder: an empty path would mean the working folder, and a link could point
// anywhere.
bool usableCacheFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(folder));
    return info.isDir() && !info.isSymLink();
}

// Sets the value and lets the interface breathe, but only when the shown
// value changes: a large collection has 100,000 pictures to check.
void reportProgress(CProgressSink *progress, double value, int &last)
{
    if (!progress || int(value) == last)
        return;
    last = int(value);
    progress->setProgressValue(last);
    letWindowBreathe();
}

} // namespace

QString CStorage::thumbFolderFor(const QString &userFolder, const QString &identity,
                                 const QString &baseName)
{
    // The identity is read from the collection file and becomes part of a
    // path: only a plain hex number is used as it is.
    static const QRegularExpression plainHex(QStringLiteral("^[0-9A-Fa-f]{1,64}$"));
    const QString name = plainHex.match(identity).hasMatch() ? identity : md5Hex(identity.toUtf8());
    return userFolder + QStringLiteral("/OstrelPK/") + name + baseName + QStringLiteral(".cch/");
}

QSize CStorage::getImageSize() const
{
    switch (settings.previewQuality) {
    case 1:
        return QSize(256, 256);
    case 2:
        return QSize(384, 384);
    case 3:
        return QSize(512, 512);
    default:
        return QSize(-1, -1);
    }
}

bool CStorage::pictureIdOfName(const QString &name, quint32 *id)
{
    if (name.size() != 15 || !name.startsWith(QLatin1String("img"))
        || !name.endsWith(QLatin1String(".jpg")))
        return false;
    quint64 value = 0;
    if (!hexDigits(name.constData() + 3, 8, &value))
        return false;
    *id = quint32(value);
    return true;
}

bool CStorage::isThumbFileName(const QString &fileName)
{
    // "ij" and 48 lower-case hexadecimal digits.
    if (fileName.size() != kThumbNameLength || !fileName.startsWith(QLatin1String("ij")))
        return false;
    quint64 ignored = 0;
    const QChar *digits = fileName.constData() + 2;
    for (int at = 0; at < kThumbNameLength - 2; at += 16) {
        if (!hexDigits(digits + at, 16, &ignored))
            return false;
    }
    return true;
}

QString CStorage::genNamebyID(int id, qint64 stamp) const
{
    Q_UNUSED(stamp)
    return cachePathFor(id, thumbKey(settings.thumbFolder, getNamebyID(id, false)));
}

QString CStorage::currentCachePath(const QString &imageFolder, const QString &thumbFolder, int id)
{
    return cachePathIn(thumbFolder, id, thumbKey(thumbFolder, picturePathIn(imageFolder, id)));
}

QString CStorage::cacheKeyOf(const QString &thumbFolder, const QString &picturePath, bool *pictureExists)
{
    struct stat st;
    *pictureExists = ::stat(QFile::encodeName(picturePath).constData(), &st) == 0 && S_ISREG(st.st_mode);
    return thumbKeyAt(thumbFolder, *pictureExists ? qint64(st.st_mtime) : -1);
}

QString CStorage::cachePathFor(int id, const QString &key) const
{
    return cachePathIn(settings.thumbFolder, id, key);
}

QString CStorage::cachePathIn(const QString &thumbFolder, int id, const QString &key)
{
    // One allocation: an open names every missing thumbnail.
    QString path(thumbFolder.size() + 2 + key.size() + 16, Qt::Uninitialized);
    QChar *out = std::copy(thumbFolder.constBegin(), thumbFolder.constEnd(), path.data());
    *out++ = QLatin1Char('i');
    *out++ = QLatin1Char('j');
    out = std::copy(key.constBegin(), key.constEnd(), out);
    CThumbNames::putHexId(out, quint32(id), 16);
    return path;
}

QString CStorage::getNamePreviewbyID(int id, bool folderOnly) const
{
    if (folderOnly)
        return settings.thumbFolder;
    const QString expected = genNamebyID(id);
    if (settings.thumbFolder.isEmpty() || !QDir(settings.thumbFolder).exists())
        return expected;

    // Only names that begin with the expected one and are 17 characters
    // longer qualify.
    const QString longer = longCacheName(settings.thumbFolder, QFileInfo(expected).fileName());
    return longer.isEmpty() ? expected : settings.thumbFolder + longer;
}

void CStorage::prepareCacheNames(const QString &thumbFolder) const
{
    longCacheName(thumbFolder, QString());
}

QString CStorage::longCacheName(const QString &folder, const QString &name) const
{
    return longCacheNameIn(*m_longNames, folder, name);
}

QString CStorage::longCacheNameIn(SLongNames &known, const QString &folder, const QString &name)
{
    const QDateTime modified = QFileInfo(folder).lastModified();
    QMutexLocker lock(&known.lock);
    // A listing holds while the folder's time stays and it was made over a
    // second after that time: a change in the same tick of the folder's
    // clock as the listing would leave the time as it was.
    const bool current = known.folder == folder && known.modified == modified && modified.isValid()
                         && modified.msecsTo(known.listedAt) > 1000;
    if (!current) {
        known.folder = folder;
        known.modified = modified;
        known.listedAt = QDateTime::currentDateTimeUtc();
        known.byName.clear();
        const QStringList entries = entriesOfLength(folder, kThumbNameLength + 17);
        for (const QString &entry : entries) {
            const QString start = entry.left(kThumbNameLength);
            if (!known.byName.contains(start))
                known.byName.insert(start, entry);
        }
    }
    return known.byName.value(name);
}

QString CStorage::getNamebyPreview(const QString &cachePath) const
{
    QString base = QFileInfo(cachePath).fileName();
    const int dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    bool ok = false;
    int id = base.right(16).toInt(&ok, 16);
    if (!ok)
        id = 0;
    return getNamebyID(id, false);
}

void CStorage::saveThumbIcon(const QList<QImage> &pictures, qint64 stamp, int id)
{
    Q_UNUSED(stamp)
    if (!usableCacheFolder(settings.thumbFolder))
        return;
    writeCacheFile(genNamebyID(id), pictures);
}

void CStorage::makeCacheFile(const QString &picturePath, const QString &cachePath,
                             const QSize &square)
{
    if (!usableCacheFolder(QFileInfo(cachePath).path()))
        return;
    bool decoded = false;
    const QImage thumb = makeThumbnail(picturePath, square, &decoded);
    // An unreadable picture leaves an empty file, so the next load does not
    // try it again.
    writeCacheFile(cachePath, decoded ? QList<QImage>{thumb} : QList<QImage>());
}

void CStorage::loadThumbIcon(int itemIndex, const QList<QImage> &icons, qint64 stamp,
                             const QList<idNameImg> &pictures, bool dropDecoded, bool checkOnly)
{
    Q_UNUSED(icons)
    Q_UNUSED(stamp)
    // What the open's check registers for the item is older than this.
    if (m_check)
        m_learnt.insert(itemIndex, kEdited);
    thumbFileNames.remove(itemIndex);
    m_prefetch.drop(itemIndex);
    if (dropDecoded)
        thumbImages.delImageId(itemIndex, false);
    if (pictures.isEmpty())
        return;

    const int limit = qMin(pictures.size(), int(settings.previewPictures));
    const QSize square = getImageSize();
    // While a collection opens, the folder check's lists answer for the disk.
    const bool scanned = checkOnly && m_scan.active && m_scan.imageFolder == settings.imageFolder
                         && m_scan.thumbFolder == settings.thumbFolder;
    if (scanned) {
        registerScanned(m_scan, settings.previewPictures, itemIndex, pictures, thumbFileNames,
                        m_scan.missing);
        return;
    }
    for (int i = 0; i < pictures.size(); ++i) {
        const int id = pictures.at(i).id;
        const QString picturePath = getNamebyID(id, false);
        const QString path = genNamebyID(id);
        const bool good = checkOnly ? QFileInfo::exists(path) : !readCacheFile(path).isNull();
        if (!good && usableCacheFolder(settings.thumbFolder))
            makeCacheFile(picturePath, path, square);
        if (i < limit)
            thumbFileNames.insert(itemIndex, path);
    }
}

CThumbMaker::Batch CStorage::OpenScan::missingBatch() const
{
    CThumbMaker::Batch batch;
    if (missing.isEmpty())
        return batch;
    batch.imageFolder = imageFolder;
    batch.thumbFolder = thumbFolder;
    batch.keys = keys;
    batch.keyNumbers = keyNumbers;
    batch.files = missing;
    return batch;
}

bool CStorage::OpenScan::hasCacheFile(int keyNumber, quint32 id) const
{
    const int first = cacheKeyOf.value(id);
    return first == keyNumber
           || (first >= 0 && moreCacheFiles.contains(CThumbMaker::Batch::fileOf(keyNumber, id)));
}

bool CStorage::OpenScan::addCacheFile(int keyNumber, quint32 id)
{
    const int first = cacheKeyOf.value(id);
    if (first < 0) {
        cacheKeyOf.insert(id, keyNumber);
        return true;
    }
    if (first == keyNumber)
        return false;
    const int before = moreCacheFiles.size();
    moreCacheFiles.insert(CThumbMaker::Batch::fileOf(keyNumber, id));
    return moreCacheFiles.size() != before;
}

int CStorage::OpenScan::keyNumber(const QString &key)
{
    return CThumbMaker::Batch::numberIn(keys, keyNumbers, key);
}

void CStorage::registerScanned(OpenScan &scan, int previewPictures, int itemIndex,
                               const QList<idNameImg> &pictures, CThumbNames &names,
                               QVector<quint64> &missing)
{
    names.remove(itemIndex);
    std::vector<NotedPicture> noted;
    notePictures(previewPictures, itemIndex, pictures, noted);
    registerNoted(scan, noted, names, missing);
}

void CStorage::notePictures(int previewPictures, int itemIndex, const QList<idNameImg> &pictures,
                            std::vector<NotedPicture> &noted)
{
    const int limit = qMin(pictures.size(), previewPictures);
    for (int i = 0; i < pictures.size(); ++i) {
        NotedPicture picture;
        picture.item = itemIndex;
        picture.id = quint32(pictures.at(i).id);
        picture.first = i == 0;
        picture.shown = i < limit;
        noted.push_back(picture);
    }
}

void CStorage::registerNoted(OpenScan &scan, const std::vector<NotedPicture> &noted,
                             CThumbNames &names, QVector<quint64> &missing, int keyPrefixes,
                             int prefixedKeys)
{
    // No path is built for a picture whose cache file is there: the table
    // keeps its id and key, and the list builds the path when it draws.
    // Pictures saved together follow one another with one key.
    int lastKey = -1;
    int lastPrefix = -1;
    for (const NotedPicture &picture : noted) {
        if (picture.first)
            names.remove(picture.item);
        const quint32 id = picture.id;
        const int listed = scan.keyOfPicture.value(id);
        // A picture the listing left out (missing, a link) is asked for.
        const int keyNumber = listed >= 0 ? listed
                                          : scan.keyNumber(thumbKey(scan.thumbFolder,
                                                                    picturePathIn(scan.imageFolder, int(id))));
        if (scan.addCacheFile(keyNumber, id)) {
            if (scan.cacheFolderUsable < 0)
                scan.cacheFolderUsable = usableCacheFolder(scan.thumbFolder) ? 1 : 0;
            // Paths are built by the worker that makes the file.
            if (scan.cacheFolderUsable == 1)
                missing.append(CThumbMaker::Batch::fileOf(keyNumber, id));
        }
        if (picture.shown) {
            if (keyNumber != lastKey) {
                lastKey = keyNumber;
                lastPrefix = keyNumber < prefixedKeys
                                 ? keyPrefixes + keyNumber
                                 : names.prefixNumber(scan.thumbFolder, scan.keys.at(keyNumber));
            }
            names.insert(picture.item, lastPrefix, id);
        }
    }
}

QList<QImage> CStorage::getThumbImage(int itemIndex, const QString &finishTag, QImage *finished)
{
    if (finished)
        *finished = QImage();
    // Newest first, that is last picture first; the decoded table reverses
    // them again, so the result is in picture order.
    const QList<QString> paths = thumbFilesOf(itemIndex);
    if (paths.isEmpty())
        return QList<QImage>();
    // A row being painted whose cache files are still to be made goes first.
    if (!thumbImages.contains(itemIndex) && m_thumbMaker->isBusy())
        m_thumbMaker->prioritize(paths);
    QList<QImage> decoded;
    const bool ready =
        !thumbImages.contains(itemIndex) && m_prefetch.take(itemIndex, paths, &decoded, finishTag, finished);
    return thumbImages.getImage(itemIndex, paths, ready ? &decoded : nullptr);
}

void CStorage::prefetchThumbs(const QVector<int> &itemIndexes, const CThumbPrefetch::SFinish &finish)
{
    m_prefetch.clear();
    // An item's paths are listed newest first, and decoded in that order;
    // the finish is handed the pictures in picture order, as getThumbImage
    // gives them.
    CThumbPrefetch::SFinish inPictureOrder = finish;
    if (finish.make) {
        inPictureOrder.make = [make = finish.make](const QList<QImage> &newestFirst) {
            QList<QImage> pictures;
            pictures.reserve(newestFirst.size());
            for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
                pictures.append(*it);
            return make(pictures);
        };
    }
    // No more than the decoded table keeps: what a paint takes from here
    // goes there, and nothing held grows with the collection.
    int room = CCashThumbImages::kMaxPictures;
    for (const int item : itemIndexes) {
        if (thumbImages.contains(item) || m_prefetch.contains(item))
            continue;
        const QList<QString> paths = thumbFilesOf(item);
        if (paths.isEmpty())
            continue;
        room -= paths.size();
        if (room < 0)
            break;
        m_prefetch.start(item, paths, inPictureOrder);
    }
}

QStringList CStorage::thumbPaths(int itemIndex)
{
    const QList<QString> newestFirst = thumbFilesOf(itemIndex);
    QStringList paths;
    paths.reserve(newestFirst.size());
    for (int i = newestFirst.size() - 1; i >= 0; --i)
        paths << newestFirst.at(i);
    return paths;
}

namespace {

QSize fittedSize(const QSize &size, int side)
{
    if (!pixelsAllowed(size) || side <= 0)
        return QSize();
    return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage decodeAt(QImageReader &reader, const QSize &size)
{
    if (!thumbSized(reader.size()) || size.isEmpty())
        return QImage();
    reader.setScaledSize(size);
    reader.setQuality(75); // asks the decoder for smooth scaling
    QImage image;
    if (!reader.read(&image))
        return QImage();
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// A cache file decoded at the size sizeFor gives for its whole size, the
// file opened once: straight through the JPEG library, and what that alone
// does not decode (other colour spaces, a damaged header) through the
// toolkit's reader.
QImage readThumb(const QString &cachePath, const std::function<QSize(const QSize &)> &sizeFor)
{
    const auto sizeOfThumb = [&sizeFor](const QSize &whole) {
        return thumbSized(whole) ? sizeFor(whole) : QSize();
    };
    const QImage image = CJpegReader::read(cachePath, sizeOfThumb, CStorage::kMaxPicturePixels);
    if (!image.isNull())
        return image;
    QImageReader reader(cachePath, QByteArrayLiteral("jpeg"));
    return decodeAt(reader, sizeOfThumb(reader.size()));
}

} // namespace

QSize CStorage::fittedThumbSize(const QString &cachePath, int side)
{
    const QSize whole = CJpegHeader::size(cachePath);
    return thumbSized(whole) ? fittedSize(whole, side) : QSize();
}

QImage CStorage::readThumbFile(const QString &cachePath)
{
    // An empty file stands for a picture that could not be read.
    if (QFileInfo(cachePath).size() <= 0)
        return QImage();
    // The cache writes JPEGs; the format is read from the content all the same.
    // Cache files are JPEG: decoded straight into the format the list draws,
    // without the toolkit's format search; anything else (and a refusal)
    // goes through the toolkit's reader, which checks the size again.
    const QImage jpeg = CJpegReader::read(
        cachePath, [](const QSize &whole) { return thumbSized(whole) ? whole : QSize(); },
        qint64(kMaxThumbSide) * kMaxThumbSide);
    if (!jpeg.isNull())
        return jpeg;
    QImageReader reader(cachePath);
    reader.setDecideFormatFromContent(true);
    if (!thumbSized(reader.size()))
        return QImage();
    QImage picture;
    if (!reader.read(&picture))
        return QImage();
    return picture;
}

QImage CStorage::readThumbAt(const QString &cachePath, const QSize &size)
{
    if (size.isEmpty())
        return QImage();
    return readThumb(cachePath, [size](const QSize &) { return size; });
}

QImage CStorage::readThumbFitted(const QString &cachePath, int side)
{
    return readThumb(cachePath, [side](const QSize &whole) { return fittedSize(whole, side); });
}

QImage CStorage::readPictureFitted(const QString &picturePath, int side)
{
    if (side <= 0)
        return QImage();
    bool decoded = false;
    return makeThumbnail(picturePath, QSize(side, side), &decoded);
}

QImage CStorage::getScaledThumbImage(int id, int, int width, int height)
{
    QImage result = readCacheFile(genNamebyID(id));
    if (result.isNull()) {
        bool decoded = false;
        result = makeThumbnail(getNamebyID(id, false), getImageSize(), &decoded);
        if (!decoded)
            return QImage();
        saveThumbIcon(QList<QImage>{result}, 0, id);
    }
    if (result.isNull())
        return QImage();
    return result.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void CStorage::clearThumbImage()
{
    giveCheckUp();
    m_prefetch.clear();
    m_thumbMaker->cancel();
    thumbFileNames.clear();
    thumbImages.delAllImage();
}

void CStorage::beginOpenScan(OpenScan scan)
{
    m_scan = std::move(scan);
    m_scan.active = true;
}

void CStorage::endOpenScan()
{
    const CThumbMaker::Batch jobs = m_scan.missingBatch();
    m_scan = OpenScan();
    // Files the worker makes already (rows asked for while an open's check
    // ran) keep their places.
    m_thumbMaker->add(jobs, getImageSize(), false);
}

bool CStorage::thumbnailsPending() const
{
    return m_check || m_thumbMaker->isBusy();
}

void CStorage::makeMissingThumbs(const QList<int> &ids)
{
    if (!usableCacheFolder(settings.thumbFolder))
        return;
    if (m_askedThumbsFolder != settings.thumbFolder) {
        m_askedThumbsFolder = settings.thumbFolder;
        m_askedThumbs.clear();
    }
    CThumbMaker::Batch jobs;
    jobs.imageFolder = settings.imageFolder;
    jobs.thumbFolder = settings.thumbFolder;
    QStringList queued;
    for (const int id : ids) {
        const QString picturePath = getNamebyID(id, false);
        const QString key = thumbKey(settings.thumbFolder, picturePath);
        const QString cachePath = cachePathFor(id, key);
        if (QFileInfo::exists(cachePath) || m_askedThumbs.contains(cachePath))
            continue;
        if (m_thumbMaker->isPending(cachePath)) {
            queued << cachePath;
            continue;
        }
        // A missing picture has nothing to show.
        if (!QFileInfo(picturePath).isFile())
            continue;
        m_askedThumbs.insert(cachePath);
        jobs.files.append(CThumbMaker::Batch::fileOf(jobs.numberOf(key), quint32(id)));
    }
    if (!queued.isEmpty())
        m_thumbMaker->prioritize(queued);
    if (jobs.isEmpty())
        return;
    if (!m_thumbMaker->isBusy()) {
        m_thumbMaker->start(jobs, getImageSize());
        return;
    }
    // The worker makes another queue (an open's): these few are made here,
    // and told in the next turn (the page that asked is being made now).
    const QSize square = getImageSize();
    QStringList made;
    for (const quint64 file : qAsConst(jobs.files)) {
        const int id = int(quint32(file));
        made << cachePathIn(jobs.thumbFolder, id, jobs.keys.at(int(file >> 32)));
        makeCacheFile(picturePathIn(jobs.imageFolder, id), made.constLast(), square);
    }
    QMetaObject::invokeMethod(
        this, [this, made] { emit thumbnailsMade(made); }, Qt::QueuedConnection);
}

void CStorage::registerThumbsAgain(const QVector<QPair<int, QList<idNameImg>>> &itemPictures)
{
    clearThumbImage();
    OpenScan scan;
    checkThumbFolders(settings.imageFolder, settings.thumbFolder, nullptr, &scan);
    scan.imageFolder = settings.imageFolder;
    scan.thumbFolder = settings.thumbFolder;
    beginOpenScan(std::move(scan));
    for (const auto &item : itemPictures)
        loadThumbIcon(item.first, QList<QImage>(), 0, item.second, false, true);
    endOpenScan();
}

void CStorage::onThumbsMade(const QStringList &cachePaths)
{
    // Only decoded items can hold a stand-in; there are at most a few dozen.
    const QSet<QString> made(cachePaths.begin(), cachePaths.end());
    // A decode started before the file was made holds the stand-in; the
    // others are still good.
    m_prefetch.dropHolding(made);
    const QList<int> held = thumbImages.heldItems();
    for (const int item : held) {
        const QList<QString> paths = thumbFileNames.values(item);
        for (const QString &path : paths) {
            if (made.contains(path)) {
                thumbImages.delImageId(item, false);
                break;
            }
        }
    }
    emit thumbnailsMade(cachePaths);
}

void CStorage::fullRemoveCahce()
{
    clearThumbImage();
    if (!usableCacheFolder(settings.thumbFolder))
        return;
    const QDir folder(settings.thumbFolder);
    const QStringList files = duPlainFiles(settings.thumbFolder);
    for (const QString &name : files) {
        if (isThumbFileName(name))
            QFile::remove(folder.filePath(name));
    }
}

void CStorage::syncThumbsFolderImage(CProgressSink *progress)
{
    checkThumbFolders(settings.imageFolder, settings.thumbFolder, progress,
                      m_scan.active ? &m_scan : nullptr);
}

void CStorage::checkThumbFolders(const QString &imageFolder, const QString &thumbFolder,
                                 CProgressSink *progress, OpenScan *scan, QStringList *staleOut)
{
    if (!usableCacheFolder(thumbFolder) || imageFolder.isEmpty())
        return;

    // The cache files are listed and indexed on the pool while this thread
    // lists the picture folder, the longer of the two (a stat per picture,
    // for its time); every way out waits for the index (the handle does).
    const int kIdTail = 8;
    QStringList cacheFiles;
    QStringList candidates;
    std::vector<sKeyAndTail> byKeyAndTail;
    // Parts go to the pool of the calling thread: a check in the background
    // stays there.
    CWorkPool &pool = CWorkPool::current();
    CPoolTask cacheIndex = pool.start([&cacheFiles, &candidates, &byKeyAndTail,
                                                        thumbFolder] {
        cacheFiles = duPlainFiles(thumbFolder);
        // Only files named like cache files are ever candidates for deletion.
        for (const QString &name : qAsConst(cacheFiles)) {
            if (isThumbFileName(name))
                candidates.append(name);
        }
        // Candidates by key, in list order, so each picture finds its cache
        // files without scanning the whole list (collections hold 100,000
        // items). Pictures saved within one second share a key: the usual
        // picture name (8 hex digits) finds its file by key and id end
        // directly, so a batch of thousands does not compare each with all
        // the others. The key and id end are taken as numbers, sorted once
        // (then by place in the list).
        byKeyAndTail.resize(size_t(candidates.size()));
        for (int i = 0; i < candidates.size(); ++i) {
            const QChar *name = candidates.at(i).constData();
            sKeyAndTail &entry = byKeyAndTail[size_t(i)];
            keyDigits(name + 2, &entry);
            hexDigits(name + kThumbNameLength - kIdTail, kIdTail, &entry.tail);
            entry.index = i;
        }
        std::sort(byKeyAndTail.begin(), byKeyAndTail.end());
    });
    QVector<qint64> times;
    QStringList pictureFiles = duPlainFiles(imageFolder, &times);
    cacheIndex.wait();
    // By key alone only for a picture of another name, made when one is met.
    QHash<QString, QList<int>> byKey;
    bool byKeyMade = false;
    QVector<bool> keep(candidates.size(), false);

    // While a collection opens, what is listed here answers the
    // registration of every item.
    const bool recording = scan != nullptr;
    if (recording) {
        scan->imageFolder = imageFolder;
        scan->thumbFolder = thumbFolder;
    }
    int lastProgress = -1;
    const int pictureCount = pictureFiles.size();
    if (recording) {
        scan->keyOfPicture.reserve(pictureCount);
        scan->picturesListed = pictureCount;
    }
    // The key each kept cache file was matched by (its number in the scan).
    QVector<int> keptKey(recording ? candidates.size() : 0, -1);
    // Pictures saved together share their second, and so their key (the
    // key's digits as numbers besides, and its number in the scan). The
    // seconds met, each once, in listing order, and each picture's.
    struct sSecondKey
    {
        qint64 second = 0;
        QString key;
        sKeyAndTail digits;
        int number = -1;
    };
    std::vector<sSecondKey> seconds;
    std::vector<int> secondOf(static_cast<size_t>(pictureCount));
    {
        QHash<qint64, int> known;
        known.reserve(pictureCount);
        for (int p = 0; p < pictureCount; ++p) {
            auto it = known.constFind(times.at(p));
            if (it == known.constEnd()) {
                it = known.insert(times.at(p), int(seconds.size()));
                sSecondKey second;
                second.second = times.at(p);
                seconds.push_back(second);
            }
            secondOf[size_t(p)] = it.value();
        }
    }
    // A key is a digest: pictures saved one by one over the years have as
    // many keys as pictures, made in parts.
    const int secondCount = int(seconds.size());
    const auto makeKeys = [&](int, int from, int to) {
        CFolderKeys keys(thumbFolder);
        for (int k = from; k < to; ++k) {
            sSecondKey &second = seconds[size_t(k)];
            second.key = keys.keyAt(second.second);
            keyDigits(second.key.constData(), &second.digits);
        }
    };
    pool.runRanges(secondCount, CWorkPool::partsFor(secondCount, kKeysInParts), makeKeys);
    if (recording) {
        scan->keys.reserve(scan->keys.size() + secondCount);
        scan->keyNumbers.reserve(scan->keyNumbers.size() + secondCount);
        for (sSecondKey &second : seconds)
            second.number = scan->keyNumber(second.key);
    }

    // Each picture's name is read, and its cache file of the usual name
    // looked up, in parts; which cache file it keeps (one that an earlier
    // picture kept is not kept again) follows in listing order.
    struct sPictureMatch
    {
        quint32 id = 0;
        bool hasId = false;
        bool usualName = false; // 8 id digits
        int first = -1;         // the first entry of byKeyAndTail with its key and id end
    };
    std::vector<sPictureMatch> matches(static_cast<size_t>(pictureCount));
    // The name's part between its first three letters and its first dot.
    const auto tailOf = [](const QString &name) {
        const int dot = name.indexOf(QLatin1Char('.'));
        const int end = dot >= 0 ? dot : name.size();
        return name.midRef(3, qMax(0, end - 3));
    };
    const auto matchRange = [&](int, int from, int to) {
        for (int p = from; p < to; ++p) {
            const QString &name = pictureFiles.at(p);
            sPictureMatch &match = matches[size_t(p)];
            match.hasId = recording && pictureIdOfName(name, &match.id);
            const QStringRef tail = tailOf(name);
            match.usualName = tail.size() == kIdTail;
            // An id end of other characters is no cache file's.
            sKeyAndTail lookFor = seconds[size_t(secondOf[size_t(p)])].digits;
            lookFor.index = -1;
            if (!match.usualName || !hexDigits(tail.constData(), kIdTail, &lookFor.tail))
                continue;
            const auto at = std::lower_bound(byKeyAndTail.cbegin(), byKeyAndTail.cend(), lookFor);
            if (at != byKeyAndTail.cend() && at->sameAs(lookFor))
                match.first = int(at - byKeyAndTail.cbegin());
        }
    };
    pool.runRanges(pictureCount, CWorkPool::partsFor(pictureCount, kPicturesInParts), matchRange);

    // Keeps the first cache file of index's list not kept yet whose name
    // ends with tail.
    const auto keepFirst = [&](const QStringRef &tail, int keyNumber, auto nextIndex) {
        for (int index = nextIndex(); index >= 0; index = nextIndex()) {
            if (!keep.at(index) && candidates.at(index).endsWith(tail)) {
                keep[index] = true;
                if (recording)
                    keptKey[index] = keyNumber;
                return;
            }
        }
    };
    for (int p = 0; p < pictureCount; ++p) {
        const sPictureMatch &match = matches[size_t(p)];
        const sSecondKey &key = seconds[size_t(secondOf[size_t(p)])];
        const int keyNumber = key.number;
        if (match.hasId)
            scan->keyOfPicture.insert(match.id, keyNumber);
        if (match.usualName) {
            // Cache file names are lower-case digits throughout, as is a
            // usual picture name's id end: one of the same key and id end
            // as numbers ends with the same digits.
            const int found = match.first;
            for (int at = found; at >= 0 && size_t(at) < byKeyAndTail.size()
                                 && byKeyAndTail[size_t(at)].sameAs(byKeyAndTail[size_t(found)]);
                 ++at) {
                const int index = byKeyAndTail[size_t(at)].index;
                if (!keep.at(index)) {
                    keep[index] = true;
                    if (recording)
                        keptKey[index] = keyNumber;
                    break;
                }
            }
        } else {
            if (!byKeyMade) {
                byKey.reserve(candidates.size());
                for (int i = 0; i < candidates.size(); ++i)
                    byKey[candidates.at(i).mid(2, 32)].append(i);
                byKeyMade = true;
            }
            const auto it = byKey.constFind(key.key);
            if (it != byKey.constEnd()) {
                const QList<int> &indexes = it.value();
                int next = 0;
                keepFirst(tailOf(pictureFiles.at(p)), keyNumber,
                          [&]() { return next < indexes.size() ? indexes.at(next++) : -1; });
            }
        }
        reportProgress(progress, (p + 1) * (100.0 / pictureCount) * 0.05, lastProgress);
    }

    QStringList stale;
    if (recording)
        scan->cacheKeyOf.reserve(pictureCount);
    for (int i = 0; i < candidates.size(); ++i) {
        quint32 id = 0;
        if (!keep.at(i))
            stale.append(candidates.at(i));
        else if (recording && CThumbNames::idOfCacheName(candidates.at(i), &id))
            scan->addCacheFile(keptKey.at(i), id);
    }
    const QDir folder(thumbFolder);
    const int staleCount = staleOut ? 0 : stale.size();
    if (staleOut)
        staleOut->swap(stale);
    for (int i = 0; i < staleCount; ++i) {
        const QString path = folder.filePath(stale.at(i));
        // Listed without links; checked again right before the removal.
        if (!QFileInfo(path).isSymLink())
            QFile::remove(path);
        reportProgress(progress, 5 + (i + 1) * (100.0 / staleCount) * 0.05, lastProgress);
    }
    // Freeing the names of a large folder is a pause of its own.
    pool.post([pictures = std::move(pictureFiles), cached = std::move(cacheFiles),
                                cachedNames = std::move(candidates)] {});
}

void CStorage::delImageId(int itemIndex)
{
    thumbFileNames.remove(itemIndex);
    updateFileNameHash(itemIndex);
    thumbImages.delImageId(itemIndex, true);
}

void CStorage::updateFileNameHash(int itemIndex)
{
    // Decodes started under the old positions are not kept.
    m_prefetch.clear();
    thumbFileNames.renumberAbove(itemIndex);
    // While the open's check runs, what was learnt of items follows them,
    // and the check's registration (by the positions read) follows later.
    if (m_check) {
        QHash<int, qint64> moved;
        moved.reserve(m_learnt.size());
        for (auto it = m_learnt.cbegin(); it != m_learnt.cend(); ++it) {
            if (it.key() != itemIndex)
                moved.insert(it.key() > itemIndex ? it.key() - 1 : it.key(), it.value());
        }
        m_learnt.swap(moved);
        m_removedSinceOpen.append(itemIndex);
    }
}
