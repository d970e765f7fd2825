#include "screenshot.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <QtTest>

void pkSaveShot(QWidget *widget, const QString &name)
{
    const QImage image = widget->grab().toImage();
    QVERIFY(!image.isNull());
    const QByteArray dir = qgetenv("PK_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(image.save(QString::fromLocal8Bit(dir) + "/" + name));
}
