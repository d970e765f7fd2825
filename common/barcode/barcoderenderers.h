#ifndef BARCODERENDERERS_H
#define BARCODERENDERERS_H

#include <QColor>
#include <QImage>
#include <QString>

// Renderers of the linear symbologies: each paints the symbol string of its
// encoder module by module (2 pixels per module) on a white canvas, bars and
// human-readable text in barCodeColor, and returns an image as wide as the
// symbol. A character without a table entry draws nothing and takes no width.

// Colour of bars and text of the barcode being rendered (black at start).
extern QColor barCodeColor;

QImage barEnaCodeToQimageEAN(const char *symbols, int length);     // EAN-8, EAN-13, UPC-A
QImage barEnaCodeToQimageUNA(const char *symbols, int length);     // MSI
QImage barEnaCodeToQimagePostNet(const char *symbols, int length); // Postnet, 20 pixels high
QImage barCodeToQimageCode128(const char *symbols, int length);
QImage barCodeToQimageCode93(const char *symbols, int length);
QImage barCodeToQimageCodabar(const char *symbols, int length);
QImage barCodeToQimageCode39(const char *symbols, int length);
// Module values 0/1, their count, and the text whose digits are printed below.
QImage barCodeToQimageInterleaved2of5(const char *modules, int count, const QString &text);

// The table renderers as above, but painted on a canvas of fixed width and
// then cut to the symbol (what the symbol looked like on the old 5000-pixel
// canvas). Type as in barcodeimage.h: 1-6, 8, 10.
QImage renderTableBarcodeOnCanvas(int type, const char *symbols, int length, int canvasWidth);

#endif // BARCODERENDERERS_H
