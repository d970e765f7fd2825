/*
 * Turns the statistics settings into the strings a collection document stores and back, and builds
 * the catalogue of template items. Loading parses each stored string, converts field positions of
 * older collections to IDs, supplies a default setting if none was read and repairs the current
 * index. If it converted or created something, it then saves straight back into the document. The
 * writing and parsing functions share one fixed part order, so they have to change together.
 */
#include "stats/statssettings.h"

#include "collection/datafile.h"
#include "settings/translate.h"

namespace {
const QString kNameMark = QStringLiteral("[NAM]");
const QString kItemMark = QStringLiteral("[|]");
const QString kPartMark = QStringLiteral("[,]");

// Indexed by Kind, so the order must match the enum. The constructor passes each text through the
// translation.
const char *const kKindNames[CStatsSettings::KindCount] = {
    "Items in DB", "Total Images", "Quantity", "In collection", "Loaned", "Wanted",
    "Total Price", "Sum. Valuation", "Pie Chart", "Line Chart", "Bar Chart", "Summation",
    "Average", "Formula", "Script"};

// Text that is no number reads 0.
int toInt(const QString &text)
{
    return text.toInt(nullptr, 10);
}

// A field position of an older collection as the field's ID; empty when the
// position names no field.
QString idAt(const CDataFile *collection, const QString &position)
{
    // ok tells a real position 0 from text that is no number; without it an unset field would turn
    // into the collection's first field.
    bool ok = false;
    const int p = position.toInt(&ok, 10);
    if (!ok || p < 0 || p >= collection->doc.fields.size())
        return QString("");
    return collection->doc.fields.at(p).fieldId;
}
} // namespace

CStatsSettings::CStatsSettings()
{
    for (int kind = 0; kind < KindCount; ++kind) {
        const QString name = CTranslate::t(QString::fromLatin1(kKindNames[kind]));
        // Kinds 0 to 7 come first, so an index into kindNames equals the kind; load() relies on
        // this for the default items.
        if (kind <= SumValuation)
            kindNames.append(name);
        itemStats item;
        item.name = name;
        item.kind = kind;
        item.type = (kind >= PieChart && kind <= BarChart) ? 1 : 0;
        item.width = 30;
        if (kind == Script)
            item.script = defaultScript();
        catalogue.append(item);
    }
}

QString CStatsSettings::defaultScript()
{
    return QStringLiteral("var i = 0; \nvar result = 0; \nfor (i = 0; i < db_total; i++) result += i; \n"
                          "DB.outRes(result);");
}

QString CStatsSettings::itemToString(const itemStats &item)
{
    // The parser reads these parts by index and accepts exactly twelve, so adding or moving one
    // makes stored settings unreadable. Texts are joined without escaping; containsSeparator()
    // tells whether one would break the form.
    const QStringList parts = {item.name,
                               QString::number(item.kind),
                               QString::number(item.type),
                               QString::number(item.colour),
                               item.dataField,
                               QString::number(item.width),
                               item.sourceField,
                               item.quantityField,
                               QString::number(item.format),
                               item.script,
                               QString::number(item.style),
                               QString::number(item.sort)};
    return parts.join(kPartMark);
}

QString CStatsSettings::settingToString(const statsSetting &setting)
{
    QStringList items;
    for (const itemStats &item : setting.items)
        items.append(itemToString(item));
    return setting.name + kNameMark + items.join(kItemMark);
}

