/*
 * Writes the work ceiling through the references that current() returns, so the values outlast the
 * call. A test that shortens one limit must do so afterwards, or it is overwritten here.
 */
#include "generouslimits.h"

#include "lookup/lookuplimits.h"
#include "net/downloadlimits.h"
#include "online/onlinelimits.h"
#include "testenv.h"

void pkGenerousLookupLimits()
{
    CLookupLimits &limits = CLookupLimits::current();
    const int ceiling = pkWorkCeilingMs();
    limits.downloadMs = ceiling;
    limits.deadlineMs = ceiling;
    limits.updaterStepMs = ceiling;
    limits.reviewMs = ceiling;
    limits.galleryMs = ceiling;
    limits.thumbnailMs = ceiling;
}

void pkGenerousOnlineLimits()
{
    COnlineLimits &limits = COnlineLimits::current();
    const int ceiling = pkWorkCeilingMs();
    // Pointers, so that the loop changes the limits themselves and not copies.
    for (CDownloadLimits *one : {&limits.versionCheck, &limits.updatePackage, &limits.addOnIndex, &limits.addOnBundle,
                                 &limits.addOnFile, &limits.galleryPicture, &limits.galleryTemplate}) {
        one->idleMs = ceiling;
        one->deadlineMs = ceiling;
    }
}
