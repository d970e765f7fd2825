#ifndef CAMWIDGET_H
#define CAMWIDGET_H

#include "pictures/cambasewidget.h"

// The camera page's photo widget: a live preview of the chosen camera and a
// Capture button that hands a copy of the latest full-size frame to the entry
// form.
class CCamWidget : public CCamBaseWidget
{
    Q_OBJECT
public:
    CCamWidget(CAppSettings *settings, QWidget *parent);

    QToolButton *captureButton;

signals:
    // A new picture; the receiver owns it and deletes it.
    void imageCaptured(QImage *picture);

public slots:
    void setFrame(QImage frame);
    void OnCaptureCam();
};

#endif // CAMWIDGET_H