statsSetting CStatsSettings::settingFromString(const QString &text)
{
    statsSetting setting;
    const QStringList halves = text.split(kNameMark, Qt::KeepEmptyParts, Qt::CaseSensitive);
    setting.name = halves.at(0);
    // An entry without "[NAM]" is a setting without items; an empty item part
    // (nothing after the mark) holds no item either.
    if (halves.size() < 2 || halves.at(1).isEmpty())
        return setting;
    const QStringList items = halves.at(1).split(kItemMark, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString &itemText : items) {
        // Empty parts must be kept: an item without a quantity field would otherwise yield eleven
        // parts and end the reading.
        const QStringList p = itemText.split(kPartMark, Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (p.size() != 12)
            break;
        itemStats item;
        item.name = p.at(0);
        item.kind = toInt(p.at(1));
        item.type = toInt(p.at(2));
        item.colour = toInt(p.at(3));
        item.dataField = p.at(4);
        item.width = toInt(p.at(5));
        item.sourceField = p.at(6);
        item.quantityField = p.at(7);
        item.format = toInt(p.at(8));
        item.script = p.at(9);
        item.style = toInt(p.at(10));
        item.sort = toInt(p.at(11));
        // Kinds and colours index tables: a damaged file must not reach past them.
        if (item.kind < 0 || item.kind >= KindCount)
            continue;
        // A bad colour costs only the colour: 17 is kept, 18 becomes 0 and the item stays.
        if (item.colour < 0 || item.colour >= colourCount)
            item.colour = 0;
        setting.items.append(item);
    }
    return setting;
}

void CStatsSettings::load(CDataFile *collection)
{
    // Cleared before the null check, so a null collection leaves no settings and currentSetting()
    // returns null.
    settings.clear();
    current = 0;
    if (!collection)
        return;
    const QStringList &stored = collection->doc.statsSettings;
    for (int i = 0; i < stored.size(); ++i) {
        // For stored entries "1", A, B the settings become A and B, and current 1 selects B.
        if (i == 0)
            current = toInt(stored.at(0));
        else
            settings.append(settingFromString(stored.at(i)));
    }

    bool upgraded = false;
    // An empty version reads as 0 and counts as old. save() writes "1", which keeps a later load
    // from taking IDs for positions.
    if (toInt(collection->doc.statsVersion) < 1) {
        for (statsSetting &setting : settings) {
            for (itemStats &item : setting.items) {
                // Position "2" becomes the ID of the third field; a position past the last field
                // becomes empty.
                item.dataField = idAt(collection, item.dataField);
                item.sourceField = idAt(collection, item.sourceField);
                item.quantityField = idAt(collection, item.quantityField);
                upgraded = true;
            }
        }
    }

    if (settings.isEmpty()) {
        statsSetting setting;
        for (int kind = ItemsInDb; kind <= SumValuation; ++kind) {
            itemStats item;
            item.name = kindNames.at(kind);
            item.kind = kind;
            item.width = 15;
            setting.items.append(item);
        }
        setting.name = CTranslate::t(QStringLiteral("Default"));
        settings.append(setting);
        current = 0;
        upgraded = true;
    }
    // A stored index outside the list (damaged file, removed settings).
    if (current < 0 || current >= settings.size())
        current = 0;
    // Saving comes after the index check, so the corrected index is stored. A corrected index
    // alone does not trigger a save.
    if (upgraded)
        save(collection);
}

void CStatsSettings::save(CDataFile *collection) const
{
    if (!collection)
        return;
    QStringList &stored = collection->doc.statsSettings;
    stored.clear();
    collection->doc.statsVersion = QStringLiteral("1");
    // The index is written just ahead of the first setting, so without settings the stored list
    // stays empty and the next load creates the default.
    for (int i = 0; i < settings.size(); ++i) {
        if (i == 0)
            stored.append(QString::number(current));
        stored.append(settingToString(settings.at(i)));
    }
}

void CStatsSettings::addNewSetting(const QString &name, int index)
{
    statsSetting setting;
    setting.name = name;
    settings.append(setting);
    // index is taken as given: the list size before the call selects the new setting.
    current = index;
}

const statsSetting *CStatsSettings::currentSetting() const
{
    if (current < 0 || current >= settings.size())
        return nullptr;
    return &settings.at(current);
}

statsSetting *CStatsSettings::currentSetting()
{
    if (current < 0 || current >= settings.size())
        return nullptr;
    // The pointer refers into the list, so don't hold it across adding settings or load().
    return &settings[current];
}

bool CStatsSettings::containsSeparator(const QString &text)
{
    // Only a complete mark in this exact case counts; a plain comma or "[nam]" passes.
    return text.contains(kNameMark) || text.contains(kItemMark) || text.contains(QStringLiteral("[,]"));
}
