#ifndef VIEWITEMDELEGATE_H
#define VIEWITEMDELEGATE_H

#include <QCache>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QImage>
#include <QItemDelegate>
#include <QString>

#include "collection/datafile.h"
#include "collection/standincells.h"

class CAppSettings;
class CReportPE;
class CStorage;

// Sizes and paints the cards of the item list's card view. The view shows
// the item table's own model: a row's item is found through its first
// column's line number, so the cards follow the table's rows, order and
// selection without a model or a record of their own.
//
// Drawn cards are kept in a bounded least-recently-used cache keyed by
// everything a card's picture depends on (item line and stamp, template,
// zoom, text scale, quick search); the owner clears it when the template is
// rebuilt and when thumbnails arrive.
class viewItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit viewItemDelegate(CStorage *storage, QObject *parent = nullptr);

    // What the cards are drawn from; set by the item list.
    CDataFile *m_file;                  // not owned
    CReportPE *m_document;              // the card template; not owned
    const int *m_width;                 // card size at zoom 100 %
    const int *m_height;
    const double *m_zoom;               // zoom factor
    CDataFile::sFormulaElement *m_search; // the quick-search condition
    CStorage *m_storage;

    // Card zoom times the collection's text scale.
    double effectiveScale() const;
    // The card of the item at line number lineNo at the current scale
    // (cached); a blank card when the line names no item.
    QImage cardImage(int lineNo);
    // Forgets every drawn card and starts a new template generation.
    void clearCache();
    // Forgets the cards drawn with stand-ins for these cache files, now
    // made; returns their line numbers.
    QSet<int> forgetWaiting(const QStringList &cachePaths);
    int cachedCards() const { return m_cache.count(); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QString searchKey() const;
    // The item position of a line number (-1 for none) through a table
    // rebuilt whenever it is found stale.
    int positionOf(int lineNo);
    QHash<int, int> m_positions;
    QCache<QString, QImage> m_cache; // cost in kilobytes
    CStandInCells m_standIns;        // cards drawn with stand-ins
    quint64 m_generation;
};

#endif // VIEWITEMDELEGATE_H
