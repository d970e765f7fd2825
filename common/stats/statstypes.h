#ifndef STATSTYPES_H
#define STATSTYPES_H

#include <QList>
#include <QString>

// The records of the statistics panel: what a setting holds, what a
// computation gives and what the result cache keeps. Plain values, copied freely.

// One statistic item of a setting; the twelve fields in stored order.
struct itemStats
{
    QString name;
    int kind = 0;          // 0..14, see CStatsSettings::Kind
    int type = 0;          // 0 value row, 1 diagram
    int colour = 0;        // row of the panel's colour table, 0..17
    QString dataField;     // field whose values are a diagram's categories
    int width = 0;         // extra width of the item's cell
    QString sourceField;   // summed or averaged by Summation and Average
    QString quantityField; // weighs each collection item
    int format = 0;        // 0 number, 1 currency, 2 HHHH:MM:SS, 3 HHHH:MM
    QString script;        // formula (Formula) or script text (Script)
    int style = 0;         // drawing style, by kind
    int sort = 0;          // 0 A-Z, 1 Z-A, 2 value up, 3 value down, else unsorted
};

// One category of a diagram.
struct itemSet
{
    QString name;
    int value = 0;
};

// One named setting: its items in display order.
struct statsSetting
{
    QList<itemStats> items;
    QString name;
};

// The result of one item, ready for painting.
struct statsResult
{
    int type = 0;
    int kind = 0;
    double value = 0;        // value row: bar length 0..150; in the cache: the number
    QString valueText;
    QString name;
    int colour = 0;
    QList<itemSet> categories;
    int width = 0;
    int total = 0;
    int maximum = 0;
    int style = 0;
    int sort = 0;
};

// One cached result: the defining properties of an item (name left empty)
// and what was computed for them.
struct statsCacheEntry
{
    itemStats key;
    statsResult result;
};

#endif // STATSTYPES_H
