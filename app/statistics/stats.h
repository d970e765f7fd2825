#ifndef STATS_H
#define STATS_H

#include <QColor>
#include <QGraphicsView>
#include <QList>
#include <QPair>
#include <QRgb>

#include "stats/statscalculator.h"

class CDataFile;
class QGraphicsScene;
class QPainter;

// The statistics panel of the item pane: computes the current statistics
// setting (CStatsCalculator) and paints its results straight onto the
// viewport, one cell per item from left to right: value rows as columns with
// their text, diagrams as pies with a legend or as line and bar charts. After
// each paint it takes the width of all cells, so its scroll area can scroll.
//
// Files: stats.cpp (commands, frame, value rows), stats-charts.cpp (pies,
// line and bar charts, columns).
class CStats : public QGraphicsView
{
    Q_OBJECT
public:
    CStats(CDataFile *collection, QWidget *parent = nullptr);
    ~CStats() override;

    CStatsCalculator calc;          // settings, results and cache
    QList<QRgb> sliceColours;       // slice j of every pie; grows as needed, the same every run
    int contentWidth = 0;           // logical width of all cells, set by every paint
    QGraphicsScene *scene;          // stays empty
    static const int baseCellWidth = 60;
    static const int maxBar = 150;

    // The colours of table row index (0..17; others give row 0): A the
    // bottom, B the top of a column.
    static QColor colourA(int index);
    static QColor colourB(int index);

    void loadItemsDiagram() { calc.loadItemsDiagram(); }
    void saveItemsDiagram() { calc.saveItemsDiagram(); }
    void addNewSetting(const QString &name, int index) { calc.settings.addNewSetting(name, index); }
    void clearCache(bool all) { calc.clearCache(all); }
    // Recomputes (while the panel is shown) and repaints.
    void updateStat();
    void clear();

    void draw2DColumn(QPainter *painter, int x, int y, int colour, int height, int width);
    void draw3DColumn(QPainter *painter, int x, int y, int colour, int height, int width);

    // Start and span of each drawn slice of a pie, in sixteenths of a degree;
    // a total of 0 or less draws none.
    static QList<QPair<int, int>> pieSlices(const statsResult &result);
    // The scale unit of a chart whose largest value is maximum.
    static double chartUnit(double maximum);
    // The label of grid line k.
    static QString axisLabel(int k, double unit, int maximum);
    // How many of n categories a chart of cell width w shows.
    static int visibleCategories(int w, int n);
    // The colour of slice j of a pie: fixed, so that a pie looks the same
    // each time it is shown; neighbouring slices differ clearly.
    static QRgb sliceColourOf(int j);
    // How many legend lines fit above a pie whose centre line is at y
    // (logical units; the panel's top is 0).
    static int legendLines(int y);
    // The rectangle of a cell's name and value text (x the cell's left, w its
    // width): the cell's own breadth, centred on its column, three lines high.
    static QRect cellTextRect(int x, int w, int top);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double textScale() const;
    QColor sliceColour(int j);
    void drawCellText(QPainter &p, int x, int w, int top, const QString &text);
    // barScale: pixels per unit of the result's bar length.
    void drawValueRow(QPainter &p, const statsResult &r, int x, int cy, int shift, int bottom,
                      double barScale);
    void drawPie(QPainter &p, const statsResult &r, int x, int cy, int shift);
    void drawChart(QPainter &p, const statsResult &r, int x, int top, int bottom,
                   const QLinearGradient &lineGradient);

    CDataFile *m_collection;
};

#endif // STATS_H
