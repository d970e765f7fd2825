#ifndef TEPAGEITEMHANDLE_H
#define TEPAGEITEMHANDLE_H

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

// One of the eight resize handles of a canvas item. It lives beside the item
// on the canvas (its parent is the item's parent), sits centred on a point of
// the item's frame and resizes the item in grid steps while dragged.
class CTEPageItemHandle : public QWidget
{
    Q_OBJECT
public:
    enum Type { TopLeft = 0, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

    CTEPageItemHandle(QWidget *item, Type type);

    QSize m_grid;
    QWidget *m_item;
    Type m_type;
    QPoint m_pressPos;  // canvas coordinates of the last left press
    QRect m_startRect;  // the item's geometry at that press

    // Sets widget's geometry unless the size passes its maximum; sizes below
    // the minimum (at least two grid steps) keep the requested far edge.
    void trySetGeometry(QWidget *widget, int x, int y, int w, int h);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void resizeItem(const QPoint &cursor);
};

#endif // TEPAGEITEMHANDLE_H
