// The files of one HTML site export, with what a cancelled run must remove.
#include "reports/sitewriter.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMetaObject>

#include <atomic>

#include "collection/storage.h"
#include "platform/cpucores.h"
#include "platform/diskutils.h"
#include "platform/partfile.h"
#include "platform/workpool.h"
#include "reports/sitemanifest.h"

namespace {

// Pages the page thread may have in hand: one is written while the next is
// made, which keeps it busy (writing a page and its pictures takes longer
// than making it), holds no large site's texts, and has every page but the
// last in place by the time the window answers again after the next.
const int kPagesAhead = 1;

} // namespace

CSiteWriter::CSiteWriter(const QString &siteFolder)
    : m_folder(QDir::cleanPath(siteFolder))
    , m_pageRoom(kPagesAhead)
{
    m_pages.setMaxRunning(1);
    m_workers.setMaxRunning(qBound(1, CCpuCores::usable() - 1, 4));
}

CSiteWriter::~CSiteWriter()
{
    m_pages.waitForDone();
    m_workers.waitForDone();
}

QString CSiteWriter::path(const QString &relative) const
{
    return relative.isEmpty() ? m_folder : m_folder + QLatin1Char('/') + relative;
}

bool CSiteWriter::makeFolder(const QString &relative)
{
    const QString target = path(relative);
    // The missing parents, outermost first, so that a rollback can remove
    // them innermost first.
    QStringList missing;
    for (QString at = target; !at.isEmpty() && !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &folder : qAsConst(missing)) {
        if (!QDir().mkdir(folder)) {
            ++m_failures;
            return false;
        }
        m_created.append(folder);
    }
    if (!QFileInfo(target).isDir()) {
        ++m_failures;
        return false;
    }
    return true;
}

void CSiteWriter::noteWritten(const QString &absolute)
{
    if (!m_known.contains(absolute)) {
        m_known.insert(absolute, true);
        m_written.append(absolute);
    }
}

bool CSiteWriter::placeFile(const QString &target, const std::function<bool(int)> &write, bool *placed,
                            std::shared_ptr<CPartFile> *kept, bool replace)
{
    // Written beside the target and renamed into place when whole: a stop
    // at any moment leaves the earlier file or this run's whole one under
    // the name. The earlier file is kept beside it until the run ends, so
    // that a rollback can put it back. The part is written through the
    // descriptor that made it: opened again it would be truncated, and
    // ext4 writes a file truncated to nothing out at its close, a wait per
    // file where the run's one sync at its end does for all of them.
    *placed = false;
    CPartFile part(target, true);
    if (!part.isReady() || part.handle() < 0 || !write(part.handle()))
        return false;
    if (!replace) {
        *placed = part.commitNew();
        return *placed;
    }
    std::shared_ptr<CPartFile> keep;
    if (kept && QFileInfo(target).isFile()) {
        keep = std::make_shared<CPartFile>(target);
        if (!keep->isReady())
            return false;
    }
    if (!part.commit(false, keep.get()))
        return false;
    *placed = true;
    if (keep && keep->isReady())
        *kept = keep;
    return true;
}

void CSiteWriter::noteKept(const QString &target, const std::shared_ptr<CPartFile> &kept)
{
    if (kept && !m_kept.contains(target))
        m_kept.insert(target, kept);
}

bool CSiteWriter::replaceFile(const QString &target, const std::function<bool(int)> &write)
{
    // After the pages handed in before, as the caller wrote them.
    waitForPages();
    bool placed = false;
    std::shared_ptr<CPartFile> kept;
    // The earlier file is kept once: a second write of the run replaces
    // the run's own first one.
    const bool ok = placeFile(target, write, &placed, m_known.contains(target) ? nullptr : &kept, true);
    if (placed) {
        noteKept(target, kept);
        noteWritten(target);
    }
    if (!ok)
        ++m_failures;
    return ok;
}

bool CSiteWriter::writeText(const QString &relative, const QString &text)
{
    // Encoded whole and written in one call: a page is small, and a stream
    // per file costs more than the write.
    const QByteArray bytes = text.toUtf8();
    return replaceFile(path(relative), [&bytes](int fd) { return duWriteAll(fd, bytes); });
}

