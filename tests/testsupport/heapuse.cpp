/*
 * Measures the memory of the running process in units of 1024 * 1024 bytes, and how it grows over
 * a series of readings. pkHeldMB() chooses between allocated and resident memory by the same
 * condition as pkHeldName(), so the two must change together. A reading of -1 means that the
 * figure can't be had, and shouldn't go into pkSlope().
 */
#include "heapuse.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

#include <malloc.h>

#include "platform/heaptrim.h"

#ifdef PK_ADDRESS_SANITIZER
#include <cstddef>

// The sanitizer's allocator interface (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

double pkResidentMB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The value is in kB: "VmRSS: 20480 kB" gives 20.
        if (line.startsWith("VmRSS:"))
            return line.simplified().split(' ').value(1).toLong() / 1024.0;
    }
    return -1;
}

double pkHeapInUseMB()
{
#if defined(PK_ADDRESS_SANITIZER)
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out the blocks mapped on their own; hblkhd adds them.
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return -1;
#endif
}

bool pkMapsAlone(size_t bytes)
{
#if !defined(PK_ADDRESS_SANITIZER) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const size_t before = mallinfo2().hblks;
    void *block = std::malloc(bytes);
    // Written through, so that the block is surely taken.
    if (block)
        static_cast<volatile char *>(block)[0] = 1;
    const size_t with = mallinfo2().hblks;
    // Freeing a mapped block can raise glibc's mapping threshold, so a second call with the same
    // size may answer differently.
    std::free(block);
    return block && with > before;
#else
    Q_UNUSED(bytes);
    return false;
#endif
}

double pkHeldMB()
{
#ifdef PK_ADDRESS_SANITIZER
    return pkHeapInUseMB();
#else
    return pkResidentMB();
#endif
}

bool pkOneHeapForAllThreads()
{
#if defined(__GLIBC__) && !defined(PK_ADDRESS_SANITIZER)
    // Arenas that already exist stay, so call this before other threads allocate.
    return mallopt(M_ARENA_MAX, 1) == 1;
#else
    return false;
#endif
}

void pkGiveBackFreePages()
{
#ifndef PK_ADDRESS_SANITIZER
    CHeapTrim::afterLongWork();
#endif
}

const char *pkHeldName()
{
#ifdef PK_ADDRESS_SANITIZER
    return "allocated";
#else
    return "resident";
#endif
}

double pkSlope(const QVector<double> &values, int from)
{
    // The median of the slopes between every two values: one round that
    // happened to find the machine busy moves it little.
    std::vector<double> slopes;
    for (int i = qMax(0, from); i < values.size(); ++i) {
        for (int j = i + 1; j < values.size(); ++j)
            slopes.push_back((values.at(j) - values.at(i)) / (j - i));
    }
    // Fewer than two values from the starting index on give no pair.
    if (slopes.empty())
        return 0;
    const size_t middle = slopes.size() / 2;
    // Leaves nothing larger before the middle, so for an even count the lower middle value is the
    // maximum of that front part. Values 10, 12, 11, 13 give the slopes -1, 0.5, 0.5, 1, 2, 2 and
    // the result (0.5 + 1) / 2 = 0.75.
    std::nth_element(slopes.begin(), slopes.begin() + long(middle), slopes.end());
    const double upper = slopes.at(middle);
    if (slopes.size() % 2 == 1)
        return upper;
    return (*std::max_element(slopes.begin(), slopes.begin() + long(middle)) + upper) / 2;
}
