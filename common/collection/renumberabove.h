#ifndef RENUMBERABOVE_H
#define RENUMBERABOVE_H

#include <QList>
#include <QMultiHash>

// Rebuilds a table keyed by item position after the item removed went:
// every key above it moves down by one, and the values of one key keep
// their order (newest first).
template <typename T>
void renumberAbove(QMultiHash<int, T> &table, int removed)
{
    QMultiHash<int, T> renumbered;
    renumbered.reserve(table.size());
    const QList<int> keys = table.uniqueKeys();
    for (const int key : keys) {
        const QList<T> values = table.values(key); // newest first
        const int newKey = key > removed ? key - 1 : key;
        for (int i = values.size() - 1; i >= 0; --i)
            renumbered.insert(newKey, values.at(i));
    }
    table.swap(renumbered);
}

#endif // RENUMBERABOVE_H
