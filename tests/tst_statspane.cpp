// The statistics panel through the main window: the Statistic button, the
// refresh command, the settings menu, opening a collection, the stored view,
// statistics of selected rows, an endless script and an open that arrives
// while a script runs.
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include "hangguard.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "stats/interfacescriptdb.h"
#include "statistics/stats.h"
#include "screenshot.h"
#include "statsfixture.h"
#include "testenv.h"
#include "turnwatch.h"

namespace {
typedef CItemCommandsFixture F;


// Stores settings in the collection before it is written.
std::function<void(CDataFile *)> withSettings(const QStringList &stored, const QString &details = QString())
{
    return [stored, details](CDataFile *data) {
        data->doc.statsVersion = QStringLiteral("1");
        data->doc.statsSettings = stored;
        if (!details.isEmpty())
            data->doc.properties[QStringLiteral("details")] = details;
    };
}

// The panel as it shows on the screen.
QImage grabPanel(CStats *panel)
{
    panel->repaint();
    QCoreApplication::processEvents();
    panel->repaint();
    return panel->viewport()->grab().toImage();
}

// Dark pixels (text and lines) in area.
int ink(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += qGray(image.pixel(x, y)) < 140 ? 1 : 0;
    return n;
}

// The runs of legend squares down the column x: each run's top, length and
// fill colour (the middle pixel of the run).
struct sSquare
{
    int top;
    int length;
    QRgb colour;
};
QList<sSquare> legendSquares(const QImage &image, int x, int below)
{
    QList<sSquare> squares;
    int y = 0;
    while (y < below) {
        const QRgb c = image.pixel(x, y) | 0xff000000u;
        const bool fill = qGray(c) > 20 && c != 0xffffffffu;
        if (!fill) {
            ++y;
            continue;
        }
        int end = y;
        while (end + 1 < below && (image.pixel(x, end + 1) | 0xff000000u) == c)
            ++end;
        if (end - y + 1 >= 5)
            squares.append({y, end - y + 1, c});
        y = end + 1;
    }
    return squares;
}
} // namespace

class TestStatsPane : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    CItemPreview *pane() const { return f.c()->m_itemPreview; }
    CStats *stats() const { return pane()->m_stats; }
    QString text(int i) const { return stats()->calc.results.value(i).valueText; }

