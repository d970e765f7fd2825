#ifndef ICONDELEGATE_H
#define ICONDELEGATE_H

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QItemDelegate>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

#include "collection/standincells.h"
#include "collection/thumbprefetch.h"

class CDataFile;
class CStorage;
class QAbstractItemView;
class QModelIndex;

// Paints the picture column of the item table (column 1, which shows the
// collection's field at position 1 when that field is an Icon field): all of
// the item's thumbnails side by side in one strip, fitted into the cell; the
// picture store's thumbnails when the Icon value has none; the collection's
// placeholder picture when there are none at all.
//
// A collection whose field at position 1 is of another type has no pictures
// to show here: the cell is then painted by the text delegate (when one is
// set) as any other cell, and the value is never read as an Icon value.
//
// The fitted picture of a cell is kept, keyed by the pictures it is made of
// and its size, so a repaint neither rebuilds a strip nor scales again.
class iconDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    iconDelegate(CDataFile *dataFile, QAbstractItemView *table, CStorage *storage, QItemDelegate *parent = nullptr);

    CDataFile *m_dataFile;                   // not owned
    QAbstractItemView *m_table;              // not owned
    CStorage *m_storage;                     // not owned
    QAbstractItemDelegate *m_textDelegate;   // paints the column when it holds no pictures; not owned

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Whether a row's column-1 cell shows the pictures of the Icon field at
    // position 1 (false when that field is missing or of another type, or the
    // cell belongs to another field).
    bool showsPictures(int row) const;
    // The thumbnails side by side, each centred upright, with a one-pixel
    // border and gap; transparent elsewhere.
    static QImage makeStrip(const QList<QImage> &thumbnails);
    // The same strip drawn in scratch, whose memory the next strip uses
    // again: the picture lives as long as scratch is left alone. A list
    // draws a strip per row only to scale it down.
    static QImage makeStrip(const QList<QImage> &thumbnails, QByteArray &scratch);
    // The size of the strip makeStrip draws of these thumbnails.
    static QSize stripSize(const QList<QImage> &thumbnails);
    // Where a picture of that size is drawn in a cell: fitted, then placed by
    // the column-1 cell's text alignment. An empty rectangle draws nothing.
    static QRect pictureRect(const QSize &picture, const QRect &cell, int textAlignment);
    // The picture scaled smoothly to pictureRect in a cell of that size at
    // the device's pixel ratio, and in *rect where it goes in the cell; null
    // when it draws nothing.
    static QImage fitPicture(const QImage &picture, const QSize &cell, int textAlignment, qreal ratio, QRect *rect);
    // What the store's decode of a row's thumbnails ahead of the list's
    // paint goes on to make on its thread (CThumbPrefetch::SFinish): the
    // picture paint draws in the list's cells of that geometry, so that the
    // first paint takes it instead of drawing and scaling the strip.
    static CThumbPrefetch::SFinish cellFinish(const QSize &cell, int textAlignment, qreal ratio);

    void clearCache();
    // Draws again, and only, the cells that showed a stand-in for one of
    // these cache files, now made (every cell for an empty list).
    void thumbnailsMade(const QStringList &cachePaths);
    int cachedCells() const { return m_cache.size(); }
    // Cells drawn with a stand-in that wait for their cache files.
    int waitingCells() const { return m_standIns.count(); }
    // Cells drawn so far from a picture fitted ahead (cellFinish).
    int fittedAheadDrawn() const { return m_fittedAheadDrawn; }
    // Cells drawn afresh so far (not from the fitted pictures kept).
    int cellsDrawn() const { return m_cellsDrawn; }

private:
    // A fitted picture and where it goes, relative to the cell's top left.
    struct sDrawn
    {
        QPixmap pixmap;
        QRect rect;
    };
    QColor fillColor(const QColor &color) const;
    // The item position of a line number, as CDataFile::getIndex gives it
    // (remembered: a linear search per painted row adds up in a large
    // collection); -1 when no item has it.
    int itemPosition(int lineNo) const;

    mutable QCache<QString, sDrawn> m_cache;
    // The cells drawn with stand-ins for cache files still to be made.
    mutable CStandInCells m_standIns;
    mutable QByteArray m_stripScratch; // the memory each row's strip is drawn in
    mutable QHash<int, int> m_positions;
    mutable int m_fittedAheadDrawn = 0;
    mutable int m_cellsDrawn = 0;
};

#endif // ICONDELEGATE_H
