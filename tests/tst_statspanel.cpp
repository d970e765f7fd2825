// The statistics panel's drawing: cell positions and widths at each text
// scale, column colours, pie slices, chart scales and labels, what a narrow
// chart leaves out, and the busy panel; the panel inside the item pane; and
// the statistics of the standard collection with the shipped language file.
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QtTest>

#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "screenshot.h"
#include "settings/appsettings.h"
#include "settings/translate.h"
#include "statistics/stats.h"
#include "statsfixture.h"
#include "testenv.h"

namespace {
// Makes a finished number row without any calculation. The text stays "123" whatever the bar is,
// so a test can set a bar of 0 and still have text to draw.
statsResult row(int width, double bar, int colour = 0, int style = 0)
{
    statsResult r;
    r.type = 0;
    r.kind = 11;
    r.width = width;
    r.value = bar;
    r.valueText = QStringLiteral("123");
    r.colour = colour;
    r.style = style;
    return r;
}

// Makes a finished diagram result. Total and maximum are summed up here because no calculation
// runs: categories 3 and 1 give total 4 and maximum 3, while -2 and 1 give total -1. The sums rely
// on statsResult starting both at zero.
statsResult diagram(int kind, int width, const QList<itemSet> &categories, int style = 0)
{
    statsResult r;
    r.type = 1;
    r.kind = kind;
    r.width = width;
    r.style = style;
    r.categories = categories;
    for (const itemSet &c : categories) {
        r.total += c.value;
        r.maximum = qMax(r.maximum, c.value);
    }
    return r;
}

// Shows results as the panel's last computation, with a setting to match.
void show(CStats &panel, const QList<statsResult> &results)
{
    // Emptying the settings first makes the new one index 0, which the loop below fills. Items and
    // results then correspond one to one and in the same order, with equal kind, type and width.
    panel.calc.settings.settings.clear();
    panel.calc.settings.addNewSetting(QStringLiteral("S"), 0);
    for (const statsResult &r : results) {
        itemStats item;
        item.name = QStringLiteral("Item %1").arg(r.kind);
        item.kind = r.kind;
        item.type = r.type;
        item.width = r.width;
        panel.calc.settings.settings[0].items.append(item);
    }
    panel.calc.results = results;
    // A busy panel leaves its results undrawn, so the flag must be off for them to appear.
    panel.calc.busy = false;
}

// Returns the picture of the viewport after the panel has found its size. Tests read contentWidth,
// width() and pixels only after this call, since the width of 100 set at construction is just a
// start.
QImage paint(CStats &panel)
{
    // The first paint may resize the panel; the second sees the new size.
    panel.repaint();
    // Delivers the pending resize and layout events between the two paints.
    QCoreApplication::processEvents();
    panel.repaint();
    return panel.viewport()->grab().toImage();
}

// The member order matters: data keeps a pointer to settings and panel one to data, so they are
// built in this order and destroyed in reverse.
struct Panel
{
    CAppSettings settings;
    CDataFile data;
    CStats panel;
    // The comma expression stores the text scale before the CStats constructor runs; setting it in
    // the constructor's body would come after the panel was built.
    explicit Panel(double scale = 1.0)
        : data(nullptr, &settings, false), panel((settings.textScale = scale, &data))
    {
        // Without a frame the viewport covers the whole widget, so pixel positions in the grabbed
        // image equal positions in the panel.
        panel.setFrameShape(QFrame::NoFrame);
        // At scale 1 the height is 280, which puts the baseline of the cells at 280 / 2 - 20 + 75
        // = 195, the "bottom" of the pixel tests.
        panel.resize(100, int(280 * scale));
        panel.show();
    }
};
} // namespace

