#ifndef ITEMSREADINPARTS_H
#define ITEMSREADINPARTS_H

#include <QDateTime>
#include <QVector>

#include "collection/datafile.h"

class CCollectionReader;
class CProgressSink;

// Reads the items of a collection file on several threads at once. The
// calling thread steps over the items with the reader's own checks and
// hands their bytes on in parts of a few hundred items; the other threads
// (and the calling one, whenever parts wait) make the items of each part.
// Making the items (a text, a list, a value holder each) is most of an
// open's reading: on four processors it takes a quarter of the time. The
// items and every check are those of the reader's readItem, item by item.
class CItemsReadInParts
{
public:
    // Reads count items from r, which stands at the first, into items
    // (resized to count), each stamped with loadTime before its own stamp is
    // read; r then stands after the last item. progress (may be null) is
    // driven from the calling thread alone, its value running from 10 to 98
    // as the items are made. Returns CDataFile::kLoadOk, kLoadDamaged or
    // kLoadCanceled; after a failure the items made so far are in items,
    // the others null.
    static int run(CCollectionReader &r, const QVector<CDataFile::sdtype> &fields, int version,
                   int count, const QDateTime &loadTime, CProgressSink *progress,
                   QVector<CDataFile::slinedata *> &items);

    // Whether count items are worth reading in parts: fewer are read item by
    // item on the calling thread.
    static bool worthIt(int count);

    // Set by tests: the fewest items read in parts, the items per part and
    // the threads, the calling one included (0: the defaults).
    static void setPartSizes(int fewestItems, int itemsPerPart, int threads = 0);
};

#endif // ITEMSREADINPARTS_H
