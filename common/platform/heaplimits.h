#ifndef HEAPLIMITS_H
#define HEAPLIMITS_H

// The C library allocator's limits for the rest of a session, set once
// work that needed its own limits ends (a collection's read, a table being
// written). Setting any of them stops the allocator from raising, as it
// otherwise does by itself, the size from which it maps a block on its own
// and gives the free end of a heap back. Left at their starting value of
// 128 KB, every picture the program decodes, converts or scales (a
// thumbnail is some 200 KB) had its pages mapped, faulted in, cleared and
// unmapped again; and each unmapping has every processor that runs one of
// the program's threads flush its address translations: the thumbnail
// maker's workers held up the window's paint and the pool's decodes.
class CHeapLimits
{
public:
    // A block from this size is mapped on its own (and unmapped when
    // freed): no picture a list, a card or a thumbnail needs is.
    static constexpr int kMapAloneFrom = 4 * 1024 * 1024;
    // The free end of a heap goes back to the system from this size: twice
    // the largest block kept in a heap, as the allocator's own rule has it.
    static constexpr int kGiveBackFrom = 2 * kMapAloneFrom;

    // Sets both limits. (Freed memory in the middle of a heap still goes
    // back only through CHeapTrim.)
    static void setSteady();
};

#endif // HEAPLIMITS_H
