#ifndef REPORTRUNSTATE_H
#define REPORTRUNSTATE_H

#include <QList>
#include <QString>

class CPartFile;
class QEventLoop;
class QPainter;
class QPrinter;
class QWebPage;

// What a report, an item-page run or a long export keeps while it runs.
// The controller holds it as a base, so the report commands and the tests
// reach it by its member names.
struct CReportRunState
{
    // Table rows chosen by an item command for a report, and the position of
    // the next one to print.
    QList<int> m_reportRows;
    int m_reportRowPos = 0;
    // Set by a Cancel; long exports and reports read it between rows.
    bool m_stopReport = false;
    // Pages of the PDF table one thread draws before the ranges are joined
    // (0: the table's own choice; tests make it small to join short tables).
    int m_tablePagesPerPart = 0;

    // The off-screen page that item pages are rendered from (made at first use).
    QWebPage *m_pdfPage = nullptr;
    // An item-page run (m_reportRows: the item positions in page order,
    // m_reportRowPos: how many are drawn),
    // the printer and the painter open on it (null outside a run), the PDF
    // file (empty for a print preview), the file beside it the pages go into
    // until the run ends whole, and the loop a preview waits in.
    QPrinter *m_reportPrinter = nullptr;
    QPainter *m_reportPainter = nullptr;
    QString m_reportFileName;
    CPartFile *m_reportPart = nullptr;
    QEventLoop *m_reportLoop = nullptr;
    // True from the first item's load until the run ends; loads outside a
    // run are ignored.
    bool m_reportRunning = false;
};

#endif // REPORTRUNSTATE_H
