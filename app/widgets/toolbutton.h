#ifndef TOOLBUTTON_H
#define TOOLBUTTON_H

#include <QToolButton>

class QEvent;

// A tool button that tells its owner when the mouse enters or leaves it, so
// the owner can swap its picture for a hover picture. It only signals: the
// base handlers are not called.
class CToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CToolButton(QWidget *parent = nullptr);

signals:
    void signalEnterEvent();
    void signalLeaveEvent();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

#endif // TOOLBUTTON_H
