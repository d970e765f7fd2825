#ifndef RATINGWIDGET_H
#define RATINGWIDGET_H

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

// Editor of Rating fields: a row of stars, set from 0 to the maximum by a
// click; while the mouse is over an editable editor, a marker shows on every
// star up to the mouse. The stars are squares of side height - 8 pixels; an
// editor too low to show them (8 pixels or less) draws no stars and ignores
// the mouse.
class CRatingWidget : public QWidget
{
    Q_OBJECT
public:
    CRatingWidget(bool *ctrlFlag, QWidget *parent);

    bool m_editable;
    QColor m_starColor;
    // Stars filled with (144, 186, 36) instead of m_starColor.
    bool m_fixedGreen;
    QList<QPointF> m_starPolygon;   // in the unit square
    QList<QPointF> m_markerPolygon; // in the unit square
    int m_starCount;
    int m_maxStarCount;
    int m_hoverPos;
    bool *m_ctrlFlag;

    void starRating(int count, int maximum);

    // Side of one star: height - 8; 0 or less when there is no room.
    int starSize() const { return height() - 8; }
    // The number of stars a mouse at x (widget coordinates) points at,
    // 0 .. maximum; 0 when there is no room for stars.
    int hoverPosition(int x) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

#endif // RATINGWIDGET_H
