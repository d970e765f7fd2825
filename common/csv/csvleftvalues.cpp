/*
 * Gathers left-out values per field, shortening each one before it is compared, so that memory
 * stays bounded. Values that differ only beyond the cut count as one.
 */
#include "csv/csvleftvalues.h"

namespace {

// A value as the message shows it: one line, cut with an ellipsis.
QString shownValue(const QString &value)
{
    const QString line = value.simplified();
    return line.size() > CCsvLeftValues::kShownChars ? line.left(CCsvLeftValues::kShownChars) + QChar(0x2026)
                                                      : line;
}

} // namespace

void CCsvLeftValues::add(int field, const QStringList &values)
{
    if (values.isEmpty())
        return;
    SField &left = m_fields[field];
    left.field = field;
    // Counts calls, not values, hence the rule of one call per item and field.
    ++left.items;
    QSet<QString> &seen = m_seen[field];
    for (const QString &value : values) {
        const QString shown = shownValue(value);
        if (seen.contains(shown))
            continue;
        // Reached only by a new value: the 1001st sets atLeast, while different stays at 1000.
        if (seen.size() >= kCountedValues) {
            left.atLeast = true;
            continue;
        }
        seen.insert(shown);
        left.different = seen.size();
        if (left.shown.size() < kShownValues)
            left.shown.append(shown);
    }
}
