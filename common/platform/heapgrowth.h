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
// Setting the allocator's top pad also fixes the size from which it maps a
// large block on its own at the size reached so far (the table printer's
// limits do the same). When the last one ends, the pad is the library's
// default again, so that freed heap ends go back to the system as before.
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
};

#endif // HEAPGROWTH_H
