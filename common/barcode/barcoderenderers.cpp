/*
 * Paints symbol characters as bars, with the readable text below where the symbology has it. Most
 * symbologies share one painter: a lookup turns each character into a layout from the symbol
 * tables, one pass adds up the width, and a second paints. Postnet and Interleaved 2 of 5 have
 * painters of their own, as their bars follow other rules. Every canvas is painted strip by strip,
 * so the paint functions run once per strip and must give the same positions each time. The tables
 * are built before their first use and only read afterwards.
 */
#include "barcode/barcoderenderers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <functional>
#include <mutex>

#include "barcode/symboltables.h"

namespace {

const int kCanvasHeight = 150;
const int kBarBottom = 130;   // normal bars cover rows 0..130
const int kGuardBottom = 140; // guard-height bars
const int kTextTop = 130;
const int kTextBottom = 149;

// One symbol character as a table renderer paints it.
struct SSymbolLayout
{
    // Points into the symbol table and is not owned, so the table must not change while a layout
    // is in use.
    const unsigned char *modules = nullptr;
    int paintedModules = 0; // modules painted
    int moduleCount = 0;    // the entry's module count (text placement, EAN padding)
    int extraModules = 0;   // light modules after the painted ones (EAN text-only digits)
    int barBottom = kBarBottom;
    int gapAfter = 0; // pixels between characters (Codabar, Code 39)
    QString text;     // empty: none
    int textLeftPad = 0;  // text rectangle from x - moduleCount - textLeftPad
    int textRightPad = 0; // to x + textRightPad
    int alignment = Qt::AlignCenter;
};

using SymbolLookup = std::function<bool(int position, unsigned char symbol, SSymbolLayout &layout)>;

// The raster painter drops what lies beyond about 32,000 pixels from the
// device origin, so wide symbols are painted in strips, each through a view of
// the canvas memory and a painter shifted by whole pixels: the same pixels as
// one painter on one canvas. paint gets the strip's first and last column.
using StripPainter = std::function<void(QPainter &painter, int left, int right)>;

// Must stay even: modules are 2 pixels wide, and the Interleaved 2 of 5 painter starts a strip at
// module left / 2.
const int kStripWidth = 16384;

void paintInStrips(QImage &canvas, const StripPainter &paint)
{
    // A canvas 40,000 pixels wide gives the strips 0..16383, 16384..32767 and 32768..39999.
    for (int left = 0; left < canvas.width(); left += kStripWidth) {
        const int width = qMin(kStripWidth, canvas.width() - left);
        // The strip borrows the canvas memory, with the canvas's line length so that rows stay
        // aligned. The factor 4 is the bytes per pixel, so the canvas must have a 32-bit format.
        // The painter is declared after the strip and so ends before it does.
        QImage strip(canvas.bits() + static_cast<qsizetype>(left) * 4, width, canvas.height(),
                     canvas.bytesPerLine(), canvas.format());
        QPainter painter(&strip);
        painter.translate(-left, 0);
        paint(painter, left, left + width - 1);
    }
}

// Whether the columns first..last touch the strip (text may reach a few
// pixels beyond its box).
bool inStrip(int first, int last, int left, int right)
{
    const int margin = 64;
    // Something that crosses a strip border passes this test for both strips; each paints it whole
    // and clipping keeps its own part.
    return last + margin >= left && first - margin <= right;
}

QFont textFont()
{
    QFont font("Arial");
    // A size in pixels, not points, keeps the text in its 20 rows whatever the resolution of the
    // device.
    font.setPixelSize(18);
    return font;
}

// Paints the symbol characters left to right. canvasWidth 0 sizes the canvas
// to the symbol; the result is cut to the symbol's width plus 5 pixels.
QImage renderTableSymbols(const char *symbols, int length, const SymbolLookup &lookup, int canvasWidth,
                          const QColor &color)
{
    if (symbols == nullptr || length < 0)
        return QImage();
    // First pass: only the width is measured, in 64 bits, because a long symbol could overflow an
    // int. Characters without a table entry take no room, in this pass and in the painting below.
    // A symbol of length 0 still gives a white image 5 pixels wide.
    qint64 width = 0;
    SSymbolLayout layout;
    for (int i = 0; i < length; ++i) {
        layout = SSymbolLayout();
        if (lookup(i, static_cast<unsigned char>(symbols[i]), layout))
            width += 2 * (layout.paintedModules + layout.extraModules) + layout.gapAfter;
    }
    const qint64 resultWidth = width + 5;
    if (canvasWidth <= 0)
        canvasWidth = static_cast<int>(qMin<qint64>(resultWidth, INT_MAX));
    // The limit keeps the line length, 4 bytes per pixel, within an int.
    if (resultWidth > INT_MAX / 4)
        return QImage();
    QImage canvas(canvasWidth, kCanvasHeight, QImage::Format_ARGB32);
    if (canvas.isNull())
        return QImage();
    canvas.fill(Qt::white);
    const QFont font = textFont();
    const QColor white(Qt::white);
    paintInStrips(canvas, [&](QPainter &painter, int left, int right) {
        painter.setFont(font);
        SSymbolLayout symbol;
        int x = 0;
        // Each strip walks from the first character, since a position is known only by adding up
        // the widths before it. The walk ends 64 pixels past the strip, the same margin inStrip
        // uses.
        for (int i = 0; i < length && x - 64 <= right; ++i) {
            symbol = SSymbolLayout();
            if (!lookup(i, static_cast<unsigned char>(symbols[i]), symbol))
                continue;
            const int end = x + 2 * (symbol.paintedModules + symbol.extraModules);
            // Outside the strip only x moves on, by exactly what painting would have added; a
            // difference would shift the bars from one strip to the next.
            if (!inStrip(x, end, left, right)) {
                x = end + symbol.gapAfter;
                continue;
            }
            for (int m = 0; m < symbol.paintedModules; ++m) {
                // Two one-pixel lines from row 0 to the bar bottom, both included.
                painter.fillRect(QRect(x, 0, 2, symbol.barBottom + 1), symbol.modules[m] == 1 ? color : white);
                x += 2;
            }
            // The extra modules are not painted; the white of the canvas shows there.
            x += 2 * symbol.extraModules;
            if (!symbol.text.isEmpty()) {
                painter.setPen(color);
                // x is already at the character's right edge here. With the EAN pads of 4 and -3,
                // a digit of 7 modules covers x - 14 to x and its text box runs from x - 11 to x -
                // 3.
                const QRect box(QPoint(x - symbol.moduleCount - symbol.textLeftPad, kTextTop),
                                QPoint(x + symbol.textRightPad, kTextBottom));
                painter.drawText(box, symbol.alignment, symbol.text);
            }
            x += symbol.gapAfter;
        }
    });
    if (canvas.width() == resultWidth)
        return canvas;
    // Also reached when the given canvas is narrower than the symbol: the bars beyond it were not
    // painted, and copy fills those columns with transparent pixels.
    return canvas.copy(0, 0, static_cast<int>(resultWidth), kCanvasHeight);
}

// Builds the tables on first use, once: renderers on several threads then
// only read them.
void buildTablesOnce()
{
    static std::once_flag built;
    std::call_once(built, [] {
        // Tables that were filled before the first rendering are kept; the EAN list stands for all
        // of them in this test.
        if (symbUPCEANList.isEmpty())
            initializeSymbolMap();
    });
}

// Makes sure the tables exist; false when they stay empty.
template <typename Record>
bool tableReady(const QList<Record> &list)
{
    buildTablesOnce();
    return !list.isEmpty();
}

// EAN/UPC and MSI: the text value is a digit printed left-aligned below.
template <typename Record>
void setDigitLayout(const Record &entry, int storedModules, SSymbolLayout &layout)
{
    layout.modules = entry.modules;
    layout.moduleCount = entry.moduleCount;
    // The record stores at most storedModules modules. A larger count must not be read from the
    // array, so the rest becomes light space: a count of 9 with 7 stored paints 7 and skips 2.
    layout.paintedModules = qMin<int>(entry.moduleCount, storedModules);
    layout.extraModules = entry.moduleCount - layout.paintedModules;
    // The value 254 marks guard-height bars. Like other values above 127 it prints no text.
    layout.barBottom = entry.textValue == 254 ? kGuardBottom : kBarBottom;
    if (entry.textValue <= 127)
        layout.text = QString::number(entry.textValue);
    layout.textLeftPad = 4;
    layout.textRightPad = -3;
    layout.alignment = Qt::AlignLeft | Qt::AlignVCenter;
}

bool eanLookup(int, unsigned char symbol, SSymbolLayout &layout)
{
    const symbolToEAN *entry = findSymbol(symbUPCEANList, symbol);
    if (!entry)
        return false;
    setDigitLayout(*entry, 7, layout);
    return true;
}

bool msiLookup(int, unsigned char symbol, SSymbolLayout &layout)
{
    const symbolToUNI *entry = findSymbol(symbUNIList, symbol);
    if (!entry)
        return false;
    setDigitLayout(*entry, 12, layout);
    return true;
}

// Code 128 and Code 93: centred text character, not under start and the
// trailing check and stop characters.
template <typename Record>
bool setCharLayout(const Record *entry, int storedModules, bool printed, SSymbolLayout &layout)
{
    if (!entry)
        return false;
    // The entry belongs to the table list; the layout keeps a pointer to its modules, not a copy.
    layout.modules = entry->modules;
    layout.moduleCount = entry->moduleCount;
    layout.paintedModules = qMin<int>(entry->moduleCount, storedModules);
    if (printed && entry->textChar != 0)
        layout.text = QString(QChar(entry->textChar)); // Latin-1
    layout.textLeftPad = 4;
    layout.textRightPad = 3;
    return true;
}

SymbolLookup code128Lookup(int length)
{
    // The last two characters are check and stop. For the text "A" the length is 4, and only
    // position 1 is printed.
    return [length](int position, unsigned char symbol, SSymbolLayout &layout) {
        return setCharLayout(findSymbol(symbolTo128CodeList, symbol), 13,
                             position > 0 && position < length - 2, layout);
    };
}

SymbolLookup code93Lookup(int length)
{
    // Three characters follow the data here: two checks and the stop. "(AAU)" has length 5, so
    // only position 1, the text's own "A", is printed.
    return [length](int position, unsigned char symbol, SSymbolLayout &layout) {
        return setCharLayout(findSymbol(symbolTo93CodeList, symbol), 10,
                             position > 0 && position < length - 3, layout);
    };
}

// Codabar and Code 39: every character printed, a 4-pixel gap after each.
SymbolLookup universalLookup(const QList<symbolUniversal> &list)
{
    // The list is captured by reference, so it must outlive the returned function.
    return [&list](int, unsigned char symbol, SSymbolLayout &layout) {
        const symbolUniversal *entry = findSymbol(list, symbol);
        if (!entry)
            return false;
        layout.modules = entry->modules.constData();
        layout.moduleCount = entry->moduleCount;
        // Here all stored modules are painted, while moduleCount only places the text.
        layout.paintedModules = entry->modules.size();
        if (entry->textChar != 0)
            layout.text = QString(QChar(entry->textChar));
        layout.textLeftPad = 6;
        layout.textRightPad = 1;
        layout.gapAfter = 4;
        return true;
    };
}

// Chooses table and lookup by type number. EAN-13, EAN-8 and UPC-A share one table. Types 0, 7 and
// 9 fall to the default and give a null image, because QR, Interleaved 2 of 5 and Postnet are
// drawn elsewhere. The table is checked before the lookup is built, so a lookup always has entries
// to search.
QImage renderTable(int type, const char *symbols, int length, int canvasWidth, const QColor &color)
{
    switch (type) {
    case 1:
        return tableReady(symbolToCodabarList)
                   ? renderTableSymbols(symbols, length, universalLookup(symbolToCodabarList), canvasWidth, color)
                   : QImage();
    case 2:
        return tableReady(symbolTo128CodeList)
                   ? renderTableSymbols(symbols, length, code128Lookup(length), canvasWidth, color)
                   : QImage();
    case 3:
        return tableReady(symbolTo39CodeList)
                   ? renderTableSymbols(symbols, length, universalLookup(symbolTo39CodeList), canvasWidth, color)
                   : QImage();
    case 4:
        return tableReady(symbolTo93CodeList)
                   ? renderTableSymbols(symbols, length, code93Lookup(length), canvasWidth, color)
                   : QImage();
    case 5:
    case 6:
    case 10:
        return tableReady(symbUPCEANList) ? renderTableSymbols(symbols, length, eanLookup, canvasWidth, color)
                                          : QImage();
    case 8:
        return tableReady(symbUNIList) ? renderTableSymbols(symbols, length, msiLookup, canvasWidth, color)
                                       : QImage();
    default:
        return QImage();
    }
}

// A line of text centred in a box wider than a strip: placed as a whole, then
// drawn in pieces, each where it lands.
void drawWideCentredLine(QPainter &painter, const QRect &box, const QString &text, int left, int right)
{
    const QFontMetricsF metrics(painter.font());
    // The start comes from the width of the whole line, so it is the same in every strip and the
    // pieces meet.
    const qreal start = box.left() + (box.width() - metrics.horizontalAdvance(text)) / 2;
    // Drawing at a point needs the baseline, so the line is centred vertically by its height and
    // then moved down by the ascent.
    const qreal baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    const int pieceLength = 256;
    for (int i = 0; i < text.size(); i += pieceLength) {
        const QString piece = text.mid(i, pieceLength);
        // Measured from the start of the line instead of adding up pieces, which would collect
        // rounding differences. For 600 characters the pieces begin at 0, 256 and 512.
        const qreal x = start + metrics.horizontalAdvance(text.left(i));
        if (inStrip(static_cast<int>(x), static_cast<int>(x + metrics.horizontalAdvance(piece)), left, right))
            painter.drawText(QPointF(x, baseline), piece);
    }
}

} // namespace

