#ifndef HEAPROOM_H
#define HEAPROOM_H

#include <cstddef>

// Room in the calling thread's heap for work that makes a great many small
// allocations at once (the items of a collection being read). The C
// library grows a thread's heap by one page per call to the system as
// allocations reach its end (each call also holds off the page faults of
// every other thread for its moment): reading 20,000 items made some
// 25,000 such calls. reserve() makes the heap larger in steps of several
// megabytes ahead of the work, a call per 112 KB. The room is only address
// space until the work uses it: nothing of it becomes resident before an
// allocation touches it, and the heap gives back what stays free as
// before. One thread's; not copyable.
class CHeapRoom
{
public:
    CHeapRoom() = default;
    CHeapRoom(const CHeapRoom &) = delete;
    CHeapRoom &operator=(const CHeapRoom &) = delete;

    // Call before each piece of work with what it is about to allocate,
    // about: once that passes the room made so far, more is made (at
    // least kStep, at most kLargestStep at once).
    void reserve(std::size_t bytesAhead);

    // Makes room for about bytes more (at most kLargestStep) in the calling
    // thread's heap. Does less where the C library does not allow it: it
    // only changes how fast memory comes.
    static void grow(std::size_t bytes);

    static constexpr std::size_t kStep = 16u << 20;
    static constexpr std::size_t kLargestStep = 64u << 20;

private:
    std::size_t m_left = 0; // room not yet spoken for
};

#endif // HEAPROOM_H
