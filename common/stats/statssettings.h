#ifndef STATSSETTINGS_H
#define STATSSETTINGS_H

#include <QList>
#include <QString>
#include <QStringList>

#include "stats/statstypes.h"

class CDataFile;

// The named statistics settings of a collection and the catalogue of
// statistic kinds. The collection keeps the settings as strings: entry 0 the
// current setting's index, then per setting its name, "[NAM]" and its items
// joined by "[|]", each item's twelve parts joined by "[,]".
class CStatsSettings
{
public:
    enum Kind {
        ItemsInDb = 0, TotalImages, Quantity, InCollection, Loaned, Wanted, TotalPrice,
        SumValuation, PieChart, LineChart, BarChart, Summation, Average, Formula, Script,
        KindCount
    };
    static constexpr int colourCount = 18;

    CStatsSettings();

    QList<statsSetting> settings;
    int current = 0;           // always names a setting when there is one
    QStringList kindNames;     // translated names of kinds 0..7
    QList<itemStats> catalogue; // one template item per kind

    // Replaces the settings with what collection holds; upgrades settings of
    // an older collection and creates the default setting when there is none
    // (both written back into the collection in memory).
    void load(CDataFile *collection);
    // Writes the settings into the collection and sets its version to "1".
    void save(CDataFile *collection) const;
    void addNewSetting(const QString &name, int index);

    // The current setting, or null when there is none.
    const statsSetting *currentSetting() const;
    statsSetting *currentSetting();

    // The stored forms of one item and of one setting.
    static QString itemToString(const itemStats &item);
    static QString settingToString(const statsSetting &setting);
    // A setting read from its stored form: items are read until the first one
    // that is not twelve parts; items of an unknown kind are dropped.
    static statsSetting settingFromString(const QString &text);
    // Whether text holds one of the separators of the stored form ("[NAM]",
    // "[|]", "[,]"): such a name or script would cut its setting apart.
    static bool containsSeparator(const QString &text);
    // The catalogue's script of a new Script item.
    static QString defaultScript();
};

#endif // STATSSETTINGS_H
