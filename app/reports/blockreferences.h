#ifndef BLOCKREFERENCES_H
#define BLOCKREFERENCES_H

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

class CREPage;

// What a block's new size does to the pages that place it. Every reference
// to the block takes the block's new size, and the references that follow
// one another in a column (or a row) move by the change, so that printed
// rows keep their spacing instead of running into each other.
class CBlockReferences
{
public:
    // Fits the references to block (known by its pointer or key) on pages to
    // its new size, the block having been oldSize. Returns the names of the
    // pages where a reference now overlaps an object it did not overlap
    // before, or passes the page's edge.
    static QStringList fitToBlock(const QVector<CREPage *> &pages, const CREPage *block,
                                  const QString &key, QSizeF oldSize);
};

#endif // BLOCKREFERENCES_H
