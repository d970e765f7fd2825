#ifndef TAGCOUNTS_H
#define TAGCOUNTS_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

class CDataFile;

// How many items hold each value of every classification field (Category,
// Fixed Category, Tags), counted in one pass over the items. It only reads
// the collection, so it may run on a worker thread while nothing changes
// the collection.
class CTagCounts
{
public:
    struct SField
    {
        int field = -1;
        // The values a field offers in their shown order; the given text for
        // "no value" last.
        QStringList entries;
        // Per entry: how many items hold it. For Tags an item counts once
        // per value position it holds; otherwise by the item's text.
        QVector<int> counts;
    };

    // The fields in collection order. A set stop flag ends the pass early;
    // the result is then incomplete and empty.
    static QVector<SField> count(const CDataFile &file, const QString &uncategorized,
                                 const std::atomic<bool> *stop = nullptr);
};

#endif // TAGCOUNTS_H
