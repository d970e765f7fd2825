#ifndef MODLABEL_H
#define MODLABEL_H

#include <QColor>
#include <QLabel>
#include <QPoint>

class QMouseEvent;

// A label that reports presses and drags: the spectrum, the value strip and
// the basic colour cells of the colour dialog.
class CModLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CModLabel(QWidget *parent = nullptr);

    quint32 m_rgb;   // the colour a basic colour cell reports (ARGB)
    bool m_pressed;  // a button went down here and is not yet released

signals:
    // The press or drag position in the label's coordinates (may lie outside
    // while dragging).
    void signalClick(QPoint pos);
    // The cell's colour, on a press.
    void signalClick(QColor &color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

#endif // MODLABEL_H
