/*
 * Produces the picture for a text, a type number and a colour. The type selects the path: 0 goes
 * to libqrencode, the others run an encoder from the table and hand its symbols to the matching
 * renderer. The cached entry point looks up the finished image first and stores what it had to
 * render. The cache is the one piece of changing state here and has no lock, while rendering does
 * not touch it.
 */
#include "barcode/barcodeimage.h"

#include <QCache>

#include <qrencode.h>

#include <climits>
#include <memory>

#include "barcode/barcodeencoders.h"
#include "barcode/barcoderenderers.h"
#include "settings/translate.h"

namespace {

using Encoder = int (*)(const char *, char *&, qint64 &);
using Renderer = QImage (*)(const char *, int, const QColor &);

// Pairs the encoder of a type with the renderer that understands its symbol characters; the two
// must be changed together.
struct SLinearType
{
    Encoder encoder;
    Renderer renderer; // null: Interleaved 2 of 5, which also takes the text
};

// Indexed by the type number, so the row order must match the stored types and barcodeTypeNames.
// Row 0 is empty because QR does not pass through renderLinear.
const SLinearType kLinearTypes[kBarcodeTypeCount] = {
    {nullptr, nullptr},
    {Codabar, barCodeToQimageCodabar},
    {Code128b, barCodeToQimageCode128},
    {Code39, barCodeToQimageCode39},
    {Code93, barCodeToQimageCode93},
    {EAN13, barEnaCodeToQimageEAN},
    {EAN8, barEnaCodeToQimageEAN},
    {Interleaved2of5, nullptr},
    {MSI, barEnaCodeToQimageUNA},
    {Postnet, barEnaCodeToQimagePostNet},
    {UPCa, barEnaCodeToQimageEAN},
};

QImage renderQr(const QByteArray &bytes, const QColor &color)
{
    if (bytes.isEmpty())
        return QImage();
    // Level L, the smallest version that holds the data, automatic mask.
    QRcode *code = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (code == nullptr)
        return QImage();
    const int n = code->width;
    QImage modules(n, n, QImage::Format_RGB32);
    modules.fill(Qt::white);
    // rgb() leaves out the alpha value, so a translucent colour is drawn opaque.
    const QRgb dark = color.rgb();
    // libqrencode stores the matrix row by row; bit 0 marks a dark module.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (code->data[y * n + x] & 1)
                modules.setPixel(x, y, dark);
        }
    }
    QRcode_free(code);
    // Scaling by a whole factor without smoothing keeps the module edges sharp. A symbol of 21
    // modules becomes 210 pixels wide.
    return modules.scaled(10 * n, 10 * n, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Needs a type from 1 to 10, which renderBarcodeImage ensures; row 0 has no encoder to call.
QImage renderLinear(const QByteArray &bytes, int type, const QColor &color)
{
    const SLinearType &linear = kLinearTypes[type];
    char *symbols = nullptr;
    qint64 length = 0;
    if (linear.encoder(bytes.constData(), symbols, length) != 0)
        return QImage();
    // The encoders allocate with new[]; taking ownership here frees the array on each return
    // below.
    const std::unique_ptr<char[]> owned(symbols);
    // The renderers count in int, so a longer result cannot be passed on.
    if (length > INT_MAX)
        return QImage();
    if (linear.renderer == nullptr)
        return barCodeToQimageInterleaved2of5(symbols, static_cast<int>(length), QString::fromUtf8(bytes),
                                              color);
    return linear.renderer(symbols, static_cast<int>(length), color);
}

// Cost in KiB; images larger than the whole cache are not kept.
QCache<QString, QImage> &imageCache()
{
    // The limit is 32 MiB, as costs are given in KiB.
    static QCache<QString, QImage> cache(32 * 1024);
    return cache;
}

QString cacheKey(const QString &text, int type, const QColor &color)
{
    // An invalid colour reports the same rgba value as opaque black, so it gets a mark of its own.
    // The text comes last in the key, where slashes in it cannot be confused with the separators.
    const QString colorKey = color.isValid() ? QString::number(color.rgba(), 16) : QString("-");
    return QString::number(type) + QLatin1Char('/') + colorKey + QLatin1Char('/') + text;
}

} // namespace

QImage renderBarcodeImage(const QString &text, int type, const QColor &color)
{
    if (type < 0 || type >= kBarcodeTypeCount)
        return QImage();
    const QByteArray bytes = text.toUtf8();
    if (type == 0)
        return renderQr(bytes, color);
    return renderLinear(bytes, type, color);
}

QImage drawBarcodeImage(const QString &text, int type, const QColor &color)
{
    if (type < 0 || type >= kBarcodeTypeCount)
        return QImage();
    const QString key = cacheKey(text, type, color);
    // The returned copy shares its pixels with the cached image and stays valid when the cache
    // later drops the entry.
    if (const QImage *cached = imageCache().object(key))
        return *cached;
    const QImage image = renderBarcodeImage(text, type, color);
    // Adding 1 gives small and null images a cost too. A null result is therefore cached like any
    // other, and a text that cannot be drawn is not tried again at each paint. A 210 by 210 QR
    // image costs 173.
    const qint64 costKiB = image.sizeInBytes() / 1024 + 1;
    if (costKiB <= imageCache().maxCost())
        imageCache().insert(key, new QImage(image), static_cast<int>(costKiB));
    return image;
}

QImage qrCodeImage(const QString &text, const QColor &color)
{
    return drawBarcodeImage(text, 0, color);
}

void clearBarcodeImageCache()
{
    // Images already handed out are unaffected, because they hold their own reference to the
    // pixels.
    imageCache().clear();
}

QStringList barcodeTypeNames()
{
    // The order must follow the type numbers. A name missing here would leave a null pointer at
    // the end of the array.
    const char *const names[kBarcodeTypeCount] = {"QR Code", "Codabar", "Code 128", "Code 39",
                                                  "Code 93", "EAN 13", "EAN 8", "Interleaved 2 of 5",
                                                  "MSI", "Postnet", "UPC"};
    QStringList result;
    for (const char *name : names)
        result << CTranslate::t(name);
    return result;
}
