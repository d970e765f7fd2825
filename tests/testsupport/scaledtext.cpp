/*
 * Measures text with the font a widget really draws with, and names the text scales for test rows
 * and screenshots. pkTextInkRows draws on a canvas of its own and leaves the counting to
 * pkInkRows.
 */
#include "scaledtext.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>
#include <QtTest>

#include "screenshot.h"

void pkAddScaleRows(const QList<double> &scales)
{
    QTest::addColumn<double>("scale");
    for (double scale : scales) {
        // Any scale other than 1.0 and 1.5 is named Big, so two such scales would get rows of the
        // same name.
        const char *name = scale == 1.0 ? "Normal" : scale == 1.5 ? "Large" : "Big";
        QTest::newRow(name) << scale;
    }
}

int pkDrawnPixels(const QWidget *widget)
{
    return QFontInfo(widget->font()).pixelSize();
}

QString pkScaleName(double scale)
{
    if (scale == 1.0)
        return QStringLiteral("normal");
    return scale == 1.5 ? QStringLiteral("large") : QStringLiteral("big");
}

QStringList pkCutLabelLines(const QAbstractButton *button)
{
    const QFontMetrics metrics(button->font());
    QStringList cut;
    for (const QString &line : button->text().split(QRegExp(QStringLiteral("\r?\n")))) {
        if (metrics.horizontalAdvance(line) > button->contentsRect().width())
            cut << line;
    }
    return cut;
}

bool pkAboutTwice(int normal, int big)
{
    // From 10 pixels, 18 passes and 27 fails; a normal of 0 fails whatever big is.
    return normal > 0 && big >= normal * 1.6 && big <= normal * 2.6;
}

int pkTextInkRows(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    // Room all around: nothing of the text can fall outside.
    QImage canvas(metrics.horizontalAdvance(text) + 4 * metrics.height(), 4 * metrics.height(),
                  QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The point is the baseline's left end: with a height of 20 it lies 40 down a canvas of 80.
    painter.drawText(QPoint(2 * metrics.height(), 2 * metrics.height()), text);
    painter.end();
    return pkInkRows(canvas, canvas.rect());
}
