#ifndef IDTABLE_H
#define IDTABLE_H

#include <QHash>

#include <vector>

// Numbers kept by picture id while a collection opens (each picture's key
// number, say): 100,000 of them at a large open. Pictures are numbered from 1
// as they are added, so most ids are small and close together: those below a
// bound sit in a flat array that grows only as far as they reach. Any other
// id (odd names, a hostile collection) goes to a hash. No id in the usual
// range costs a heap block of its own.
class CIdTable
{
public:
    // Sets the bound for about count ids; only before the first insert.
    void reserve(int count);
    // id's number, or -1 when it has none.
    int value(quint32 id) const;
    bool contains(quint32 id) const { return value(id) >= 0; }
    // Gives id the number (0 or more), in place of any it had.
    void insert(quint32 id, int number);
    int size() const { return m_size; }

private:
    std::vector<int> m_flat; // id -> number + 1, 0 when none
    quint32 m_bound = 1u << 16;
    QHash<quint32, int> m_others;
    int m_size = 0;
};

#endif // IDTABLE_H
