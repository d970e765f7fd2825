#include "dialogs/tagcounts.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "collection/datafile.h"

namespace {

bool isClassification(int type)
{
    return type == CDataFile::DT_CATEGORY || type == CDataFile::DT_FIXEDCATEGORY
           || type == CDataFile::DT_TAGS;
}

// What the pass gathers for one field.
struct sTally
{
    int field = -1;
    bool tags = false;
    QHash<QString, int> byText;   // not Tags: items by their text ("" none)
    QVector<int> byPosition;      // Tags: items by value position
    QVector<int> lastItem;        // Tags: the last item counted per position
    int untagged = 0;             // Tags: items without a value
};

// Items with this many checks between looks at the stop flag.
const int kStopCheckEvery = 4096;

} // namespace

QVector<CTagCounts::SField> CTagCounts::count(const CDataFile &file, const QString &uncategorized,
                                              const std::atomic<bool> *stop)
{
    const QVector<CDataFile::sdtype> &fields = file.doc.fields;
    QVector<sTally> tallies;
    for (int f = 0; f < fields.size(); ++f) {
        if (!isClassification(fields.at(f).type))
            continue;
        sTally tally;
        tally.field = f;
        tally.tags = fields.at(f).type == CDataFile::DT_TAGS;
        if (tally.tags) {
            // Only positions of the field's values can match an entry; a
            // damaged file may hold any number.
            tally.byPosition.fill(0, fields.at(f).values.size());
            tally.lastItem.fill(-1, fields.at(f).values.size());
        }
        tallies.append(tally);
    }

    const QVector<CDataFile::slinedata *> &items = file.doc.items;
    for (int n = 0; n < items.size(); ++n) {
        if (stop && n % kStopCheckEvery == 0 && stop->load())
            return {};
        const CDataFile::slinedata *item = items.at(n);
        if (!item)
            continue;
        for (sTally &tally : tallies) {
            if (!tally.tags) {
                ++tally.byText[file.fieldToText(item, tally.field, false)];
                continue;
            }
            const CDataFile::SDTCategorySet *set =
                tally.field < item->values.size() ? item->values.at(tally.field).categorySet()
                                                  : nullptr;
            if (!set || set->indexes.isEmpty()) {
                ++tally.untagged;
                continue;
            }
            for (const int index : set->indexes) {
                if (index < 0 || index >= tally.byPosition.size() || tally.lastItem.at(index) == n)
                    continue;
                tally.lastItem[index] = n;
                ++tally.byPosition[index];
            }
        }
    }

    QVector<SField> result;
    for (const sTally &tally : qAsConst(tallies)) {
        const CDataFile::sdtype &def = fields.at(tally.field);
        SField out;
        out.field = tally.field;
        out.entries = def.values.toList();
        if (def.type == CDataFile::DT_CATEGORY) {
            // The values the items hold join the list.
            for (auto it = tally.byText.constBegin(); it != tally.byText.constEnd(); ++it) {
                if (!it.key().isEmpty())
                    out.entries << it.key();
            }
            std::sort(out.entries.begin(), out.entries.end());
            out.entries.erase(std::unique(out.entries.begin(), out.entries.end()), out.entries.end());
        }
        const int none = out.entries.size();
        out.entries << uncategorized;
        out.counts.resize(out.entries.size());
        for (int pos = 0; pos < none; ++pos) {
            out.counts[pos] = tally.tags ? (pos < tally.byPosition.size() ? tally.byPosition.at(pos) : 0)
                                         : tally.byText.value(out.entries.at(pos));
        }
        out.counts[none] = tally.tags ? tally.untagged : tally.byText.value(QString(""));
        result.append(out);
    }
    return result;
}
