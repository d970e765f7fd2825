#ifndef BARCODERENDERERS_H
#define BARCODERENDERERS_H

#include <QColor>
#include <QImage>
#include <QString>

// Renderers of the linear symbologies: each paints the symbol string of its
// encoder module by module (2 pixels per module) on a white canvas, bars and
// human-readable text in the given colour, and returns an image as wide as
// the symbol. A character without a table entry draws nothing and takes no
// width. They share no state but the symbol tables, built once on first use:
// several threads may render at once.

QImage barEnaCodeToQimageEAN(const char *symbols, int length, const QColor &color);     // EAN-8, EAN-13, UPC-A
QImage barEnaCodeToQimageUNA(const char *symbols, int length, const QColor &color);     // MSI
QImage barEnaCodeToQimagePostNet(const char *symbols, int length, const QColor &color); // Postnet, 20 pixels high
QImage barCodeToQimageCode128(const char *symbols, int length, const QColor &color);
QImage barCodeToQimageCode93(const char *symbols, int length, const QColor &color);
QImage barCodeToQimageCodabar(const char *symbols, int length, const QColor &color);
QImage barCodeToQimageCode39(const char *symbols, int length, const QColor &color);
// Module values 0/1, their count, and the text whose digits are printed below.
QImage barCodeToQimageInterleaved2of5(const char *modules, int count, const QString &text,
                                      const QColor &color);

// The table renderers as above, but painted on a canvas of fixed width and
// then cut to the symbol (what the symbol looked like on the old 5000-pixel
// canvas). Type as in barcodeimage.h: 1-6, 8, 10.
QImage renderTableBarcodeOnCanvas(int type, const char *symbols, int length, int canvasWidth,
                                  const QColor &color);

#endif // BARCODERENDERERS_H
