// The statistics pane's value bars are scaled to the pane: the longest
// reaches near its top, the others in proportion, so 6 and 1 no longer look
// alike; measured on the pane as the main window shows it.
#include <QPainter>
#include <QToolButton>

#include <cmath>

#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "screenshot.h"
#include "statistics/stats.h"
#include "statsfixture.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;

QImage grabPanel(CStats *panel)
{
    panel->repaint();
    QCoreApplication::processEvents();
    panel->repaint();
    return panel->viewport()->grab().toImage();
}

// Height of the bar standing on bottom in column x: the run of pixels that
// differ from the pane's background, upward from just above bottom.
int barHeight(const QImage &image, int x, int bottom)
{
    const QRgb background = image.pixel(x, 2);
    int height = 0;
    for (int y = bottom - 1; y >= 0; --y) {
        const QRgb c = image.pixel(x, y);
        if (qAbs(qRed(c) - qRed(background)) + qAbs(qGreen(c) - qGreen(background))
                + qAbs(qBlue(c) - qBlue(background))
            < 30)
            break;
        ++height;
    }
    return height;
}
} // namespace

class TestStatsValueBars : public QObject
{
    Q_OBJECT

    F f;

private slots:
    void init()
    {
        f.setUp();
        f.window->resize(1024, 760);
        f.window->show();
    }
    void cleanup() { f.tearDown(); }

    // Six items; prices summing to 3; counts summing to 1.
    void barsFillThePane_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("2D") << 0;
        QTest::newRow("3D") << 1;
        QTest::newRow("2D with lines") << 2;
    }
    void barsFillThePane()
    {
        QFETCH(int, style);
        const int width = 15;
        QList<itemStats> rows = {pkStatItem(0), pkStatItem(11, "", "price"), pkStatItem(11, "", "count")};
        const QStringList names = {"Items", "Prices", "Counts"};
        for (int i = 0; i < rows.size(); ++i) {
            rows[i].name = names.at(i);
            rows[i].width = width;
            rows[i].style = style;
        }
        f.writeAndOpen(6, [rows](CDataFile *data) {
            for (int i = 0; i < data->doc.items.size(); ++i) {
                *data->doc.items.at(i)->values[F::FPrice].number() = i == 0 ? 3 : 0;
                *data->doc.items.at(i)->values[F::FCount].integer() = i == 0 ? 1 : 0;
            }
            data->doc.statsVersion = QStringLiteral("1");
            data->doc.statsSettings = QStringList({"0", pkStatsEntry("Bars", rows)});
        });
        f.c()->m_btnStatistic->click();
        CStats *panel = f.c()->m_itemPreview->m_stats;
        QCOMPARE(panel->calc.results.size(), 3);
        QCOMPARE(panel->calc.results.at(0).valueText, QStringLiteral("6"));
        QVERIFY2(panel->calc.results.at(1).valueText.startsWith(QLatin1Char('3')),
                 qPrintable(panel->calc.results.at(1).valueText));
        QCOMPARE(panel->calc.results.at(2).valueText, QStringLiteral("1"));
        const QImage shot = grabPanel(panel);
        pkSaveShot(panel, QStringLiteral("stats-value-bars-%1.png").arg(style));
        pkSaveShot(f.window.get(), QStringLiteral("stats-pane-value-bars-%1.png").arg(style));
        // The pane's geometry as it draws at text scale 1.
        const int bottom = panel->height() / 2 - 20 + 75;
        const int room = bottom - 12;
        QList<int> heights;
        for (int i = 0; i < 3; ++i) {
            const int x = 15 + i * (75 + 2 * width) + width + CStats::baseCellWidth / 2 - 6;
            heights << barHeight(shot, x, bottom);
        }
        // The longest bar takes the room above the bottom line.
        QVERIFY2(heights.at(0) >= room - 8 && heights.at(0) <= room + 8,
                 qPrintable(QStringLiteral("%1 of %2").arg(heights.at(0)).arg(room)));
        QVERIFY(room > 150);
        // The others in proportion to their bar lengths (3 against 6).
        const double ratio = std::log(3.0) / std::log(6.0);
        QVERIFY2(qAbs(heights.at(1) - ratio * room) <= 10,
                 qPrintable(QStringLiteral("%1, expected %2").arg(heights.at(1)).arg(ratio * room)));
        // A bar of length 0 (the value 1); in 3D its top face still shows.
        QVERIFY2(heights.at(2) <= (style == 1 ? 12 : 3), qPrintable(QString::number(heights.at(2))));
        QVERIFY(heights.at(0) - heights.at(2) > room / 2);
    }

    // Nothing but zeros: no bar at all, and no division by nothing.
    void zerosDrawNoBar()
    {
        QList<itemStats> rows = {pkStatItem(11, "", "count")};
        rows[0].name = QStringLiteral("Counts");
        rows[0].width = 15;
        f.writeAndOpen(2, [rows](CDataFile *data) {
            for (CDataFile::slinedata *item : data->doc.items)
                *item->values[F::FCount].integer() = 0;
            data->doc.statsVersion = QStringLiteral("1");
            data->doc.statsSettings = QStringList({"0", pkStatsEntry("Zero", rows)});
        });
        f.c()->m_btnStatistic->click();
        CStats *panel = f.c()->m_itemPreview->m_stats;
        QCOMPARE(panel->calc.results.value(0).valueText, QStringLiteral("0"));
        const QImage shot = grabPanel(panel);
        const int bottom = panel->height() / 2 - 20 + 75;
        QVERIFY(barHeight(shot, 15 + 15 + CStats::baseCellWidth / 2 - 6, bottom) <= 1);
    }
};

PK_TEST_MAIN(TestStatsValueBars)
#include "tst_statsvaluebars.moc"
