// Barcode image benchmark: a card-like set of 20 linear barcodes and one QR
// code (version 10) drawn again and again, as card views and report pages
// repaint them.
//
//   bench_barcodes [draws]      (default 1000 draws of the whole set)
//
// Three ways, each the median of 5 rounds, with the rise of peak memory:
// - baseline: every draw renders on the fixed 5000 x 150 canvas and cuts it;
// - cold: every draw renders on a canvas sized to the symbol (cache cleared);
// - cached: every draw after the first is a cache hit.
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "barcode/barcodeencoders.h"
#include "barcode/barcodeimage.h"
#include "barcode/barcoderenderers.h"
#include "measure.h"

namespace {

struct SBarcode
{
    int type;
    QString text;
};

QList<SBarcode> cardSet()
{
    QList<SBarcode> set;
    const QStringList isbns = {"9780201379624", "9783161484100", "4006381333931", "9780306406157"};
    for (const QString &isbn : isbns)
        set.append({5, isbn});
    set.append({6, "96385074"});
    set.append({6, "55123457"});
    set.append({10, "036000291452"});
    set.append({10, "04210000526"});
    for (int i = 0; i < 4; ++i)
        set.append({2, QString("ITEM-%1/Shelf B").arg(1000 + i * 37)});
    set.append({3, "INV 2026-0042"});
    set.append({3, "BOX-17"});
    set.append({4, "TEST93"});
    set.append({4, "LOT 55/7"});
    set.append({1, "A40156B"});
    set.append({7, "12345678"});
    set.append({8, "1234567"});
    set.append({9, "12345"});
    set.append({0, QString("https://127.0.0.1/collection/item?id=1042&name=").leftJustified(250, 'x')});
    return set;
}

// The old way: fixed canvas for the table symbologies.
QImage drawOnFixedCanvas(const SBarcode &code)
{
    static const std::vector<int (*)(const char *, char *&, qint64 &)> encoders = {
        nullptr, Codabar, Code128b, Code39, Code93, EAN13, EAN8, Interleaved2of5, MSI, Postnet, UPCa};
    if (code.type == 0 || code.type == 7 || code.type == 9)
        return renderBarcodeImage(code.text, code.type, Qt::black);
    const QByteArray bytes = code.text.toUtf8();
    char *symbols = nullptr;
    qint64 length = 0;
    if (encoders[static_cast<size_t>(code.type)](bytes.constData(), symbols, length) != 0)
        return QImage();
    const std::unique_ptr<char[]> owned(symbols);
    return renderTableBarcodeOnCanvas(code.type, symbols, static_cast<int>(length), 5000, Qt::black);
}

void measure(const char *name, int draws, const QList<SBarcode> &set,
             const std::function<QImage(const SBarcode &)> &draw, bool clearEachDraw)
{
    std::vector<double> seconds;
    double peak = 0;
    qint64 pixels = 0;
    for (int round = 0; round < 5; ++round) {
        clearBarcodeImageCache();
        CMeasure m;
        for (int i = 0; i < draws; ++i) {
            if (clearEachDraw)
                clearBarcodeImageCache();
            for (const SBarcode &code : set)
                pixels += draw(code).width();
        }
        seconds.push_back(m.seconds());
        peak = std::max(peak, m.peakMB());
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("%-9s %d x %d images: median %.3f s (%.1f us per image), peak +%.1f MB (width sum %lld)\n", name,
                draws, static_cast<int>(set.size()), median, median * 1e6 / (draws * set.size()), peak,
                static_cast<long long>(pixels));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int draws = argc > 1 ? qMax(1, atoi(argv[1])) : 1000;
    const QList<SBarcode> set = cardSet();
    if (renderBarcodeImage(set.last().text, 0, Qt::black).width() != 570) {
        std::fprintf(stderr, "the QR code of the set is not version 10\n");
        return 1;
    }
    measure("baseline", draws, set, drawOnFixedCanvas, true);
    measure("cold", draws, set, [](const SBarcode &c) { return drawBarcodeImage(c.text, c.type, Qt::black); }, true);
    measure("cached", draws, set, [](const SBarcode &c) { return drawBarcodeImage(c.text, c.type, Qt::black); },
            false);
    return 0;
}
