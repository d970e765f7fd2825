#ifndef REPORTPE_H
#define REPORTPE_H

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <functional>

class CAppSettings;
class CDataFile;
class CDrawMode;
class CREPage;
class CREPageItem;
class CStyle;
class CTranslate;
class QDataStream;
class QMouseEvent;
class QMimeData;
class QPainter;
class QTimer;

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

    // One running fade of a selection tracker.
    struct STrackerAnim
    {
        int remaining = 0;       // frames still to show
        int frames = 0;          // length of the fade
        bool fadeIn = false;
        CREPageItem *item = nullptr; // a frame of the current page, borrowed
    };
    struct SAnimStruct
    {
        QList<STrackerAnim *> list; // owned
    };

    // What the mouse is doing to the current item.
    enum MouseState { Idle = 0, PanContent = 1, MoveFrame = 2, Rotate = 3, Scale = 4, ResizeBox = 12 };

    // Asks the yes/no question before deleting; true means yes. The window
    // layer installs the common message box (installReportQuestions);
    // without one nothing is deleted.
    typedef std::function<bool(const QString &title, const QString &text, CAppSettings *settings,
                               QWidget *parent)> Asker;
    static void setAsker(const Asker &asker);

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

    // The whole document to and from a report file or card template: 0 when
    // done, -1 when nothing could be written or the stream was refused
    // (a wrong marker leaves the content and no current page; a newer or
    // damaged file leaves a new document).
    int save(QDataStream &out);
    int load(QDataStream &in);

    // Recomputes the scroll ranges and grid steps, then repaints.
    void updateView();
    // Asks, then deletes the selected objects of the current page.
    void deleteSelectedItems();
    // Paints what the viewport shows (the paint handler's work).
    void renderView(QPainter &painter);
    // The drop handler's work, callable without a drag: true when taken.
    bool dropPayload(const QMimeData *data, QPoint pos, QObject *source);
    // Drops are taken from widgets of this program only.
    static bool acceptsSource(const QObject *source);
    // Moves p to the nearest grid point when on is 1.
    QPointF snapPoint(QPointF p, int on) const;
    int mouseState() const { return m_mouseState; }
    // Ends a drag at point (page units), as the release does.
    void mouseProcessEvent(QMouseEvent *event, bool finish);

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
    SAnimStruct fades;

signals:
    void itemDropped(QPoint pos);
    void selectionChanged();

public slots:
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomNormal();
    void OnGrid();
    void OnSnap();
    void OnBoundaries();
    void moveToFrontSelItems();
    void moveToBackSelItems();
    // The fade timer's timeout: the next fade frame.
    void OnFadeTimer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateScrollRanges();
    // Moves the selected frames, in page order, to the end (front) or the
    // start (back) of the page's drawing order.
    void moveSelectedToEnd(bool front);
    void drawPageFrame(QPainter &painter, const QRectF &pageRect);
    void drawTrackers(QPainter &painter, const QTransform &view);
    // Drops the fades of item (all fades for none).
    void dropFades(CREPageItem *item);
    void queueFade(CREPageItem *item, bool fadeIn);
    void recordStart(CREPageItem *item, QPointF press);
    void scaleByHandle(QPointF point);
    void rotateByDrag(QPointF point, bool finish);
    QPointF toPage(QPointF viewPos);

    QTimer *m_fadeTimer = nullptr;
    int m_mouseState = Idle;
    CREPageItem *m_current = nullptr;   // borrowed
    QTransform m_startTransform;
    double m_startRotation = 0;
    QPainterPath m_startShape;
    QPointF m_pressPoint;
    QRectF m_startRect;
    int m_handle = 0;
    QPointF m_lastPoint;

    // Adds a frame of size w x h owning content at the view point.
    CREPageItem *placeItem(CREPageItem *content, QPoint viewPos, double w, double h);
};

#endif // REPORTPE_H
