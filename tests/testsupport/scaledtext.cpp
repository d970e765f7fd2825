#include "scaledtext.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include "screenshot.h"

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
    painter.drawText(QPoint(2 * metrics.height(), 2 * metrics.height()), text);
    painter.end();
    return pkInkRows(canvas, canvas.rect());
}
