// The files of one HTML site export, with what a cancelled run must remove.
#include "reports/sitewriter.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QThread>

#include <atomic>

#include "collection/storage.h"
#include "platform/cpucores.h"
#include "platform/diskutils.h"
#include "platform/partfile.h"
#include "reports/sitemanifest.h"

CSiteWriter::CSiteWriter(const QString &siteFolder)
    : m_folder(QDir::cleanPath(siteFolder))
{
    m_workers.setMaxThreadCount(qBound(1, CCpuCores::usable() - 1, 4));
}

CSiteWriter::~CSiteWriter()
{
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

bool CSiteWriter::placeFile(const QString &target, const std::function<bool(const QString &)> &write,
                            bool *placed, std::shared_ptr<CPartFile> *kept, bool replace)
{
    // Written beside the target and renamed into place when whole: a stop
    // at any moment leaves the earlier file or this run's whole one under
    // the name. The earlier file is kept beside it until the run ends, so
    // that a rollback can put it back.
    *placed = false;
    CPartFile part(target);
    if (!part.isReady() || !write(part.path()))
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

bool CSiteWriter::replaceFile(const QString &target, const std::function<bool(const QString &)> &write)
{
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
    return replaceFile(path(relative), [&bytes](const QString &part) {
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        return written && file.error() == QFileDevice::NoError;
    });
}

bool CSiteWriter::saveImage(const QString &target, const QImage &image, const char *format, bool *opened,
                            std::shared_ptr<CPartFile> *kept)
{
    *opened = false;
    if (image.isNull())
        return false;
    return placeFile(
        target,
        [&image, format](const QString &part) {
            QFile file(part);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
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
    m_workers.start(QRunnable::create([this, target, cachePath, side]() {
        if (m_dropWork)
            return;
        bool opened = false;
        std::shared_ptr<CPartFile> kept;
        const bool ok = saveImage(target, CStorage::readThumbFitted(cachePath, side), "JPG", &opened, &kept);
        if (opened) {
            QMutexLocker lock(&m_workerLock);
            m_workerWritten.append(target);
            if (kept)
                m_workerKept.append(qMakePair(target, kept));
        }
        if (!ok)
            ++m_workerFailures;
    }));
}

void CSiteWriter::waitForWorkers()
{
    m_workers.waitForDone();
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
    // A thumbnail of this run keeps its name even while it is being made.
    const QString name
        = freeCopyName(source, folder, [this](const QString &target) { return m_thumbTargets.contains(target); });
    const QString target = folder + name;
    if (QFileInfo::exists(target))
        return name; // the same picture, already there
    // Without a sync per file: the run syncs once when it ends (finish()).
    // The name is free: there is no earlier file to keep.
    bool placed = false;
    const bool ok = placeFile(
        target,
        [&source](const QString &part) {
            // The copy makes its file anew: the reserved one goes first.
            QFile::remove(part);
            return duCopyFileContents(source, part);
        },
        &placed, nullptr, false);
    if (placed)
        noteWritten(target);
    if (!ok) {
        ++m_failures;
        return QString();
    }
    return name;
}

bool CSiteWriter::copyFile(const QString &source, const QString &relative)
{
    if (!QFileInfo(source).isFile()) {
        ++m_failures;
        return false;
    }
    return replaceFile(path(relative), [&source](const QString &part) {
        // The copy makes its file anew: the reserved one goes first.
        QFile::remove(part);
        return duCopyFileContents(source, part);
    });
}

bool CSiteWriter::finish()
{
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
    // programs' writes too: it runs on a thread of its own while the
    // window goes on answering.
    std::atomic<bool> synced(false);
    QEventLoop loop;
    QThread *thread = QThread::create([&synced, this]() { synced = duSyncFileSystem(m_folder); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    delete thread;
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
    m_workers.clear();
    waitForWorkers();
    m_dropWork = false;
    m_thumbTargets.clear();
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
