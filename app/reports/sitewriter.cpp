// The files of one HTML site export, with what a cancelled run must remove.
#include "reports/sitewriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/storage.h"
#include "platform/cpucores.h"
#include "platform/diskutils.h"
#include "platform/partfile.h"
#include "platform/workpool.h"
#include "reports/sitemanifest.h"
#include "settings/failurereason.h"
#include "settings/translate.h"

namespace {

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// Pages the workers may have in hand per worker: writing a page and its
// pictures takes longer than making it, so that the workers write several
// while the window makes the next; a few each keep them busy and hold no
// large site's texts.
const int kPagesPerWorker = 2;
// Pages go before the thumbnails queued for the index, so that the window
// does not wait for those to hand in the next page.
const int kPagePriority = 1;
// Files of at least this size are sent on their way to the disk as soon as
// they are written.
const qint64 kWriteBackBytes = 64 * 1024;
// How long the window's thread waits for the workers between two turns of
// its event loop at the end of a run.
const int kAnswerMs = 10;

// The test hook called after each file has its name.
std::atomic<void (*)(const QString &)> g_placedHook{nullptr};

void notePlaced(const QString &target)
{
    if (void (*hook)(const QString &) = g_placedHook.load())
        hook(target);
}

// Reasons for a file the run reads and cannot, worded on the window's
// thread when the failure is told (failureText()).
const char *const kFileUnreadable = "The file %1 cannot be read.";
const char *const kPictureUnreadable = "The picture %1 cannot be read.";
const char *const kThumbUnreadable = "The thumbnail %1 cannot be read.";
const char *const kPictureEmpty = "The picture to save is empty.";

// Copies the file at source into fd; a source that cannot be opened is told
// in why (the system's error is the target's).
bool copyInto(const QString &source, int fd, CSiteWriter::SUnreadable *why)
{
    if (duCopyFileInto(source, fd))
        return true;
    const int error = errno;
    if (!QFileInfo(source).isFile())
        *why = {kFileUnreadable, source};
    errno = error;
    return false;
}

} // namespace

CSiteWriter::CSiteWriter(const QString &siteFolder)
    : m_folder(QDir::cleanPath(siteFolder))
    , m_noteLog(m_folder)
    , m_before(m_folder)
{
    m_workers.setMaxRunning(qBound(1, CCpuCores::usable() - 1, 4));
    m_pageRoom.release(kPagesPerWorker * m_workers.maxRunning());
}

CSiteWriter::~CSiteWriter()
{
    try {
        m_workers.waitForDone();
    } catch (...) {
        // The pieces catch what they throw (onWorker).
    }
}

void CSiteWriter::setPlacedHook(void (*hook)(const QString &path))
{
    g_placedHook = hook;
}

void CSiteWriter::onWorker(const std::function<void()> &piece, const QString &target)
{
    try {
        piece();
    } catch (const std::bad_alloc &) {
        // Memory that could not be had: the run fails, and the pages after
        // go on (and so end).
        noteFailure(target.isEmpty() ? m_folder : target, ENOMEM);
        ++m_workerFailures;
    } catch (...) {
        // A file the toolkit could not read: the same.
        noteFailure(target.isEmpty() ? m_folder : target, 0);
        ++m_workerFailures;
    }
}

void CSiteWriter::noteFailure(const QString &path, int error, const SUnreadable &why)
{
    QMutexLocker lock(&m_failureLock);
    if (!m_failedPath.isEmpty())
        return;
    m_failedPath = path;
    m_failedError = error;
    m_failedWhy = why;
}

QString CSiteWriter::failureText() const
{
    QString path;
    int error = 0;
    SUnreadable why;
    {
        QMutexLocker lock(&m_failureLock);
        path = m_failedPath;
        error = m_failedError;
        why = m_failedWhy;
    }
    if (path.isEmpty())
        return QString();
    // Without a known reason, what writing there does now.
    QString reason = why.text ? tr_(why.text) : CFailureReason::ofWrite(path, error);
    if (why.text && !why.path.isEmpty())
        reason = reason.arg(QDir::toNativeSeparators(why.path));
    return CFailureReason::withReason(QDir::toNativeSeparators(path), reason);
}

