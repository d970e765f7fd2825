#ifndef CUSTOMHEADERVIEW_H
#define CUSTOMHEADERVIEW_H

#include <QHeaderView>

class QMouseEvent;

// The column header of the item table: reports every mouse press after its
// own handling (sort clicks, section moves), so the controller can open its
// column menu on a right click.
class CCustomHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CCustomHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

signals:
    void mousePressEventSignal(QMouseEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif // CUSTOMHEADERVIEW_H
