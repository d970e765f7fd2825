/*
 * Turns computed results into pies, line charts, bar charts and columns. Static helpers do the
 * arithmetic (slice angles, axis unit, labels, how many categories or legend lines fit) and the
 * drawing methods take their numbers from them. drawPie() and drawChart() get one cell at a time
 * and work in logical coordinates from its left edge x. They leave clip, pen, brush and font
 * changed, so the caller must save and restore the painter around each cell. The column painters
 * also serve the value rows.
 */
#include "statistics/stats.h"

#include <QPainter>
#include <QPolygon>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>


namespace {
const QColor kAxis(76, 76, 76);
// The first legend line's text reaches 57 above the pie's centre line; each
// further line stands 15 higher.
const int kLegendTop = 57;
const int kLegendPitch = 15;

int clampInt(int v, int lo, int hi)
{
    return std::max(lo, std::min(hi, v));
}

void setPixelFont(QPainter &p, int size)
{
    QFont font = p.font();
    font.setPixelSize(size);
    p.setFont(font);
}
} // namespace

// Slice 1 gets hue 137, saturation 195 and value 190; slice 3 gets hue 52 (412.5 less a full
// turn), saturation 150 and value 190.
QRgb CStats::sliceColourOf(int j)
{
    // Hues a golden angle apart never repeat and keep neighbours apart; the
    // saturation and value steps tell slices of near hues apart.
    const int hue = int(std::fmod(std::max(0, j) * 137.508, 360.0));
    const int saturation = 150 + (j % 3) * 45;
    const int value = 235 - (j % 2) * 45;
    return QColor::fromHsv(hue, saturation, value).rgb();
}

QColor CStats::sliceColour(int j)
{
    while (sliceColours.size() <= j)
        sliceColours.append(sliceColourOf(sliceColours.size()));
    return QColor(sliceColours.at(j));
}

// At y = 71 one line fits, at y = 72 two: (72 - 57) / 15 + 1.
int CStats::legendLines(int y)
{
    // Line k reaches up to y - 57 - 15 k, which must not pass the top.
    return y < kLegendTop ? 0 : (y - kLegendTop) / kLegendPitch + 1;
}

// The rectangle stops one pixel short of the next cell's: with w = 0 it covers x - 7 to x + 66,
// and the next one begins at x + 68.
QRect CStats::cellTextRect(int x, int w, int top)
{
    // The cell's pitch is 75 + 2w around its column (x + w .. x + w + 60).
    return QRect(x - 7, top, 74 + 2 * w, 48);
}

