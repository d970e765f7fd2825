#ifndef CAMBASEWIDGET_H
#define CAMBASEWIDGET_H

#include <QImage>
#include <QWidget>

#include <atomic>

#include "settings/appstyle.h"

class CAppSettings;
class CTranslate;
class QComboBox;
class QLabel;
class QPaintEvent;
class QToolButton;

// What the camera widgets share: a 320-pixel-wide live preview of the chosen
// camera, On and Off buttons and the camera chooser. Frames arrive on the
// capture thread (getFrame) and are shown on the GUI thread by the widget's
// own setFrame. Only one camera widget receives frames at a time: the one
// built or started last.
class CCamBaseWidget : public QWidget
{
    Q_OBJECT
public:
    ~CCamBaseWidget() override;

    CAppSettings *settings;
    CTranslate *translate;
    QImage lastFrame;
    QLabel *preview;
    QLabel *cameraLabel;
    QWidget *frame;
    QToolButton *onButton;
    QToolButton *offButton;
    QComboBox *cameraList;
    bool running;
    // Set while setFrame works; read on the capture thread.
    std::atomic<bool> busy;

    // Capture thread: passes the frame on to setFrame unless busy.
    void getFrame(QImage frame);
    // Shows the blank (white) preview.
    void resCam();
    // On needs a chosen camera; Off and the widget's own live buttons
    // (Capture) need a running one.
    void updateCamButtons();

signals:
    void getFrameEvent(QImage frame);

public slots:
    void OnStartCam();
    void OnStopCam();

protected:
    // Makes the widget the receiver of the capture bridge's kind mode and
    // builds the 320 x previewHeight preview with the On and Off buttons.
    CCamBaseWidget(CAppSettings *settings, int mode, int previewHeight, QWidget *parent);

    // A button in the column right of the preview, top edge at y.
    QToolButton *addCamButton(const QString &text, const QString &iconFile, int y);
    // Gives widget the camera dialog's sheet of kind type (when there is a style).
    void styleWidget(QWidget *widget, WidgetType type);
    // Builds the camera chooser below the preview, styles and connects the
    // shared controls. Called after the widget's own controls, which keeps
    // them before the chooser in the focus order.
    void addCameraList();
    // After this no frame reaches the widget.
    void releaseFrames();
    // Buttons that work on a running camera only.
    QList<QToolButton *> m_liveButtons;

    void paintEvent(QPaintEvent *event) override;

private:
    int m_mode;
};

#endif // CAMBASEWIDGET_H
