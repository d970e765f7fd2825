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
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/workgroup.h"
#include "reports/sitemanifest.h"
#include "reports/sitenotelog.h"

class CPartFile;
class QImage;

// A site file's failure whose reason is not the system's: what the run read
// and could not. text is the untranslated message, with %1 for path; it is
// translated when told (on the window's thread).
struct SSiteUnreadable
{
    const char *text = nullptr;
    QString path;
};

// The files of one HTML site export. Every file and folder goes through it,
// so that it knows what this run wrote: a cancelled run removes exactly
// that and puts back the files it replaced, never losing a file that was in
// the chosen folder before. Each file is written beside its name and put
// in place when whole (see CPartFile: a new name is given to a file that had
// none, a taken one is replaced by a rename), and is noted in the site's
// note before it takes its name (CSiteNoteLog), so that a run stopped at
// any moment leaves no file the next export would take for the user's.
// Write failures are counted, not lost: a run with failures is rolled back
// whole.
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
    // While the cache file is not there (the thumbnail maker has not made
    // it yet) the thumbnail is made from picturePath, the picture itself.
    // finish() and rollback() wait for them; failures count as above.
    void writeThumbLater(const QString &relative, const QString &cachePath, int side,
                         const QString &picturePath = QString());
    // Copies a picture file into the folder (relative) under its own name and
    // returns the name the page must use: the file of that name when it is
    // already there with the same content (or on its way there in this
    // run), else a fresh name beside it, so that a different picture left by
    // an earlier export stays. An empty result for a missing source, which
    // is counted in m_missing. The copy is made by the next
    // writePageLater(), before that page (or by finish()); one that could
    // not be written counts as a failure.
    QString copyPicture(const QString &source, const QString &relative);
    // Writes an item page as writeText() does, on a worker while the next
    // pages are made: first the pictures copyPicture() took names for since
    // the last page, then the page, so that a page is never in place before
    // the pictures it names (one an earlier page copies too is waited for).
    // Pages are begun in the order they are handed in, several at once; the
    // call waits while pagesAhead() are on their way. finish() and
    // rollback() wait for them; failures count as above.
    void writePageLater(const QString &relative, const QString &text);
    // Pages that may be on their way at once.
    int pagesAhead() const;
    // Copies a file into the site under relative, replacing what has the
    // name (kept until the run ends, so that a rollback puts it back).
    bool copyFile(const QString &source, const QString &relative);
    // Waits for the pages and pictures still being written (copies taken
    // after the last page are made first), the calling thread's event loop
    // turning meanwhile and once after (a Cancel may come).
    void waitAnswering();
    // Waits for the pages and pictures still being written (copies taken
    // after the last page are made first); when nothing failed, notes the
    // run's files in the site's note (CSiteManifest) as the run wrote them,
    // and puts what the run wrote on disk, once for all its files (they are
    // written without a sync each). True when the whole run is on disk: the earlier files it
    // replaced are then let go. False when anything failed (counted): the
    // earlier files are still kept, and the caller rolls the run back.
    bool finish();
    // Removes what this run wrote and puts back the files it replaced, then
    // removes the folders it made, if they are empty; the note forgets the
    // files that went.
    void rollback();

    // Whether this run's files are noted in the site's note, and when not,
    // why (see CSiteNoteLog): the run goes on, and the next export asks
    // about them.
    CSiteNoteLog::ENotNoted noteNotNoted() const { return m_noteLog.notNoted(); }
    // Whether the run failed because the site's note could not be written
    // (a line, or the note's rewrite at the end).
    bool noteFailed() const { return m_noteFailed; }
    // For the closing message: that this run's files are not noted and
    // why; empty while they are.
    QString notNotedText() const;
    // For the failure's message: the first file that could not be written
    // (native separators) and, on a line of its own, why: the system's
    // reason, or the picture or file the run could not read. Empty when
    // nothing failed. Ask before rollback() (a full disk has room again
    // afterwards).
    QString failureText() const;
    // For the failure's message, when the note is the reason (noteFailed()):
    // which file, and why when known. Ask before rollback().
    QString noteFailureText() const;

    // For tests: called on the thread that put it there, after each file
    // of a run has its name (absolute path).
    static void setPlacedHook(void (*hook)(const QString &path));

    // Whether two files hold the same bytes.
    static bool sameContent(const QString &a, const QString &b);
    // source's file name in folder, or the first "base_N.suffix" there that
    // is free or already holds the same bytes (there tells which); a path
    // taken() answers true for counts as taken, whatever it holds.
    static QString freeCopyName(const QString &source, const QString &folder,
                                const std::function<bool(const QString &)> &taken = {}, bool *there = nullptr);

    typedef SSiteUnreadable SUnreadable;

