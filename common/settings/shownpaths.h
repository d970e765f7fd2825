#ifndef SHOWNPATHS_H
#define SHOWNPATHS_H

#include <QString>
#include <QStringList>

// Paths as a message shows them. A name another account chose (a file it
// planted beside a collection) is outside input: its control characters
// (a line break that would start a line of its choosing) are shown
// escaped, a long list is cut to a bounded number of lines with a count
// of the rest, and a file of another account says whose it is, so that it
// is never told as the user's own.
class CShownPaths
{
public:
    // How many paths a list shows before it counts the rest.
    static const int kMaxLines = 20;

    // The path with native separators, each control character (and any
    // other character that prints nothing) as "\xNN" or "\uNNNN", a
    // backslash as two.
    static QString path(const QString &path);
    // " (another account's: <name or number>)" for an entry (not followed
    // when a link) another account owns; empty for the running account's
    // own, or one that is gone.
    static QString ownerNote(const QString &path);
    // The paths one a line (shown as path() shows them, with ownerNote when
    // withOwners), at most maxLines of them, then a line counting the rest.
    static QString list(const QStringList &paths, bool withOwners, int maxLines = kMaxLines);
};

#endif // SHOWNPATHS_H
