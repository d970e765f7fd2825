#ifndef CAMSCANWIDGET_H
#define CAMSCANWIDGET_H

#include <QImage>
#include <QRect>
#include <QWidget>

#include <atomic>

class CAppSettings;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLabel;
class QPaintEvent;
class QToolButton;
namespace zbar {
struct zbar_image_scanner_s;
struct zbar_image_s;
}

// The online add dialog's barcode scanner: a live (optionally mirrored)
// preview of the chosen camera; every frame shown is scanned for barcodes in
// its centre region and each decoded text is emitted with codeReady().
class CCamScanWidget : public QWidget
{
    Q_OBJECT
public:
    CCamScanWidget(CAppSettings *settings, QWidget *parent);
    ~CCamScanWidget() override;

    CAppSettings *settings;
    CTranslate *translate;
    QImage lastFrame;
    QLabel *preview;
    QLabel *cameraLabel;
    QWidget *frame;
    QToolButton *onButton;
    QToolButton *offButton;
    QComboBox *cameraList;
    QCheckBox *mirrorBox;
    zbar::zbar_image_scanner_s *scanner;
    zbar::zbar_image_s *scanImage;
    bool running;
    // Set while setFrame works; read on the capture thread.
    std::atomic<bool> busy;

    // Capture thread: passes the frame on to setFrame unless busy.
    void getFrame(QImage frame);
    // Shows the blank (white) preview.
    void resCam();

    // The part of a width x height frame that is scanned (the centre half in
    // each direction); empty for frames too small to scan.
    static QRect scanArea(int width, int height);
    // The text of the last decodable symbol in the scan area of frame, or
    // an empty text.
    QString scanFrame(const QImage &frame);

signals:
    void codeReady(QString code);
    void getFrameEvent(QImage frame);

public slots:
    void setFrame(QImage frame);
    void OnStartCam();
    void OnStopCam();

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif // CAMSCANWIDGET_H
