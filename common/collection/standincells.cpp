/*
 * Keeps m_count equal to the cells held under all paths, so the bound is tested without walking
 * the table.
 */
#include "collection/standincells.h"

QStringList CStandInCells::note(const QList<QString> &paths, const QString &key, int lineNo)
{
    QStringList forgotten;
    // With a bound of 10, 9 cells held and 2 new paths, 11 is too many: the 9 go and m_count ends
    // at 2.
    if (m_count + paths.size() > m_maxCells) {
        for (const QVector<SCell> &cells : qAsConst(m_byPath)) {
            for (const SCell &cell : cells)
                forgotten << cell.key;
        }
        clear();
    }
    for (const QString &path : paths) {
        m_byPath[path].append(SCell{key, lineNo});
        ++m_count;
    }
    return forgotten;
}

QVector<CStandInCells::SCell> CStandInCells::take(const QStringList &cachePaths)
{
    QVector<SCell> cells;
    for (const QString &path : cachePaths) {
        const auto it = m_byPath.find(path);
        if (it == m_byPath.end())
            continue;
        cells += it.value();
        // Must come before erase, which invalidates the iterator.
        m_count -= it.value().size();
        m_byPath.erase(it);
    }
    return cells;
}

void CStandInCells::clear()
{
    m_byPath.clear();
    m_count = 0;
}