private:
    // Writes a file's bytes into the open descriptor; on failure, why may
    // get the reason when it is not the system's (what the run reads).
    typedef std::function<bool(int fd, SUnreadable *why)> Write;
    // Keeps the first failure of the run: the file, the system's error
    // number (0: none known) or what could not be read; any thread.
    void noteFailure(const QString &path, int error, const SUnreadable &why = SUnreadable());
    // state: the file as written (size -1: not known).
    void noteWritten(const QString &absolute, const CSiteManifest::SEntry &state);
    // Writes target through write() (see placeFile), replacing what has the
    // name and keeping it until the run ends; notes the file and counts a
    // failure.
    bool replaceFile(const QString &target, const Write &write);
    // Notes the earlier file at target, which the keep step's link is about
    // to change, as it will be; false when the note could not take it.
    bool noteBeforeLink(const QString &target);
    // Notes the earlier file a run's file replaced (the first one only).
    void noteKept(const QString &target, const std::shared_ptr<CPartFile> &kept);
    // Writes a file through write() into a part beside target (write gets
    // the part's open descriptor; the part is closed, checked, after it),
    // notes it in log as written, and renames it into place when whole;
    // placed tells whether it is in place. With
    // replace a file that had the name is replaced and, with kept, kept
    // there until the run ends; without, a file that has the name stays
    // and the write fails. state (when not null) gets the file as written,
    // for the site's note.
    // An earlier file the site's note knew as the site's is noted to be
    // noted again if a rollback puts it back (m_keptNoted). A failure is
    // noted with its reason (noteFailure).
    bool placeFile(const QString &target, const Write &write, bool *placed,
                   std::shared_ptr<CPartFile> *kept, bool replace, CSiteManifest::SEntry *state);
    // opened tells whether the file was put in place (and so made or
    // replaced); kept and state: as placeFile's (null kept: the earlier
    // file is not kept). A null image fails, for the reason whyNull.
    bool saveImage(const QString &target, const QImage &image, const char *format, bool *opened,
                   std::shared_ptr<CPartFile> *kept, CSiteManifest::SEntry *state, const SUnreadable &whyNull);
    // Runs a worker's piece for target; what it throws counts as a failure
    // of the run.
    void onWorker(const std::function<void()> &piece, const QString &target);
    // Waits for the workers, then notes their files and counts their failures.
    void waitForWorkers();
    // The same for the pages only (not the thumbnails).
    void waitForPages();
    // Notes the files the workers wrote so far and counts their failures.
    void takeWorkerResults();
    // Places a copy of source at target, where nothing has the name, on a
    // worker; notes it or counts a failure.
    void placeCopyOnWorker(const QString &source, const QString &target);
    // Hands a worker the copies taken since the last page, then the page
    // text for target (none when target is empty); keep: keep the earlier
    // file for a rollback.
    void queuePage(const QString &target, const QString &text, bool keep);
    // Notes a file placed on a worker, with the earlier file it kept and
    // the file as written.
    void noteWorkerFile(const QString &target, const std::shared_ptr<CPartFile> &kept,
                        const CSiteManifest::SEntry &state);
    QHash<QString, bool> m_known; // written paths, for a quick look-up
    QHash<QString, CSiteManifest::SEntry> m_states; // written paths as written, for the note
    QSet<QString> m_thumbTargets; // the workers' files, written or still to come
    QHash<QString, QString> m_pictureSources;     // pictures this run copies: target -> source
    QVector<QPair<QString, QString>> m_pendingCopies; // (source, target) for the next page
    QStringList m_pendingNeeds;   // pictures the next page names that earlier pages copy
    QSet<QString> m_pageTargets;  // the pages handed to the workers
    QMutex m_workerLock;          // guards m_workerWritten
    QVector<QPair<QString, CSiteManifest::SEntry>> m_workerWritten; // files the workers made or replaced
    QVector<QPair<QString, std::shared_ptr<CPartFile>>> m_workerKept; // and the earlier files they kept
    QHash<QString, std::shared_ptr<CPartFile>> m_kept; // earlier files replaced, kept until the run ends
    std::atomic<int> m_workerFailures{0};
    std::atomic<bool> m_dropWork{false}; // set by a rollback: queued pictures are skipped
    QMutex m_pageLock;            // guards the three below
    QWaitCondition m_pageChanged; // a page ended, or pictures were copied
    int m_pagesOut = 0;           // pages handed in and not yet ended
    QSet<QString> m_copiesDone;   // pictures the pages copied (or gave up)
    QSemaphore m_pageRoom;        // pages that may still be handed in
    CSiteNoteLog m_noteLog;       // the note, told of each file as it is written
    // The note as the run found it, and the earlier files the run kept that
    // it knew as the site's: put back by a rollback, their names give them
    // a new change time, and the note has to know them again.
    const CSiteManifest m_before;
    QMutex m_keptLock;            // guards m_keptNoted
    QSet<QString> m_keptNoted;
    std::atomic<bool> m_noteFailed{false}; // a file failed for the note, or its rewrite did
    mutable QMutex m_failureLock; // guards the three below
    QString m_failedPath;         // the first file that could not be written
    int m_failedError = 0;        // its system error number, 0 when not known
    SUnreadable m_failedWhy;      // or what could not be read
    CWorkGroup m_workers;         // last: destroyed (and waited for) first
};

#endif // SITEWRITER_H
