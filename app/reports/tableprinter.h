#ifndef TABLEPRINTER_H
#define TABLEPRINTER_H

#include <QFont>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QImage;
class QPrinter;
class QTextLayout;

// A table of text cells and picture cells printed page by page, drawn as
// the toolkit's rich-text table is (bordered cells with padding, bold
// centred heads repeated at the top of every page, the page number at the
// foot, two centimetres of white around it) but laid out here row by row:
// a page costs only its own rows, whatever the length of the table, and
// the caller gets control back after every page.
//
// Use: addRow() for every row, then begin() on the printer, printPage()
// until it returns false, then end(). The column widths follow from every
// row's cells, as in the rich-text table, so that all pages share them.
class CTablePrinter
{
public:
    // A picture of the picture column: its file and its size in pixels
    // when decoded for the page (it is printed at half that size).
    struct SPicture
    {
        QString path;
        QSize size;
    };

    // Longest text of one cell that is printed; the rest is cut off.
    static const int kMaxCellText = 10000;
    // Pictures in one cell at most.
    static const int kMaxPictures = 16;
    // Side of the square the pictures are decoded to fit into.
    static const int kPictureBox = 80;

    // heads: one per column; pictureColumn: the column whose cells hold
    // pictures (-1: none). The printer must stay alive until end().
    CTablePrinter(QPrinter *printer, const QStringList &heads, int pictureColumn);
    ~CTablePrinter();

    // One row: its texts in column order (the picture column's text is not
    // used) and the pictures of its picture cell.
    void addRow(const QStringList &texts, const QVector<SPicture> &pictures = QVector<SPicture>());
    int rowCount() const { return m_rows.size(); }

    // Opens the painter on the printer; false when the printer can't be
    // painted on (the file can't be opened).
    bool begin();
    // Draws the next page; false when there was none left (every row
    // printed, and at least one page, the heads alone for an empty table).
    bool printPage();
    int pagesPrinted() const { return m_pages; }
    int rowsPrinted() const { return m_nextRow; }
    // Closes the painter; false when the printer reported an error.
    bool end();

    // A picture file as the table shows it: its size fitted into the
    // picture box, read from the file's head. An empty size when the file
    // can't be read or claims an implausible size.
    static SPicture picture(const QString &path);
    // The text of a cell as rich text shows it: runs of white space as one
    // blank, none at the ends, a no-break space for an empty cell.
    static QString cellText(const QString &text);

private:
    struct SRow
    {
        QStringList texts;
        QVector<SPicture> pictures;
    };
    struct SLaidCell
    {
        std::shared_ptr<QTextLayout> text; // null for a picture cell
        QVector<QRectF> pictures;          // places in the cell's content box
        qreal height = 0;                  // content height
    };
    struct SLaidRow
    {
        int row = -1; // -1: the heads
        QVector<SLaidCell> cells;
        qreal height = 0; // with the padding
    };

    void measureText(int column, const QString &text, const QFont &font);
    void computeWidths();
    SLaidRow layRow(int row);
    void drawRow(const SLaidRow &laid, qreal top, qreal height, qreal offset);
    void drawEdges(const QRectF &rect, bool raised);
    void drawPageNumber();

    QPrinter *m_printer;
    QPainter m_painter;
    QStringList m_heads;
    int m_pictureColumn;
    QVector<SRow> m_rows;

    QFont m_font;     // the cells'
    QFont m_headFont; // the heads'
    qreal m_px = 1;   // device pixels per pixel of the rich-text layout
    qreal m_border = 1, m_spacing = 2, m_padding = 4, m_margin = 0;
    bool m_wrapAnywhere = false;

    QVector<qreal> m_minWidths, m_maxWidths, m_widths, m_columnX;
    bool m_widthsDone = false;

    SLaidRow m_head;
    SLaidRow m_pending; // laid out, not yet printed
    qreal m_pendingOffset = 0; // part of a row taller than a page already printed
    int m_nextRow = 0;
    int m_pages = 0;
};

#endif // TABLEPRINTER_H
