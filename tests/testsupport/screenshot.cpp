/*
 * Grabs widgets into images and measures what is drawn in them against the commonest shade of an
 * area, which is taken as the background. The ink checks share greyHistogram and work on grey
 * levels, while pkContrast counts full colours. Each measure first clips its area to the image,
 * and an area with nothing left gives false, 0 or a contrast of 1.
 */
#include "screenshot.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>

QImage pkSaveShot(QWidget *widget, const QString &name)
{
    const QImage image = widget->grab().toImage();
    // QVERIFY expands to a plain return, which a function returning an image cannot hold, so a
    // lambda wraps it. A failure is recorded but leaves only the lambda; the lines below still
    // run.
    [&] { QVERIFY(!image.isNull()); }();
    const QByteArray dir = qgetenv("PK_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        [&] { QVERIFY(image.save(QString::fromLocal8Bit(dir) + "/" + name)); }();
    return image;
}

namespace {
// The grey levels of the area's pixels counted in histogram; returns the
// commonest level (the area's background).
int greyHistogram(const QImage &image, const QRect &inside, int (&histogram)[256])
{
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++histogram[qGray(image.pixel(x, y))];
    int background = 0;
    // The strict comparison gives a tie to the darker level.
    for (int g = 1; g < 256; ++g)
        if (histogram[g] > histogram[background])
            background = g;
    return background;
}
}

bool pkHasInk(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return false;
    int histogram[256] = {};
    const int background = greyHistogram(image, inside, histogram);
    int marked = 0;
    for (int g = 0; g < 256; ++g)
        if (qAbs(g - background) > 40)
            marked += histogram[g];
    const int pixels = inside.width() * inside.height();
    // Half a percent of the area must stand out, but at least 4 pixels: 100 x 40 needs 20, while
    // 20 x 10 needs 4 rather than 1.
    return marked >= qMax(4, pixels / 200);
}

int pkInkRows(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return 0;
    int histogram[256] = {};
    const int background = greyHistogram(image, inside, histogram);
    int top = -1;
    int bottom = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (qAbs(qGray(image.pixel(x, y)) - background) > 60) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    // Both ends count, and so do blank rows between them: ink from row 12 to row 20 gives 9.
    return top < 0 ? 0 : bottom - top + 1;
}

int pkInkColumns(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return 0;
    int histogram[256] = {};
    const int background = greyHistogram(image, inside, histogram);
    int left = -1;
    int right = -1;
    // Columns form the outer loop here, so the break at the first ink pixel moves on to the next
    // column.
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (qAbs(qGray(image.pixel(x, y)) - background) > 60) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
        }
    }
    return left < 0 ? 0 : right - left + 1;
}

namespace {
double relativeLuminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}
}

double pkContrast(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return 1;
    QHash<QRgb, int> counts;
    // Alpha is forced to opaque, so pixels that differ only in alpha count as one colour.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const double lb = relativeLuminance(background);
    double best = 1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        const double l = relativeLuminance(it.key());
        // The lighter shade goes on top, so the ratio never falls below 1; black against white
        // gives 1.05 / 0.05 = 21.
        const double ratio = (std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05);
        best = std::max(best, ratio);
    }
    return best;
}
