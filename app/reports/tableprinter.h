#ifndef TABLEPRINTER_H
#define TABLEPRINTER_H

#include <QFont>
#include <QHash>
#include <QPair>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <deque>
#include <memory>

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
// begin(), printPage() and end() may run on another thread than addRow()
// (the toolkit paints on printers off the window's thread), one at a time.
class CTablePrinter
{
public:
    // Longest text of one cell that is printed; the rest is cut off.
    static constexpr int kMaxCellText = 10000;
    // Pictures in one cell at most.
    static constexpr int kMaxPictures = 16;
    // Side of the square the pictures are decoded to fit into.
    static constexpr int kPictureBox = 80;

    // heads: one per column; pictureColumn: the column whose cells hold
    // pictures (-1: none). The printer must stay alive until end().
    CTablePrinter(QPrinter *printer, const QStringList &heads, int pictureColumn);
    ~CTablePrinter();

    // One row: its texts in column order (the picture column's text is not
    // used) and the thumbnail cache files of its picture cell (their sizes
    // are read on worker threads until begin()).
    void addRow(const QStringList &texts, const QStringList &pictures = QStringList());
    int rowCount() const { return m_rows.size(); }

    // Waits up to msecs for the picture sizes still being read; true when
    // all are known (begin() waits for the rest itself).
    bool waitForPictureSizes(int msecs);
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

    // The text of a cell as rich text shows it: runs of white space as one
    // blank, none at the ends, a no-break space for an empty cell.
    static QString cellText(const QString &text);

private:
    // A picture of the picture column: its file and its size in pixels
    // when decoded for the page (it is printed at half that size).
    struct SPicture
    {
        QString path;
        QSize size;
    };
    struct SRow
    {
        QStringList texts;
        int firstPicture = 0; // in m_pictures
        int pictures = 0;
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
        QVector<QImage> images; // the picture cell's, decoded
        qreal height = 0; // with the padding
    };

    void measureText(int column, const QString &text, const QFont &font);
    void measurePictures();
    // The row's pictures whose size is known.
    QVector<SPicture> rowPictures(int row) const;
    void computeWidths();
    SLaidRow layRow(int row);
    // Draws a row's cells at top, height high, its content from offset
    // down, shown high (less than height where a page cuts a tall row).
    void drawRow(const SLaidRow &laid, qreal top, qreal height, qreal offset, qreal shown);
    // Of room, the height of a tall row's part that ends between lines.
    qreal lineCut(const SLaidRow &laid, qreal offset, qreal room) const;
    void drawEdges(const QRectF &rect, bool raised);
    void fillEdges();
    void drawPageNumber();
    // Starts decoding the pictures of the rows ahead on the worker threads.
    void decodeAhead();
    // The row's pictures, decoded ahead or here.
    QVector<QImage> pictures(int row);
    // Hands the pictures whose sizes are still to be read to a worker.
    void readPictureSizes();

    QPrinter *m_printer;
    QPainter m_painter;
    QStringList m_heads;
    int m_pictureColumn;
    QVector<SRow> m_rows;
    // Every row's pictures; a deque, so that the threads reading the sizes
    // write to places that stay put while rows are added.
    std::deque<SPicture> m_pictures;
    // Widths of the body texts measured so far (minimum, maximum): columns
    // repeat their values.
    QHash<QString, QPair<qreal, qreal>> m_measured;

    QFont m_font;     // the cells'
    QFont m_headFont; // the heads'
    qreal m_px = 1;   // device pixels per pixel of the rich-text layout
    qreal m_border = 1, m_spacing = 2, m_padding = 4, m_margin = 0;
    bool m_wrapAnywhere = false;

    QVector<qreal> m_minWidths, m_maxWidths, m_widths, m_columnX;
    bool m_widthsDone = false;

    QVector<QRectF> m_shadeEdges, m_lightEdges; // of the page being drawn
    SLaidRow m_head;
    SLaidRow m_pending; // laid out, not yet printed
    // Body texts laid out at their column's width (with their height),
    // by column and text.
    QHash<QPair<int, QString>, QPair<std::shared_ptr<QTextLayout>, qreal>> m_laidTexts;
    qreal m_pendingOffset = 0; // part of a row taller than a page already printed
    int m_nextRow = 0;
    int m_pages = 0;

    // Pictures are decoded on worker threads a few pages ahead of the
    // page being drawn, so that the page waits for none of them.
    struct SDecoded;
    std::shared_ptr<SDecoded> m_decoded;
    QThreadPool m_decoders;
    int m_decodeQueued = 0; // rows handed to the workers so far
    QVector<SPicture *> m_unsized; // pictures whose size no worker reads yet
};

#endif // TABLEPRINTER_H
