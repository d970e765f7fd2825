#ifndef LOOKUPLIMITS_H
#define LOOKUPLIMITS_H

#include <QtGlobal>

#include "net/downloadlimits.h"

// How long the web look-up waits and how much it takes. One process-wide
// record, so that tests can shorten the waits.
struct CLookupLimits
{
    // Silence that ends a download of the look-up (pictures, the rating and
    // item pages, search, detail and field-list replies): every arriving
    // byte starts it again.
    int downloadMs = 30000;
    // The whole of one such download, however steadily it moves.
    int deadlineMs = 120000;
    // Each network step of the book updater.
    int updaterStepMs = 30000;
    // The review-site detail look-up and item-view downloads.
    int reviewMs = 20000;
    // One gallery picture.
    int galleryMs = 10000;
    // Result thumbnails: each one costs at most this, all told.
    int thumbnailMs = 5000;
    // Pages and replies are read up to this many bytes; the rest is not fetched.
    qint64 maxPageBytes = 4 * 1024 * 1024;
    // A downloaded picture larger than this is not decoded at all.
    qint64 maxPictureBytes = 32 * 1024 * 1024;
    // Redirects a picture may take (sites move their covers to image
    // hosts); each target passes the downloader's address rules.
    int pictureRedirects = 5;

    // The limits of one page or reply (no redirect of its own).
    CDownloadLimits page() const { return CDownloadLimits::of(maxPageBytes, downloadMs, deadlineMs); }
    CDownloadLimits picture() const
    {
        return CDownloadLimits::of(maxPictureBytes, downloadMs, deadlineMs, false, pictureRedirects);
    }
    CDownloadLimits thumbnail() const
    {
        return CDownloadLimits::of(maxPictureBytes, thumbnailMs, thumbnailMs, false, pictureRedirects);
    }

    static CLookupLimits &current()
    {
        static CLookupLimits limits;
        return limits;
    }
};

#endif // LOOKUPLIMITS_H
