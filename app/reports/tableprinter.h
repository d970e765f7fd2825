#ifndef TABLEPRINTER_H
#define TABLEPRINTER_H

#include <QFont>
#include <QHash>
#include <QPair>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QPageLayout>
#include <QVector>

#include <atomic>
#include <deque>
#include <memory>

#include "platform/workgroup.h"

class QPaintDevice;
class QPrinter;
class QTextLayout;

// A table of text cells and picture cells printed page by page, drawn as
// the toolkit's rich-text table is (bordered cells with padding, bold
// centred heads repeated at the top of every page, the page number at the
// foot, two centimetres of white around it) but laid out here row by row:
// a page costs only its own rows, whatever the length of the table, and
// the caller gets control back after every page.
//
// Use: addRow() for every row, then write() on a thread other than the
// window's. The column widths follow from every row's cells, as in the
// rich-text table, so that all pages share them. The toolkit's PDF writer
// draws on one thread, so a long table is cut into ranges of pages that
// several threads draw at once, each into a file of its own, and the files
// are joined in order into the target.
class CTablePrinter
{
public:
    // How write() ended.
    enum EWritten
    {
        Written,  // the whole table is in the file
        CantOpen, // the target could not be opened; it was not touched
        Failed,   // a part or the target failed on the way
        Stopped   // stop was set
    };

    // Longest text of one cell that is printed; the rest is cut off.
    static constexpr int kMaxCellText = 10000;
    // Pictures in one cell at most.
    static constexpr int kMaxPictures = 16;
    // Side of the square the pictures are decoded to fit into.
    static constexpr int kPictureBox = 80;

    // heads: one per column; pictureColumn: the column whose cells hold
    // pictures (-1: none). The printer must stay alive until write() ends.
    CTablePrinter(QPrinter *printer, const QStringList &heads, int pictureColumn);
    ~CTablePrinter();

    // One row: its texts in column order (the picture column's text is not
    // used) and the thumbnail cache files of its picture cell (their sizes
    // are read on worker threads until write()).
    void addRow(const QStringList &texts, const QStringList &pictures = QStringList());
    int rowCount() const { return m_rows.size(); }

    // Waits up to msecs for the picture sizes still being read and the
    // texts still being measured; true when all are known (write() waits
    // for the rest itself).
    bool waitForMeasures(int msecs);

    // Pages one thread draws at a time, and of the largest table written
    // straight into its file without joining.
    static constexpr int kPagesPerPart = 48;
    // For tests: joins even small tables.
    void setPagesPerPart(int pages) { m_pagesPerPart = qMax(1, pages); }
    // Writes the whole table into path with the printer's page layout,
    // resolution and title, the ranges of pages drawn on worker threads,
    // looking at stop after every page. Runs on a thread other than the
    // window's. On anything but Written the file at path holds nothing
    // useful (the caller removes it unless CantOpen) and no part is left in
    // the temporary folder (a run stopped on the way leaves parts a later
    // run removes, see CPartFile).
    EWritten write(const QString &path, const std::atomic<bool> &stop);
    // Why the last write() failed, when a part of the work failed with a
    // reason of its own (a range of pages that could not be drawn): a line
    // for the user; empty otherwise.
    QString failure() const { return m_failure; }
    // For tests: called on the thread that draws each range of pages (the
    // first is 0) before it is drawn; what it throws fails that range.
    static void setPartHook(void (*hook)(int part));
    // Rows whose last part write() has drawn so far; any thread.
    int rowsDrawn() const { return m_rowsDrawn.load(); }
    // Pages of the table write() last wrote whole.
    int pagesWritten() const { return m_pagesWritten; }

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
    // Widths of a body text on one line, and the height of that line.
    struct SMeasured
    {
        qreal minimum = 0, maximum = 0, height = 0;
    };
    // What lays out and draws on one thread: the toolkit's fonts belong to
    // the thread that uses them, so every thread has its own.
    struct SDrawer
    {
        explicit SDrawer(QPaintDevice *device);
        QPaintDevice *device;
        QPainter painter;
        QFont font, headFont, numberFont;
        // A row laid out higher or lower than planned: its lines would
        // not all be shown, so the run fails rather than lose them.
        bool misplaced = false;
        SLaidRow head;
        QVector<QRectF> shadeEdges, lightEdges; // of the page being drawn
        // Body texts laid out at their column's width (with their height),
        // by column and text.
        QHash<QPair<int, QString>, QPair<std::shared_ptr<QTextLayout>, qreal>> laidTexts;
    };
    // A row, or the part of one, on a page.
    struct SPlaced
    {
        int row;
        qreal top, height, offset;
        qreal shown; // of the content, from offset on
        qreal whole; // the row's height as planned
    };
    struct SPagePlan
    {
        int number = 0;
        bool last = false;
        QVector<SPlaced> rows;
        int rowsEnded = 0; // rows whose last part is on this page
    };
    // Which rows go on each page, page after page.
    struct SPaginator
    {
        explicit SPaginator(QPaintDevice *device)
            : drawer(device)
        {
        }
        SDrawer drawer; // lays out rows taller than a page
        qreal headHeight = 0;
        int nextRow = 0;
        int pages = 0;
        int pendingRow = -1; // laid out, not yet wholly placed
        qreal pendingHeight = 0;
        qreal pendingOffset = 0; // part of a row taller than a page already placed
        SLaidRow pendingLaid;
        QHash<QPair<int, QString>, qreal> heights; // texts laid out, by column
    };