bool CSiteWriter::saveImage(const QString &target, const QImage &image, const char *format, bool *opened,
                            std::shared_ptr<CPartFile> *kept)
{
    *opened = false;
    if (image.isNull())
        return false;
    return placeFile(
        target,
        [&image, format](int fd) {
            QFile file;
            if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                return false;
            QImageWriter writer(&file, format);
            bool ok = writer.write(image) && file.flush();
            file.close();
            return ok && file.error() == QFileDevice::NoError;
        },
        opened, kept, true);
}

bool CSiteWriter::writeImage(const QString &relative, const QImage &image, const char *format)
{
    waitForPages();
    const QString target = path(relative);
    bool opened = false;
    std::shared_ptr<CPartFile> kept;
    const bool ok = saveImage(target, image, format, &opened, m_known.contains(target) ? nullptr : &kept);
    if (opened) {
        noteKept(target, kept);
        noteWritten(target);
    }
    if (!ok)
        ++m_failures;
    return ok;
}

void CSiteWriter::writeThumbLater(const QString &relative, const QString &cachePath, int side)
{
    const QString target = path(relative);
    m_thumbTargets.insert(target);
    m_workers.start([this, target, cachePath, side]() {
        if (m_dropWork)
            return;
        bool opened = false;
        std::shared_ptr<CPartFile> kept;
        const bool ok = saveImage(target, CStorage::readThumbFitted(cachePath, side), "JPG", &opened, &kept);
        if (opened)
            noteWorkerFile(target, kept);
        if (!ok)
            ++m_workerFailures;
    });
}

void CSiteWriter::noteWorkerFile(const QString &target, const std::shared_ptr<CPartFile> &kept)
{
    QMutexLocker lock(&m_workerLock);
    m_workerWritten.append(target);
    if (kept)
        m_workerKept.append(qMakePair(target, kept));
}

void CSiteWriter::placeCopyOnWorker(const QString &source, const QString &target)
{
    if (m_dropWork)
        return;
    // The name was free when the page took it: no earlier file to keep.
    bool placed = false;
    const bool ok = placeFile(
        target, [&source](int fd) { return duCopyFileInto(source, fd); }, &placed, nullptr, false);
    if (placed)
        noteWorkerFile(target, nullptr);
    if (!ok)
        ++m_workerFailures;
}

void CSiteWriter::queuePage(const QString &target, const QString &text, bool keep)
{
    QVector<QPair<QString, QString>> copies;
    copies.swap(m_pendingCopies);
    m_pageRoom.acquire();
    m_pages.start([this, copies, target, text, keep]() {
        for (const auto &copy : copies)
            placeCopyOnWorker(copy.first, copy.second);
        if (!target.isEmpty() && !m_dropWork) {
            const QByteArray bytes = text.toUtf8();
            bool placed = false;
            std::shared_ptr<CPartFile> kept;
            const bool ok = placeFile(
                target, [&bytes](int fd) { return duWriteAll(fd, bytes); }, &placed, keep ? &kept : nullptr, true);
            if (placed)
                noteWorkerFile(target, kept);
            if (!ok)
                ++m_workerFailures;
        }
        m_pageRoom.release();
    });
}

void CSiteWriter::writePageLater(const QString &relative, const QString &text)
{
    const QString target = path(relative);
    // The earlier file is kept once, as by writeText().
    const bool keep = !m_known.contains(target) && !m_pageTargets.contains(target);
    m_pageTargets.insert(target);
    queuePage(target, text, keep);
}

void CSiteWriter::waitForPages()
{
    m_pages.waitForDone();
    takeWorkerResults();
}

void CSiteWriter::waitForWorkers()
{
    m_pages.waitForDone();
    m_workers.waitForDone();
    takeWorkerResults();
}

void CSiteWriter::takeWorkerResults()
{
    QStringList written;
    QVector<QPair<QString, std::shared_ptr<CPartFile>>> kept;
    {
        QMutexLocker lock(&m_workerLock);
        written.swap(m_workerWritten);
        kept.swap(m_workerKept);
    }
    for (const auto &entry : qAsConst(kept))
        noteKept(entry.first, entry.second);
    for (const QString &target : qAsConst(written))
        noteWritten(target);
    m_failures += m_workerFailures.exchange(0);
}

