/*
 * Builds the list of entries for one classification field and maps an item's value positions or
 * text to them. The constructor fixes the list and the text lookup; the query methods only read
 * them.
 */
#include "collection/classificationentries.h"

#include <algorithm>

bool CClassificationEntries::isClassification(int type)
{
    return type == CDataFile::DT_TAGS || type == CDataFile::DT_FIXEDCATEGORY
           || type == CDataFile::DT_CATEGORY;
}

CClassificationEntries::CClassificationEntries(const CDataFile::sdtype &field,
                                               const QStringList &heldTexts,
                                               const QString &noValueEntry)
    : m_byPositions(field.type == CDataFile::DT_TAGS), m_entries(field.values.toList())
{
    if (field.type == CDataFile::DT_CATEGORY) {
        for (const QString &text : heldTexts) {
            if (!text.isEmpty())
                m_entries << text;
        }
        std::sort(m_entries.begin(), m_entries.end());
        // std::unique drops adjacent duplicates only, hence the sort before it.
        m_entries.erase(std::unique(m_entries.begin(), m_entries.end()), m_entries.end());
    }
    if (!m_byPositions) {
        // Backwards, so that the first entry of a text keeps it.
        for (int k = m_entries.size() - 1; k >= 0; --k)
            m_entryOfText.insert(m_entries.at(k), k);
    }
    // Added after sorting and mapping, so it stays last and a real value with the same text is not
    // confused with it.
    m_entries << noValueEntry;
}

void CClassificationEntries::entriesOf(const SDTCategorySet *set, Hits &hits) const
{
    hits.clear();
    if (!set || set->indexes.isEmpty()) {
        hits.append(noValueEntry());
        return;
    }
    // The last index equals the number of real values: three values and this entry give 3, so
    // positions 0 to 2 are valid.
    const int values = noValueEntry();
    for (const int k : set->indexes) {
        // A position may repeat; the item counts once per entry.
        if (k >= 0 && k < values && !std::count(hits.cbegin(), hits.cend(), k))
            hits.append(k);
    }
}

int CClassificationEntries::entryOfText(const QString &text) const
{
    if (text.isEmpty())
        return noValueEntry();
    return m_entryOfText.value(text, -1);
}

// With the entries x, y, x, entry 2 gives 0.
int CClassificationEntries::shownAs(int entry) const
{
    if (m_byPositions || entry < 0 || entry >= noValueEntry())
        return entry;
    return m_entryOfText.value(m_entries.at(entry), entry);
}