    // The widths of a text on one line and of its widest word, and the
    // line's height.
    static SMeasured measureWidths(const QString &text, const QFont &font);
    void measureText(int column, const QString &text, const QFont &font);
    // A body text of the column: its widths now when known, otherwise once
    // a worker measured it (see foldMeasures()).
    void measureBodyText(int column, const QString &text);
    void foldWidths(int column, const SMeasured &widths);
    // Hands the texts gathered for measuring to a worker.
    void measureOnWorker();
    // Waits for the texts being measured and folds their widths into the
    // columns'; on the thread that calls write().
    void foldMeasures();
    void measurePictures();
    // Reads the pictures at their printed sizes, on the calling thread.
    static QVector<QImage> decodePictures(const QVector<SPicture> &pictures);
    // The row's pictures whose size is known.
    QVector<SPicture> rowPictures(int row) const;
    void computeWidths();
    // Places pictures of the given sizes side by side in a cell of width.
    SLaidCell placePictures(const QVector<SPicture> &shown, qreal width) const;
    // A text laid out in lines of the column's width; height is set to
    // theirs (one line's for an empty text).
    std::shared_ptr<QTextLayout> layText(const QString &text, const QFont &font, QPaintDevice *device,
                                         qreal width, bool head, qreal *height) const;
    SLaidRow layRow(SDrawer &drawer, int row, bool withImages = true);
    // The height layRow() gives a row, found without laying out texts that
    // fit their column on one line.
    qreal rowHeight(SPaginator &paginator, int row);
    void startPaging(SPaginator &paginator);
    // Plans the next page; false when there was none left.
    bool planPage(SPaginator &paginator, SPagePlan &plan);
    void drawPage(SDrawer &drawer, const SPagePlan &plan);
    // Draws a row's cells at top, height high, its content from offset
    // down, shown high (less than height where a page cuts a tall row).
    void drawRow(SDrawer &drawer, const SLaidRow &laid, qreal top, qreal height, qreal offset, qreal shown);
    // Where a page of room cuts a tall row's part from offset on: the height
    // it shows, ending after a whole line, and how far down the next part
    // starts (at the first line left out).
    struct SCut
    {
        qreal shown, next;
    };
    SCut lineCut(const SLaidRow &laid, qreal offset, qreal room) const;
    void drawEdges(SDrawer &drawer, const QRectF &rect, bool raised);
    void fillEdges(SDrawer &drawer);
    void drawPageNumber(SDrawer &drawer, int number);
    // Draws the pages into a PDF file of their own with the table's page
    // layout; stop is looked at after every page.
    EWritten drawPart(const QString &path, const QVector<SPagePlan> &pages, const std::atomic<bool> &stop,
                      int part);
    // write() without its guard: what fails on the way is thrown.
    EWritten writeParts(const QString &path, const std::atomic<bool> &stop);
    // Hands the pictures whose sizes are still to be read to a worker.
    void readPictureSizes();

    QPrinter *m_printer;
    QStringList m_heads;
    int m_pictureColumn;
    QVector<SRow> m_rows;
    // Every row's pictures; a deque, so that the threads reading the sizes
    // write to places that stay put while rows are added.
    std::deque<SPicture> m_pictures;
    // Widths of the body texts measured so far (minimum, maximum): columns
    // repeat their values. A text a worker is measuring is in it with a
    // negative height until foldMeasures().
    QHash<QString, SMeasured> m_measured;
    // Texts measured on a worker: the texts, and their widths once done.
    struct SMeasureJob
    {
        QStringList texts;
        QVector<SMeasured> widths;
    };
    QStringList m_unmeasured; // gathered for the next job
    std::deque<std::shared_ptr<SMeasureJob>> m_measureJobs;
    // Cells whose widths wait for a worker's measure: column and text.
    QVector<QPair<int, QString>> m_deferred;

    QFont m_font;     // the cells'
    QFont m_headFont; // the heads'
    qreal m_px = 1;   // device pixels per pixel of the rich-text layout
    qreal m_border = 1, m_spacing = 2, m_padding = 4, m_margin = 0;
    bool m_wrapAnywhere = false;

    QVector<qreal> m_minWidths, m_maxWidths, m_widths, m_columnX;
    bool m_widthsDone = false;

    // write(): the printer's settings for the parts, read before the
    // threads start, and the rows drawn.
    QPageLayout m_layout;
    int m_resolution = 1200;
    QString m_title, m_creator;
    QSize m_pageSize; // in device pixels
    int m_pagesPerPart = kPagesPerPart;
    std::atomic<int> m_rowsDrawn{0};
    int m_pagesWritten = 0;
    // Set when write() ends early: the ranges being drawn stop at their
    // next page.
    std::atomic<bool> m_halt{false};
    QString m_failure;

    // Reads the pictures' sizes and measures the texts while the rows are
    // added.
    CWorkGroup m_measurers;
    QVector<SPicture *> m_unsized; // pictures whose size no worker reads yet
};

#endif // TABLEPRINTER_H
