// A real drag of a field on the template designer's canvas, through the
// window system's own drag machinery. It needs an X display (Xvfb) and runs
// only when PK_XVFB_DRAG_TEST=1 is set, e.g.
//     PK_XVFB_DRAG_TEST=1 xvfb-run -a ./bin/tst_designerdrag
// Everywhere else it is skipped; the drop handling itself is covered
// headless by tst_designer through the drop and drag seams.
#include "testenv.h"
#include "realdrag.h"

#include <QWindow>

#include "designer/tepage.h"
#include "designer/tepageitem.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "entryformfixture.h"

class TestDesignerDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!pkRealDragWanted() || QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("real drag and drop runs only under Xvfb with PK_XVFB_DRAG_TEST=1");
    }

    void realDragPlacesAField()
    {
        CEntryFormFixture f;
        f.buildAllTypes();
        CTmplEditorWin win(f.data, f.settings, nullptr);
        CTmplEditor *d = win.m_content;
        d->init();
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        QWindow *window = win.windowHandle();
        QVERIFY(window);

        int num = -1;
        for (int i = 0; i < d->m_items.size(); ++i)
            if (d->m_items.at(i)->m_fieldId == QLatin1String("num") && !d->m_items.at(i)->m_isTitle)
                num = i;
        QVERIFY(num >= 0);
        CTEPageItem *item = d->m_items.at(num);
        QCOMPARE(item->pos(), QPoint(8, 72));
        const QPoint from = item->mapTo(&win, QPoint(30, 12));
        // 20 down from the press, then to 200 right and 300 down of it.
        const QPoint to = from + QPoint(200, 300);
        pkRealDragAndDrop(window, from, to);
        PK_TRY_VERIFY(d->m_dragItems.isEmpty());
        PK_TRY_COMPARE(item->pos(), QPoint(208, 376));
        QVERIFY(item->isVisible());
        // Its title came along and stays above it.
        for (const CTEPageItem *title : qAsConst(d->m_items)) {
            if (title->m_fieldId == QLatin1String("num") && title->m_isTitle)
                QCOMPARE(title->pos(), QPoint(208, 360));
        }
        // The next page change stores it in the working copy only.
        d->setPageData(1);
        QCOMPARE(d->m_fields.at(CEntryFormFixture::FNumber).cellPos[1], (47 << 8) | 26);
        QCOMPARE(d->m_fields.at(CEntryFormFixture::FNumber).cellPos[0], (45 << 8) | 26);
        QCOMPARE(f.data->doc.fields.at(CEntryFormFixture::FNumber).cellPos[1], (9 << 8) | 1);
    }
};

PK_REAL_DRAG_TEST_MAIN(TestDesignerDrag)
#include "tst_designerdrag.moc"
