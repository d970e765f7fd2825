#include "collection/idtable.h"

#include <climits>

#include <algorithm>

namespace {
// The flat array never takes more than 16 MB, whatever the count.
const quint32 kMostFlatIds = 1u << 22;
} // namespace

void CIdTable::reserve(int count)
{
    if (m_size > 0 || count <= 0)
        return;
    // Room for ids well above the count: pictures deleted over the years
    // leave their numbers unused.
    const quint64 wanted = quint64(count) * 8 + (1u << 16);
    m_bound = quint32(std::min<quint64>(wanted, kMostFlatIds));
    // Ids mostly run up to about the count: room for them, so that the
    // array is not copied at each doubling on the way.
    m_flat.reserve(size_t(std::min<quint64>(quint64(count) + 1, m_bound)));
}

int CIdTable::value(quint32 id) const
{
    if (id < m_bound)
        return id < m_flat.size() ? m_flat[id] - 1 : -1;
    return m_others.value(id, -1);
}

void CIdTable::insert(quint32 id, int number)
{
    if (number < 0 || number == INT_MAX)
        return;
    if (id >= m_bound) {
        if (!m_others.contains(id))
            ++m_size;
        m_others.insert(id, number);
        return;
    }
    if (id >= m_flat.size()) {
        // Doubling, so that ids coming in rising order grow it seldom, and
        // at once to the room reserved.
        const size_t grown = std::max({size_t(id) + 1, m_flat.size() * 2, m_flat.capacity()});
        m_flat.resize(std::min<size_t>(grown, m_bound), 0);
    }
    if (m_flat[id] == 0)
        ++m_size;
    m_flat[id] = number + 1;
}
