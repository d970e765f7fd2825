#ifndef HEAPGROWTH_H
#define HEAPGROWTH_H

// While one lives, the C library's allocator makes each new heap of a
// thread's arena writable whole at once. By default such a heap is made
// writable only as far as it is used, one system call for every page it
// grows by: reading a large collection on several threads made tens of
// thousands of them, and each holds up the page faults of every other
// thread. Only address space is taken at once; pages still become memory
// when they are first written.
//
// The threads that fill their heaps meanwhile (the reading threads of a
// collection) say so with fillingHeapOf: their heaps, made before or not,
// are then writable whole as well and backed by large pages.
//
// Setting the allocator's top pad also fixes the size from which it maps a
// large block on its own at the size reached so far (the table printer's
// limits do the same). When the last one ends, the pad is the library's
// default again, so that freed heap ends go back to the system as before,
// the other limits are the session's (CHeapLimits), and the heaps taken in
// ask for large pages no more.
class CHeapGrowth
{
public:
    CHeapGrowth();
    ~CHeapGrowth();
    CHeapGrowth(const CHeapGrowth &) = delete;
    CHeapGrowth &operator=(const CHeapGrowth &) = delete;

    // The top pad while one lives, and the library's default.
    static constexpr int kLargeTopPad = 64 * 1024 * 1024;
    static constexpr int kDefaultTopPad = 128 * 1024;
    // The size of a heap of a thread's arena, on whose boundaries it lies.
    static constexpr long long kThreadHeapSize = 64LL * 1024 * 1024;

    // Called, while one lives, by a thread that is about to fill its heap
    // (the threads reading a collection), with a block it was just given
    // (the very address malloc or new returned).
    // When the block lies in a heap of a thread's arena, that heap is made
    // writable whole, as a heap made while one lives already is (an arena
    // made before keeps growing a page at a time), and, where the system
    // gives large pages only on request, its pages become memory 2 MB at a
    // time: one page fault instead of 512, each of which the machine's
    // other threads wait on. The request is taken back when the last one
    // ends, so that later work in the heap has the system's pages again.
    // The heap's first 2 MB cannot be one large page (the allocator wrote
    // its own records there when it made the heap): they become memory at
    // once (see populate).
    // Cheap when the heap was seen before: call it as often as is handy.
    static void fillingHeapOf(const void *block);

    // The system makes the whole pages within [start, start + bytes) memory
    // now, in one call, instead of in one page fault each when they are
    // first written (several times dearer, on a virtual machine above all).
    // For fresh memory that is about to be written through: a buffer, the
    // start of a heap. Contents stay as they are; nothing happens where
    // the system cannot do it.
    static void populate(void *start, qint64 bytes);

    // How many heaps fillingHeapOf has taken in since the first of those
    // now living began (tests).
    static int heapsTakenIn();
};

#endif // HEAPGROWTH_H
