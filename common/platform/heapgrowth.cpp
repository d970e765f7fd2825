#include "platform/heapgrowth.h"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::mutex g_growthMutex;
int g_growthUsers = 0;

} // namespace

CHeapGrowth::CHeapGrowth()
{
#ifdef __GLIBC__
    // A heap of a thread's arena is at most 64 MB on a 64-bit system: a pad
    // of that size makes it writable whole when it is made.
    if (sizeof(void *) < 8)
        return;
    std::lock_guard<std::mutex> lock(g_growthMutex);
    if (g_growthUsers++ == 0)
        mallopt(M_TOP_PAD, kLargeTopPad);
#endif
}

CHeapGrowth::~CHeapGrowth()
{
#ifdef __GLIBC__
    if (sizeof(void *) < 8)
        return;
    std::lock_guard<std::mutex> lock(g_growthMutex);
    if (--g_growthUsers == 0)
        mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}
