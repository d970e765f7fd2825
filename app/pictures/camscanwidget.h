#ifndef CAMSCANWIDGET_H
#define CAMSCANWIDGET_H

#include <QRect>

#include "pictures/cambasewidget.h"

class QCheckBox;
namespace zbar {
struct zbar_image_scanner_s;
struct zbar_image_s;
}

// The online add dialog's barcode scanner: a live (optionally mirrored)
// preview of the chosen camera; every frame shown is scanned for barcodes in
// its centre region and each decoded text is emitted with codeReady().
class CCamScanWidget : public CCamBaseWidget
{
    Q_OBJECT
public:
    CCamScanWidget(CAppSettings *settings, QWidget *parent);
    ~CCamScanWidget() override;

    QCheckBox *mirrorBox;
    zbar::zbar_image_scanner_s *scanner;
    zbar::zbar_image_s *scanImage;

    // The part of a width x height frame that is scanned (the centre half in
    // each direction); empty for frames too small to scan.
    static QRect scanArea(int width, int height);
    // The text of the last decodable symbol in the scan area of frame, or
    // an empty text.
    QString scanFrame(const QImage &frame);

signals:
    void codeReady(QString code);

public slots:
    void setFrame(QImage frame);
};

#endif // CAMSCANWIDGET_H
