#ifndef SITEMANIFEST_H
#define SITEMANIFEST_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

struct stat;

// The note an HTML site keeps in its folder of the files its exports wrote,
// so that a later export into the same folder replaces its own earlier files
// without a question and asks before it replaces anything else (a folder
// chosen by mistake holds the user's own "index.html"). A file counts as
// the site's while it is still the file the export noted: the same inode,
// size, modification time and change time. The change time is set by the
// system at every change and no user tool sets it back (unlike the
// modification time, which "touch -r" and copying tools restore), so a
// file the user changed, or put there since with the same size and time,
// is the user's. A note of the earlier form, without change times, proves
// nothing: its files are asked about. The item-view template folder keeps
// the same note, under a name of its own, of the pages and pictures the
// program put there (the shipped template, those of "Update Add-ons").
//
// A site folder may be shared with other accounts: the note proves
// something only as the running account's own file (a plain file with one
// link that no other account may write). Any other note proves nothing, and
// another account's is never written, replaced or removed.
//
// The note is read as outside input: its size and number of entries are
// bounded, a name is taken only when it is a clean relative path that
// stays inside the folder, and only the lines of files the folder's
// listing holds are looked at, so that a note costs no more than the
// folder's own listing however many lines it has.
class CSiteManifest
{
public:
    // The note's file name in the site folder (hidden).
    static const QString kFileName;

    // What has a note's name: nothing, the running account's own note, a
    // plain file of the account's that proves nothing as it is (a second
    // link, a snapshot's, or writable by other accounts), another account's
    // plain file, or something other than a plain file (a link, a folder, a
    // pipe).
    enum EHolder { kNothing, kOwnNote, kOwnOther, kOthersFile, kNotPlainFile };
    static EHolder holderOf(const struct stat &st);

    // Reads the note of folder (noteName: a hidden plain file name); a
    // missing or unreadable note, or one that is not the account's own
    // (holder()), is empty.
    explicit CSiteManifest(const QString &folder, const QString &noteName = kFileName);
    // What had the note's name when it was read.
    EHolder holder() const { return m_holder; }

    // Of the paths (relative to the folder), those that name something in
    // the folder that an earlier export did not write, in their order.
    QStringList foreign(const QStringList &relatives) const;
    // Whether an earlier export wrote the file at the relative path and it
    // is unchanged since.
    bool isOurs(const QString &relative) const;
    // A file as the note gives it.
    struct SEntry
    {
        qint64 size = -1;
        qint64 modifiedNs = 0; // since 1970, UTC
        qint64 changedNs = 0;  // the inode's change time
        quint64 inode = 0;
        // false: taken of the open file before it had its name. Giving it
        // the name changes its change time: the file is then the one noted
        // while its change time is at or after changedNs, by at most
        // kPlacingNs.
        bool placed = true;
    };
    // How long after it was noted a file noted before it had its name may
    // have been given it.
    static const qint64 kPlacingNs = 10LL * 60 * 1000000000;
    // The file open at fd as the note would give it, before it has its
    // name (placed false); false when it cannot be looked at.
    static bool entryOfOpen(int fd, SEntry &entry);
    // Whether the file at path is the one written as written says; now
    // gets it as it is (placed), for the note.
    static bool isAsWritten(const QString &path, const SEntry &written, SEntry &now);

    // The note after a run that wrote the files written (absolute paths in
    // the folder): the earlier entries whose files are still unchanged, and
    // the new ones as the run wrote them (asWritten, by absolute path: a
    // file no longer as written is left out) or, for those it does not
    // hold, as they are on disk now.
    QByteArray text(const QStringList &written, const QHash<QString, SEntry> &asWritten = {}) const;
    // Puts text(written) in place of the note, whole or not at all (a part
    // beside it, renamed when complete), as a note of the account's own;
    // false when it could not, or when another account's file or something
    // other than a plain file has the note's name (left as it is).
    bool write(const QStringList &written) const;
    // Takes the right to write the file open at fd from other accounts, so
    // that a note written there is the account's own; false when it could
    // not.
    static bool keepOthersOut(int fd);

    // Whether a name from a note may be used: relative, clean, without
    // ".." or control characters.
    static bool isSafeName(const QString &relative);
    // The note's first line, and the line of one file (both with their
    // line end). A note may give a name on several lines (a run adds a
    // line as it writes each file, CSiteNoteLog): the file is the site's
    // when it is as one of them says.
    static QByteArray headLine();
    static QByteArray entryLine(const QString &relative, const SEntry &entry);

private:
    // The names the folder holds, read as the note's lines ask for them.
    class CFolderNames;

    // What the file at path is now, when it is a plain file.
    static bool entryOf(const QString &path, SEntry &entry);
    // Whether the file now is the one noted says.
    static bool matches(const SEntry &noted, const SEntry &now);
    // Reads the note open at fd, as far as the bounds allow.
    void readNote(int fd);
    // Takes the line (without its end) when it names a file the folder
    // holds (names: the folder's listing); false when it does not.
    bool readLine(const char *line, const char *lineEnd, CFolderNames &names);

    QString m_folder; // without a trailing "/"
    QString m_noteName;
    EHolder m_holder = kNothing;
    QHash<QString, QVector<SEntry>> m_entries; // the latest few of each name
    QStringList m_order; // the names in the note's order
};

#endif // SITEMANIFEST_H