int CSiteWriter::pagesAhead() const
{
    return kPagesPerWorker * m_workers.maxRunning();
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
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
            noteFailure(folder, errno);
            ++m_failures;
            return false;
        }
        m_created.append(folder);
    }
    if (!QFileInfo(target).isDir()) {
        noteFailure(target, ENOTDIR);
        ++m_failures;
        return false;
    }
    return true;
}

void CSiteWriter::noteWritten(const QString &absolute, const CSiteManifest::SEntry &state)
{
    if (!m_known.contains(absolute)) {
        m_known.insert(absolute, true);
        m_written.append(absolute);
    }
    // The last write of a name is the one on disk.
    if (state.size >= 0)
        m_states.insert(absolute, state);
    else
        m_states.remove(absolute);
}

bool CSiteWriter::placeFile(const QString &target, const Write &write, bool *placed,
                            std::shared_ptr<CPartFile> *kept, bool replace, CSiteManifest::SEntry *state)
{
    CSiteNoteLog &log = m_noteLog;
    // Written beside the target and put in place when whole: a stop at any
    // moment leaves the earlier file or this run's whole one under the
    // name. A name nothing has yet (a new site's) goes to a file that had
    // none until then, in one step: the folder, which every worker writes
    // in, changes once per file, where a named part changes it three times.
    // A name that is taken gets a named part, renamed over it; the earlier
    // file is kept beside it until the run ends, so that a rollback can put
    // it back. Parts are written through the descriptor that made them:
    // opened again one would be truncated, and ext4 writes a file truncated
    // to nothing out at its close, a wait per file where the run's one sync
    // at its end does for all of them.
    *placed = false;
    struct stat st;
    const bool fresh = ::lstat(QFile::encodeName(target).constData(), &st) != 0 && errno == ENOENT;
    std::unique_ptr<CPartFile> part = fresh ? std::make_unique<CPartFile>(target, CPartFile::kUnnamed)
                                            : std::make_unique<CPartFile>(target, true);
    // Why the file is not in place: the first step that failed, with the
    // system's error number where it gave one.
    const auto failed = [&](int error, const SUnreadable &why = SUnreadable()) {
        noteFailure(target, error, why);
        return false;
    };
    const auto fill = [&]() {
        if (!part->isReady() || part->handle() < 0)
            return failed(part->error());
        SUnreadable why;
        errno = 0;
        if (!write(part->handle(), &why))
            return failed(errno, why);
        CSiteManifest::SEntry written;
        const bool known = CSiteManifest::entryOfOpen(part->handle(), written);
        if (state)
            *state = known ? written : CSiteManifest::SEntry();
        // The note knows the file before the file has its name: a stop in
        // between leaves a line too many, never a file the note lacks.
        if (!known)
            return failed(errno);
        if (!log.add(target, written)) {
            m_noteFailed = true;
            return failed(m_noteLog.error());
        }
        // A picture on its way to the disk while the next files are made:
        // the run's sync then waits for little more than the last ones.
        // Small files are left to the sync: starting each costs more than
        // it saves.
        if (known && written.size >= kWriteBackBytes)
            duStartWriteBack(part->handle());
        return true;
    };
    // Once the file has its name, its change time is the one the run's
    // note at the end gives (the note's line, taken before, allows for it).
    const auto settle = [&]() {
        *placed = true;
        CSiteManifest::SEntry now;
        if (state && CSiteManifest::isAsWritten(target, *state, now))
            *state = now;
        notePlaced(target);
    };
    if (!fill())
        return false;
    if (part->isUnnamed()) {
        if (part->commitNew()) {
            settle();
            return true;
        }
        if (!replace || part->error() != EEXIST)
            return failed(part->error());
        // Something took the name meanwhile: replaced as any taken name.
        part = std::make_unique<CPartFile>(target, true);
        if (!fill())
            return false;
    }
    if (!replace) {
        if (!part->commitNew())
            return failed(part->error());
        settle();
        return true;
    }
    std::shared_ptr<CPartFile> keep;
    if (kept && QFileInfo(target).isFile()) {
        keep = std::make_shared<CPartFile>(target);
        if (!keep->isReady())
            return failed(keep->error());
        // Asked before the keep's link changes the file's change time.
        if (m_before.isOurs(target.mid(m_folder.size() + 1))) {
            {
                QMutexLocker lock(&m_keptLock);
                m_keptNoted.insert(target);
            }
            // The link changes the earlier file's change time: noted first as
            // a file about to change, so that a stop before the new file has
            // the name leaves an earlier one the note still knows.
            if (!noteBeforeLink(target))
                return failed(m_noteLog.error());
        }
    }
    if (!part->commit(false, keep.get()))
        return failed(part->error());
    settle();
    if (keep && keep->isReady())
        *kept = keep;
    return true;
}

