#ifndef HEAPTRIM_H
#define HEAPTRIM_H

// What the C library's allocator holds free goes back to the system. Freed
// memory stays with the allocator for reuse, in the heap (arena) of the
// thread that took it, and only the free end of a heap is given back by
// itself: after long work that freed much (an old collection, a long
// table), the pages in the middle would stay the program's for the rest of
// the session.
class CHeapTrim
{
public:
    // Gives back every free page of every heap. Takes a while on a large
    // heap (each heap is locked in turn): call it from background work.
    static void afterLongWork();
};

#endif // HEAPTRIM_H
