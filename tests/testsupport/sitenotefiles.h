#ifndef SITENOTEFILES_H
#define SITENOTEFILES_H

#include <QString>

#include "reports/sitemanifest.h"

// A file as the site's note knows it, read by the test itself (not through
// the note's own code), and the times a test sets on a file.

// The file at path (a link not followed) in the note's terms; size -1 when
// nothing is there.
CSiteManifest::SEntry pkSiteEntryNow(const QString &path);
// Sets the file's modification time to nanoseconds since 1970; false when
// it could not.
bool pkSetModifiedNs(const QString &path, qint64 ns);

#endif // SITENOTEFILES_H
