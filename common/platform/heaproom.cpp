#include "platform/heaproom.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#ifdef __GLIBC__
#include <unistd.h>
#endif

namespace {
// Below the smallest size the C library ever serves from a mapping of its
// own, so that each piece comes out of the thread's heap.
const std::size_t kPiece = 112u << 10;
}

void CHeapRoom::reserve(std::size_t bytesAhead)
{
    if (bytesAhead > m_left) {
        const std::size_t step = std::min(std::max(kStep, bytesAhead), kLargestStep);
        grow(step);
        m_left += step;
    }
    m_left -= std::min(m_left, bytesAhead);
}

void CHeapRoom::grow(std::size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer serves every allocation itself.
    (void)bytes;
    return;
#elif defined(__GLIBC__)
    // The process's first thread has the C library's main heap, which
    // grows with a margin already and gives back at once what is freed at
    // its end: the pieces would only come and go.
    if (gettid() == getpid())
        return;
#else
    // Other C libraries grow their heaps their own way.
    (void)bytes;
    return;
#endif
    bytes = std::min(bytes, kLargestStep);
    // Taken in pieces from the heap's end and given back at once: the heap
    // keeps the pages it made usable, and the pieces were never written to
    // but for the allocator's own heads.
    std::vector<void *> pieces;
    pieces.reserve(bytes / kPiece + 1);
    for (std::size_t taken = 0; taken < bytes; taken += kPiece) {
        void *piece = std::malloc(kPiece);
        if (!piece)
            break;
        pieces.push_back(piece);
    }
    for (void *piece : pieces)
        std::free(piece);
}