bool CSiteWriter::sameContent(const QString &a, const QString &b)
{
    QFile first(a), second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly)
        || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        if (first.read(1 << 16) != second.read(1 << 16))
            return false;
    }
    return true;
}

QString CSiteWriter::freeCopyName(const QString &source, const QString &folder,
                                  const std::function<bool(const QString &)> &taken)
{
    const QFileInfo info(source);
    QString name = info.fileName();
    for (int n = 1;
         (taken && taken(folder + name)) || (QFileInfo::exists(folder + name) && !sameContent(source, folder + name));
         ++n)
        name = info.completeBaseName() + QStringLiteral("_%1.").arg(n) + info.suffix();
    return name;
}

QString CSiteWriter::copyPicture(const QString &source, const QString &relative)
{
    const QString folder = path(relative) + QLatin1Char('/');
    if (!QFileInfo(source).isFile()) {
        ++m_missing;
        return QString();
    }
    // A thumbnail of this run keeps its name even while it is being made,
    // and so does a different picture this run copies there.
    const QString name = freeCopyName(source, folder, [this, &source](const QString &target) {
        if (m_thumbTargets.contains(target))
            return true;
        const auto copied = m_pictureSources.constFind(target);
        return copied != m_pictureSources.constEnd() && *copied != source && !sameContent(*copied, source);
    });
    const QString target = folder + name;
    if (m_pictureSources.contains(target) || QFileInfo::exists(target))
        return name; // the same picture, there already or on its way
    // Copied on the page thread before the page that names it, without a
    // sync per file: the run syncs once when it ends (finish()).
    m_pictureSources.insert(target, source);
    m_pendingCopies.append(qMakePair(source, target));
    return name;
}

bool CSiteWriter::copyFile(const QString &source, const QString &relative)
{
    if (!QFileInfo(source).isFile()) {
        ++m_failures;
        return false;
    }
    return replaceFile(path(relative), [&source](int fd) { return duCopyFileInto(source, fd); });
}

bool CSiteWriter::finish()
{
    // Pictures no page was handed in after are copied too.
    if (!m_pendingCopies.isEmpty())
        queuePage(QString(), QString(), false);
    waitForWorkers();
    if (m_failures > 0)
        return false;
    if (m_written.isEmpty())
        return true;
    // The note names what the run wrote, so that the next export into this
    // folder replaces it without a question.
    if (!writeText(CSiteManifest::kFileName, QString::fromUtf8(CSiteManifest(m_folder).text(m_written))))
        return false;
    // The sync waits for everything the disk still has to write, other
    // programs' writes too: it runs on the pool while the window goes on
    // answering.
    std::atomic<bool> synced(false);
    QEventLoop loop;
    CPoolTask sync = CWorkPool::instance().start([&synced, &loop, this]() {
        synced = duSyncFileSystem(m_folder);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (!sync.isDone())
        loop.exec();
    sync.wait();
    if (!synced) {
        ++m_failures;
        return false;
    }
    // The run is whole: the earlier files it replaced go.
    m_kept.clear();
    return true;
}

void CSiteWriter::rollback()
{
    m_dropWork = true;
    m_pendingCopies.clear();
    m_workers.clear();
    waitForWorkers();
    m_dropWork = false;
    m_thumbTargets.clear();
    m_pictureSources.clear();
    m_pageTargets.clear();
    // A file that was there before is put back; one this run made goes.
    for (const QString &file : qAsConst(m_written)) {
        const std::shared_ptr<CPartFile> kept = m_kept.value(file);
        if (!kept || !kept->commit(false))
            QFile::remove(file);
    }
    m_kept.clear();
    m_written.clear();
    m_known.clear();
    // Innermost first; a folder that holds anything else stays.
    for (int i = m_created.size() - 1; i >= 0; --i)
        QDir().rmdir(m_created.at(i));
    m_created.clear();
}
