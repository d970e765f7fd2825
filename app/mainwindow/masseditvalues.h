#ifndef MASSEDITVALUES_H
#define MASSEDITVALUES_H

#include <QList>

#include "collection/datafile.h"

// Mass edit of the listed items of a collection; no window state. The
// main-window controller derives from it, so the item commands and the
// tests call these as CVuzerized:: members too.
class CMassEditValues
{
public:
    // The values the listed items have in common go into temp; a field that
    // differs gets its type's neutral value.
    static void massEditCommonValues(CDataFile *data, CDataFile::slinedata *temp,
                                     const QList<int> &positions);
    // Copies every value present in temp (the form leaves untouched fields
    // null) into the listed items, except pictures, and recomputes their
    // formulas. True when a value was applied.
    static bool applyMassEdit(CDataFile *data, const CDataFile::slinedata *temp,
                              const QList<int> &positions);
};

#endif // MASSEDITVALUES_H
