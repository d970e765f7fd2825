#ifndef REPORTPRINTJOB_H
#define REPORTPRINTJOB_H

#include <QImage>
#include <QList>
#include <QPainter>

#include <functional>

class CDataFile;
class CREPage;
class CReportPE;
class QPagedPaintDevice;

// One print run of a report document over a list of item positions: binds
// every printed page, and each block reference on it, to the records, renders
// the page into one reused picture as large as the output's page rectangle
// and puts that picture on the output page.
//
// A page prints at most its repeat count times (0: without limit, negative:
// never) while records remain; a page that consumes no record prints once.
// Block references whose block consumes take the records after the page's
// own one in the order of their numbers; the others show the first record.
class CReportPrintJob
{
public:
    CReportPrintJob(CReportPE *document, CDataFile *file, const QList<int> &records);

    // Whether the page's own objects show a record (record field, Image List
    // picture or barcode); placed blocks and Icon pictures do not count.
    static bool consumesRecord(const CREPage *page);

    // Opens the painter on output; pageRect is the printable rectangle in
    // device pixels. False when the output cannot be written.
    bool begin(QPagedPaintDevice *output, const QRect &pageRect);
    // Prints the pages. progress is called before each page is drawn with
    // the number of records used so far; when it returns true the page is
    // finished and the run ends after it.
    void printPages(const std::function<bool(int)> &progress);
    // Closes the painter, which completes the output.
    bool end();

    int pagesPrinted() const { return m_pagesPrinted; }

private:
    // Binds the page and its block references to the records from next on;
    // returns the index of the first record the page left unused.
    int bindPage(CREPage *page, int next, int pageNumber);
    void drawPage(CREPage *page, const QRect &pageRect);

    CReportPE *m_document; // not owned
    CDataFile *m_file;     // not owned
    QList<int> m_records;
    QPagedPaintDevice *m_output = nullptr;
    QPainter m_painter;
    QImage m_picture;
    QRect m_pageRect;
    int m_pagesPrinted = 0;
};

#endif // REPORTPRINTJOB_H
