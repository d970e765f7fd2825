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
// Lines are added only to a plain file with one link, opened without
// following a link. A note of another form (an earlier version's too, whose
// lines prove nothing), or one with a second link (a snapshot's), is first
// replaced by a new note of its own; a link, a
// folder or anything else under the note's name takes nothing, and add()
// fails.
class CSiteNoteLog
{
public:
    explicit CSiteNoteLog(const QString &folder, const QString &noteName = CSiteManifest::kFileName);
    ~CSiteNoteLog();
    CSiteNoteLog(const CSiteNoteLog &) = delete;
    CSiteNoteLog &operator=(const CSiteNoteLog &) = delete;

    // Notes the file at path (absolute, in the folder) as entry gives it;
    // any thread. The note itself is not noted. False when the note could
    // not take the line: the caller does not give the file its name.
    bool add(const QString &path, const CSiteManifest::SEntry &entry);
    // Whether a line was added since the log was made.
    bool added() const;
    // Whether the log made the note (there was none).
    bool madeNote() const;
    // Whether add() failed because something other than a plain file (a
    // link, a folder) has the note's name.
    bool refused() const;
    // Closes the note; a later add() opens it again.
    void close();

private:
    // Opens the note for adding, made or replaced as the class says; with
    // m_mutex held.
    bool openNote();

    QString m_folder; // without a trailing "/"
    QString m_noteName;
    mutable QMutex m_mutex;
    int m_fd = -1;
    bool m_added = false;
    bool m_made = false;
    bool m_refused = false;
};

#endif // SITENOTELOG_H
