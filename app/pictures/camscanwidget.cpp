/*
 * Shows the camera preview and looks for a code in the middle of each frame it handles. Frames
 * pass from getFrame to setFrame, which scales a copy for display, draws corner marks on it and
 * hands the untouched picture to scanFrame. There the part given by scanArea is turned grey and
 * passed to ZBar, and a code that is found goes out through codeReady. The scanner and one ZBar
 * image are made once and reused for every scan.
 */
#include "pictures/camscanwidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <zbar.h>

#include "pictures/capturebridge.h"
#include "settings/translate.h"

using namespace zbar;

namespace {
// The grey value the scanner reads: (11 red + 16 green + 5 blue) / 32, as an
// opaque grey pixel.
inline QRgb greyPixel(QRgb pixel)
{
    // The weights add up to 32, so the shift by 5 keeps the result within 0 to 255: white stays
    // 255 and pure red gives 2805 / 32, cut to 87.
    const int g = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) >> 5;
    return qRgb(g, g, g);
}
}

CCamScanWidget::CCamScanWidget(CAppSettings *settings_, QWidget *parent)
    : CCamBaseWidget(settings_, CaptureToScanner, 200, parent),
      scanner(nullptr),
      scanImage(nullptr)
{
    mirrorBox = new QCheckBox(CTranslate::t("Mirror"), this);
    mirrorBox->setGeometry(340, 110, 60, 25);
    mirrorBox->setChecked(true);
    addCameraList();

    // The library's default configuration: nothing is changed.
    scanner = zbar_image_scanner_create();
    scanImage = zbar_image_create();
    zbar_image_set_format(scanImage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(scanImage, 800, 600);

    styleWidget(mirrorBox, 18);

    // getFrame runs on the capture thread, and setFrame touches widgets, so the call must be
    // queued to the GUI thread.
    connect(this, &CCamScanWidget::getFrameEvent, this, &CCamScanWidget::setFrame,
            Qt::QueuedConnection);
    resCam();
}

CCamScanWidget::~CCamScanWidget()
{
    // No frame may come in while the scanner goes.
    releaseFrames();
    zbar_image_scanner_destroy(scanner);
    zbar_image_destroy(scanImage);
}

QRect CCamScanWidget::scanArea(int W, int H)
{
    // Below 2 pixels there is no half to look at (and the ratios divide by 0).
    if (W < 2 || H < 2)
        return QRect();
    // For even sizes s is 2 and dx and dy are 0, leaving the middle half: 640 x 480 gives 320 x
    // 240 at (160, 120). Odd sizes round down: 5 x 4 gives 2 x 2 at (1, 1).
    const int hw = W / 2;
    const int hh = H / 2;
    const double s = std::max(double(W) / hw, double(H) / hh);
    const int dx = std::abs(int((W - hw * s) * 0.5));
    const int dy = std::abs(int((H - hh * s) * 0.5));
    const int left = int(W / 4 + dx / s);
    const int top = int(H / 4 + dy / s);
    const int width = int(int(W * 0.5 * s - 2 * dx) / s);
    const int height = int(int(H * 0.5 * s - 2 * dy) / s);
    return QRect(left, top, width, height).intersected(QRect(0, 0, W, H));
}

// Returns an empty string when nothing is found; with several codes in the area the last one
// listed wins.
QString CCamScanWidget::scanFrame(const QImage &picture)
{
    const QRect area = scanArea(picture.width(), picture.height());
    if (area.isEmpty())
        return QString();
    // Both formats hold one QRgb per pixel, which the copy loop relies on.
    const QImage source = picture.format() == QImage::Format_ARGB32
                                  || picture.format() == QImage::Format_RGB32
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32);
    // Only the scan area is turned grey: the rest of the frame is never read.
    QImage crop(area.size(), QImage::Format_ARGB32);
    if (source.isNull() || crop.isNull())
        return QString();
    for (int y = 0; y < area.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(source.constScanLine(area.top() + y))
                           + area.left();
        QRgb *to = reinterpret_cast<QRgb *>(crop.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            to[x] = greyPixel(from[x]);
    }

    const qint64 bytes = qint64(crop.bytesPerLine()) * crop.height();
    zbar_image_set_format(scanImage, zbar_fourcc('B', 'G', 'R', '4'));
    zbar_image_set_size(scanImage, unsigned(crop.bytesPerLine() / 4), unsigned(crop.height()));
    // ZBar gets a pointer to crop's pixels and no cleanup handler, so crop keeps ownership and
    // must outlive the scan.
    zbar_image_set_data(scanImage, crop.constBits(), (unsigned long)bytes, nullptr);
    zbar_image_t *grey = zbar_image_convert(scanImage, zbar_fourcc('Y', '8', '0', '0'));
    QString code;
    if (grey) {
        zbar_scan_image(scanner, grey);
        const zbar_symbol_set_t *results = zbar_image_scanner_get_results(scanner);
        if (results) {
            // Holds the symbols through the recycling below; the matching -1 lets them go.
            zbar_symbol_set_ref(results, 1);
            for (const zbar_symbol_t *symbol = zbar_symbol_set_first_symbol(results); symbol;
                 symbol = zbar_symbol_next(symbol)) {
                // Skips entries that are not a fully decoded symbol.
                if (zbar_symbol_get_type(symbol) <= ZBAR_PARTIAL)
                    continue;
                code = QString::fromLatin1(zbar_symbol_get_data(symbol),
                                           int(zbar_symbol_get_data_length(symbol)));
            }
        }
        zbar_image_scanner_recycle_image(scanner, scanImage);
        if (results)
            zbar_symbol_set_ref(results, -1);
        zbar_image_destroy(grey);
    }
    // The scan image must not keep pointing at the crop's pixels.
    zbar_image_set_data(scanImage, nullptr, 0, nullptr);
    return code;
}

void CCamScanWidget::setFrame(QImage picture)
{
    // Drops frames still queued after the camera was stopped. Leaving before busy is set means it
    // cannot stay set.
    if (!running || picture.isNull())
        return;
    busy = true;
    lastFrame = picture;

    QImage shown = picture.scaled(320, 240, Qt::KeepAspectRatio, Qt::FastTransformation);
    if (mirrorBox->isChecked())
        shown = shown.mirrored(true, false);
    if (shown.format() != QImage::Format_ARGB32 && shown.format() != QImage::Format_RGB32)
        shown = shown.convertToFormat(QImage::Format_ARGB32);
    {
        // The inner block ends the painter before shown is turned into a pixmap. For a 640 x 480
        // frame the scan area appears at x 80 to 240 and y 60 to 180, so the marks match its sides
        // and lie 10 pixels above and below it.
        QPainter painter(&shown);
        painter.setPen(QColor(0, 255, 0));
        painter.drawLine(80, 50, 80, 70);
        painter.drawLine(80, 190, 80, 170);
        painter.drawLine(240, 50, 240, 70);
        painter.drawLine(240, 190, 240, 170);
        painter.drawLine(80, 50, 90, 50);
        painter.drawLine(240, 190, 230, 190);
        painter.drawLine(240, 50, 230, 50);
        painter.drawLine(80, 190, 90, 190);
    }

    // Scans the original picture, without mirroring, scaling or marks.
    const QString code = scanFrame(picture);
    if (!code.isEmpty())
        emit codeReady(code);

    preview->setPixmap(QPixmap::fromImage(shown));
    busy = false;
}
