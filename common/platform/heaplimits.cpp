/*
 * Fixes two process-wide glibc malloc limits; with other C libraries it does nothing.
 */
#include "platform/heaplimits.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void CHeapLimits::setSteady()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMapAloneFrom);
    mallopt(M_TRIM_THRESHOLD, kGiveBackFrom);
#endif
}
