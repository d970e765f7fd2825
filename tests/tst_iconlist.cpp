// The icon list of the report designer, driven through its pointer seam:
// clicks against drags, moving a tile inside the list, dropping it outside,
// the gap while dragging and the glide of a tile to its place.
#include <QSignalSpy>
#include <QtTest>

#include "settings/appsettings.h"
#include "testenv.h"
#include "widgets/iconlist.h"
#include "widgets/ilcontainer.h"
#include "widgets/ilcontainerwidget.h"
#include "widgets/ilitem.h"

// Drives a CIconList by hand instead of with a moving mouse. press() and step() write the wanted
// position and button into m_pointer, the source installed by init() hands that value to the list,
// and a direct processItems() call makes the list act on it. Each test starts with fresh tiles A,
// B and C, and a drag is one press(), a step() with the button held and a step() without it.
class TestIconList : public QObject
{
    Q_OBJECT

private:
    CAppSettings m_settings;
    QScopedPointer<QWidget> m_top;
    CIconList *m_list = nullptr;
    CIconList::SPointer m_pointer;

    CILContainer *container() const { return m_list->m_containers.first(); }

    QStringList order() const
    {
        QStringList texts;
        for (CILItem *item : m_list->items())
            texts << item->m_text;
        return texts;
    }

    // Global point of a point in the container widget.
    QPoint inColumn(int x, int y) const
    {
        return container()->m_widget->mapToGlobal(QPoint(x, y));
    }

    // The polled state is set before the event goes out, so the list finds the same position and
    // button in both. The offset (35, 30) inside the tile is also where the floating copy later
    // hangs from the cursor.
    void press(CILItem *item)
    {
        m_pointer = {item->mapToGlobal(QPoint(35, 30)), Qt::LeftButton};
        QTest::mousePress(item, Qt::LeftButton, Qt::NoModifier, QPoint(35, 30));
        m_list->processItems(m_top.data());
    }

    // No mouse event is sent here; a release is simply a poll that finds no button held.
    void step(QPoint globalPos, bool held)
    {
        m_pointer = {globalPos, held ? Qt::LeftButton : Qt::NoButton};
        m_list->processItems(m_top.data());
    }

    // The gap is a null entry among the container's tiles, so code that walks m_items during a
    // drag must expect null.
    bool hasGap() const { return container()->m_items.contains(nullptr); }

private slots:
    // QSignalSpy keeps signal arguments as QVariant, which needs the pointer type registered
    // before a spy records a tile.
    void initTestCase() { qRegisterMetaType<CILItem *>(); }

