#ifndef GRIDDELEGATE_H
#define GRIDDELEGATE_H

#include <QCache>
#include <QFont>
#include <QItemDelegate>
#include <QPixmap>
#include <QString>

#include "collection/datafile.h"

class QAbstractItemView;

// Paints the text cells of the item table: the selection fill, then the
// display text word-wrapped into the cell, cut to the lines that fit with an
// ellipsis at the end of the last one, in the cell's font at 12 pixels times
// the text scale, with the quick-search text marked in the searched columns.
//
// What a cell shows is drawn once into a picture and kept (keyed by
// everything the drawing depends on), so a repaint of a screen costs one
// picture copy per cell rather than a text layout and an HTML document.
class CGridDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    CGridDelegate(CDataFile *dataFile, QAbstractItemView *table, CDataFile::sFormulaElement *search,
                  QItemDelegate *parent = nullptr);

    CDataFile *m_dataFile;                  // not owned
    QAbstractItemView *m_table;             // not owned
    CDataFile::sFormulaElement *m_search;   // the controller's quick-search parameter; not owned

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The text to show in a text area of width x height (the cell less its
    // 5-pixel width and 6-pixel height margins), laid out line by line in
    // font, the one it is drawn in, by the lines the drawing sets: when lines
    // would be left past the height, the text is cut at the start of the last
    // line that fits and the rest is elided into that line.
    static QString elideToCell(const QString &text, const QFont &font, int width, int height);
    // Whether the column of this field ID is one the quick search looks in.
    bool highlightApplies(const QString &fieldId) const;
    // The alignment of styleToHtml for a cell's text alignment: 4 centred,
    // 2 right, 1 left.
    static int alignCode(int textAlignment);
    // A cell's font (its own or the default) at 12 pixels x the text scale.
    QFont cellFont(const QModelIndex &cell) const;
    // The font of a cell font's HTML fragment (family, size, bold, italic,
    // underline), which its text is laid out and drawn in.
    QFont drawnFont(const QFont &cellFont) const;
    // The font most cells are drawn in: that of a cell without a font of its
    // own.
    QFont usualDrawnFont() const;
    // Readies a font as a first drawing of cells in it would: its engine, its
    // shaping and (drawnToo) the pictures of common characters, which that
    // drawing would otherwise fetch one by one.
    static void readyFont(const QFont &font, bool drawnToo = true);
    // The HTML a cell of width x height shows (elided, styled, highlighted).
    QString cellHtml(const QModelIndex &cell, int width, int height) const;
    // Whether a view has a cell at this place (a table widget may not; no
    // view has none).
    static bool hasCell(const QAbstractItemView *view, const QModelIndex &index);
    // The fill of a selected cell in the current colour style.
    QColor selectionColor() const;

    // Forgets every drawn cell.
    void clearCache();
    int cachedCells() const { return m_cache.size(); }

    static const char *const kHighlightColor; // "#F6CA29"

private:
    struct CellKey
    {
        QString text;
        QFont font;
        QString mark;
        int width = 0;
        int height = 0;
        int align = 0;
        qreal ratio = 1.0;
        bool operator==(const CellKey &o) const;
    };
    friend uint qHash(const CellKey &key, uint seed);

    // What decides the marking of a cell's text; empty for none.
    QString markKey(const QString &fieldId) const;
    double textScale() const;

    mutable QCache<CellKey, QPixmap> m_cache;
    mutable QFont m_defaultFontBase;
    mutable QFont m_defaultFont;
    // The last cell font drawn and its fragment's font.
    mutable QFont m_drawnFrom;
    mutable QFont m_drawn;
    mutable bool m_hasDrawn = false;
};

#endif // GRIDDELEGATE_H
