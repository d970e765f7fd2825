#ifndef STATSCALCULATOR_H
#define STATSCALCULATOR_H

#include <QList>
#include <QString>

#include "collection/datafile.h"
#include "stats/statssettings.h"
#include "stats/statstypes.h"

class CInterfaceScriptDB;

// Computes the current statistics setting over all items of a collection or
// over chosen item positions: totals in one pass, sums, averages, formula and
// script values and diagrams through a result cache.
//
// A Script row lets the event loop run, so a command may reach this object
// in the middle of a computation: a reload, a cache clear or another
// computation asked for meanwhile waits until the running one ends (a reload
// also stops the script), and the computation works on copies of the setting.
class CStatsCalculator
{
public:
    explicit CStatsCalculator(CDataFile *collection);
    ~CStatsCalculator();
    CStatsCalculator(const CStatsCalculator &) = delete;
    CStatsCalculator &operator=(const CStatsCalculator &) = delete;

    CStatsSettings settings;
    bool busy = true;               // no painting while set
    QList<int> selection;           // positions to count; empty = all items
    QList<statsResult> results;     // of the last completed computation
    QList<statsCacheEntry> cache;   // oldest first
    CInterfaceScriptDB *scriptHost;
    static constexpr int bigCollection = 5000;

    // Recomputes the current setting's results. visible false (a hidden
    // panel) or no settings: nothing is computed and busy stays set. Returns
    // whether results were computed.
    bool updateStat(bool visible);
    // all: every entry; else the rule for changed data (below bigCollection
    // items everything, from it on only the plain value rows).
    void clearCache(bool all);
    void loadItemsDiagram();
    void saveItemsDiagram();
    // Stops a running script: the collection is about to be replaced.
    void abortRunning();
    bool isRunning() const { return m_running; }

    // The numeric value of a field of an item (Number, Formula, Integer,
    // Time in seconds; 0 for other types).
    static double fieldNumber(const CDataFile *collection, const CDataFile::slinedata *item, int field);
    // The bar length of a value row: 15 pixels per power of ten, 0..150.
    static double barLength(double v);
    // "h:mm:ss" of seconds (withSeconds) or "h:mm" of minutes.
    static QString timeText(double v, bool withSeconds);
    static QString currencyText(double v, const CDataFile::sDocSettings &doc);
    // The text of a value row of kind 11..14 in an output format.
    static QString formatValue(int kind, int format, double v, const CDataFile::sDocSettings &doc);
    // Keeps the largest categories of a pie and folds the rest into "Other".
    static void groupItemsCircle(statsResult &result, int slices, double textScale);
    static void sortCategories(QList<itemSet> &categories, int sort);

    void calcProduction(const QString &sourceId, const QString &quantityId, double &result, bool average) const;
    void calcDiagram(const QString &dataId, const QString &quantityId, QList<itemSet> *categories, int &total,
                     int &maximum) const;
    // The value of one Summation, Average, Formula or Script row, or the
    // categories of one diagram, through the cache. item's data-set field may
    // be replaced by the first category field.
    void calcCache(itemStats *item, statsResult *result);

private:
    void compute();
    void applyDeferred();
    double textScale() const;
    // The counted items: positions into the collection's items.
    int countedSize() const;
    const CDataFile::slinedata *counted(int k, int *position = nullptr) const;

    CDataFile *m_collection;
    QList<int> m_counting;          // the selection the running computation counts
    bool m_running = false;
    bool m_pendingUpdate = false;
    bool m_pendingLoad = false;
    int m_pendingClear = 0;         // 0 none, 1 changed data, 2 all
};

#endif // STATSCALCULATOR_H
