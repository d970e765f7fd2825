#ifndef SITEWRITER_H
#define SITEWRITER_H

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QSemaphore>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/workgroup.h"

class CPartFile;
class QImage;

// The files of one HTML site export. Every file and folder goes through it,
// so that it knows what this run wrote: a cancelled run removes exactly
// that and puts back the files it replaced, never losing a file that was in
// the chosen folder before. Each file is written beside its name and
// renamed into place when whole (see CPartFile). Write failures are
// counted, not lost: a run with failures is rolled back whole.
//
// Paths handed in are relative to the site folder ("items/item3.html").
class CSiteWriter
{
public:
    explicit CSiteWriter(const QString &siteFolder);
    ~CSiteWriter();

    QString m_folder;           // the site folder, without a trailing "/"
    QStringList m_written;      // files this run made or replaced (absolute)
    QStringList m_created;      // folders this run made, parents first (absolute)
    int m_failures = 0;         // files and folders that could not be written
    int m_missing = 0;          // pictures to copy whose file was not there

    QString path(const QString &relative) const;
    // Makes the folder and its missing parents, recording those it made.
    bool makeFolder(const QString &relative);
    // Writes text as UTF-8 without a byte-order mark; an existing file is
    // emptied first. Checks the stream and the close.
    bool writeText(const QString &relative, const QString &text);
    // Saves a picture in format ("PNG", "JPG") at the writer's default quality.
    bool writeImage(const QString &relative, const QImage &image, const char *format);
    // A thumbnail cache file decoded fitted into a square of side and saved
    // as JPEG, on a worker: decoding and encoding cost more than the rest
    // of an item, and the items' pictures don't depend on each other.
    // finish() and rollback() wait for them; failures count as above.
    void writeThumbLater(const QString &relative, const QString &cachePath, int side);
    // Copies a picture file into the folder (relative) under its own name and
    // returns the name the page must use: the file of that name when it is
    // already there with the same content (or on its way there in this
    // run), else a fresh name beside it, so that a different picture left by
    // an earlier export stays. An empty result for a missing source, which
    // is counted in m_missing. The copy is made by the next
    // writePageLater(), before that page (or by finish()); one that could
    // not be written counts as a failure.
    QString copyPicture(const QString &source, const QString &relative);
    // Writes an item page as writeText() does, in the background (the
    // "page thread": one page at a time on the program's pool) while the
    // next pages are made: first the pictures copyPicture()
    // took names for since the last page, then the page, so that a page is
    // never in place before the pictures it names. Pages go in the order
    // they are handed in; the call waits for the page before, so that one
    // page at most is on its way. finish() and rollback() wait for it;
    // failures count as above.
    void writePageLater(const QString &relative, const QString &text);
    // Copies a file into the site under relative, replacing what has the
    // name (kept until the run ends, so that a rollback puts it back).
    bool copyFile(const QString &source, const QString &relative);
    // Waits for the pages and pictures still being written (copies taken
    // after the last page are made first); when nothing failed, notes
    // the run's files in the site's note (CSiteManifest) and puts what the
    // run wrote on disk, once for all its files (they are written without a
    // sync each). True when the whole run is on disk: the earlier files it
    // replaced are then let go. False when anything failed (counted): the
    // earlier files are still kept, and the caller rolls the run back.
    bool finish();
    // Removes what this run wrote and puts back the files it replaced, then
    // removes the folders it made, if they are empty.
    void rollback();

    // Whether two files hold the same bytes.
    static bool sameContent(const QString &a, const QString &b);
    // source's file name in folder, or the first "base_N.suffix" there that
    // is free or already holds the same bytes; a path taken() answers true
    // for counts as taken, whatever it holds.
    static QString freeCopyName(const QString &source, const QString &folder,
                                const std::function<bool(const QString &)> &taken = {});

private:
    void noteWritten(const QString &absolute);
    // Writes target through write() (see placeFile), replacing what has the
    // name and keeping it until the run ends; notes the file and counts a
    // failure.
    bool replaceFile(const QString &target, const std::function<bool(int)> &write);
    // Notes the earlier file a run's file replaced (the first one only).
    void noteKept(const QString &target, const std::shared_ptr<CPartFile> &kept);
    // Writes a file through write() into a part beside target (write gets
    // the part's open descriptor; the part is closed, checked, after it)
    // and renames it into place when whole; placed tells whether it is in
    // place. With
    // replace a file that had the name is replaced and, with kept, kept
    // there until the run ends; without, a file that has the name stays
    // and the write fails.
    static bool placeFile(const QString &target, const std::function<bool(int)> &write, bool *placed,
                          std::shared_ptr<CPartFile> *kept, bool replace);
    // opened tells whether the file was put in place (and so made or
    // replaced); kept: as placeFile's (null: the earlier file is not kept).
    static bool saveImage(const QString &target, const QImage &image, const char *format, bool *opened,
                          std::shared_ptr<CPartFile> *kept);
    // Waits for the workers, then notes their files and counts their failures.
    void waitForWorkers();
    // The same for the page thread only.
    void waitForPages();
    // Notes the files the workers and the page thread wrote so far and
    // counts their failures.
    void takeWorkerResults();
    // Places a copy of source at target, where nothing has the name, on a
    // worker; notes it or counts a failure.
    void placeCopyOnWorker(const QString &source, const QString &target);
    // Hands the page thread the copies taken since the last page, then the
    // page text for target (none when target is empty); keep: keep the
    // earlier file for a rollback.
    void queuePage(const QString &target, const QString &text, bool keep);
    // Notes a file placed on a worker, with the earlier file it kept.
    void noteWorkerFile(const QString &target, const std::shared_ptr<CPartFile> &kept);
    QHash<QString, bool> m_known; // written paths, for a quick look-up
    QSet<QString> m_thumbTargets; // the workers' files, written or still to come
    QHash<QString, QString> m_pictureSources;     // pictures this run copies: target -> source
    QVector<QPair<QString, QString>> m_pendingCopies; // (source, target) for the next page
    QSet<QString> m_pageTargets;  // the pages handed to the page thread
    QMutex m_workerLock;          // guards m_workerWritten
    QStringList m_workerWritten;  // files the workers made or replaced
    QVector<QPair<QString, std::shared_ptr<CPartFile>>> m_workerKept; // and the earlier files they kept
    QHash<QString, std::shared_ptr<CPartFile>> m_kept; // earlier files replaced, kept until the run ends
    std::atomic<int> m_workerFailures{0};
    std::atomic<bool> m_dropWork{false}; // set by a rollback: queued pictures are skipped
    QSemaphore m_pageRoom;      // pages that may wait for the page thread
    CWorkGroup m_pages;         // one at a time: the pages in their order
    CWorkGroup m_workers;       // last: destroyed (and waited for) first
};

#endif // SITEWRITER_H
