#ifndef REPORTPE_H
#define REPORTPE_H

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVector>

class CAppSettings;
class CDataFile;
class CDrawMode;
class CREPage;
class CREPageItem;
class CStyle;
class CTranslate;

// A report document: reports of pages, reusable blocks and the objects placed
// on them. The same object is the page editor widget that shows the current
// page; the document side lives here, the view side in the editor files.
class CReportPE : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // One report: its pages in order.
    struct SPReport
    {
        QVector<CREPage *> pages; // owned
    };

    // Pixels between the viewport's edge and the page.
    static constexpr int viewMargin = 10;

    CReportPE(CDataFile *file, CAppSettings *settings, QWidget *parent = nullptr);
    ~CReportPE() override;

    // Starts over with one report of one empty "Untitled" page.
    void newReport();
    // Deletes every report, page and block; no current page afterwards.
    void clear();

    // Objects placed at a viewport point on the current page; each returns
    // the content item (none when nothing was added).
    CREPageItem *addDataItem(QString text, QPoint viewPos, QSize size);
    CREPageItem *addImageItem(QImage &picture, QPoint viewPos);
    CREPageItem *addBlockItem(CREPage *block, QPoint viewPos);

    CREPage *addBlock(QSizeF size, QString name);
    CREPage *addPage(QSizeF size, QString name);

    // The text by which block references name a block while in memory.
    static QString blockKey(const CREPage *block);

    // Page units to viewport pixels: the offset, and offset plus zoom.
    QPointF calcDocViewTranslate();
    QTransform calcDocViewTransform();

    CDataFile *file = nullptr;          // borrowed
    CAppSettings *settings = nullptr;   // borrowed
    CTranslate *translation = nullptr;  // borrowed
    QString reportName;
    QString fileName;
    CStyle *style = nullptr;            // owned
    CDrawMode *drawMode = nullptr;      // owned
    int gridOn = 1;
    int snapOn = 1;
    double gridStepX = 10;
    double gridStepY = 10;
    double zoom = 0.75;
    QPointF dropPoint;
    CREPage *currentPage = nullptr;     // borrowed
    QVector<SPReport *> reports;        // owned
    QVector<CREPage *> blocks;          // owned

signals:
    void itemDropped(QPoint pos);
    void selectionChanged();

private:
    // Adds a frame of size w x h owning content at the view point.
    CREPageItem *placeItem(CREPageItem *content, QPoint viewPos, double w, double h);
};

#endif // REPORTPE_H
