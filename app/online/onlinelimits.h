#ifndef ONLINELIMITS_H
#define ONLINELIMITS_H

#include "net/downloadlimits.h"

// The limits of the downloads from the maker's services: the version check,
// the update package, the add-on refresh and the template gallery. One
// process-wide record, so that tests can shorten the waits.
struct COnlineLimits
{
    // The version reply: a line of text.
    CDownloadLimits versionCheck = CDownloadLimits::of(64 * 1024, 30000, 60000, false);
    // The update package, which the installer runs: https only.
    CDownloadLimits updatePackage = CDownloadLimits::of(qint64(1024) * 1024 * 1024, 30000, 60 * 60 * 1000, true);
    // The two add-on index files.
    CDownloadLimits addOnIndex = CDownloadLimits::of(1024 * 1024, 30000, 120000, false);
    // The parser bundle, whose scripts the look-up runs: https only.
    CDownloadLimits addOnBundle = CDownloadLimits::of(64 * 1024 * 1024, 30000, 10 * 60 * 1000, true);
    // Each page and picture of an item-view template.
    CDownloadLimits addOnFile = CDownloadLimits::of(64 * 1024 * 1024, 20000, 5 * 60 * 1000, false);
    // Each picture of a gallery template, and the template collection file;
    // both are kept in memory until the new collection is made.
    CDownloadLimits galleryPicture = CDownloadLimits::of(32 * 1024 * 1024, 10000, 5 * 60 * 1000, false);
    CDownloadLimits galleryTemplate = CDownloadLimits::of(64 * 1024 * 1024, 30000, 10 * 60 * 1000, false);

    static COnlineLimits &current()
    {
        static COnlineLimits record;
        return record;
    }
};

#endif // ONLINELIMITS_H
