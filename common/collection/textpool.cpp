/*
 * Finds a text by the hash of its units, stepping from slot to slot until it meets the same units
 * or a null slot, where a new text goes.
 */
#include "collection/textpool.h"

#include <QHash>

#include <cstring>

namespace {
// Twice the texts kept, a power of two: probes stay short.
const int kSlots = 2 * CTextPool::kMaxTexts;
}

CTextPool::CTextPool() : m_texts(kSlots), m_hashes(kSlots, 0) {}

QString CTextPool::text(const ushort *units, int n)
{
    if (n <= 0 || n > kLongest)
        return QString(reinterpret_cast<const QChar *>(units), qMax(0, n));
    const uint hash = qHashBits(units, size_t(n) * sizeof(ushort));
    int slot = int(hash & uint(kSlots - 1));
    // Ends because at most half the slots are ever filled.
    for (;;) {
        const QString &kept = m_texts[size_t(slot)];
        if (kept.isNull())
            break;
        if (m_hashes[size_t(slot)] == hash && kept.size() == n
            && std::memcmp(kept.constData(), units, size_t(n) * sizeof(ushort)) == 0)
            return kept;
        slot = (slot + 1) & (kSlots - 1);
    }
    QString made(reinterpret_cast<const QChar *>(units), n);
    if (m_count == kMaxTexts) {
        // The old hashes may stay: a slot's text is tested for null first.
        for (QString &t : m_texts)
            t = QString();
        m_count = 0;
        slot = int(hash & uint(kSlots - 1));
    }
    m_texts[size_t(slot)] = made;
    m_hashes[size_t(slot)] = hash;
    ++m_count;
    return made;
}
