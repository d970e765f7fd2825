#ifndef CLASSIFICATIONENTRIES_H
#define CLASSIFICATIONENTRIES_H

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include "collection/datafile.h"

// The entries items are grouped under by one classification field (Tags,
// Fixed Category, Category) and which of them an item counts under. The
// category tree and the tag filter window both group with it, so they always
// show the same entries with the same counts.
//
// Entries: the field's values in their order; a Category field's values and
// the non-empty texts the grouped items hold, sorted, each once; last, the
// "no value" entry. An item counts under a Tags entry once per value position
// it holds; otherwise under the first entry with its text. An entry listed
// twice shows the items of its first copy.
class CClassificationEntries
{
public:
    // The entries an item counts under (at most a few).
    typedef QVarLengthArray<int, 16> Hits;

    static bool isClassification(int type);

    // heldTexts: the texts the grouped items hold in the field (their shown
    // text); only a Category field takes them in, others may pass none.
    CClassificationEntries(const CDataFile::sdtype &field, const QStringList &heldTexts,
                           const QString &noValueEntry);

    // Whether items count by their value positions (Tags) or by their text.
    bool byPositions() const { return m_byPositions; }
    const QStringList &entries() const { return m_entries; }
    int noValueEntry() const { return m_entries.size() - 1; }

    // Tags: the entries of set's value positions, each once; the "no value"
    // entry when the item holds none. Positions a damaged file holds beyond
    // the field's values count nowhere.
    void entriesOf(const SDTCategorySet *set, Hits &hits) const;
    // Others: the entry of an item's text; the "no value" entry for an empty
    // text, -1 for a text no entry has (a Fixed Category text not listed).
    int entryOfText(const QString &text) const;
    // The entry whose items entry shows: its text's first entry (itself for
    // Tags and entries listed once).
    int shownAs(int entry) const;

private:
    bool m_byPositions = false;
    QStringList m_entries;
    QHash<QString, int> m_entryOfText;
};

#endif // CLASSIFICATIONENTRIES_H
