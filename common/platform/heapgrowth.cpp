#include "platform/heapgrowth.h"

#include "platform/heaplimits.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef __GLIBC__
#include <dlfcn.h>
#include <malloc.h>
#endif

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

// The sanitizers bring their own allocator, whose blocks lie in no heap of
// the C library's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PK_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PK_OWN_ALLOCATOR 1
#endif
#endif

namespace {

std::mutex g_growthMutex;
int g_growthUsers = 0;
// The heaps taken in since the first of the living ones began, and a
// number that changes with each such beginning (a thread's memory of the
// heap it saw last holds for one of them only).
std::vector<quintptr> g_heapsTakenIn;
std::atomic<unsigned> g_span(0);

#if defined(__GLIBC__) && defined(__linux__) && !defined(PK_OWN_ALLOCATOR)

thread_local quintptr t_lastHeap = 0;
thread_local unsigned t_lastSpan = 0;

const quintptr kHeapSize = quintptr(CHeapGrowth::kThreadHeapSize);
// A large page: the start of a heap up to the first boundary of one.
const qint64 kFirstLargePage = 2 * 1024 * 1024;

// Whether the system backs memory with large pages only where it is asked
// to ("madvise"): with "always" it does so anyway, with "never" not at all.
bool largePagesOnRequest()
{
    static const bool onRequest = [] {
        QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
        return mode.open(QIODevice::ReadOnly) && mode.read(256).contains("[madvise]");
    }();
    return onRequest;
}

// Whether heaps can be found from their blocks: the C library's own
// allocator gives the program its memory (not one put in its place when
// the program was started), and its heaps have their usual size (they have
// another when it is told to use large pages itself, and it then also asks
// for them on its own). Worked out once: the environment is not read again
// for every item.
bool heapsCanBeFound()
{
    static const bool found = [] {
        void *used = dlsym(RTLD_DEFAULT, "malloc");
        const char *tunables = std::getenv("GLIBC_TUNABLES");
        return used && used == dlsym(RTLD_DEFAULT, "__libc_malloc")
               && (!tunables || !std::strstr(tunables, "hugetlb"));
    }();
    return found;
}

// The heap of a thread's arena that holds a block of the C library's
// allocator, or 0 when it lies in none: the size word ahead of each block
// says whether it belongs to a thread's arena and whether it was mapped on
// its own, and a thread's heaps lie on boundaries of their size.
quintptr threadHeapOf(const void *block)
{
    const std::size_t kNotMainArena = 0x4;
    const std::size_t kMappedAlone = 0x2;
    std::size_t head = 0;
    std::memcpy(&head, static_cast<const char *>(block) - sizeof head, sizeof head);
    if (!(head & kNotMainArena) || (head & kMappedAlone))
        return 0;
    return quintptr(block) & ~(kHeapSize - 1);
}

#endif

} // namespace

CHeapGrowth::CHeapGrowth()
{
#ifdef __GLIBC__
    // A heap of a thread's arena is at most 64 MB on a 64-bit system: a pad
    // of that size makes it writable whole when it is made.
    if (sizeof(void *) < 8)
        return;
    std::lock_guard<std::mutex> lock(g_growthMutex);
    if (g_growthUsers++ == 0) {
        mallopt(M_TOP_PAD, kLargeTopPad);
        g_span.fetch_add(1);
    }
#endif
}

CHeapGrowth::~CHeapGrowth()
{
#ifdef __GLIBC__
    if (sizeof(void *) < 8)
        return;
    std::lock_guard<std::mutex> lock(g_growthMutex);
    if (--g_growthUsers != 0)
        return;
    mallopt(M_TOP_PAD, kDefaultTopPad);
    // The pad fixed the other limits where they were: the session's own.
    CHeapLimits::setSteady();
#if defined(__linux__) && !defined(PK_OWN_ALLOCATOR)
    // The heaps stop asking for large pages: the system would otherwise
    // also gather their scattered small pages into large ones later, each
    // taking memory for 2 MB. (A heap the allocator has given back since
    // is no longer there, and the request fails.)
    if (!g_heapsTakenIn.empty() && largePagesOnRequest()) {
        for (const quintptr heap : g_heapsTakenIn)
            madvise(reinterpret_cast<void *>(heap), kHeapSize, MADV_NOHUGEPAGE);
    }
#endif
    g_heapsTakenIn.clear();
#endif
}

void CHeapGrowth::fillingHeapOf(const void *block)
{
#if defined(__GLIBC__) && defined(__linux__) && !defined(PK_OWN_ALLOCATOR)
    if (sizeof(void *) < 8 || !block || !heapsCanBeFound())
        return;
    // The main arena's memory (the program's break) and blocks mapped on
    // their own lie in no such heap.
    const quintptr heap = threadHeapOf(block);
    const unsigned span = g_span.load();
    if (heap == 0 || (heap == t_lastHeap && span == t_lastSpan))
        return;
    void *start = reinterpret_cast<void *>(heap);
    {
        std::lock_guard<std::mutex> lock(g_growthMutex);
        t_lastHeap = heap;
        t_lastSpan = g_span.load();
        if (g_growthUsers == 0)
            return;
        if (std::find(g_heapsTakenIn.begin(), g_heapsTakenIn.end(), heap) != g_heapsTakenIn.end())
            return;
        g_heapsTakenIn.push_back(heap);
        // The allocator keeps within the part it made writable itself; what
        // lies beyond stays its own reserve, now writable sooner.
        mprotect(start, kHeapSize, PROT_READ | PROT_WRITE);
        if (largePagesOnRequest())
            madvise(start, kHeapSize, MADV_HUGEPAGE);
    }
    // The heap stays while this thread holds the block in it; the other
    // reading threads, taking in their own heaps, need not wait for this.
    populate(start, kFirstLargePage);
#else
    Q_UNUSED(block);
#endif
}

void CHeapGrowth::populate(void *start, qint64 bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    if (!start || bytes <= 0 || page == 0 || (page & (page - 1)) != 0
        || quintptr(bytes) > ~quintptr(0) - quintptr(start))
        return;
    const quintptr from = (quintptr(start) + page - 1) & ~(page - 1);
    const quintptr to = (quintptr(start) + quintptr(bytes)) & ~(page - 1);
    // Older systems refuse the request; the pages then come as written.
    if (to > from)
        madvise(reinterpret_cast<void *>(from), size_t(to - from), MADV_POPULATE_WRITE);
#else
    Q_UNUSED(start);
    Q_UNUSED(bytes);
#endif
}

int CHeapGrowth::heapsTakenIn()
{
    std::lock_guard<std::mutex> lock(g_growthMutex);
    return int(g_heapsTakenIn.size());
}
