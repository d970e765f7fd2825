#include "screenshot.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QtTest>

QImage pkSaveShot(QWidget *widget, const QString &name)
{
    const QImage image = widget->grab().toImage();
    [&] { QVERIFY(!image.isNull()); }();
    const QByteArray dir = qgetenv("PK_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        [&] { QVERIFY(image.save(QString::fromLocal8Bit(dir) + "/" + name)); }();
    return image;
}

bool pkHasInk(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return false;
    int histogram[256] = {};
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++histogram[qGray(image.pixel(x, y))];
    int background = 0;
    for (int g = 1; g < 256; ++g)
        if (histogram[g] > histogram[background])
            background = g;
    int marked = 0;
    for (int g = 0; g < 256; ++g)
        if (qAbs(g - background) > 40)
            marked += histogram[g];
    const int pixels = inside.width() * inside.height();
    return marked >= qMax(4, pixels / 200);
}