// Lets the caller fix the canvas width; 0 or less sizes the canvas to the symbol, as the functions
// below do.
QImage renderTableBarcodeOnCanvas(int type, const char *symbols, int length, int canvasWidth,
                                  const QColor &color)
{
    return renderTable(type, symbols, length, canvasWidth, color);
}

QImage barEnaCodeToQimageEAN(const char *symbols, int length, const QColor &color)
{
    // Type 5 stands for the whole EAN/UPC family here, which renderTable treats alike.
    return renderTable(5, symbols, length, 0, color);
}

QImage barEnaCodeToQimageUNA(const char *symbols, int length, const QColor &color)
{
    return renderTable(8, symbols, length, 0, color);
}

QImage barCodeToQimageCode128(const char *symbols, int length, const QColor &color)
{
    return renderTable(2, symbols, length, 0, color);
}

QImage barCodeToQimageCode93(const char *symbols, int length, const QColor &color)
{
    return renderTable(4, symbols, length, 0, color);
}

QImage barCodeToQimageCodabar(const char *symbols, int length, const QColor &color)
{
    return renderTable(1, symbols, length, 0, color);
}

QImage barCodeToQimageCode39(const char *symbols, int length, const QColor &color)
{
    return renderTable(3, symbols, length, 0, color);
}

