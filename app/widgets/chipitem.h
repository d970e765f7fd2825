#ifndef CHIPITEM_H
#define CHIPITEM_H

#include <QString>
#include <QWidget>

class CAppSettings;
class QDataStream;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QPixmap;
class QTimerEvent;

// One chip of a field chip list: a small picture tile that glides to its
// place in its list and is dragged between lists. The chip families of the
// layout manager, the statistics settings, the report wizard and the quick
// cards creator derive from it and add what their chips carry (the drag
// payload) and, where they differ, how a chip is painted.
//
// Every chip runs a 30 ms glide timer from its first placement until it is
// destroyed; each tick covers half the remaining way (at least one pixel).
// A pool chip (one that stays in its list when dragged out) stops gliding for
// good once it has reached its place.
class CChipItem : public QWidget
{
    Q_OBJECT
public:
    CChipItem(CAppSettings *settings, QWidget *parent);
    ~CChipItem() override;

    // ---- Members shared by every family ----
    QString m_text;          // drawn on the chip
    bool m_selected;         // the owner's current selection; drawn red
    bool m_pool;             // stays in its list when dragged out
    bool m_parked;           // a pool chip that has arrived; never moves again
    int m_timerId;           // the glide timer, -1 while none runs
    CAppSettings *m_settings; // not owned; gives the chip picture
    int m_targetX;           // where the chip is to stand in its list
    int m_targetY;
    // A family may stop the glide timer whenever its chip stands still (and
    // start it again when the chip gets a new target) instead of keeping it
    // running for the chip's whole life.
    bool m_timerOnlyWhileMoving;
    bool m_placed;           // the chip has had its first placement
    double m_scale;          // the chip picture's scale (its list's text scale)

    // Sets the target; a chip without a running timer jumps there and starts
    // its timer, one with a timer glides there.
    void setPos(int x, int y);
    // One glide tick (what the timer does every 30 ms).
    void glideStep();

    // The drag payload: the family's fields in its own order. readPayload
    // returns false when the data is short or damaged.
    virtual void writePayload(QDataStream &out) const = 0;
    virtual bool readPayload(QDataStream &in) = 0;

    // Paints the chip: the text red when selected, blue otherwise; with
    // background the style's chip picture first. A family that paints its
    // chips otherwise overrides this one (and adds "using CChipItem::drawItem;"
    // to keep the picture overload visible).
    virtual void drawItem(QPainter *painter, bool background);
    // The drag picture: a copy of the chip picture with the chip painted on.
    void drawItem(QPixmap *pixmap);
    // The picture a chip is painted on.
    virtual QPixmap chipPicture() const;

    // Pen colours of the text.
    static const QColor kSelectedColor;
    static const QColor kNormalColor;

signals:
    // Emitted with the chip itself on every mouse press.
    void itemSel(void *item);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void stopIdleTimer();
};

#endif // CHIPITEM_H