bool CSiteWriter::noteBeforeLink(const QString &target)
{
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true; // gone meanwhile: nothing of it to keep
    CSiteManifest::SEntry earlier;
    const bool known = CSiteManifest::entryOfOpen(fd, earlier);
    ::close(fd);
    if (!known || m_noteLog.add(target, earlier))
        return true;
    m_noteFailed = true;
    return false;
}

void CSiteWriter::noteKept(const QString &target, const std::shared_ptr<CPartFile> &kept)
{
    if (kept && !m_kept.contains(target))
        m_kept.insert(target, kept);
}

bool CSiteWriter::replaceFile(const QString &target, const Write &write)
{
    // After the pages handed in before, as the caller wrote them.
    waitForPages();
    bool placed = false;
    std::shared_ptr<CPartFile> kept;
    CSiteManifest::SEntry state;
    // The earlier file is kept once: a second write of the run replaces
    // the run's own first one.
    const bool ok = placeFile(target, write, &placed, m_known.contains(target) ? nullptr : &kept, true, &state);
    if (placed) {
        noteKept(target, kept);
        noteWritten(target, state);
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
    return replaceFile(path(relative), [&bytes](int fd, SUnreadable *) { return duWriteAll(fd, bytes); });
}

bool CSiteWriter::saveImage(const QString &target, const QImage &image, const char *format, bool *opened,
                            std::shared_ptr<CPartFile> *kept, CSiteManifest::SEntry *state, const SUnreadable &whyNull)
{
    *opened = false;
    if (image.isNull()) {
        noteFailure(target, 0, whyNull);
        return false;
    }
    return placeFile(
        target,
        [&image, format](int fd, SUnreadable *) {
            // Encoded whole and written in one call, as a page is.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            return buffer.open(QIODevice::WriteOnly) && QImageWriter(&buffer, format).write(image)
                   && duWriteAll(fd, bytes);
        },
        opened, kept, true, state);
}

bool CSiteWriter::writeImage(const QString &relative, const QImage &image, const char *format)
{
    waitForPages();
    const QString target = path(relative);
    bool opened = false;
    std::shared_ptr<CPartFile> kept;
    CSiteManifest::SEntry state;
    const bool ok = saveImage(target, image, format, &opened, m_known.contains(target) ? nullptr : &kept, &state,
                              SUnreadable{kPictureEmpty, QString()});
    if (opened) {
        noteKept(target, kept);
        noteWritten(target, state);
    }
    if (!ok)
        ++m_failures;
    return ok;
}

void CSiteWriter::writeThumbLater(const QString &relative, const QString &cachePath, int side,
                                  const QString &picturePath)
{
    const QString target = path(relative);
    m_thumbTargets.insert(target);
    m_workers.start([this, target, cachePath, side, picturePath]() {
        if (m_dropWork)
            return;
        onWorker([&]() {
            // The thumbnail maker may still be making the cache file (a
            // collection just opened, a busy machine): the picture itself
            // then gives the thumbnail. The maker puts each file in place
            // whole, so the cache file is there whole or not at all.
            QImage image = CStorage::readThumbFitted(cachePath, side);
            if (image.isNull() && !picturePath.isEmpty())
                image = CStorage::readPictureFitted(picturePath, side);
            const SUnreadable whyNull = picturePath.isEmpty() ? SUnreadable{kThumbUnreadable, cachePath}
                                                              : SUnreadable{kPictureUnreadable, picturePath};
            bool opened = false;
            std::shared_ptr<CPartFile> kept;
            CSiteManifest::SEntry state;
            const bool ok = saveImage(target, image, "JPG", &opened, &kept, &state, whyNull);
            if (opened)
                noteWorkerFile(target, kept, state);
            if (!ok)
                ++m_workerFailures;
        }, target);
    });
}

void CSiteWriter::noteWorkerFile(const QString &target, const std::shared_ptr<CPartFile> &kept,
                                 const CSiteManifest::SEntry &state)
{
    QMutexLocker lock(&m_workerLock);
    m_workerWritten.append(qMakePair(target, state));
    if (kept)
        m_workerKept.append(qMakePair(target, kept));
}

void CSiteWriter::placeCopyOnWorker(const QString &source, const QString &target)
{
    if (m_dropWork)
        return;
    // The name was free when the page took it: no earlier file to keep.
    bool placed = false;
    CSiteManifest::SEntry state;
    const bool ok = placeFile(
        target, [&source](int fd, SUnreadable *why) { return copyInto(source, fd, why); }, &placed, nullptr, false,
        &state);
    if (placed)
        noteWorkerFile(target, nullptr, state);
    if (!ok)
        ++m_workerFailures;
}

void CSiteWriter::queuePage(const QString &target, const QString &text, bool keep)
{
    QVector<QPair<QString, QString>> copies;
    copies.swap(m_pendingCopies);
    QStringList needs;
    needs.swap(m_pendingNeeds);
    m_pageRoom.acquire();
    {
        QMutexLocker lock(&m_pageLock);
        ++m_pagesOut;
    }
    m_workers.start([this, copies, needs, target, text, keep]() {
        bool copiesTold = false;
        onWorker([&]() {
            for (const auto &copy : copies)
                placeCopyOnWorker(copy.first, copy.second);
            QMutexLocker lock(&m_pageLock);
            for (const auto &copy : copies)
                m_copiesDone.insert(copy.second);
            copiesTold = true;
            if (!copies.isEmpty())
                m_pageChanged.wakeAll();
            // Pictures this page shares with an earlier one are copied by that
            // page's work, queued before this (and so begun before it).
            for (const QString &picture : needs) {
                while (!m_dropWork && !m_copiesDone.contains(picture))
                    m_pageChanged.wait(&m_pageLock);
            }
            lock.unlock();
            if (!target.isEmpty() && !m_dropWork) {
                const QByteArray bytes = text.toUtf8();
                bool placed = false;
                std::shared_ptr<CPartFile> kept;
                CSiteManifest::SEntry state;
                const bool ok = placeFile(
                    target, [&bytes](int fd, SUnreadable *) { return duWriteAll(fd, bytes); }, &placed,
                    keep ? &kept : nullptr, true, &state);
                if (placed)
                    noteWorkerFile(target, kept, state);
                if (!ok)
                    ++m_workerFailures;
            }
        }, target);
        // However the page's work ended: the pages that wait for its
        // pictures, and the window that waits for room, go on.
        QMutexLocker lock(&m_pageLock);
        if (!copiesTold) {
            for (const auto &copy : copies)
                m_copiesDone.insert(copy.second);
        }
        --m_pagesOut;
        m_pageChanged.wakeAll();
        lock.unlock();
        m_pageRoom.release();
    }, kPagePriority);
}

void CSiteWriter::writePageLater(const QString &relative, const QString &text)
{
    const QString target = path(relative);
    // A name written twice ends with the later text: the first is in place
    // before the second is begun.
    if (m_pageTargets.contains(target))
        waitForPages();
    // The earlier file is kept once, as by writeText().
    const bool keep = !m_known.contains(target) && !m_pageTargets.contains(target);
    m_pageTargets.insert(target);
    queuePage(target, text, keep);
}

void CSiteWriter::waitForPages()
{
    {
        QMutexLocker lock(&m_pageLock);
        while (m_pagesOut > 0)
            m_pageChanged.wait(&m_pageLock);
    }
    takeWorkerResults();
}

void CSiteWriter::waitForWorkers()
{
    m_workers.waitForDone();
    takeWorkerResults();
}

void CSiteWriter::takeWorkerResults()
{
    QVector<QPair<QString, CSiteManifest::SEntry>> written;
    QVector<QPair<QString, std::shared_ptr<CPartFile>>> kept;
    {
        QMutexLocker lock(&m_workerLock);
        written.swap(m_workerWritten);
        kept.swap(m_workerKept);
    }
    for (const auto &entry : qAsConst(kept))
        noteKept(entry.first, entry.second);
    for (const auto &file : qAsConst(written))
        noteWritten(file.first, file.second);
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
                                  const std::function<bool(const QString &)> &taken, bool *there)
{
    const QFileInfo info(source);
    QString name = info.fileName();
    for (int n = 1;; ++n) {
        if (!taken || !taken(folder + name)) {
            const bool exists = QFileInfo::exists(folder + name);
            if (!exists || sameContent(source, folder + name)) {
                if (there)
                    *there = exists;
                return name;
            }
        }
        name = info.completeBaseName() + QStringLiteral("_%1.").arg(n) + info.suffix();
    }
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
    bool there = false;
    const QString name = freeCopyName(
        source, folder,
        [this, &source](const QString &target) {
            if (m_thumbTargets.contains(target))
                return true;
            const auto copied = m_pictureSources.constFind(target);
            return copied != m_pictureSources.constEnd() && *copied != source && !sameContent(*copied, source);
        },
        &there);
    const QString target = folder + name;
    if (m_pictureSources.contains(target)) {
        // The same picture on its way: the page waits for it.
        m_pendingNeeds.append(target);
        return name;
    }
    if (there)
        return name; // the same picture, there already
    // Copied by the page's work before the page that names it, without a
    // sync per file: the run syncs once when it ends (finish()).
    m_pictureSources.insert(target, source);
    m_pendingCopies.append(qMakePair(source, target));
    return name;
}

bool CSiteWriter::copyFile(const QString &source, const QString &relative)
{
    if (!QFileInfo(source).isFile()) {
        noteFailure(path(relative), 0, SUnreadable{kFileUnreadable, source});
        ++m_failures;
        return false;
    }
    return replaceFile(path(relative), [&source](int fd, SUnreadable *why) { return copyInto(source, fd, why); });
}

void CSiteWriter::waitAnswering()
{
    if (!m_pendingCopies.isEmpty())
        queuePage(QString(), QString(), false);
    // A turn after the last file too: what came meanwhile is answered
    // before the caller makes the run final.
    bool done = false;
    do {
        done = m_workers.waitForDone(kAnswerMs);
        QCoreApplication::processEvents();
    } while (!done);
    takeWorkerResults();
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
    // folder replaces it without a question: rewritten whole, without the
    // lines of files gone or changed since.
    m_noteLog.close();
    if (m_noteLog.notNoted() == CSiteNoteLog::kNoted) {
        const QByteArray note = CSiteManifest(m_folder).text(m_written, m_states);
        if (!replaceFile(path(CSiteManifest::kFileName), [&note](int fd, SUnreadable *) {
                return duWriteAll(fd, note) && CSiteManifest::keepOthersOut(fd);
            })) {
            m_noteFailed = true;
            return false;
        }
    }
    // The sync waits for everything the disk still has to write, other
    // programs' writes too: it runs on the pool while the window goes on
    // answering.
    std::atomic<bool> synced(false);
    std::atomic<int> syncError(0);
    QEventLoop loop;
    CPoolTask sync = CWorkPool::instance().start([&synced, &syncError, &loop, this]() {
        synced = duSyncFileSystem(m_folder);
        if (!synced)
            syncError = errno;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (!sync.isDone())
        loop.exec();
    sync.wait();
    if (!synced) {
        noteFailure(m_folder, syncError);
        ++m_failures;
        return false;
    }
    // The run is whole: the earlier files it replaced go.
    m_kept.clear();
    return true;
}

QString CSiteWriter::notNotedText() const
{
    QString why;
    switch (m_noteLog.notNoted()) {
    case CSiteNoteLog::kNoted:
        return QString();
    case CSiteNoteLog::kOthersFile:
        why = tr_("That file belongs to another account.");
        break;
    case CSiteNoteLog::kNotPlainFile:
        why = tr_("That file is not a plain file.");
        break;
    case CSiteNoteLog::kNotWritable:
        why = tr_("That file cannot be written.");
        break;
    }
    return CFailureReason::withReason(tr_("The site's files are not noted in the folder's hidden file %1: the next "
                                          "site saved in this folder asks before it replaces them.")
                                          .arg(CSiteManifest::kFileName),
                                      why);
}

QString CSiteWriter::noteFailureText() const
{
    // "Cannot be written" says it all unless the disk is full or failed.
    const int error = m_noteLog.error();
    return CFailureReason::withReason(
        tr_("The folder's hidden file %1, where the site notes its files, cannot be written.")
            .arg(CSiteManifest::kFileName),
        error == EACCES || error == EPERM || error == EROFS
            ? QString()
            : error != 0 ? CFailureReason::text(error) : CFailureReason::ofWrite(path(CSiteManifest::kFileName)));
}

void CSiteWriter::rollback()
{
    {
        // Pages waiting for a picture give up.
        QMutexLocker lock(&m_pageLock);
        m_dropWork = true;
        m_pageChanged.wakeAll();
    }
    m_pendingCopies.clear();
    m_pendingNeeds.clear();
    waitForWorkers();
    m_dropWork = false;
    m_copiesDone.clear();
    m_thumbTargets.clear();
    m_pictureSources.clear();
    m_pageTargets.clear();
    // A file that was there before is put back; one this run made goes.
    QStringList putBack;
    for (const QString &file : qAsConst(m_written)) {
        const std::shared_ptr<CPartFile> kept = m_kept.value(file);
        if (!kept || !kept->commit(false))
            QFile::remove(file);
        else if (m_keptNoted.contains(file))
            putBack.append(file);
    }
    m_kept.clear();
    m_keptNoted.clear();
    m_written.clear();
    m_known.clear();
    m_states.clear();
    // The note forgets the files that went; one this run made, knowing
    // nothing now, goes too.
    if (m_noteLog.added()) {
        m_noteLog.close();
        const CSiteManifest note(m_folder);
        if (m_noteLog.madeNote() && putBack.isEmpty() && note.text(QStringList()) == CSiteManifest::headLine())
            QFile::remove(path(CSiteManifest::kFileName));
        else
            note.write(putBack);
    }
    // Innermost first; a folder that holds anything else stays.
    for (int i = m_created.size() - 1; i >= 0; --i)
        QDir().rmdir(m_created.at(i));
    m_created.clear();
}
