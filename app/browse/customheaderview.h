#ifndef CUSTOMHEADERVIEW_H
#define CUSTOMHEADERVIEW_H

#include <QHeaderView>
#include <QVector>

class QFontMetrics;
class QMouseEvent;

// The column header of the item table: reports every mouse press after its
// own handling (sort clicks, section moves), so the controller can open its
// column menu on a right click.
class CCustomHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CCustomHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    // The width a section needs to show its whole title beside the sort
    // indicator: the title in the header's font, bold (the sections of a
    // selected row draw it so), centred in the label the indicator leaves.
    int titleWidth(int logicalIndex) const;
    // The font titles are measured in: the header's, bold.
    QFont titleFont() const;
    // titleWidth of every section, by logical index (the indicator's place
    // and the font are looked up once).
    QVector<int> titleWidths() const;

signals:
    void mousePressEventSignal(QMouseEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Where the style puts the sort indicator in a wide section.
    QRect sortIndicatorRect() const;
    // titleWidth given that place and the bold font's metrics.
    int titleWidth(int logicalIndex, const QRect &arrow, const QFontMetrics &bold) const;
};

#endif // CUSTOMHEADERVIEW_H
