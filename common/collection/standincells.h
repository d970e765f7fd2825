#ifndef STANDINCELLS_H
#define STANDINCELLS_H

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// What a view drew with a stand-in because a thumbnail's cache file was not
// made yet (or cannot be read), by cache file: the key of the drawing the
// view keeps and the line number of its item. While a collection's cache is
// made, the maker reports the files it made every tenth of a second: the
// view draws again only what waited for them. Bounded: pictures that cannot
// be read stay stand-ins for good.
class CStandInCells
{
public:
    struct SCell
    {
        QString key;
        int lineNo;
    };

    explicit CStandInCells(int maxCells) : m_maxCells(maxCells) {}

    // Notes a drawing made with a stand-in for one of paths. Past the bound
    // every drawing noted so far is let go: their keys come back, for the
    // view to draw them afresh when shown.
    QStringList note(const QList<QString> &paths, const QString &key, int lineNo);
    // Takes the drawings that wait for any of these cache files.
    QVector<SCell> take(const QStringList &cachePaths);
    // note, and the drawings let go past the bound leave the view's cache
    // of drawings (a QCache by key) too.
    template <typename Drawings>
    void noteIn(Drawings &drawings, const QList<QString> &paths, const QString &key, int lineNo)
    {
        for (const QString &forgotten : note(paths, key, lineNo))
            drawings.remove(forgotten);
    }
    // take, the drawings taken leaving the view's cache of drawings; the
    // line numbers of their items.
    template <typename Drawings>
    QSet<int> takeFrom(Drawings &drawings, const QStringList &cachePaths)
    {
        QSet<int> lines;
        for (const SCell &cell : take(cachePaths)) {
            drawings.remove(cell.key);
            lines.insert(cell.lineNo);
        }
        return lines;
    }
    void clear();
    // Drawings noted, once per cache file each waits for.
    int count() const { return m_count; }

private:
    const int m_maxCells;
    QHash<QString, QVector<SCell>> m_byPath;
    int m_count = 0;
};

#endif // STANDINCELLS_H