private slots:
    // The panel computes only while it can be seen.
    void init()
    {
        f.setUp();
        f.window->show();
    }
    void cleanup() { f.tearDown(); }

    void statisticButtonShowsPanel()
    {
        f.writeAndOpen(3);
        QVERIFY(!pane()->isStatActive());
        // A collection without settings gets the default one.
        QCOMPARE(stats()->calc.settings.settings.size(), 1);
        QCOMPARE(f.data()->doc.statsVersion, QStringLiteral("1"));
        f.c()->m_btnStatistic->click();
        QVERIFY(pane()->isStatActive());
        QVERIFY(f.c()->m_btnStatistic->isChecked());
        QCOMPARE(f.data()->doc.properties.value(QStringLiteral("details")), QStringLiteral("Stat"));
        QVERIFY(!stats()->calc.busy);
        QCOMPARE(stats()->calc.results.size(), 8);
        QCOMPARE(text(0), QStringLiteral("3"));
        f.c()->m_btnDetails->click();
        QVERIFY(!pane()->isStatActive());
    }

    void refreshStatistic()
    {
        f.writeAndOpen(4, withSettings({"0", pkStatsEntry("Sums", {pkStatItem(0), pkStatItem(11, "", "price")})}));
        QVERIFY(f.c()->m_actRefreshStatistic->isEnabled());
        f.c()->m_btnStatistic->click();
        // Prices 1.5, 2.5, 3.5 and 4.5.
        QCOMPARE(text(1), QStringLiteral("12"));
        *f.data()->doc.items.at(0)->values[F::FPrice].number() = 101.5;
        stats()->updateStat();
        QCOMPARE(text(1), QStringLiteral("12"));
        f.c()->m_actRefreshStatistic->trigger();
        QCOMPARE(text(1), QStringLiteral("112"));
        QCOMPARE(stats()->calc.cache.size(), 1);
    }

    void settingsMenu()
    {
        f.writeAndOpen(2, withSettings({"0", pkStatsEntry("Counts", {pkStatItem(0)}), pkStatsEntry("Money", {pkStatItem(11, "", "price")})}));
        QCOMPARE(stats()->calc.settings.current, 0);
        QVERIFY(f.c()->m_btnStatMenu->isEnabled());
        f.c()->m_btnStatistic->click();
        f.data()->local.modified = false;
        f.c()->m_btnStatMenu->click();
        QCOMPARE(pane()->m_statActions.size(), 2);
        QCOMPARE(pane()->m_statActions.at(1)->text(), QStringLiteral("Money"));
        QVERIFY(!f.data()->local.modified);
        pane()->m_statActions.at(1)->trigger();
        QCOMPARE(stats()->calc.settings.current, 1);
        QCOMPARE(f.data()->doc.statsSettings.value(0), QStringLiteral("1"));
        QVERIFY(f.data()->local.modified);
        QCOMPARE(text(0), QStringLiteral("4"));
        pane()->m_statsMenu->hide();

        // Saved and opened again, the chosen setting is current.
        QVERIFY(f.c()->saveDocument(false));
        f.open();
        QCOMPARE(stats()->calc.settings.current, 1);
    }

    void openingReloadsSettings()
    {
        f.writeAndOpen(2, withSettings({"0", pkStatsEntry("First", {pkStatItem(0)})}));
        QCOMPARE(stats()->calc.settings.settings.at(0).name, QStringLiteral("First"));
        f.writeAndOpen(5, withSettings({"1", pkStatsEntry("A", {pkStatItem(1)}), pkStatsEntry("Second", {pkStatItem(0)})},
                                       QStringLiteral("Stat")));
        QCOMPARE(stats()->calc.settings.settings.size(), 2);
        QCOMPARE(stats()->calc.settings.current, 1);
        // "Stat" as the stored view reopens the statistics.
        QVERIFY(pane()->isStatActive());
        QVERIFY(f.c()->m_btnStatistic->isChecked());
        QCOMPARE(text(0), QStringLiteral("5"));
    }

    void selectedRows()
    {
        f.writeAndOpen(5);
        f.c()->m_btnStatistic->click();
        f.selectRows({1, 3});
        f.c()->m_actItemStatSelected->trigger();
        QCOMPARE(text(0), QStringLiteral("2"));
        QVERIFY(stats()->calc.cache.isEmpty());
        f.c()->m_actRefreshStatistic->trigger();
        QCOMPARE(text(0), QStringLiteral("5"));
    }

    void endlessScriptLeavesPanelAlive()
    {
        f.writeAndOpen(3, withSettings({"0", pkStatsEntry("S", {pkStatItem(14, "", "", "", 0, "while (1) {}"), pkStatItem(0)})}));
        stats()->calc.scriptHost->setBudgetMs(300);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Script error:")));
        f.c()->m_btnStatistic->click();
        QCOMPARE(text(0), QStringLiteral("0"));
        QCOMPARE(text(1), QStringLiteral("3"));
        QVERIFY(!stats()->calc.busy);
        f.c()->m_btnDetails->click();
        QVERIFY(pane()->isVisible());
    }

    // A pie of fifteen tags: its legend stops at the panel's top (the last
    // line counting what it leaves out), and its colours are the same in
    // every panel, also after the collection is opened again.
    void pieLegendAndColours()
    {
        auto change = [](CDataFile *d) {
            withSettings({"0", pkStatsEntry("Pie", {pkStatItem(8, "tags"), pkStatItem(0)})})(d);
            CDataFile::sdtype &tags = d->doc.fields[F::FTags];
            tags.values.clear();
            for (int i = 0; i < 15; ++i)
                tags.values.append(QStringLiteral("Shelf %1").arg(i + 1));
            for (int i = 0; i < d->doc.items.size(); ++i)
                d->doc.items[i]->values[F::FTags].categorySet()->indexes = {i % 15};
        };
        f.writeAndOpen(20, change);
        f.c()->m_btnStatistic->click();
        QCOMPARE(stats()->calc.results.at(0).categories.size(), 15);
        const QImage shot = grabPanel(stats());
        const int cy = stats()->height() / 2;
        // The squares stand at x 15 .. 25 above the pie's centre line.
        const QList<sSquare> squares = legendSquares(shot, 20, cy);
        QVERIFY(!squares.isEmpty());
        QList<QRgb> colours;
        for (const sSquare &square : squares) {
            QVERIFY2(square.top > 0 && square.length == 9,
                     qPrintable(QString("square at %1, %2 high").arg(square.top).arg(square.length)));
            colours.prepend(square.colour);
        }
        // Fewer than fifteen fit: the line above the last square counts the rest.
        QVERIFY(squares.size() < 15);
        const int rest = squares.first().top - 15;
        QVERIFY(rest > 0);
        QVERIFY(ink(shot, QRect(30, rest - 2, 60, 14)) > 10);
        QVERIFY(ink(shot, QRect(0, 0, 90, 2)) == 0);
        // Neighbouring slices differ.
        for (int i = 1; i < colours.size(); ++i)
            QVERIFY(colours.at(i) != colours.at(i - 1));

        // Opened again, and in a panel of its own: the same colours.
        f.open();
        f.c()->m_btnStatistic->click();
        if (!pane()->isStatActive())
            f.c()->m_btnStatistic->click();
        QVERIFY(pane()->isStatActive());
        QList<QRgb> again;
        for (const sSquare &square : legendSquares(grabPanel(stats()), 20, cy))
            again.prepend(square.colour);
        QCOMPARE(again, colours);
        for (int j = 0; j < colours.size(); ++j)
            QCOMPARE(colours.at(j), CStats::sliceColourOf(j));
        pkSaveShot(pane(), QStringLiteral("stats-pie-legend.png"));
    }

    // Value rows as shipped (width 15) and narrow (width 0): the name and the
    // value show whole, wrapped in the cell when they need to be.
    void valueRowNamesShowWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("as shipped") << 15;
        QTest::newRow("narrow") << 0;
    }
    void valueRowNamesShowWhole()
    {
        QFETCH(int, width);
        itemStats valuation = pkStatItem(7);
        valuation.name = QStringLiteral("Sum. Valuation");
        valuation.width = width;
        itemStats first = pkStatItem(0);
        first.name = QStringLiteral("Items in DB");
        first.width = width;
        f.writeAndOpen(3, withSettings({"0", pkStatsEntry("Values", {first, valuation})}));
        f.c()->m_btnStatistic->click();
        const QImage shot = grabPanel(stats());
        const int cy = stats()->height() / 2;
        const int x = 15 + 75 + 2 * width;
        const QRect text = CStats::cellTextRect(x, width, cy + 60);
        const QString value = stats()->calc.results.at(1).valueText;
        // The same words drawn whole, one under the other, as the reference.
        QImage reference(400, 60, QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            QPainter painter(&reference);
            QFont font = stats()->font();
            font.setPixelSize(13);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(10, 20), valuation.name);
            painter.drawText(QPoint(10, 45), value);
        }
        const int whole = ink(reference, reference.rect());
        const int shown = ink(shot, text);
        QVERIFY2(shown >= whole * 0.95 && shown <= whole * 1.05,
                 qPrintable(QString("%1 of %2 dark pixels").arg(shown).arg(whole)));
        pkSaveShot(stats(), QStringLiteral("stats-values-%1.png").arg(width));
    }

    // Opening a collection while a script walks the items: the script is
    // stopped and the new collection is computed afterwards.
    void openDuringScript()
    {
        const QString script = QStringLiteral("var s = 0; while (1) { s += DB.getItemNumber(f_price, 0); }");
        f.writeAndOpen(4, withSettings({"0", pkStatsEntry("S", {pkStatItem(14, "", "", "", 0, script), pkStatItem(0),
                                                          pkStatItem(11, "", "price")})}));
        // Only the open can stop the script: its budget lies beyond the test.
        stats()->calc.scriptHost->setBudgetMs(pkWorkCeilingMs());
        // At the first turn of the running script's loop.
        const CTurnWatch reopen([&]() { return stats()->calc.isRunning(); }, [&]() {
            f.writeAndOpen(6, withSettings({"0", pkStatsEntry("After", {pkStatItem(0), pkStatItem(11, "", "price")})}));
        });
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Script error:")));
        {
            CHangGuard guard(QStringLiteral("statistics whose collection is opened anew"));
            f.c()->m_btnStatistic->click();
        }
        QVERIFY(reopen.fired());
        QVERIFY(!stats()->calc.isRunning());
        QCOMPARE(stats()->calc.settings.settings.at(0).name, QStringLiteral("After"));
        f.c()->m_btnStatistic->click();
        QCOMPARE(text(0), QStringLiteral("6"));
        // Prices 1.5 ... 6.5.
        QCOMPARE(text(1), QStringLiteral("24"));
    }
};

PK_TEST_MAIN(TestStatsPane)
#include "tst_statspane.moc"
