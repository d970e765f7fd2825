#include "collection/storage.h"

#include "collection/thumbcheck.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <climits>

#include "collection/picturecleanup.h"
#include "collection/picturefolderuse.h"
#include "platform/diskutils.h"
#include "platform/partfile.h"
#include "settings/failurereason.h"
#include "settings/translate.h"

#include <cerrno>

namespace {

// Shows the wait cursor while a picture is stored; restores it on every path.
class CBusyCursor
{
public:
    CBusyCursor()
        : m_active(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_active)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CBusyCursor()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    CBusyCursor(const CBusyCursor &) = delete;
    CBusyCursor &operator=(const CBusyCursor &) = delete;

private:
    bool m_active;
};

QString hex8(quint32 n)
{
    return QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0'));
}

// A new picture file's name may be taken by another program between the
// look for a free one and the write: the next free number is tried then,
// this many times at most.
const int kNameAttempts = 100;

enum EWrite { kWritten, kNameTaken, kWriteFailed };

// Puts a new picture file in place whole: written without a name (or under
// a part's name) and then given the picture's name by a call that refuses a
// name that is taken, so that no picture name ever stands for a piece of a
// file and no file under one is ever replaced. error gets the system's error
// number of a failure (0 when unknown).
EWrite writeNewFile(const QString &path, const QByteArray &bytes, int &error)
{
    CPartFile part(path, CPartFile::kUnnamed);
    if (!part.isReady()) {
        error = part.error();
        return kWriteFailed;
    }
    errno = 0;
    if (!duWriteAll(part.handle(), bytes)) {
        error = errno;
        part.discard();
        return kWriteFailed;
    }
    if (part.commitNew()) {
        // The file as named: a clean-up takes it at once only while its
        // name still stands for it.
        CPictureCleanUp::noteStored(path);
        error = 0;
        return kWritten;
    }
    error = part.error();
    return error == EEXIST ? kNameTaken : kWriteFailed;
}

} // namespace

CStorage::CStorage(QObject *parent, CStorageSettings storageSettings)
    : QObject(parent), nextImageId(1), settings(storageSettings), m_thumbMaker(new CThumbMaker(this))
{
    for (int i = 0; i < settings.cacheCells; ++i)
        m_cells.append(CStorageImage32Cell());
    connect(m_thumbMaker, &CThumbMaker::made, this, &CStorage::onThumbsMade);
}

CStorage::~CStorage()
{
    // The check refers to the store: it ends first.
    giveCheckUp();
}

void CStorage::Clear()
{
    nextImageId = 1;
    // The pictures stay allocated; with id -1 they are never found again.
    for (CStorageImage32Cell &cell : m_cells) {
        cell.id = -1;
        cell.age = kMaxCellAge;
    }
}

QString CStorage::getNamebyID(int id, bool folderOnly) const
{
    if (folderOnly)
        return settings.imageFolder;
    return picturePathIn(settings.imageFolder, id);
}

QString CStorage::picturePathIn(const QString &imageFolder, int id)
{
    // One allocation: an open names every missing thumbnail's picture.
    QString path(imageFolder.size() + 15, Qt::Uninitialized);
    QChar *out = std::copy(imageFolder.constBegin(), imageFolder.constEnd(), path.data());
    for (const char c : {'i', 'm', 'g'})
        *out++ = QLatin1Char(c);
    out = CThumbNames::putHexId(out, quint32(id), 8);
    for (const char c : {'.', 'j', 'p', 'g'})
        *out++ = QLatin1Char(c);
    return path;
}

QString CStorage::getUniqueNameID(QString name, int &number) const
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);

    // Counted unsigned so the search ends at all ones instead of overflowing.
    for (quint32 n = quint32(number); n != 0xFFFFFFFFu; ++n) {
        const QString candidate = settings.imageFolder + base + hex8(n) + QLatin1Char('.') + suffix;
        const QFileInfo info(candidate);
        // A dangling link does not "exist", but writing through it would put
        // the picture wherever it points.
        if (info.exists() || info.isSymLink())
            continue;
        number = int(n);
        return info.absoluteFilePath();
    }
    return QString();
}

namespace {
QImage readPictureFrom(QImageReader &reader)
{
    // The size comes from the file's header: refuse before decoding anything
    // that would need more memory than a picture reasonably takes.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > CStorage::kMaxPicturePixels)
        return QImage();
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return QImage();
    return picture;
}
} // namespace

QImage CStorage::readPictureFile(const QString &path)
{
    QImageReader reader(path);
    return readPictureFrom(reader);
}

QImage CStorage::readPicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    return readPictureFrom(reader);
}

idNameImg CStorage::addImage(QString path)
{
    CBusyCursor busy;
    idNameImg result(-1, QFileInfo(path).fileName());
    m_scratch = readPictureFile(path);
    if (m_scratch.isNull()) {
        m_failure = kUnreadable;
        return result;
    }
    return storeScratch(result);
}

idNameImg CStorage::addImage(const QImage *picture, QString name)
{
    CBusyCursor busy;
    if (!picture || picture->isNull()) {
        m_failure = kUnreadable;
        return idNameImg(-1, QString());
    }
    m_scratch = *picture;
    idNameImg stored = storeScratch(idNameImg(-1, name));
    if (stored.id < 0)
        return idNameImg(-1, QString());
    if (stored.name.isEmpty())
        stored.name = QString::number(stored.id);
    return stored;
}

