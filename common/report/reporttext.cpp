#include "report/reporttext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "report/textlines.h"

namespace {
const QChar kEllipsis(0x2026);
// A damaged file may ask for any size; glyphs beyond this are not made.
const double kMaxPixelSize = 8000;

// Line breaks of every platform as the layout's own line separator.
QString layoutText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}

// The text from line on as one line of width ending in an ellipsis: as much
// of it as fits, up to a line break that ends it.
QString elidedLine(const QString &text, const QTextLine &line, const QFontMetricsF &metrics,
                   double width)
{
    QString rest = text.mid(line.textStart());
    const int lineBreak = rest.indexOf(QChar::LineSeparator);
    if (lineBreak >= 0)
        rest.truncate(lineBreak);
    QString kept = metrics.elidedText(rest, Qt::ElideRight, width);
    if (!kept.endsWith(kEllipsis)) {
        // The line holds its whole text; more follows after a line break.
        kept = metrics.elidedText(rest, Qt::ElideRight,
                                  std::max(0.0, width - metrics.horizontalAdvance(kEllipsis)));
        if (!kept.endsWith(kEllipsis))
            kept += kEllipsis;
    }
    return kept;
}
} // namespace

QFont CReportText::pageFont(const QFont &font, double scale)
{
    double pixels = 12 * kUnitsPerPoint;
    if (font.pointSizeF() > 0)
        pixels = font.pointSizeF() * kUnitsPerPoint;
    else if (font.pixelSize() > 0)
        pixels = font.pixelSize();
    pixels *= scale;
    if (!std::isfinite(pixels))
        pixels = 1;
    QFont page = font;
    page.setPixelSize(int(std::min(kMaxPixelSize, std::max(1.0, std::round(pixels)))));
    return page;
}

double CReportText::lineHeight(const QFont &font)
{
    // The height the layout really gives a line (ascent, descent and a
    // positive leading, in whole pixels of the layout scale), not the
    // font's line spacing, which a negative leading makes lower.
    QTextLayout layout(QStringLiteral("Xg"), pageFont(font, kLayoutScale));
    return CTextLines::layOut(layout, 1e6).height / kLayoutScale;
}

double CReportText::textWidth(const QFont &font, const QString &text)
{
    return QFontMetricsF(pageFont(font, kLayoutScale)).horizontalAdvance(text) / kLayoutScale;
}

QRectF CReportText::draw(QPainter *painter, const QRectF &box, const QFont &font, int alignment,
                         const QString &text, bool wrap)
{
    const double s = kLayoutScale;
    const double width = box.width() * s;
    const double height = box.height() * s;
    if (text.isEmpty() || !std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return QRectF();
    const QFont laid = pageFont(font, s);
    QTextOption option(Qt::Alignment(alignment) & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

    QString shown = layoutText(text);
    QTextLayout layout(shown, laid);
    layout.setTextOption(option);
    CTextLines::sLaidOut lines = CTextLines::layOut(layout, width, height);
    if (lines.more && layout.lineCount() > 0) {
        // The last line shown says that the text goes on.
        const QTextLine last = layout.lineAt(std::max(lines.fitting, 1) - 1);
        shown = shown.left(last.textStart()) + elidedLine(shown, last, QFontMetricsF(laid), width);
        layout.setText(shown);
        lines = CTextLines::layOut(layout, width, height);
    }
    const int count = std::min(layout.lineCount(), lines.fitting);
    const double used = lines.height;
    double top = 0;
    if (used > height || (alignment & Qt::AlignVCenter))
        top = (height - used) / 2;
    else if (alignment & Qt::AlignBottom)
        top = height - used;

    QRectF taken;
    for (int i = 0; i < count; ++i)
        taken |= layout.lineAt(i).naturalTextRect().translated(0, top);
    if (painter) {
        painter->save();
        painter->translate(box.topLeft());
        painter->scale(1 / s, 1 / s);
        for (int i = 0; i < count; ++i)
            layout.lineAt(i).draw(painter, QPointF(0, top));
        painter->restore();
    }
    return QRectF(box.x() + taken.x() / s, box.y() + taken.y() / s, taken.width() / s,
                  taken.height() / s);
}