// Draws height-coded bars: each takes a cell of 6 pixels with a 2-pixel bar in its middle, so an
// entry of five bars is 30 pixels wide. A tall bar fills all 20 rows, a short one the lower 10.
// The result is null when no character has an entry.
QImage barEnaCodeToQimagePostNet(const char *symbols, int length, const QColor &color)
{
    if (!tableReady(symbPostNetList) || symbols == nullptr || length < 0)
        return QImage();
    qint64 width = 0;
    for (int i = 0; i < length; ++i) {
        if (const symbolToPostNet *entry = findSymbol(symbPostNetList, static_cast<unsigned char>(symbols[i])))
            width += 6 * entry->barCount;
    }
    if (width == 0 || width > INT_MAX / 4)
        return QImage();
    QImage canvas(static_cast<int>(width), 20, QImage::Format_ARGB32);
    if (canvas.isNull())
        return QImage();
    canvas.fill(Qt::white);
    paintInStrips(canvas, [&](QPainter &painter, int left, int right) {
        int x = 0;
        for (int i = 0; i < length && x <= right; ++i) {
            const symbolToPostNet *entry = findSymbol(symbPostNetList, static_cast<unsigned char>(symbols[i]));
            if (!entry)
                continue;
            for (int b = 0; b < entry->barCount; ++b) {
                const int top = entry->bars[b] == 1 ? 0 : 10;
                // A cell that begins in the previous strip but reaches into this one is painted
                // again, so its right part is not lost.
                if (x + 6 > left)
                    painter.fillRect(QRect(x + 2, top, 2, 20 - top), color);
                x += 6;
            }
        }
    });
    return canvas;
}

