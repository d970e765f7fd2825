#ifndef SITENOTELOG_H
#define SITENOTELOG_H

#include <QMutex>
#include <QString>

#include "reports/sitemanifest.h"

// The lines an HTML site export adds to its folder's note (CSiteManifest)
// while it writes: each file is noted as written before it takes its name,
// so that a run stopped at any moment (a kill, a crash) leaves no file
// under the site's names that the note does not know as the site's, and
// the next export replaces them without asking. A run that ends rewrites
// the note whole (CSiteManifest::write), which drops the lines of files
// that are gone or changed.
//
// Lines are added only to a plain file of the running account's with one
// link, which no other account may write, opened without following a link.
// A note of the account's that proves nothing as it is (another form, an
// earlier version's too, a second link, a snapshot's, or writable by
// others) is first replaced by a new note of its own. Another account's
// file, a link, a folder or anything else under the note's name, and a note
// the account cannot write, are left as they are: the run's files are then
// not noted (notNoted() says why) and the run goes on, since a file the
// note does not know is only asked about by the next export.
class CSiteNoteLog
{
public:
    explicit CSiteNoteLog(const QString &folder, const QString &noteName = CSiteManifest::kFileName);
    ~CSiteNoteLog();
    CSiteNoteLog(const CSiteNoteLog &) = delete;
    CSiteNoteLog &operator=(const CSiteNoteLog &) = delete;

    // Why the run's files are not noted: kNoted while they are.
    enum ENotNoted { kNoted, kOthersFile, kNotPlainFile, kNotWritable };

    // Notes the file at path (absolute, in the folder) as entry gives it;
    // any thread. The note itself is not noted. True when the note took the
    // line, or when the run's files are not noted (notNoted()). False when
    // the note could not take the line (error() tells why): the caller does
    // not give the file its name.
    bool add(const QString &path, const CSiteManifest::SEntry &entry);
    // Whether a line was added since the log was made.
    bool added() const;
    // Whether the log made the note (there was none).
    bool madeNote() const;
    // Whether the run's files are noted, and when not, why.
    ENotNoted notNoted() const;
    // The system's error number of the last failure of add(), or of the
    // note's open when it cannot be written; 0 when none is known.
    int error() const;
    // Closes the note; a later add() opens it again.
    void close();

private:
    // Opens the note for adding, made or replaced as the class says, or
    // finds that the run's files are not noted; with m_mutex held. False
    // when it failed.
    bool openNote();
    // The failure with the system's error number (0: none known); false.
    bool failed(int error);

    QString m_folder; // without a trailing "/"
    QString m_noteName;
    mutable QMutex m_mutex;
    int m_fd = -1;
    bool m_added = false;
    bool m_made = false;
    ENotNoted m_notNoted = kNoted;
    int m_error = 0;
};

#endif // SITENOTELOG_H