QString CStorage::notStoredMessage(const QString &source) const
{
    const auto tr_ = [](const char *text) { return CTranslate::t(QString::fromUtf8(text)); };
    switch (m_failure) {
    case kStored:
        return QString();
    case kUnreadable:
        return tr_("The file %1 corrupted or is too large!").arg(source);
    case kNumbersUsedUp:
        return CFailureReason::withReason(
            notStoredText(source),
            tr_("The picture folder has given every picture number there is: no new picture can "
                "be stored in it."));
    case kNotEncoded:
        return notStoredText(source);
    case kNoFolder:
    case kNotWritten:
        break;
    }
    const QString where = settings.imageFolder + QStringLiteral("img00000000.jpg");
    return CFailureReason::withReason(notStoredText(source), CFailureReason::ofWrite(where, m_failureError));
}

QString CStorage::notStoredText(const QString &source)
{
    return source.isEmpty()
               ? CTranslate::t(QStringLiteral("The picture could not be stored."))
               : CTranslate::t(QStringLiteral("The picture %1 could not be stored.")).arg(source);
}

idNameImg CStorage::storeScratch(idNameImg result)
{
    m_failure = kStored;
    m_failureError = 0;
    QSize &maxSize = settings.maxPictureSize;
    if (maxSize.width() == -1 && maxSize.height() == -1)
        maxSize = QSize(4096, 4096); // until the collection sets its own
    if (maxSize.width() > 0 && maxSize.height() > 0
        && (m_scratch.width() > maxSize.width() || m_scratch.height() > maxSize.height()))
        m_scratch = m_scratch.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // Pictures belong in the collection's companion folder; without one there
    // is nowhere to keep them (an empty folder would mean the working folder).
    errno = 0;
    if (settings.imageFolder.isEmpty() || !QDir().mkpath(settings.imageFolder)) {
        m_failure = kNoFolder;
        m_failureError = settings.imageFolder.isEmpty() ? ENOENT : errno;
        return result;
    }

    const CStorageSettings::sImageFormat &format = settings.imageFormats[0];
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArray(format.format));
    writer.setQuality(format.quality);
    if (!writer.write(m_scratch)) {
        m_failure = kNotEncoded;
        return result;
    }

    // What the folder's numbers met is told by the store's owner.
    struct SNotices
    {
        CStorage *store;
        ~SNotices()
        {
            if (CPictureFolderUse::noticesPending())
                emit store->folderNoticesDue();
        }
    } notices{this};
    m_failure = kNotWritten;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // A number the folder never gave before: one that a picture deleted
        // under another program had may still be named by that program.
        const int number = CPictureFolderUse::nextNumber(settings.imageFolder, nextImageId);
        if (number < 0) {
            m_failure = kNumbersUsedUp;
            return result;
        }
        const QString file = picturePathIn(settings.imageFolder, number);
        const EWrite written = writeNewFile(file, bytes, m_failureError);
        if (written == kNameTaken) {
            // Another program took the name a moment ago.
            nextImageId = number < INT_MAX ? number + 1 : INT_MAX;
            continue;
        }
        // A picture that did not reach the disk is not stored: no id is given out.
        if (written != kWritten)
            return result;
        m_failure = kStored;
        m_failureError = 0;
        result.id = number;
        m_made[settings.imageFolder].insert(number);
        m_unsynced[settings.imageFolder].append(file);
        if (!m_cells.isEmpty())
            putIntoCell(number, m_scratch);
        nextImageId = number < INT_MAX ? number + 1 : INT_MAX;
        return result;
    }
    return result;
}

QStringList CStorage::unsyncedPictures(const QString &folder) const
{
    return m_unsynced.value(folder);
}

void CStorage::picturesSynced(const QString &folder, const QStringList &paths)
{
    auto found = m_unsynced.find(folder);
    if (found == m_unsynced.end())
        return;
    const QSet<QString> synced(paths.begin(), paths.end());
    QStringList rest;
    for (const QString &path : qAsConst(*found)) {
        if (!synced.contains(path))
            rest << path;
    }
    if (rest.isEmpty())
        m_unsynced.erase(found);
    else
        *found = rest;
}

QSet<int> CStorage::picturesMadeIn(const QString &folder) const
{
    return m_made.value(folder);
}

void CStorage::picturesSaved(const QString &folder, const QSet<int> &named)
{
    const QSet<int> made = m_made.value(folder);
    QSet<int> &saved = m_saved[folder];
    for (int id : named) {
        if (made.contains(id))
            saved.insert(id);
    }
}

QSet<int> CStorage::picturesSavedIn(const QString &folder) const
{
    return m_saved.value(folder);
}

QImage CStorage::getImage(int id)
{
    if (id < 0)
        return QImage();
    for (CStorageImage32Cell &cell : m_cells) {
        if (cell.id != id && cell.age < kMaxCellAge)
            ++cell.age;
    }
    for (const CStorageImage32Cell &cell : qAsConst(m_cells)) {
        if (cell.id == id)
            return cell.image;
    }
    m_scratch = readPictureFile(getNamebyID(id, false));
    if (m_scratch.isNull())
        return QImage();
    if (!m_cells.isEmpty())
        putIntoCell(id, m_scratch);
    return m_scratch;
}

void CStorage::putIntoCell(int id, const QImage &picture)
{
    int oldest = 0;
    for (int i = 1; i < m_cells.size(); ++i) {
        if (m_cells.at(i).age > m_cells.at(oldest).age)
            oldest = i;
    }
    CStorageImage32Cell &cell = m_cells[oldest];
    cell.id = id;
    cell.age = 0;
    cell.image = picture;
}
