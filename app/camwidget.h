#ifndef CAMWIDGET_H
#define CAMWIDGET_H

#include <QImage>
#include <QWidget>

#include <atomic>

class CAppSettings;
class CTranslate;
class QComboBox;
class QLabel;
class QPaintEvent;
class QToolButton;

// The camera page's photo widget: a live preview of the chosen camera and a
// Capture button that hands a copy of the latest full-size frame to the entry
// form. Frames arrive on the capture thread (getFrame) and are shown on the
// GUI thread (setFrame). Only one camera widget receives frames at a time:
// the one built or started last.
class CCamWidget : public QWidget
{
    Q_OBJECT
public:
    CCamWidget(CAppSettings *settings, QWidget *parent);
    ~CCamWidget() override;

    CAppSettings *settings;
    CTranslate *translate;
    QImage lastFrame;
    QLabel *preview;
    QLabel *cameraLabel;
    QWidget *frame;
    QToolButton *onButton;
    QToolButton *offButton;
    QToolButton *captureButton;
    QComboBox *cameraList;
    bool running;
    // Set while setFrame works; read on the capture thread.
    std::atomic<bool> busy;

    // Capture thread: passes the frame on to setFrame unless busy.
    void getFrame(QImage frame);
    // Shows the blank (white) preview.
    void resCam();

signals:
    // A new picture; the receiver owns it and deletes it.
    void imageCaptured(QImage *picture);
    void getFrameEvent(QImage frame);

public slots:
    void setFrame(QImage frame);
    void OnStartCam();
    void OnStopCam();
    void OnCaptureCam();

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif // CAMWIDGET_H