// Slots ending in _data supply the rows for the slot of the same name. Each drawing test builds
// its own panel, so results do not carry over; the active translation table is shared, and the
// last test empties it again.
class TestStatsPanel : public QObject
{
    Q_OBJECT

private slots:
    void widths_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("scale 1") << 1.0 << 390;
        QTest::newRow("scale 1.5") << 1.5 << 585;
        QTest::newRow("scale 2") << 2.0 << 780;
    }
    void widths()
    {
        QFETCH(double, scale);
        QFETCH(int, width);
        Panel p(scale);
        show(p.panel, {row(30, 150, 0), row(30, 150, 1), row(15, 150, 2)});
        const QImage image = paint(p.panel);
        // The content width is in unscaled units: a margin of 15 and, for each cell, 75 plus twice
        // its width. Here that is 15 + 135 + 135 + 105 = 390. Only the widget's own width grows
        // with the text scale, to 585 at 1.5.
        QCOMPARE(p.panel.contentWidth, 390);
        QCOMPARE(p.panel.width(), width);
        // The pixel positions below hold for scale 1 only.
        if (scale != 1.0)
            return;
        // Columns start at X + w: 45, 180 and 300; the first is blue at the
        // bottom, the second green and the third red.
        const int bottom = p.panel.height() / 2 - 20 + 75;
        // Samples three pixels above the baseline, at y = 192, where a bar of this length is sure
        // to be. The x values used lie 25 to 30 pixels inside each column.
        auto at = [&](int x) { return image.pixelColor(x, bottom - 3); };
        QVERIFY(at(70).blue() > at(70).red());
        QVERIFY(at(210).green() > at(210).red() && at(210).green() > at(210).blue());
        QVERIFY(at(330).red() > at(330).green());
        // Nothing between the cells.
        QCOMPARE(at(130).rgb(), image.pixelColor(130, 5).rgb());
    }

    void noItems()
    {
        Panel p;
        // With no cells just the margin of 15 is left, and the panel shrinks to it from its
        // starting width of 100.
        show(p.panel, {});
        paint(p.panel);
        QCOMPARE(p.panel.contentWidth, 15);
        QCOMPARE(p.panel.width(), 15);
    }

    // Colour 13 runs from blue at the bottom to green at the top.
    void colourThirteen_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("2D") << 0;
        QTest::newRow("3D") << 1;
    }
    void colourThirteen()
    {
        QFETCH(int, style);
        Panel p;
        show(p.panel, {row(30, 150, 13, style)});
        const QImage image = paint(p.panel);
        const int bottom = p.panel.height() / 2 - 20 + 75;
        // Both samples lie inside the gradient and not at its ends, so the test asks for a clearly
        // dominant colour instead of the exact end colours.
        const QColor low = image.pixelColor(60, bottom - 4);
        const QColor high = image.pixelColor(60, bottom - 140);
        QVERIFY2(low.blue() > 150 && low.green() < 100, qPrintable(low.name()));
        QVERIFY2(high.green() > 150 && high.blue() < 100, qPrintable(high.name()));
        QCOMPARE(CStats::colourA(13), QColor(0, 0, 255));
        QCOMPARE(CStats::colourB(13), QColor(0, 255, 0));
        // Colours run from 0 to 17; an index past the end is drawn as colour 0.
        QCOMPARE(CStats::colourA(18), CStats::colourA(0));
    }

    // A zero bar draws no body, only its text; decade lines of a 1000 (15
    // units of bar length each, scaled as the bar, which is the longest and
    // reaches 12 pixels below the pane's top).
    void barsAndDecades()
    {
        Panel p;
        // A bar for 1000 would be 3 decades of 15 units, 45 in all. The second value stays just
        // below that, so the line at 45 units falls beyond the end of the bar and must not be
        // drawn.
        show(p.panel, {row(30, 0, 13, 0), row(30, 44.9999, 13, 2)});
        const QImage image = paint(p.panel);
        const int bottom = p.panel.height() / 2 - 20 + 75;
        // The first column covers x = 45 to 120, so a body would show at x = 60. The pixel must
        // match the empty background near the top.
        QCOMPARE(image.pixelColor(60, bottom - 3), image.pixelColor(60, 5));
        const double scale = (bottom - 12) / 44.9999;
        // Decade lines at 15 and 30 units, in (205, 205, 205), not at 45.
        const int x = 15 + 75 + 60 + 30 + 20;
        // The scale is (195 - 12) / 44.9999, about 4.07 pixels a unit, which puts the lines at y =
        // 195 - 61 = 134 and 195 - 122 = 73. The sampled x = 200 is 20 pixels into the second
        // column, which starts at 180.
        QCOMPARE(image.pixelColor(x, bottom - int(15 * scale)), QColor(205, 205, 205));
        QCOMPARE(image.pixelColor(x, bottom - int(30 * scale)), QColor(205, 205, 205));
        QVERIFY(image.pixelColor(x, bottom - int(45 * scale)) != QColor(205, 205, 205));
    }

    void pieSlices_data()
    {
        // Spans are in sixteenths of a degree, the unit QPainter::drawPie takes. Of 3 and 1, the
        // first gets 3/4 of the circle, 270 * 16. A category of 0 yields no slice, and a total of
        // zero or less yields none at all.
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QList<int>>("spans");
        QTest::newRow("A 3, B 1") << QList<int>{3, 1} << QList<int>{270 * 16, 90 * 16};
        QTest::newRow("folded Other of 0") << QList<int>{0, 1, 1} << QList<int>{180 * 16, 180 * 16};
        QTest::newRow("total 0") << QList<int>{0} << QList<int>{};
        QTest::newRow("negative total") << QList<int>{-2, 1} << QList<int>{};
    }
    void pieSlices()
    {
        QFETCH(QList<int>, values);
        QFETCH(QList<int>, spans);
        QList<itemSet> categories;
        for (int v : values)
            categories.append(itemSet{QStringLiteral("c"), v});
        const statsResult pie = diagram(8, 30, categories);
        const QList<QPair<int, int>> slices = CStats::pieSlices(pie);
        QList<int> got;
        int start = 0;
        for (const auto &slice : slices) {
            // Slices must join without gaps: the first starts at angle 0 and each later one where
            // the one before it ended.
            QCOMPARE(slice.first, start);
            start += slice.second;
            got << slice.second;
        }
        QCOMPARE(got, spans);
        // Every style paints it.
        for (int style : {0, 1, 2}) {
            // A new panel for each style keeps slice colours of an earlier paint out of the count.
            // For the rows without slices the comparison holds trivially, and the paint itself is
            // what gets exercised.
            Panel p;
            show(p.panel, {diagram(8, 30, categories, style)});
            paint(p.panel);
            QCOMPARE(p.panel.sliceColours.size() >= spans.size(), true);
        }
    }

    void chartScale_data()
    {
        // The unit is the maximum divided by 7.5 and then rounded for larger values: 20 / 7.5 =
        // 2.67 becomes 3, and 37.3 becomes 40. For a maximum of 5 it stays 0.667, and its labels
        // are cut to one decimal, not rounded: 4 * 0.667 = 2.667 reads "2.6".
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("unit");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("20") << 20.0 << 3.0 << QStringList{"0", "3", "6", "9", "12", "15", "18", "21"};
        QTest::newRow("37.3 units") << 37.3 * 7.5 << 40.0 << QStringList{"0", "40", "80", "120", "160", "200", "240", "280"};
        QTest::newRow("150") << 150.0 << 20.0 << QStringList{"0", "20", "40", "60", "80", "100", "120", "140"};
        QTest::newRow("5") << 5.0 << 5.0 / 7.5 << QStringList{"0", "0.6", "1.3", "2", "2.6", "3.3", "4", "4.6"};
        QTest::newRow("0") << 0.0 << 0.0 << QStringList{"0", "0", "0", "0", "0", "0", "0", "0"};
    }
    void chartScale()
    {
        QFETCH(double, maximum);
        QFETCH(double, unit);
        QFETCH(QStringList, labels);
        const double u = CStats::chartUnit(maximum);
        // qFuzzyCompare does not work against zero, which the last row expects, so 1 is added to
        // both sides.
        QVERIFY2(qFuzzyCompare(u + 1, unit + 1), qPrintable(QString::number(u)));
        QStringList got;
        // The axis has eight marks, 0 to 7 units. The label takes the maximum as a whole number,
        // so 279.75 is passed as 279.
        for (int k = 0; k <= 7; ++k)
            got << CStats::axisLabel(k, u, int(maximum));
        QCOMPARE(got, labels);
    }

    void visibleCategories()
    {
        // The result is the smaller of the number of categories and what fits the cell: a cell 30
        // wide holds four, so ten are cut to four while three stay three. A cell 200 wide holds 21
        // of 30.
        QCOMPARE(CStats::visibleCategories(30, 10), 4);
        QCOMPARE(CStats::visibleCategories(30, 3), 3);
        QCOMPARE(CStats::visibleCategories(30, 0), 0);
        QCOMPARE(CStats::visibleCategories(200, 30), 21);
    }

    // A bar chart with maximum 20: bars and labels; a narrow chart of ten
    // categories shows four.
    void barChart()
    {
        // The values fall from 20 to 11, so the maximum is 20 and the unit 3. At 20 pixels a unit
        // the first bar is 133 pixels tall and the fourth, of value 17, is 113.
        QList<itemSet> ten;
        for (int j = 0; j < 10; ++j)
            ten.append(itemSet{QStringLiteral("cat %1").arg(j), 20 - j});
        Panel p;
        show(p.panel, {diagram(10, 30, ten), diagram(10, 30, ten, 1)});
        const QImage image = paint(p.panel);
        const int bottom = p.panel.height() / 2 - 20 + 75;
        // Categories j = 0..3 stand at x0 + 20 j + 10 (x0 = 43); bar j is
        // 20 (20 - j) / 3 pixels tall.
        for (int j = 0; j < 4; ++j) {
            const int xc = 43 + 20 * j + 10;
            // The samples stand at x = 53, 73, 93 and 113, the middle of each bar. The test asks
            // for a blue tint and not one exact colour.
            const QColor body = image.pixelColor(xc, bottom - 3);
            QVERIFY2(body.blue() > body.red(), qPrintable(QStringLiteral("bar %1 %2").arg(j).arg(body.name())));
        }
        // The fifth would stand at 133: outside the chart's background.
        QVERIFY(image.pixelColor(133, bottom - 3).blue() <= image.pixelColor(133, bottom - 3).red() + 5);
        pkSaveShot(&p.panel, QStringLiteral("stats-bars.png"));
    }

    void lineChartOfOneCategory()
    {
        Panel p;
        // Besides the single category, an empty chart and one of three points in style 2 are
        // painted. The pixel checks below concern the first cell; the others must simply paint.
        show(p.panel, {diagram(9, 30, {itemSet{QStringLiteral("only"), 5}}), diagram(9, 30, {}),
                       diagram(9, 30, {itemSet{"a", 3}, itemSet{"b", 7}, itemSet{"c", 1}}, 2)});
        const QImage image = paint(p.panel);
        // The value 5 is 7.5 units of 5 / 7.5, and at 20 pixels each that is 150 pixels, the whole
        // distance from the baseline at 195 up to this 45.
        const int top = p.panel.height() / 2 - 20 - 75;
        // u = 5 / 7.5: the value stands at the top; its circle is at
        // (xc - 3, top - 2), xc = 43 + 46.
        const QColor circle = image.pixelColor(43 + 46 - 1, top);
        // (242, 242, 242) is the chart's background, so any other colour but white means the
        // circle was drawn.
        QVERIFY2(circle != QColor(242, 242, 242) && circle != QColor(Qt::white), qPrintable(circle.name()));
        // No line leaves it.
        QCOMPARE(image.pixelColor(43 + 20, top + 40), QColor(242, 242, 242));
        pkSaveShot(&p.panel, QStringLiteral("stats-lines.png"));
    }

    void busyPaintsNothing()
    {
        Panel p;
        show(p.panel, {row(30, 150, 2)});
        // Must follow show(), which turns the flag off. The red row is still among the results, so
        // an empty column at x = 60 can only come from the flag.
        p.panel.calc.busy = true;
        const QImage image = paint(p.panel);
        const int bottom = p.panel.height() / 2 - 20 + 75;
        QCOMPARE(image.pixelColor(60, bottom - 3), image.pixelColor(5, 5));
    }

    // Unlike the tests above, this one runs the real calculation: loadItemsDiagram() creates the
    // settings, two diagrams are added, and updateStat() fills the results.
    void overview()
    {
        Panel p;
        CDataFile &data = p.data;
        pkFillStatsCollection(data, pkReadJson(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/stats-collection.json")));
        p.panel.loadItemsDiagram();
        statsSetting &s = p.panel.calc.settings.settings[0];
        // The catalogue is indexed by kind, and this is a copy, so setting its fields leaves the
        // catalogue entry as it was.
        itemStats pie = p.panel.calc.settings.catalogue.at(8);
        pie.dataField = QStringLiteral("genre");
        pie.quantityField = QStringLiteral("quantity");
        itemStats bars = p.panel.calc.settings.catalogue.at(10);
        bars.dataField = QStringLiteral("tags");
        bars.style = 1;
        s.items << pie << bars;
        s.items[0].style = 1;
        s.items[1].style = 2;
        s.items[2].style = 3;
        p.panel.resize(100, 300);
        p.panel.updateStat();
        // The calculation is finished when updateStat() returns, so the results can be read at
        // once. There are ten: the eight default rows and the two diagrams.
        QVERIFY(!p.panel.calc.busy);
        QCOMPARE(p.panel.calc.results.size(), 10);
        paint(p.panel);
        pkSaveShot(&p.panel, QStringLiteral("stats-overview.png"));
    }

    // The pane's third view, its refresh and its settings menu.
    void inTheItemPane()
    {
        CAppSettings settings;
        CDataFile data(nullptr, &settings, false);
        pkFillStatsCollection(data, pkReadJson(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/stats-collection.json")));
        // Version "1" makes the stored fields count as IDs. Without it they would be taken for
        // positions and upgraded. The first stored string is the index of the current setting, the
        // others are the settings.
        data.doc.statsVersion = QStringLiteral("1");
        data.doc.statsSettings = QStringList{"0", "Counts[NAM]" + CStatsSettings::itemToString(pkStatItem(0)),
                                             "Money[NAM]" + CStatsSettings::itemToString(pkStatItem(6))};
        CItemPreview pane(&data);
        pane.resize(600, 400);
        pane.show();
        pane.m_stats->loadItemsDiagram();
        QVERIFY(!pane.isStatActive());
        pane.OnStat();
        QVERIFY(pane.isStatActive());
        QVERIFY(!pane.m_webView->isVisible());
        QCOMPARE(pane.m_stats->calc.results.at(0).valueText, QStringLiteral("4"));
        QCOMPARE(pane.m_statsArea->geometry(), QRect(0, 0, 600, 396));
        QCOMPARE(pane.m_stats->height(), 396);

        // A new item shows after updateStat(), from 4 to 5. The refresh that follows must give 5
        // again, since it counts afresh and does not add to the old result.
        pkAddStatsItem(data);
        pane.m_stats->updateStat();
        QCOMPARE(pane.m_stats->calc.results.at(0).valueText, QStringLiteral("5"));
        pane.slotStatsRefresh();
        QCOMPARE(pane.m_stats->calc.results.at(0).valueText, QStringLiteral("5"));

        // Opening the menu makes one action for each setting, with the current one checked, and
        // must not mark the collection modified.
        pane.slotStatSettings();
        QCOMPARE(pane.m_statActions.size(), 2);
        QVERIFY(pane.m_statActions.at(0)->isChecked());
        QVERIFY(!data.local.modified);
        // Choosing the second setting changes the current index, stores it as the first string,
        // marks the collection modified and calculates again, all before trigger() returns.
        pane.m_statActions.at(1)->trigger();
        QCOMPARE(pane.m_stats->calc.settings.current, 1);
        QCOMPARE(data.doc.statsSettings.at(0), QStringLiteral("1"));
        QVERIFY(data.local.modified);
        QCOMPARE(pane.m_stats->calc.results.at(0).valueText, QStringLiteral("EUR 47.50"));
        // The menu is still open after slotStatSettings() has returned, so it is closed here
        // before the pane is resized.
        pane.m_statsMenu->hide();

        // A low pane: fixed panel height and a permanent scroll bar.
        pane.resize(600, 200);
        // In a pane 200 high the panel does not shrink along but keeps 274, and the rest is
        // reached by scrolling.
        QCOMPARE(pane.m_stats->height(), 274);
        QCOMPARE(pane.m_statsArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        pkSaveShot(&pane, QStringLiteral("stats-pane.png"));
        pane.OnDetails();
        QVERIFY(!pane.isStatActive());
    }

    // The standard collection with the shipped German table: status and
    // category texts are compared by their English source.
    void standardCollectionWithShippedLanguage()
    {
        CAppSettings settings;
        CTranslate *table = CTranslate::active();
        QVERIFY(table);
        table->setLang(pkTestDataFolder() + QStringLiteral("languages/deutsch.lng"));
        // Stops the test here if the language file was not loaded, before any result depends on
        // it.
        QCOMPARE(CTranslate::t(QStringLiteral("Uncategorized")), QStringLiteral("Ohne Kategorie"));
        CDataFile data(nullptr, &settings, false);
        constructBaseFile(&data, QStringLiteral("Books"), QImage(), pkTestDataFolder() + QStringLiteral("images/"));
        const int stat = data.indexByFieldID(QStringLiteral("stat"));
        const int quantity = data.indexByFieldID(QStringLiteral("quantity"));
        const int genre = data.indexByFieldID(QStringLiteral("genre"));
        // A missing field gives a negative index, which must not reach item->values below.
        QVERIFY(stat >= 0 && quantity >= 0 && genre >= 0);
        const QStringList statuses = {"On loan", "Wanted", "Missed", "In collection", "For sale"};
        for (int i = 0; i < statuses.size(); ++i) {
            // The five items get the quantities 1 to 5 in the order of the statuses. The first two
            // get one genre each, the other three none.
            CDataFile::slinedata *item = pkAddStatsItem(data);
            *item->values[stat].text() = statuses.at(i);
            *item->values[quantity].integer() = i + 1;
            if (i < 2)
                item->values[genre].categorySet()->indexes.append(i);
        }
        CStats panel(&data);
        panel.loadItemsDiagram();
        // Kind 9 is the line chart, whatever the variable's name; its categories are what is
        // checked.
        itemStats pie = panel.calc.settings.catalogue.at(9);
        pie.dataField = QStringLiteral("genre");
        panel.calc.settings.settings[0].items.append(pie);
        panel.show();
        panel.updateStat();
        QStringList texts;
        for (int i = 0; i < 6; ++i)
            texts << panel.calc.results.at(i).valueText;
        // Wanted (2) and Missed (3) are left out of the quantity: 1 + 4 + 5 = 10. In collection
        // adds In collection and For sale, 4 + 5 = 9. Wanted is 1 although that item's quantity is
        // 2, so it counts items.
        QCOMPARE(texts, QStringList({"5", "0", "10", "9", "1", "1"}));
        // Index 8 is the diagram, after the eight default rows. Its categories are the two genres
        // and, last, the three items without one.
        const QList<itemSet> &categories = panel.calc.results.at(8).categories;
        QCOMPARE(categories.size(), 3);
        QCOMPARE(categories.last().name, QStringLiteral("Ohne Kategorie"));
        QCOMPARE(categories.last().value, 3);
        // The table is the shared active one, so its entries are removed lest German texts reach
        // other code in this process.
        table->entries.clear();
    }
};

PK_TEST_MAIN(TestStatsPanel)
#include "tst_statspanel.moc"