// Draws the module values directly, without a symbol table. The digits to print come from the
// text, since the modules no longer show which digits they stand for.
QImage barCodeToQimageInterleaved2of5(const char *modules, int count, const QString &text,
                                      const QColor &color)
{
    // The limit keeps both the width, 2 * count + 2, and its 4 bytes per pixel within an int.
    if (modules == nullptr || count < 0 || count > INT_MAX / 16)
        return QImage();
    QImage canvas(2 * count + 2, 80, QImage::Format_ARGB32);
    if (canvas.isNull())
        return QImage();
    canvas.fill(Qt::white);
    QString digits = text;
    // The same ASCII digits are kept as in the encoder, so characters that were not encoded are
    // not printed either.
    digits.remove(QRegularExpression("[^0-9]"));
    const QFont font = textFont();
    const QColor white(Qt::white);
    paintInStrips(canvas, [&](QPainter &painter, int left, int right) {
        // Starts at the strip's first module instead of walking from 0, which the fixed module
        // width makes possible.
        for (int i = left / 2; i < count && 2 * i <= right; ++i)
            painter.fillRect(QRect(2 * i, 0, 2, 61), modules[i] == 1 ? color : white);
        painter.setFont(font);
        painter.setPen(color);
        const QRect box(QPoint(0, 60), QPoint(canvas.width() - 1, 79));
        // A line on a single strip can be placed by the painter itself. A wider one has to be cut,
        // as drawing it whole would run into the painter's coordinate limit.
        if (canvas.width() <= kStripWidth)
            painter.drawText(box, Qt::AlignCenter, digits);
        else
            drawWideCentredLine(painter, box, digits, left, right);
    });
    return canvas;
}
