/*
 * Paints the computed results cell by cell and sizes the panel to fit them. updateStat() lets the
 * calculator recompute and then repaints; paintEvent() reads the results, finds one bar scale for
 * the value rows and sends each result to the value row, pie or chart painter. At the end it
 * widens or narrows the widget to the cells of the current setting. The colour table at the top
 * serves columns, lines and markers.
 */
#include "statistics/stats.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>

#include "collection/datafile.h"
#include "settings/appsettings.h"

namespace {
// Pixels kept free above the longest value bar.
const int kBarTopMargin = 12;
// Colour table rows: A (bottom) and B (top), red, green, blue.
const int kColours[CStatsSettings::colourCount][6] = {
    {34, 71, 176, 130, 162, 255}, {0, 64, 0, 0, 180, 0},       {237, 28, 3, 253, 112, 96},
    {128, 128, 128, 180, 180, 180}, {255, 0, 255, 255, 128, 255}, {156, 78, 78, 200, 145, 145},
    {255, 128, 0, 255, 180, 100}, {255, 255, 0, 255, 255, 128},   {64, 128, 128, 80, 160, 160},
    {128, 0, 255, 188, 121, 255}, {0, 255, 0, 255, 0, 0},         {0, 0, 255, 255, 0, 0},
    {0, 255, 0, 255, 255, 0},     {0, 0, 255, 0, 255, 0},         {255, 0, 0, 0, 255, 0},
    {255, 0, 0, 0, 0, 255},       {255, 255, 0, 0, 255, 0},       {0, 255, 0, 0, 0, 255}};

int row(int index)
{
    return index >= 0 && index < CStatsSettings::colourCount ? index : 0;
}
} // namespace

QColor CStats::colourA(int index)
{
    const int *c = kColours[row(index)];
    return QColor(c[0], c[1], c[2]);
}

QColor CStats::colourB(int index)
{
    const int *c = kColours[row(index)];
    return QColor(c[3], c[4], c[5]);
}

CStats::CStats(CDataFile *collection, QWidget *parent)
    : QGraphicsView(parent), calc(collection), scene(new QGraphicsScene(this)), m_collection(collection)
{
    setScene(scene);
}

CStats::~CStats() = default;

double CStats::textScale() const
{
    if (m_collection && m_collection->settings && m_collection->settings->textScale > 0)
        return m_collection->settings->textScale;
    return 1.0;
}

void CStats::updateStat()
{
    calc.updateStat(isVisible());
    repaint();
}

void CStats::clear()
{
    scene->clear();
}

// Paints nothing while a computation runs. Positions are logical: the painter scales by s, and
// shift moves the drawing up by 60 at scale 1.5 and by 120 at 2.0.
void CStats::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (calc.busy)
        return;
    const statsSetting *setting = calc.settings.currentSetting();
    const double s = textScale();
    const int shift = s == 1.5 ? 60 : (s == 2.0 ? 120 : 0);
    QPainter p(viewport());
    p.scale(s, s);
    const int cy = height() / 2;
    const int off = -shift - 20;
    const int top = cy + off - 75;
    const int bottom = cy + off + 75;
    QLinearGradient lineGradient(0, top, 0, bottom);

    int x = 15;
    // Results and items are paired by index; the shorter list sets the limit, so neither is read
    // past its end.
    const int n = qMin(calc.results.size(), setting ? setting->items.size() : 0);
    // The longest value bar reaches near the pane's top, the others in
    // proportion: lengths of a few pixels would make 6 and 1 look alike.
    double longest = 0;
    for (int i = 0; i < n; ++i) {
        const statsResult &r = calc.results.at(i);
        if (r.type == 0 && std::isfinite(r.value))
            longest = std::max(longest, r.value);
    }
    // With height() 400 at scale 1, bottom is 255 and room 243, so a longest value of 9 gives 27
    // pixels per unit and a value of 3 a bar of 81.
    const int room = std::max(0, bottom - kBarTopMargin);
    const double barScale = longest > 0 ? room / longest : 0;
    for (int i = 0; i < n; ++i) {
        statsResult r = calc.results.at(i);
        r.name = setting->items.at(i).name;
        p.save();
        if (r.type == 0)
            drawValueRow(p, r, x, cy, shift, bottom, barScale);
        else if (r.kind == CStatsSettings::PieChart)
            drawPie(p, r, x, cy, shift);
        else
            drawChart(p, r, x, top, bottom, lineGradient);
        p.restore();
        x += 75 + 2 * r.width;
    }
    int widths = 0;
    const int cells = setting ? setting->items.size() : 0;
    for (int i = 0; i < cells; ++i)
        widths += setting->items.at(i).width;
    contentWidth = 15 + 75 * cells + 2 * widths;
    p.end();
    // Two cells of widths 0 and 60 make 15 + 150 + 120 = 285 logical pixels, 427 at scale 1.5.
    // Resizing on a real change alone keeps the paint from triggering itself again and again.
    const int target = int(contentWidth * s);
    if (width() != target)
        resize(target, height());
}

void CStats::drawValueRow(QPainter &p, const statsResult &r, int x, int cy, int shift, int bottom,
                          double barScale)
{
    const int w = r.width;
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setClipRect(x, -10000, 65 + 2 * w, 20000);
    const double scaled = std::isfinite(r.value) ? r.value * barScale : 0;
    // A negative or non-finite value gives length 0, and the column cannot rise above the panel's
    // top at y = 0.
    const int length = std::max(0, std::min(int(scaled), bottom));
    if (r.style == 0 || r.style == 2)
        draw2DColumn(&p, x + w, bottom - length, r.colour, length, baseCellWidth);
    else if (r.style == 1 || r.style == 3)
        draw3DColumn(&p, x + w, bottom - length, r.colour, length, baseCellWidth);
    // A value of 40 gets lines at 15 and 30; there are at most ten.
    if (r.style == 2 || r.style == 3) {
        p.setPen(QColor(205, 205, 205));
        // A line per decade: 15 units of bar length, scaled as the bar.
        for (int k = 1; k <= 10 && r.value >= 15 * k; ++k) {
            const int y = bottom - int(15 * k * barScale);
            p.drawLine(x + w + 2, y, x + w + 58, y);
        }
    }
    p.setPen(Qt::black);
    drawCellText(p, x, w, cy - shift + 60, r.name + QStringLiteral("\n") + r.valueText);
}
