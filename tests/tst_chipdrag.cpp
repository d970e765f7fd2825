// A real drag and drop of a field chip between two lists, through the
// window system's own drag machinery. It needs an X display (Xvfb) and runs
// only when PK_XVFB_DRAG_TEST=1 is set, e.g.
//     PK_XVFB_DRAG_TEST=1 xvfb-run -a ./bin/tst_chipdrag
// Everywhere else it is skipped; the drop handling itself is covered
// headless by tst_chiplist through the drop and drag seams.
#include "testenv.h"
#include "realdrag.h"

#include <QScopedPointer>
#include <QSignalSpy>
#include <QWindow>

#include "settings/appsettings.h"
#include "widgets/chipcontainer.h"
#include "layouts/lmcontainer.h"
#include "layouts/lmcontainerwidget.h"
#include "layouts/lmitem.h"
#include "reports/wclcontainer.h"
#include "reports/wclcontainerwidget.h"
#include "reports/wclitem.h"
#include "reports/wizardcontentlist.h"
#include "reports/wizardcontentlistwin.h"
#include "reportfixture.h"

namespace {
QStringList texts(const CLMContainerWidget *list)
{
    QStringList out;
    for (const CLMItem *chip : list->lmItems())
        out << chip->m_text;
    return out;
}
}

class TestChipDrag : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<CAppSettings> m_settings;

    void fill(CLMContainer *zone, const QStringList &names)
    {
        for (int i = 0; i < names.size(); ++i) {
            CLMItem *chip = new CLMItem(m_settings.data(), zone->m_area);
            chip->m_text = names.at(i);
            chip->m_fieldIndex = i;
            chip->resize(150, 22);
            zone->m_area->m_items.append(chip);
            chip->show();
        }
        zone->m_area->updateContainer();
    }


private slots:
    void initTestCase()
    {
        if (!pkRealDragWanted() || QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("real drag and drop runs only under Xvfb with PK_XVFB_DRAG_TEST=1");
        m_settings.reset(new CAppSettings(nullptr));
    }

    void realDragBetweenAndWithinLists()
    {
        QWidget host;
        host.setGeometry(40, 40, 420, 230);
        CLMContainer *a = new CLMContainer(m_settings.data(), &host);
        a->setGeometry(10, 10, 178, 188);
        CLMContainer *b = new CLMContainer(m_settings.data(), &host);
        b->setGeometry(220, 10, 178, 188);
        fill(a, {"a1", "a2", "a3"});
        fill(b, {"b1", "b2"});
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host, kPkEventCeilingMs));
        QWindow *window = host.windowHandle();
        QVERIFY(window);

        QSignalSpy aEnd(a, &CChipContainer::signalDroped);
        QSignalSpy bEnd(b, &CChipContainer::signalDroped);
        QSignalSpy bSel(b->m_area, &CChipContainerWidget::itemSel);

        // a2 into the second row of b.
        CLMItem *a2 = a->m_area->lmItems().at(1);
        QPointer<CLMItem> watch(a2);
        const QPoint from = a2->mapTo(&host, QPoint(30, 11));
        const QPoint to = b->m_area->mapTo(&host, QPoint(40, 24 + 10));
        pkRealDragAndDrop(window, from, to);

        PK_TRY_COMPARE(aEnd.count(), 1);
        QCOMPARE(texts(a->m_area), QStringList({"a1", "a3"}));
        QCOMPARE(texts(b->m_area), QStringList({"b1", "a2", "b2"}));
        QVERIFY(watch.isNull());
        QCOMPARE(bEnd.count(), 0);
        QCOMPARE(bSel.count(), 1);
        QCOMPARE(b->m_area->gapIndex(), -1);
        QCOMPARE(b->m_area->lmItems().at(1)->m_fieldIndex, 1);

        // Within b: the first chip to the free row below the last.
        // A pause between real drags on the X display, as a hand makes;
        // each verdict waits for the drop itself.
        QTest::qWait(200);
        CLMItem *b1 = b->m_area->lmItems().at(0);
        const QPoint from2 = b1->mapTo(&host, QPoint(30, 11));
        const QPoint to2 = b->m_area->mapTo(&host, QPoint(40, 3 * 24 + 10));
        pkRealDragAndDrop(window, from2, to2);
        PK_TRY_COMPARE(bEnd.count(), 1);
        QCOMPARE(texts(b->m_area), QStringList({"a2", "b2", "b1"}));
        QCOMPARE(texts(a->m_area), QStringList({"a1", "a3"}));

        // Released outside both lists: the chip comes back.
        // A pause between real drags on the X display, as a hand makes;
        // each verdict waits for the drop itself.
        QTest::qWait(200);
        CLMItem *a1 = a->m_area->lmItems().at(0);
        const QPoint from3 = a1->mapTo(&host, QPoint(30, 11));
        pkRealDragAndDrop(window, from3, QPoint(205, 215));
        PK_TRY_COMPARE(aEnd.count(), 2);
        QCOMPARE(texts(a->m_area), QStringList({"a1", "a3"}));
        QVERIFY(a1->isVisible());
    }

    void realDragInReportWizard()
    {
        CReportFixture fx;
        CWizardContentListWin win(fx.data.get(), &fx.settings, 0, nullptr);
        CWizardContentList *w = win.m_dlg;
        win.move(40, 40);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        QWindow *window = win.windowHandle();
        QVERIFY(window);
        const auto names = [](CWCLContainer *list) {
            QStringList out;
            for (const CWCLItem *chip : list->m_area->wclItems())
                out << chip->m_text;
            return out;
        };
        const QStringList pool = names(w->m_available);
        QVERIFY(pool.size() >= 3);

        // From "Available fields" into "Field order": copied, the pool keeps it.
        // A pause between real drags on the X display, as a hand makes;
        // each verdict waits for the drop itself.
        QTest::qWait(200);
        CWCLItem *second = w->m_available->m_area->wclItems().at(1);
        pkRealDragAndDrop(window, second->mapTo(&win, QPoint(30, 11)),
                          w->m_fieldOrder->m_area->mapTo(&win, QPoint(40, 10)));
        PK_TRY_COMPARE(names(w->m_fieldOrder), QStringList({pool.at(1)}));
        QCOMPARE(names(w->m_available), pool);

        // A pause between real drags on the X display, as a hand makes;

        // each verdict waits for the drop itself.

        QTest::qWait(200);
        CWCLItem *first = w->m_available->m_area->wclItems().at(0);
        pkRealDragAndDrop(window, first->mapTo(&win, QPoint(30, 11)),
                          w->m_fieldOrder->m_area->mapTo(&win, QPoint(40, 24 + 10)));
        PK_TRY_COMPARE(names(w->m_fieldOrder), QStringList({pool.at(1), pool.at(0)}));

        // Back onto the pool: gone from "Field order", the pool unchanged.
        // A pause between real drags on the X display, as a hand makes;
        // each verdict waits for the drop itself.
        QTest::qWait(300);
        CWCLItem *chosen = w->m_fieldOrder->m_area->wclItems().at(0);
        pkRealDragAndDrop(window, chosen->mapTo(&win, QPoint(30, 11)),
                          w->m_available->m_area->mapTo(&win, QPoint(40, 30)));
        PK_TRY_COMPARE(names(w->m_fieldOrder), QStringList({pool.at(0)}));
        QCOMPARE(names(w->m_available), pool);
    }
};

PK_REAL_DRAG_TEST_MAIN(TestChipDrag)
#include "tst_chipdrag.moc"
