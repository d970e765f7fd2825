#ifndef LOOKUPLIMITS_H
#define LOOKUPLIMITS_H

#include <QtGlobal>

// How long the web look-up waits and how much it takes. One process-wide
// record, so that tests can shorten the waits.
struct CLookupLimits
{
    // Pictures, the rating page and the item page of a detail.
    int downloadMs = 30000;
    // Each network step of the book updater.
    int updaterStepMs = 30000;
    // The review-site detail look-up and item-view downloads.
    int reviewMs = 20000;
    // One gallery picture.
    int galleryMs = 10000;
    // Result thumbnails.
    int thumbnailMs = 5000;
    // Pages are read up to this many bytes; the rest is not fetched.
    qint64 maxPageBytes = 4 * 1024 * 1024;
    // A downloaded picture larger than this is not decoded at all.
    qint64 maxPictureBytes = 32 * 1024 * 1024;

    static CLookupLimits &current()
    {
        static CLookupLimits limits;
        return limits;
    }
};

#endif // LOOKUPLIMITS_H