    void init()
    {
        m_top.reset(new QWidget);
        m_top->resize(500, 500);
        m_list = new CIconList(nullptr, &m_settings, m_top.data());
        // The list covers the left 100 pixels of a 500 pixel wide parent, which leaves room beside
        // it for drops outside.
        m_list->setGeometry(0, 0, 100, 400);
        for (const char *text : {"A", "B", "C"})
            m_list->addItem(QLatin1String(text), 0, nullptr);
        m_top->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_top.data(), kPkEventCeilingMs));
        // The lambda reads m_pointer afresh at each call, so assigning the member is enough to
        // move the pointer.
        CIconList::setPointerSource([this] { return m_pointer; });
    }

    void cleanup()
    {
        // The source is static and its lambda holds this object, so it is taken out before the
        // widgets go.
        CIconList::setPointerSource(CIconList::PointerSource());
        m_top.reset();
    }

    void clickOrDrag_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("drag");
        // The distance is the sum of both axes: 6 + 4 = 10 still counts as a click, 7 + 4 = 11 is
        // a drag.
        QTest::newRow("10 pixels is a click") << QPoint(6, 4) << false;
        QTest::newRow("11 pixels starts a drag") << QPoint(7, 4) << true;
    }

    void clickOrDrag()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, drag);
        QSignalSpy selected(m_list, &CIconList::itemSelected);
        CILItem *b = m_list->items().at(1);
        press(b);
        const QPoint start = m_pointer.globalPos;
        step(start + move, true);
        QCOMPARE(m_list->m_dragging, drag);
        QCOMPARE(m_list->m_floating != nullptr, drag);
        // Releasing at the same point adds no distance, so the step before alone decides between
        // click and drag.
        step(start + move, false);
        QCOMPARE(selected.count(), drag ? 0 : 1);
        QCOMPARE(b->m_selected, !drag);
        QCOMPARE(order(), QStringList({"A", "B", "C"}));
        QVERIFY(!m_list->m_dragging);
        QVERIFY(!hasGap());
    }

    void dropInsideReorders_data()
    {
        QTest::addColumn<int>("columnY");
        QTest::addColumn<QStringList>("expected");
        // While A is out, B and C hold slots 0 and 1.
        QTest::newRow("between B and C") << 64 + 20 << QStringList({"B", "A", "C"});
        QTest::newRow("before B") << 10 << QStringList({"A", "B", "C"});
        // The point is at 64 * 3 + 30 = 222, and 222 / 64 gives 3, but two remaining tiles allow a
        // gap at 2 at most.
        QTest::newRow("below the last") << 64 * 3 + 30 << QStringList({"B", "C", "A"});
    }

    void dropInsideReorders()
    {
        QFETCH(int, columnY);
        QFETCH(QStringList, expected);
        QSignalSpy dropped(m_list, &CIconList::itemDropped);
        QSignalSpy finished(m_list, &CIconList::signalItemDrop);
        press(m_list->items().first());
        step(inColumn(40, columnY), true);
        QVERIFY(m_list->m_dragging);
        QVERIFY(hasGap());
        QCOMPARE(container()->gapIndex(), qMin(columnY / 64, 2));
        step(inColumn(40, columnY), false);
        QCOMPARE(order(), expected);
        // A drop inside the list reports signalItemDrop alone; itemDropped is for a drop outside.
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!hasGap());
        QVERIFY(m_list->m_floating == nullptr);
        // Every tile heads for its own slot.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QPoint(container()->m_items.at(i)->m_targetX, container()->m_items.at(i)->m_targetY),
                     CILContainer::slotPosition(i));
    }

    void dropOutsideKeepsOrder()
    {
        QSignalSpy dropped(m_list, &CIconList::itemDropped);
        QSignalSpy finished(m_list, &CIconList::signalItemDrop);
        CILItem *b = m_list->items().at(1);
        press(b);
        const QPoint outside = m_top->mapToGlobal(QPoint(300, 250));
        step(outside, true);
        QVERIFY(m_list->m_dragging);
        // The floating copy follows the cursor over the top widget.
        QCOMPARE(m_list->m_floating->parentWidget(), m_top.data());
        // The copy sits at the cursor minus the press offset, here (265, 220).
        QCOMPARE(m_list->m_floating->pos(), QPoint(300 - 35, 250 - 30));
        QVERIFY(!hasGap());
        step(outside, false);
        QCOMPARE(order(), QStringList({"A", "B", "C"}));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.first().at(0).value<CILItem *>(), b);
        QCOMPARE(dropped.first().at(1).toPoint(), outside);
        QCOMPARE(finished.count(), 1);
        // The tile must stop being a ghost after the drop, because a ghost does not glide.
        QVERIFY(!b->m_ghost);
        QVERIFY(!hasGap());
    }

    void glideHalvesTheWay()
    {
        CILItem *a = m_list->items().first();
        const int y0 = a->y();
        a->m_targetY = y0 + 100;
        QList<int> steps;
        for (int tick = 0; tick < 10; ++tick) {
            const int before = a->y();
            a->glideStep();
            if (a->y() != before)
                steps << a->y() - before;
        }
        // Each step is half the remaining way, rounded up: 100 leaves 50, then 25, and 25 moves 13
        // and leaves 12. Rounding up lets the last pixel be covered; the ticks after that move
        // nothing and are not recorded.
        QCOMPARE(steps, QList<int>({50, 25, 13, 6, 3, 2, 1}));
        QCOMPARE(a->y(), y0 + 100);
        // A ghost does not glide.
        a->m_ghost = true;
        a->m_targetY = y0;
        a->glideStep();
        QCOMPARE(a->y(), y0 + 100);
    }

    void selectionByUserPointer()
    {
        int one = 1;
        int two = 2;
        m_list->items().at(0)->m_userData = &one;
        m_list->items().at(2)->m_userData = &two;
        // The tile is found by the address it carries, so the two locals serve as distinct keys.
        m_list->setCurrentItemByPData(&two, true);
        QCOMPARE(m_list->getSelectedItem(), m_list->items().at(2));
        QCOMPARE(m_list->m_currentItem, m_list->items().at(2));
        // Null clears both the selection and the current item.
        m_list->setCurrentItemByPData(nullptr, true);
        QVERIFY(m_list->getSelectedItem() == nullptr);
        QVERIFY(m_list->m_currentItem == nullptr);
        m_list->clear();
        QVERIFY(m_list->items().isEmpty());
    }
};

PK_TEST_MAIN(TestIconList)
#include "tst_iconlist.moc"
