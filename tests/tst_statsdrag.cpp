// A real drag in the statistic manager: a catalogue chip from "Available
// fields" into "Field order" through the window system's drag machinery. It
// needs an X display (Xvfb) and runs only when PK_XVFB_DRAG_TEST=1 is set:
//     PK_XVFB_DRAG_TEST=1 xvfb-run -a ./bin/tst_statsdrag
// The drop handling itself is covered headless by tst_statschips and
// tst_statsmanager through the drop and drag seams.
#include "testenv.h"
#include "realdrag.h"

#include <QWindow>

#include "collection/datafile.h"
#include "settings/appsettings.h"
#include "statistics/sdlcontainer.h"
#include "statistics/sdlcontainerwidget.h"
#include "statistics/sdlitem.h"
#include "statistics/stats.h"
#include "statistics/statsdlg.h"
#include "statistics/statsdlgwin.h"
#include "statsfixture.h"

class TestStatsDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!pkRealDragWanted() || QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("real drag and drop runs only under Xvfb with PK_XVFB_DRAG_TEST=1");
    }

    void catalogueChipIntoFieldOrder()
    {
        CAppSettings settings;
        CDataFile data(nullptr, &settings, false);
        pkFillStatsCollection(data, pkReadJson(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/stats-collection.json")));
        CStats panel(&data);
        panel.show();
        CStatsDlgWin window(&data, &settings, &panel, nullptr);
        window.move(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPkEventCeilingMs));
        CStatsDlg *d = window.m_dlg;
        const int before = panel.calc.settings.currentSetting()->items.size();

        CSDLItem *pie = d->m_available->m_area->sdlItems().at(CStatsSettings::PieChart);
        d->m_available->ensureWidgetVisible(pie);
        // A pause between real drags on the X display, as a hand makes;
        // each verdict waits for the drop itself.
        QTest::qWait(200);
        const QPoint from = pie->mapTo(&window, QPoint(60, 22));
        const QPoint to = d->m_fieldOrder->m_area->mapTo(&window, QPoint(40, 48 + 10));
        pkRealDragAndDrop(window.windowHandle(), from, to);

        PK_TRY_COMPARE(panel.calc.settings.currentSetting()->items.size(), before + 1);
        QCOMPARE(panel.calc.settings.currentSetting()->items.at(1).kind, int(CStatsSettings::PieChart));
        QCOMPARE(d->m_fieldOrder->m_area->sdlItems().at(1)->m_kind, int(CStatsSettings::PieChart));
        QCOMPARE(d->m_available->m_area->sdlItems().size(), 15);
        QVERIFY(pie->isVisible());
    }
};

PK_REAL_DRAG_TEST_MAIN(TestStatsDrag)
#include "tst_statsdrag.moc"
