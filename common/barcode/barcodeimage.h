#ifndef BARCODEIMAGE_H
#define BARCODEIMAGE_H

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

// Barcode and QR pictures of a text. Types, as stored in report files:
// 0 QR Code, 1 Codabar, 2 Code 128 (set B), 3 Code 39, 4 Code 93, 5 EAN-13,
// 6 EAN-8, 7 Interleaved 2 of 5, 8 MSI, 9 Postnet, 10 UPC-A.
//
// Linear symbols: 2 pixels per module, 150 pixels high with the text below
// (Interleaved 2 of 5: 80, Postnet: 20 without text). QR: 10 by 10 pixels
// per module, no quiet zone. A null image means there is nothing to draw:
// a type outside 0..10, an empty text, data a QR symbol cannot hold.
//
// Images are kept in a cache by (type, text, colour), so a page painted
// again gets the same image without rendering: the cached calls are for the
// GUI thread only; renderBarcodeImage may run on any thread.
const int kBarcodeTypeCount = 11;

// The (cached) image of the text in the colour.
QImage drawBarcodeImage(const QString &text, int type, const QColor &color);
// The (cached) QR image of the text's UTF-8 bytes, level L.
QImage qrCodeImage(const QString &text, const QColor &color);

// Renders without looking at or filling the cache.
QImage renderBarcodeImage(const QString &text, int type, const QColor &color);
void clearBarcodeImageCache();

// The translated names of the types, in type order, for choosers.
QStringList barcodeTypeNames();

#endif // BARCODEIMAGE_H
