#ifndef CSVLEFTVALUES_H
#define CSVLEFTVALUES_H

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// What a CSV import left out of the items it made because the field does
// not take it (a Tags cell's values that are not in the field's value
// list), by field, for the import's closing message: how many items lost
// values there, the first few values, and how many different ones there
// were. Bounded: whatever the file holds, only what the message can show is
// kept.
class CCsvLeftValues
{
public:
    // Values named by the message per field, and their length.
    static const int kShownValues = 5;
    static const int kShownChars = 40;
    // Different values counted per field; beyond, the count says "at least".
    static const int kCountedValues = 1000;

    struct SField
    {
        int field = -1;
        int items = 0;      // items that lost values of the field
        QStringList shown;  // the first values left out, cut to kShownChars
        int different = 0;  // different values left out (up to kCountedValues)
        bool atLeast = false; // more than kCountedValues
    };

    // Notes the values one item left out of field; an item's values of one
    // field come in one call (a field two columns fill counts once).
    void add(int field, const QStringList &values);
    bool isEmpty() const { return m_fields.isEmpty(); }
    // By field position.
    QList<SField> fields() const { return m_fields.values(); }

private:
    QMap<int, SField> m_fields;
    QHash<int, QSet<QString>> m_seen; // the different values counted, cut
};

#endif // CSVLEFTVALUES_H
