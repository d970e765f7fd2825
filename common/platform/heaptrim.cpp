/*
 * Returns free heap pages through glibc, keeping no spare top; elsewhere does nothing.
 */
#include "platform/heaptrim.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void CHeapTrim::afterLongWork()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
