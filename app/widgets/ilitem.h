#ifndef ILITEM_H
#define ILITEM_H

#include <QImage>
#include <QString>
#include <QWidget>

class CAppSettings;
class CREPage;
class QMouseEvent;
class QPaintEvent;
class QTimerEvent;

// One tile of an icon list: a picture with a text and an optional corner
// text. It glides to its place in its list: every 30 ms tick covers half the
// remaining way, rounded up.
class CILItem : public QWidget
{
    Q_OBJECT
public:
    CILItem(CAppSettings *settings, QWidget *parent);
    ~CILItem() override;

    QString m_text;
    QString m_cornerText;       // drawn at the bottom right when not empty
    QImage *m_picture;          // the list's tile picture, shared; may be null
    bool m_selected;
    CREPage *m_page;            // the report page the tile stands for, or null
    int m_value;
    void *m_userData;           // the owner's object
    int m_timerId;              // the glide timer, -1 while none runs
    bool m_ghost;               // being dragged: does not glide
    CAppSettings *m_settings;   // not owned
    int m_targetX;
    int m_targetY;

    // Sets where the tile is to stand; a tile without a running timer jumps
    // there and starts gliding from then on.
    void setTarget(int x, int y);
    // One tick of the glide timer.
    void glideStep();

signals:
    // Emitted with the tile itself at the start of every press on it.
    void startDD(void *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
};

#endif // ILITEM_H
