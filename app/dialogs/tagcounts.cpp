/*
 * Counts, in a single walk over the items, how many hold each value of the classification fields.
 * One tally per such field collects the numbers: a Tags tally knows its entries beforehand and
 * counts by entry index, while the others count by item text and get their entries afterwards from
 * the texts found. A last step turns both kinds into the same result form, in field order.
 */
#include "dialogs/tagcounts.h"

#include <QHash>

#include <memory>
#include <vector>

#include "collection/classificationentries.h"
#include "collection/datafile.h"

namespace {

// What the pass gathers for one field.
struct sTally
{
    int field = -1;
    // Tags: the entries are known before the pass.
    std::unique_ptr<CClassificationEntries> tags;
    QVector<int> byEntry;         // Tags: items per entry
    QHash<QString, int> byText;   // others: items by their text ("" none)
};

// Items with this many checks between looks at the stop flag.
const int kStopCheckEvery = 4096;

} // namespace

QVector<CTagCounts::SField> CTagCounts::count(const CDataFile &file, const QString &uncategorized,
                                              const std::atomic<bool> *stop)
{
    const QVector<CDataFile::sdtype> &fields = file.doc.fields;
    std::vector<sTally> tallies;
    for (int f = 0; f < fields.size(); ++f) {
        if (!CClassificationEntries::isClassification(fields.at(f).type))
            continue;
        sTally tally;
        tally.field = f;
        if (fields.at(f).type == CDataFile::DT_TAGS) {
            tally.tags.reset(new CClassificationEntries(fields.at(f), {}, uncategorized));
            tally.byEntry.fill(0, tally.tags->entries().size());
        }
        // The unique_ptr makes a tally movable but not copyable, hence the move.
        tallies.push_back(std::move(tally));
    }

    const QVector<CDataFile::slinedata *> &items = file.doc.items;
    CClassificationEntries::Hits hits;
    for (int n = 0; n < items.size(); ++n) {
        // Looks at items 0, 4096, 8192 and so on. A flag set after the last look goes unnoticed,
        // and the full result is returned.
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
            // An item may hold fewer values than the collection has fields; a null set then stands
            // for the missing one. The loop below relies on entriesOf replacing the hits of the
            // previous call.
            tally.tags->entriesOf(tally.field < item->values.size()
                                      ? item->values.at(tally.field).categorySet()
                                      : nullptr,
                                  hits);
            for (const int entry : hits)
                ++tally.byEntry[entry];
        }
    }

    QVector<SField> result;
    for (sTally &tally : tallies) {
        SField out;
        out.field = tally.field;
        if (tally.tags) {
            out.entries = tally.tags->entries();
            out.counts = tally.byEntry;
        } else {
            const CClassificationEntries entries(fields.at(tally.field), tally.byText.keys(),
                                                 uncategorized);
            out.entries = entries.entries();
            out.counts.fill(0, out.entries.size());
            // Adds rather than assigns, since several texts may lead to the same entry; a text
            // without an entry (negative index) is left out.
            for (auto it = tally.byText.constBegin(); it != tally.byText.constEnd(); ++it) {
                const int entry = entries.entryOfText(it.key());
                if (entry >= 0)
                    out.counts[entry] += it.value();
            }
            // Has to wait until the sums are complete: if entry 3 is shown as entry 1 and that one
            // counts 7, entry 3 gets 7 as well.
            for (int entry = 0; entry < out.counts.size(); ++entry)
                out.counts[entry] = out.counts.at(entries.shownAs(entry));
        }
        result.append(out);
    }
    return result;
}
