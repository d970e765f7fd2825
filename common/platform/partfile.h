#ifndef PARTFILE_H
#define PARTFILE_H

#include <QString>
#include <QStringList>

// An output written under a name of its own beside its target and renamed
// into place only when whole: a run stopped at any moment (kill, power cut,
// Cancel, a full disk) leaves the target's earlier file, or nothing, under
// the target's name, never a piece of a file.
//
// The part's name is hidden and unique: ".<name>.<token>-<random>.pkpart",
// where the token names the run that owns it, its host and its boot (see
// CRunRecord). Before the first part in a folder is made, the folder is
// noted in a record of this run; a later run of the same host removes the
// parts of runs known to be gone (removeStale(); their locks say so, see
// CRunRecord), never those of a live one, one that cannot be judged or
// another host's. The collection save's temporary file and
// its keep step's work link are named the same way (nameBeside()), so that
// what a stopped save left goes too.
class CPartFile
{
public:
    // Reserves a part beside target (made empty, with the mode a new file
    // gets). A target that is a link is written through: the part goes
    // beside the file the link names. With keepOpen the part stays open for
    // writing (handle()): opening it again by name would truncate it, and a
    // file truncated to nothing is written out at its close by some file
    // systems (ext4), which costs a writer of many small files dearly.
    explicit CPartFile(const QString &target, bool keepOpen = false);
    // A part without a name, for a writer of many new files in one folder:
    // where the file system makes such files (O_TMPFILE, named through
    // /proc), it is made open for writing (handle()) and has no name at all
    // until commitNew() gives it the target's, whole, in one step; a stop
    // before leaves nothing behind. A named part costs its folder three
    // changes (made, renamed away, named again), which the folder's writers
    // take one at a time; this one, one. commit() names it first. Elsewhere
    // a named part, as the constructor above makes with keepOpen.
    struct SUnnamed
    {
    };
    static constexpr SUnnamed kUnnamed{};
    CPartFile(const QString &target, SUnnamed);
    // A part not put in place is removed.
    ~CPartFile();
    CPartFile(const CPartFile &) = delete;
    CPartFile &operator=(const CPartFile &) = delete;

    // Whether the part was made; when not, nothing was written.
    bool isReady() const { return !m_part.isEmpty() || m_unnamed; }
    // Whether it is a part without a name (see kUnnamed).
    bool isUnnamed() const { return m_unnamed; }
    // The system's error number of the step that failed last (the part's
    // making, or a step of commit()); 0 when none failed or none is known.
    int error() const { return m_error; }
    // The part's path, for writers that take a file name; empty for an
    // unnamed part.
    QString path() const { return m_part; }
    QString target() const { return m_target; }
    // The part's descriptor when it was made with keepOpen (or unnamed) and
    // is still open, else -1. commit(), commitNew() and discard() close it.
    int handle() const { return m_fd; }
    // Closes the descriptor; false when the close reports an error (what was
    // written may not all be there). An unnamed part goes with it.
    bool closeHandle();

    // Puts the part in place of the target in one rename, with the earlier
    // file's permissions. Durable: the part is synced before and the folder
    // after (a caller that syncs many files at once passes false and syncs
    // itself). With keep (a part reserved beside the same target), the
    // earlier file is kept there first (a hard link, or a copy), so that
    // keep->commit() can put it back; without an earlier file keep is
    // discarded. False when the part could not be put in place: it is
    // removed and the target is as it was.
    bool commit(bool durable = true, CPartFile *keep = nullptr);
    // For tests: called in commit() once the earlier file is kept beside
    // target (absolute path), before the part takes the name.
    static void setKeptHook(void (*hook)(const QString &target));
    // Puts the part in place only where nothing has the target's name (a
    // file another program made meanwhile stays); without a sync. False,
    // the part removed, when the name was taken (error() EEXIST) or the
    // part could not go.
    bool commitNew();
    // Removes the part; the target is untouched.
    void discard();

    // Where the records of the runs are kept (a private folder of the
    // user's); this run's record is made there at once. Until set: "parts"
    // in the program's temporary folder.
    static void setRecordFolder(const QString &folder);
    // Removes the parts of this host's runs known to be gone, in the
    // folders they noted, and their records. Records of other hosts and
    // those that name no host stay untouched. Returns the number of parts
    // removed.
    static int removeStale();
    // Removes the parts whose names tell a gone run of this host, in the
    // given folders (those of the known collections): what a run left that
    // could not note its folders (its records' disk was full). Returns the
    // number of parts removed.
    static int removeStaleIn(const QStringList &folders);
    // Why a file cannot be written at target now, for a failure's message:
    // the system's error number of making a part beside it, filling it with
    // kProbeBytes or syncing it; 0 when all of that works. Where target's
    // folder is missing, the nearest existing folder above it is tried (a
    // folder could not be made there). The probe's part goes again. Ask
    // before a failed output's own part is removed: a full disk has room
    // again afterwards.
    static int probeWrite(const QString &target);
    static const int kProbeBytes = 64 * 1024;
    // Whether a file name has the form of a part's.
    static bool isPartName(const QString &fileName);
    // A name of this run's part form beside path (in its folder, from its
    // own name; a link at path is not followed), its folder noted in this
    // run's record first. The name was free a moment ago at best: the caller
    // makes it exclusively and asks again when it is taken. Empty when the
    // folder is missing, or cannot be noted while noteRequired (a writer
    // that must not fail for want of the record passes false: what it
    // leaves when stopped then stays).
    static QString nameBeside(const QString &path, bool noteRequired = true);
    // The token of this run in its parts' names (see CRunRecord).
    static QString runToken();
    // Whether the run that wrote token is known to be gone, so that what it
    // left may be removed or finished: a run of this host whose lock is
    // free, or of an earlier boot of it (see CRunRecord). False for a run
    // still alive, one that cannot be judged, and a token that does not
    // name a run of this host (another host's, or one without a host mark).
    static bool isRunGone(const QString &token);
    // The folder of the runs' records (see setRecordFolder).
    static QString recordFolderPath();

private:
    // Keeps errno as the failed step's error number.
    void noteError();
    // Makes the named part beside m_target.
    void makeNamed(bool keepOpen);
    // Gives an unnamed part a part's name; false when it could not.
    bool giveName();

    QString m_target;
    QString m_part;
    int m_fd = -1;
    int m_error = 0;
    bool m_unnamed = false; // made without a name, m_fd open

};

#endif // PARTFILE_H
