#ifndef SITEMANIFEST_H
#define SITEMANIFEST_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The note an HTML site keeps in its folder of the files its exports wrote,
// so that a later export into the same folder replaces its own earlier files
// without a question and asks before it replaces anything else (a folder
// chosen by mistake holds the user's own "index.html"). A file counts as
// the site's while its size and modification time are still those the
// export noted: one the user changed or put there since is the user's.
// The item-view template folder keeps the same note, under a name of its
// own, of the pages and pictures the program put there (the shipped
// template, those of "Update Add-ons").
//
// The note is read as outside input: its size and number of entries are
// bounded, and a name is taken only when it is a clean relative path that
// stays inside the folder.
class CSiteManifest
{
public:
    // The note's file name in the site folder (hidden).
    static const QString kFileName;

    // Reads the note of folder (noteName: a hidden plain file name); a
    // missing or unreadable note, or one that is a link, is empty.
    explicit CSiteManifest(const QString &folder, const QString &noteName = kFileName);

    // Of the paths (relative to the folder), those that name something in
    // the folder that an earlier export did not write, in their order.
    QStringList foreign(const QStringList &relatives) const;
    // Whether an earlier export wrote the file at the relative path and it
    // is unchanged since.
    bool isOurs(const QString &relative) const;
    // A file as the note gives it: its size and modification time.
    struct SEntry
    {
        qint64 size = -1;
        qint64 modified = 0; // milliseconds since 1970, UTC
    };
    // The file open at fd as the note would give it; false when it cannot
    // be looked at.
    static bool entryOfOpen(int fd, SEntry &entry);

    // The note after a run that wrote the files written (absolute paths in
    // the folder): the earlier entries whose files are still unchanged, and
    // the new ones as the run wrote them (asWritten, by absolute path) or,
    // for those it does not hold, as they are on disk now.
    QByteArray text(const QStringList &written, const QHash<QString, SEntry> &asWritten = {}) const;
    // Puts text(written) in place of the note, whole or not at all (a part
    // beside it, renamed when complete); false when it could not, or when
    // something other than a plain file has the note's name.
    bool write(const QStringList &written) const;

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
    // What the file at path is now, when it is a plain file.
    static bool entryOf(const QString &path, SEntry &entry);

    QString m_folder; // without a trailing "/"
    QString m_noteName;
    QHash<QString, QVector<SEntry>> m_entries; // the latest few of each name
    QStringList m_order; // the names in the note's order
};

#endif // SITEMANIFEST_H
