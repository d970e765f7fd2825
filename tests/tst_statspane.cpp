// The statistics panel through the main window: the Statistic button, the
// refresh command, the settings menu, opening a collection, the stored view,
// statistics of selected rows, an endless script and an open that arrives
// while a script runs.
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "statistics/interfacescriptdb.h"
#include "statistics/stats.h"
#include "statsfixture.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;

QString entry(const QString &name, const QList<itemStats> &items)
{
    statsSetting setting;
    setting.name = name;
    setting.items = items;
    return CStatsSettings::settingToString(setting);
}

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
        f.writeAndOpen(4, withSettings({"0", entry("Sums", {pkStatItem(0), pkStatItem(11, "", "price")})}));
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
        f.writeAndOpen(2, withSettings({"0", entry("Counts", {pkStatItem(0)}), entry("Money", {pkStatItem(11, "", "price")})}));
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
        f.writeAndOpen(2, withSettings({"0", entry("First", {pkStatItem(0)})}));
        QCOMPARE(stats()->calc.settings.settings.at(0).name, QStringLiteral("First"));
        f.writeAndOpen(5, withSettings({"1", entry("A", {pkStatItem(1)}), entry("Second", {pkStatItem(0)})},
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
        f.writeAndOpen(3, withSettings({"0", entry("S", {pkStatItem(14, "", "", "", 0, "while (1) {}"), pkStatItem(0)})}));
        stats()->calc.scriptHost->setBudgetMs(300);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Script error:")));
        f.c()->m_btnStatistic->click();
        QCOMPARE(text(0), QStringLiteral("0"));
        QCOMPARE(text(1), QStringLiteral("3"));
        QVERIFY(!stats()->calc.busy);
        f.c()->m_btnDetails->click();
        QVERIFY(pane()->isVisible());
    }

    // Opening a collection while a script walks the items: the script is
    // stopped and the new collection is computed afterwards.
    void openDuringScript()
    {
        const QString script = QStringLiteral("var s = 0; while (1) { s += DB.getItemNumber(f_price, 0); }");
        f.writeAndOpen(4, withSettings({"0", entry("S", {pkStatItem(14, "", "", "", 0, script), pkStatItem(0),
                                                          pkStatItem(11, "", "price")})}));
        stats()->calc.scriptHost->setBudgetMs(10 * kPkEventCeilingMs);
        bool reopened = false;
        QTimer::singleShot(200, [&]() {
            QVERIFY(stats()->calc.isRunning());
            f.writeAndOpen(6, withSettings({"0", entry("After", {pkStatItem(0), pkStatItem(11, "", "price")})}));
            reopened = true;
        });
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Script error:")));
        QElapsedTimer clock;
        clock.start();
        f.c()->m_btnStatistic->click();
        QVERIFY(reopened);
        QVERIFY2(clock.elapsed() < 2 * kPkEventCeilingMs, "the open did not stop the script");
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
