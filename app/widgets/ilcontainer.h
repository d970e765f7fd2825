#ifndef ILCONTAINER_H
#define ILCONTAINER_H

#include <QList>
#include <QScrollArea>

class CILContainerWidget;
class CILItem;
class QResizeEvent;

// The scroll area of an icon list with its ordered tiles. While a tile is
// dragged over it, the list holds one gap (a null entry) where it would land.
class CILContainer : public QScrollArea
{
    Q_OBJECT
public:
    explicit CILContainer(QWidget *parent);

    static const int kSlotHeight = 64;
    static const int kItemWidth = 70;
    static const int kItemHeight = 60;

    // Where the tile at index i stands in the container widget.
    static QPoint slotPosition(int i);

    // Sizes the column and sends every tile towards its slot.
    void updateContainer();
    // Moves the gap under point (list coordinates of listWidget); a point
    // outside the column only removes it.
    void prepareItemPlace(QWidget *listWidget, int x, int y);
    // Index of the first gap, or -1.
    int gapIndex() const;

    CILContainerWidget *m_widget;
    QList<CILItem *> m_items;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

#endif // ILCONTAINER_H
