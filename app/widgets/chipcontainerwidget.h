#ifndef CHIPCONTAINERWIDGET_H
#define CHIPCONTAINERWIDGET_H

#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>

class CAppSettings;
class CChipItem;
class QDrag;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMouseEvent;

// A field chip list: a narrow column of chips (CChipItem) that are dragged
// between lists of the same class with move semantics. While a drag hovers
// over the list an empty row (the gap, a null entry of m_items) opens where
// the chip would land and the other chips glide out of its way. The target
// makes a copy of the chip from the drag payload; the source destroys its
// chip once the move has succeeded.
//
// A family derives from this class, makes its own chips (createItem) and
// sets the switches below in its constructor:
//   m_keep         false: a pool list, which takes a drop and discards it;
//   m_acceptDrag   false: the list never takes a drag;
//   m_reportDragEnd emit signalDroped() when a drag from this list ends;
//   m_reportDrops  emit signalRel() after every drop on this list.
// Drops are taken only from a list of exactly the same class.
//
// Test seam: dropPayload() and prepareItemPlace() run the drop and the gap
// without a drag; setDragRunner() replaces the modal QDrag::exec of
// startDrag() (a real drag needs a display server).
class CChipContainerWidget : public QWidget
{
    Q_OBJECT
public:
    CChipContainerWidget(CAppSettings *settings, int rowHeight, int chipWidth, int chipHeight,
                         QWidget *parent);
    ~CChipContainerWidget() override;

    // The private drag type of every chip list.
    static const char *const kMimeType;

    // ---- Members ----
    CAppSettings *m_settings;   // handed to chips created by drops
    QPoint m_pressPos;          // last left-button press, list coordinates
    QList<CChipItem *> m_items; // display order; a null entry is the gap
    int m_rowHeight;
    int m_chipWidth;
    int m_chipHeight;
    double m_chipScale;         // the text scale the chips are drawn at (1 unless scaleChips)
    bool m_keep;
    bool m_acceptDrag;
    bool m_reportDragEnd;
    bool m_reportDrops;

    // Draws the list at a text scale: rows, chips and their pictures grow
    // by it (the chips' text follows the window's sheet).
    void scaleChips(double scale);
    // Lays the list out: its size ((entries + 1) rows, at least the viewport)
    // and every chip's target (6, row * row height + 4).
    void updateContainer();
    // The target of one chip; a chip without a timer jumps there at once.
    void calcItemPos(CChipItem *item, int row);
    // Removes the gap and, for a point strictly inside the list, opens one at
    // row y / row height (appended past the end).
    void prepareItemPlace(int x, int y);
    // Takes the gap out of the items list.
    void removeGap();
    // Index of the gap, -1 when there is none.
    int gapIndex() const;
    // Drags the chip under the press position.
    void startDrag();

    // The drop of a payload at pos, as dropEvent runs it; source is the drag's
    // source. Returns true when the list accepted it (the move succeeds).
    bool dropPayload(const QMimeData *data, const QPoint &pos, QObject *source);
    // Whether a drag of this data may enter the list.
    bool acceptsData(const QMimeData *data) const;
    // Whether drops from source are taken: a list of exactly this class.
    virtual bool acceptsSource(const QObject *source) const;

    // Replaces QDrag::exec for every chip list (an empty function restores it).
    typedef std::function<Qt::DropAction(QDrag *drag, CChipContainerWidget *source)> DragRunner;
    static void setDragRunner(const DragRunner &runner);

public slots:
    // Re-emits itemSel; chips created by drops are connected to it.
    void OnItemSel(void *item);

signals:
    // A chip of this list was pressed, or null after a drop on this list.
    void itemSel(void *item);
    // A drag from this list has ended, whatever its outcome.
    void signalDroped();
    // A drop on this list was handled, accepted or refused.
    void signalRel();

protected:
    // A new empty chip of the family, a child of this list.
    virtual CChipItem *createItem() = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    Qt::DropAction runDrag(QDrag *drag);
};

#endif // CHIPCONTAINERWIDGET_H