// Clips sideways but not in height, so a long word cannot run into the neighbouring cell. The clip
// stays in force after the return; drawPie() sets its own afterwards.
void CStats::drawCellText(QPainter &p, int x, int w, int top, const QString &text)
{
    const QRect box = cellTextRect(x, w, top);
    p.setClipRect(box.x(), -10000, box.width(), 20000);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

// A value of 1 in a total of 4 gives 25 percent, or 25 * 3.6 * 16 = 1440 sixteenths. Values below
// 1 get no entry, so the list can be shorter than the categories, and a caller walking both must
// skip the same ones.
QList<QPair<int, int>> CStats::pieSlices(const statsResult &result)
{
    QList<QPair<int, int>> slices;
    // Without a positive total there are no shares (and no NaN angles).
    if (result.total <= 0)
        return slices;
    int start = 0;
    for (const itemSet &category : result.categories) {
        if (category.value < 1)
            continue;
        const double percent = 100.0 * category.value / result.total;
        const int span = int(percent * 3.6 * 16);
        slices.append(qMakePair(start, span));
        start += span;
    }
    return slices;
}

// One unit is 20 pixels, so dividing by 7.5 lets the maximum fill the 150 pixel plot. Units above
// 1 are rounded up to a single leading digit: a maximum of 100 gives 13.3 and then 20, a maximum
// of 75 gives exactly 10 and stays.
double CStats::chartUnit(double maximum)
{
    double u = maximum / 7.5;
    if (u > 1) {
        const double f = QString::number(u, 'g', 6).left(1).toInt();
        const int digits = QString::number(qint64(u)).size();
        const double pw = std::pow(10.0, digits - 1);
        if (f * pw != u)
            u = (f + 1) * pw;
    }
    return u;
}

QString CStats::axisLabel(int k, double unit, int maximum)
{
    const QString text = QString::number(k * unit, 'g', 6);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text;
    return maximum <= 20 ? text.left(point + 2) : text.left(point);
}

// A category needs at least 20 pixels. With w = 60 there are 152: three categories get 50 each and
// all fit; ten would get 15, are held at 20, and seven are shown. n = 0 shows none and counts as 1
// in the division.
int CStats::visibleCategories(int w, int n)
{
    const int count = std::max(1, n);
    const int usable = 2 * w + 32;
    const int pitch = std::max(20, usable / count);
    int shown = 0;
    while (shown < n && (shown + 1) * pitch <= usable)
        ++shown;
    return shown;
}

// Walks categories and slices side by side: drawn picks the slice, while j picks the colour, so a
// category without a slice still uses up its colour. Without slices just the name appears.
void CStats::drawPie(QPainter &p, const statsResult &r, int x, int cy, int shift)
{
    const int w = r.width;
    setPixelFont(p, 13);
    p.setPen(Qt::black);
    drawCellText(p, x, w, cy - shift + 60, r.name);
    p.setClipRect(x, -10000, 65 + 2 * w, 20000);

    const QList<QPair<int, int>> slices = pieSlices(r);
    // The legend grows upward and stops at the panel's top: its last line
    // then counts the slices it leaves out.
    const int room = legendLines(cy - shift);
    // With 10 slices and room for 6 lines, 5 are listed and the sixth line reads +5.
    const int listed = slices.size() <= room ? slices.size() : std::max(0, room - 1);
    // Style 1 stacks seven pies, each one pixel higher than the last, which builds up the visible
    // edge. The legend belongs to pass 0 alone.
    const int passes = r.style == 1 ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        int legend = 35;
        int drawn = 0;
        for (int j = 0; j < r.categories.size() && drawn < slices.size(); ++j) {
            const itemSet &category = r.categories.at(j);
            if (category.value < 1)
                continue;
            const QPair<int, int> slice = slices.at(drawn++);
            const QColor colour = sliceColour(j);
            if (pass == 0 && drawn <= listed) {
                p.setPen(Qt::black);
                p.setBrush(colour);
                p.drawRect(x, cy - shift - 20 - legend, 10, 10);
                p.drawText(QPoint(x + 15, cy - shift - 10 - legend),
                           category.name + QStringLiteral(" (") + QString::number(category.value)
                               + QStringLiteral(")"));
                legend += 15;
            } else if (pass == 0 && drawn == listed + 1 && room > 0) {
                p.setPen(Qt::black);
                p.drawText(QPoint(x + 15, cy - shift - 10 - legend),
                           QString(QChar(0x2026)) + QStringLiteral(" +")
                               + QString::number(slices.size() - listed));
                legend += 15;
            }
            p.setRenderHint(QPainter::Antialiasing, true);
            if (r.style == 1) {
                QRadialGradient gradient(x + w + 30, cy - shift + 15, 120);
                gradient.setColorAt(0, colour);
                gradient.setColorAt(1, Qt::white);
                p.setBrush(gradient);
                p.setPen(colour);
                p.drawPie(QRect(x + w - 20, cy - shift - 25 - pass, 100, 80), slice.first, slice.second);
            } else {
                QRadialGradient gradient(x + w + 35, cy - shift + 10, 60);
                gradient.setColorAt(1, colour);
                gradient.setColorAt(0, QColor::fromHsv(colour.hsvHue(), colour.hsvSaturation(), 255));
                p.setBrush(gradient);
                p.setPen(Qt::white);
                p.drawPie(QRect(x + w - 15, cy - shift - 37, 95, 95), slice.first, slice.second);
                if (r.style == 2) {
                    p.setBrush(Qt::white);
                    p.drawEllipse(QRect(x + w + 8, cy - shift - 14, 49, 49));
                }
            }
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}

// x0 is the value axis, b the pitch of a category and h, half of it, the width of a column. The
// usable width 2w + 32 ends at the right edge of the clip, x + 60 + 2w. The frame is laid out for
// all n categories and cut by that clip when they do not fit.
void CStats::drawChart(QPainter &p, const statsResult &r, int x, int top, int bottom,
                       const QLinearGradient &lineGradient)
{
    const int w = r.width;
    const int n = std::max(1, int(r.categories.size()));
    const int usable = 2 * w + 32;
    const int b = std::max(20, usable / n);
    const int h = b / 2;
    // Same formula as the depth in draw3DColumn(), which gets h as its width, so columns and back
    // wall agree.
    const int d = r.style == 1 ? clampInt(h / 6, 2, 10) : 0;
    const int x0 = x + 28;

    setPixelFont(p, 13);
    p.setPen(Qt::black);
    p.setClipRect(x - 7, -10000, 67 + 2 * w, 20000);
    p.drawText(QRect(x0 - 20, top - 35, 67 + 2 * w, 30), Qt::AlignHCenter, r.name);

    p.setBrush(QColor(242, 242, 242));
    p.setPen(QColor(205, 205, 205));
    if (r.style == 1) {
        p.drawRect(x0 + d, top - d, b * n, 150);
        p.drawLine(x0, top, x0 + d, top - d);
    } else {
        p.drawRect(x0, top, b * n, 150);
    }
    p.setPen(kAxis);
    p.setBrush(kAxis);
    p.drawLine(x0, top, x0, bottom);

    const double u = chartUnit(r.maximum);
    setPixelFont(p, 10);
    for (int k = 0; k <= 7; ++k) {
        const int y = bottom - 20 * k;
        if (y < top)
            continue;
        p.setPen(kAxis);
        p.drawLine(x0 - 5, y, x0, y);
        p.setPen(QColor(218, 218, 218));
        if (r.style == 1) {
            p.drawLine(x0, y, x0 + d, y - d);
            p.drawLine(x0 + d, y - d, x0 + b * n + d, y - d);
        } else {
            p.drawLine(x0, y, x0 + b * n, y);
        }
        p.setPen(Qt::black);
        p.drawText(QRect(x0 - 38, y - 6, 31, 16), Qt::AlignRight, axisLabel(k, u, r.maximum));
        p.setPen(kAxis);
        for (int m = 0; m < 4; ++m) {
            if (y - 5 * m >= top)
                p.drawLine(x0 - 2, y - 5 * m, x0, y - 5 * m);
        }
    }
    p.setPen(kAxis);
    p.drawLine(x0, bottom, x0 + b * n, bottom);

    setPixelFont(p, 13);
    const int e = d / 2;
    int px = 0;
    int py = 0;
    const int shown = visibleCategories(w, r.categories.size());
    for (int j = 0; j < shown; ++j) {
        const itemSet &category = r.categories.at(j);
        const int xl = x0 + j * b;
        const int xc = xl + h;
        p.setPen(kAxis);
        p.drawLine(xc, bottom, xc, bottom + 5);
        for (int m = 0; m < 4; ++m)
            p.drawLine(xl + m * b / 4, bottom, xl + m * b / 4, bottom + 2);

        p.save();
        // After turning by 270 degrees, painter x runs up the screen and y runs to the right. The
        // rectangle's right end, -7 - bottom, lies 7 pixels below the axis, so right-aligned names
        // end there.
        p.rotate(270);
        p.setPen(Qt::black);
        QString name = category.name;
        name.remove(QLatin1Char('\n'));
        p.drawText(QRect(-207 - bottom, xc - 5, 200, 18), Qt::AlignRight, name);
        p.restore();

        // A unit of 0 (all values 0) puts every value on the axis.
        const int yv = u > 0 ? int(bottom - category.value * 20 / u) : bottom;
        const QString value = QString::number(category.value);
        if (r.kind == CStatsSettings::BarChart) {
            p.setPen(Qt::black);
            if (r.style == 1) {
                draw3DColumn(&p, xc - h / 2, yv, r.colour, bottom - yv, h);
                p.setPen(Qt::black);
                p.drawText(QRect(xc - 42, yv - 25, 90, 18), Qt::AlignHCenter, value);
            } else if (r.style == 0) {
                draw2DColumn(&p, xc - h / 2, yv, r.colour, bottom - yv, h);
                p.setPen(Qt::black);
                p.drawText(QRect(xc - 45, yv - 20, 90, 18), Qt::AlignHCenter, value);
            }
            continue;
        }
        p.setPen(Qt::black);
        p.drawText(QRect(xc - 43 + e, yv - 20 - e, 90, 18), Qt::AlignHCenter, value);
        QLinearGradient gradient = lineGradient;
        gradient.setColorAt(1, colourA(r.colour));
        gradient.setColorAt(0, colourB(r.colour));
        p.setBrush(gradient);
        p.setPen(QColor(40, 96, 178));
        // px and py hold the corner of the previous marker; both 0 means there is none yet, so the
        // first point gets no line.
        if (px != 0 || py != 0) {
            if (r.style == 2) {
                QColor fill = colourA(r.colour);
                fill.setAlpha(50);
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawPolygon(QPolygon({QPoint(px + 2, bottom), QPoint(px + 2, py + 1), QPoint(xc - 1, yv),
                                        QPoint(xc - 1, bottom)}));
                p.restore();
            }
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(QBrush(gradient), 2));
            p.drawLine(px + 2 + e, py + 2 - e, xc + e, yv - e);
            p.setPen(QPen(QBrush(gradient), 1));
            p.drawEllipse(px + e, py - e, 5, 5);
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawEllipse(xc - 3 + e, yv - 2 - e, 5, 5);
        px = xc - 3;
        py = yv - 2;
        p.setRenderHint(QPainter::Antialiasing, false);
    }
}

// The gradient is tied to the panel, not to the column, so columns of different heights share one
// colour run. The parameter height hides the widget's method, hence this->height().
void CStats::draw2DColumn(QPainter *painter, int x, int y, int colour, int height, int width)
{
    const int cy = this->height() / 2;
    QLinearGradient gradient(0, cy - 95, 0, cy + 55);
    gradient.setColorAt(1, colourA(colour));
    gradient.setColorAt(0, colourB(colour));
    painter->setPen(Qt::black);
    painter->setBrush(gradient);
    painter->drawRect(x, y, width, height);
}

// The oblique depth is a sixth of the width, held between 2 and 10: a 60 pixel column gets 10. The
// faces are first filled with the column's own gradient and then overlaid with translucent shades,
// so that order must stay.
void CStats::draw3DColumn(QPainter *painter, int x, int y, int colour, int height, int width)
{
    const int c = clampInt(width / 6, 2, 10);
    const QPolygon front(QRect(x, y, width, height));
    const QPolygon topFace({QPoint(x, y), QPoint(x + c, y - c), QPoint(x + width + c, y - c), QPoint(x + width, y)});
    const QPolygon side({QPoint(x + width, y + height), QPoint(x + width, y), QPoint(x + width + c, y - c),
                         QPoint(x + width + c, y + height - c)});
    painter->setPen(Qt::black);

    QLinearGradient fill(0, y + height - 150, 0, y + height);
    fill.setColorAt(1, colourA(colour));
    fill.setColorAt(0, colourB(colour));
    painter->setBrush(fill);
    painter->drawRect(x, y, width, height);
    painter->drawPolygon(topFace);
    painter->drawPolygon(side);

    auto shade = [](QLinearGradient g) {
        g.setColorAt(0, QColor(255, 255, 255, 20));
        g.setColorAt(1, QColor(0, 0, 0, 60));
        return g;
    };
    painter->setBrush(shade(QLinearGradient(x, 0, x + width, 0)));
    painter->drawPolygon(front);
    painter->setBrush(shade(QLinearGradient(x, y, x + width + c, y - c)));
    painter->drawPolygon(topFace);
    painter->setBrush(shade(QLinearGradient(0, y - height - 100, 0, y + height)));
    painter->drawPolygon(side);
}
