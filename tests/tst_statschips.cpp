// Statistic chip lists: the payload, copy from a catalogue list, moves and
// reorders through the drop seam, refused drops from another family, a list
// without drops, the list height, the glide steps and the glide timer that
// runs only while a chip moves.
#include "testenv.h"

#include <QDataStream>
#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QScopedPointer>
#include <QSignalSpy>

#include "layouts/lmcontainerwidget.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "statistics/sdlcontainer.h"
#include "statistics/sdlcontainerwidget.h"
#include "statistics/sdlitem.h"
#include "stats/statssettings.h"

namespace {
// Reads the chip texts in list order, so a comparison with an expected list checks the contents
// and the order at once.
QStringList names(const CSDLContainerWidget *list)
{
    QStringList out;
    for (const CSDLItem *chip : list->sdlItems())
        out << chip->m_text;
    return out;
}

// Packs a chip as a drag would carry it, so that payloads can be tested without a drag. The stream
// version is pinned here, and the full read back below sets the same one. The caller owns the
// returned data.
QMimeData *payloadOf(const CChipItem *chip)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    chip->writePayload(out);
    QMimeData *data = new QMimeData;
    data->setData(QLatin1String(CChipContainerWidget::kMimeType), bytes);
    return data;
}

// The drag of startDrag() ends as a drop on target at pos (through the seam).
void dropOnDrag(CChipContainerWidget *target, QPoint pos)
{
    // The runner stands in for the drag itself. The gap is opened first, as a move over the target
    // would do, and the drop follows at the same point. The action returned tells the source
    // whether its chip was taken. Target is held as a bare pointer, so it must live as long as the
    // runner may be called.
    CChipContainerWidget::setDragRunner([target, pos](QDrag *drag, CChipContainerWidget *source) {
        target->prepareItemPlace(pos.x(), pos.y());
        return target->dropPayload(drag->mimeData(), pos, source) ? Qt::MoveAction : Qt::IgnoreAction;
    });
}

void dragChip(CSDLContainerWidget *list, CSDLItem *chip)
{
    // No mouse press happens here, so the press position is set by hand: it is all that tells
    // startDrag() which chip is meant.
    list->m_pressPos = chip->geometry().center();
    list->startDrag();
}
}

// Each case builds its own lists. Where a chip is dragged, dropOnDrag() has to come before
// dragChip(), because the drop is decided by the runner while startDrag() is still running.
class TestStatsChips : public QObject
{
    Q_OBJECT

private:
    // Shared by all lists and chips of the run; made in initTestCase(), before any of them.
    QScopedPointer<CAppSettings> m_settings;

    // Builds a shown list with one chip per text; it has no parent, so the caller owns it.
    CSDLContainer *newList(const QStringList &chips, bool acceptsDrops = true)
    {
        CSDLContainer *list = new CSDLContainer(m_settings.data(), nullptr, acceptsDrops);
        list->resize(180, 300);
        list->show();
        for (int i = 0; i < chips.size(); ++i) {
            CSDLItem *chip = list->m_area->newChip();
            chip->m_text = chips.at(i);
            // Keeps kinds within 0 to 14, the range a payload may carry: a sixteenth chip would
            // get kind 0 again, not the refused 15.
            chip->m_kind = i % 15;
            list->m_area->m_items.append(chip);
        }
        // Lays out all the chips in one go; the cases read positions and heights straight
        // afterwards.
        list->m_area->updateContainer();
        return list;
    }

private slots:
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
        // A failure here skips all the cases, so a missing chip picture shows up once, at the
        // start.
        QVERIFY(!m_settings->style->bigChipPixmap.isNull());
    }

    void cleanup()
    {
        // Runs after failed cases too. The runner points at a list that is gone once its case
        // ends, so it must not reach the next one.
        CChipContainerWidget::setDragRunner(CChipContainerWidget::DragRunner());
    }

    void payloadCarriesEveryProperty()
    {
        CSDLItem chip(m_settings.data(), nullptr);
        itemStats item;
        item.name = QStringLiteral("Summe ä");
        item.kind = 12;
        item.type = 0;
        item.colour = 17;
        item.dataField = QStringLiteral("genre");
        item.width = 2999;
        item.sourceField = QStringLiteral("price");
        item.quantityField = QStringLiteral("quantity");
        item.format = 3;
        item.script = QStringLiteral("DB.outRes(1);\n\n");
        item.style = 4;
        item.sort = 2;
        chip.setItem(item);
        chip.m_carried1 = -7;
        chip.m_carried2 = 1;
        chip.m_selected = true;
        chip.m_pool = true;
        QScopedPointer<QMimeData> data(payloadOf(&chip));
        // Field order of the payload: kind, carried 1, carried 2, name, type ...
        QDataStream in(data->data(QLatin1String(CChipContainerWidget::kMimeType)));
        // The leading fields are read one by one, as a round trip alone would still pass if writer
        // and reader changed their order together.
        qint32 kind, c1, c2;
        QString name;
        in >> kind >> c1 >> c2 >> name;
        QCOMPARE(kind, 12);
        QCOMPARE(c1, -7);
        QCOMPARE(c2, 1);
        QCOMPARE(name, item.name);

        CSDLItem copy(m_settings.data(), nullptr);
        QDataStream back(data->data(QLatin1String(CChipContainerWidget::kMimeType)));
        back.setVersion(QDataStream::Qt_4_6);
        QVERIFY(copy.readPayload(back));
        const itemStats got = copy.item();
        QCOMPARE(CStatsSettings::itemToString(got), CStatsSettings::itemToString(item));
        // The carried numbers are not part of itemStats, so the string comparison above does not
        // cover them.
        QCOMPARE(copy.m_carried1, -7);
        QCOMPARE(copy.m_carried2, 1);
        // Both flags were set on the source chip; they belong to a chip in its place and do not
        // travel with the payload.
        QVERIFY(!copy.m_selected && !copy.m_pool);

        // A kind outside the icon table is refused.
        chip.m_kind = 15;
        QScopedPointer<QMimeData> bad(payloadOf(&chip));
        QDataStream badIn(bad->data(QLatin1String(CChipContainerWidget::kMimeType)));
        QVERIFY(!copy.readPayload(badIn));
    }

    void catalogueChipIsCopiedAndStays()
    {
        QScopedPointer<CSDLContainer> pool(newList({"Items", "Pie"}, false));
        QScopedPointer<CSDLContainer> order(newList({"a", "b"}));
        for (CSDLItem *chip : pool->m_area->sdlItems())
            chip->m_pool = true;
        // Rows are 48 high, so y = 58 falls in row 1 and the copy lands between a and b.
        dropOnDrag(order->m_area, QPoint(20, 48 + 10));
        CSDLItem *pie = pool->m_area->sdlItems().at(1);
        dragChip(pool->m_area, pie);
        QCOMPARE(names(pool->m_area), QStringList({"Items", "Pie"}));
        QVERIFY(pie->isVisible());
        QCOMPARE(names(order->m_area), QStringList({"a", "Pie", "b"}));
        // The copy is an ordinary chip, which can later be moved like the others.
        QVERIFY(!order->m_area->sdlItems().at(1)->m_pool);
    }

    void reorderAndMove_data()
    {
        QTest::addColumn<int>("from");
        // The drop row counts among the chips that remain without the dragged one: with a taken
        // out, row 2 of b, c, d lies between c and d.
        QTest::addColumn<int>("dropRow");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first to row 2") << 0 << 2 << QStringList({"b", "c", "a", "d"});
        QTest::newRow("last to row 0") << 3 << 0 << QStringList({"d", "a", "b", "c"});
        // Three chips remain here, so row 4 is past the end and b goes last.
        QTest::newRow("below the last appends") << 1 << 4 << QStringList({"a", "c", "d", "b"});
    }
    void reorderAndMove()
    {
        QFETCH(int, from);
        QFETCH(int, dropRow);
        QFETCH(QStringList, expected);
        QScopedPointer<CSDLContainer> order(newList({"a", "b", "c", "d"}));
        dropOnDrag(order->m_area, QPoint(20, dropRow * 48 + 10));
        dragChip(order->m_area, order->m_area->sdlItems().at(from));
        QCOMPARE(names(order->m_area), expected);
        QCOMPARE(order->m_area->gapIndex(), -1);
    }

    void ordinaryChipMovesToAnotherList()
    {
        QScopedPointer<CSDLContainer> order(newList({"a", "b", "c"}));
        QScopedPointer<CSDLContainer> trash(newList({}));
        QSignalSpy rel(trash.data(), &CChipContainer::signalPress);
        QSignalSpy sel(trash->m_area, &CChipContainerWidget::itemSel);
        dropOnDrag(trash->m_area, QPoint(20, 10));
        // The guarded pointer turns null when the chip is deleted, which shows that the source has
        // already dropped its chip when startDrag() returns.
        QPointer<CSDLItem> b = order->m_area->sdlItems().at(1);
        dragChip(order->m_area, b);
        QVERIFY(b.isNull());
        QCOMPARE(names(order->m_area), QStringList({"a", "c"}));
        QCOMPARE(names(trash->m_area), QStringList({"b"}));
        QCOMPARE(rel.count(), 1);
        QCOMPARE(sel.count(), 1);
        QCOMPARE(sel.at(0).at(0).value<void *>(), nullptr);
    }

    void otherFamilyIsShownButRefused()
    {
        QScopedPointer<CSDLContainer> order(newList({"a", "b"}));
        CLMContainerWidget other(m_settings.data(), nullptr);
        CSDLItem chip(m_settings.data(), nullptr);
        chip.m_kind = 3;
        chip.m_text = QStringLiteral("foreign");
        QScopedPointer<QMimeData> data(payloadOf(&chip));
        // Only the data is looked at here, not where it comes from, so a foreign chip still gets a
        // gap; the source is judged at the drop.
        QVERIFY(order->m_area->acceptsData(data.data()));
        order->m_area->prepareItemPlace(20, 58);
        QCOMPARE(order->m_area->gapIndex(), 1);
        QSignalSpy rel(order.data(), &CChipContainer::signalPress);
        QVERIFY(!order->m_area->dropPayload(data.data(), QPoint(20, 58), &other));
        QCOMPARE(names(order->m_area), QStringList({"a", "b"}));
        // A refused drop must close the gap as well, and signalPress is still sent once.
        QCOMPARE(order->m_area->gapIndex(), -1);
        QCOMPARE(rel.count(), 1);
    }

    void listWithoutDropsShowsNoGap()
    {
        QScopedPointer<CSDLContainer> pool(newList({"a"}, false));
        CSDLItem chip(m_settings.data(), nullptr);
        chip.m_kind = 1;
        QScopedPointer<QMimeData> data(payloadOf(&chip));
        QVERIFY(!pool->m_area->acceptsData(data.data()));
        QDragMoveEvent move(QPoint(20, 20), Qt::MoveAction, data.data(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pool->m_area, &move);
        QVERIFY(!move.isAccepted());
        QCOMPARE(pool->m_area->gapIndex(), -1);
        // The list itself is given as the source, so the refusal cannot come from a foreign
        // family.
        QVERIFY(!pool->m_area->dropPayload(data.data(), QPoint(20, 20), pool->m_area));
        QCOMPARE(names(pool->m_area), QStringList({"a"}));
    }

    void heightIsRowsPlusOne()
    {
        const QStringList eight = {"1", "2", "3", "4", "5", "6", "7", "8"};
        QScopedPointer<CSDLContainer> list(newList(eight));
        // One spare row stays below the chips: 9 rows of 48 make 432, more than the 300 of the
        // container. An empty list fills the viewport instead.
        QCOMPARE(list->m_area->height(), (8 + 1) * 48);
        QCOMPARE(list->m_area->width(), 158);
        QScopedPointer<CSDLContainer> empty(newList({}));
        QCOMPARE(empty->m_area->height(), empty->viewport()->height());
        // Row 3 starts at 144, and the chip sits 4 below that, at 148.
        QCOMPARE(list->m_area->sdlItems().at(3)->pos(), QPoint(6, 3 * 48 + 4));
    }

    void glideStepsAndIdleTimer()
    {
        QScopedPointer<CSDLContainer> list(newList({"a", "b"}));
        CSDLItem *chip = list->m_area->sdlItems().at(1);
        // Placed at once and standing: no timer runs.
        QCOMPARE(chip->pos(), QPoint(6, 52));
        QCOMPARE(chip->m_timerId, -1);
        // A plain move() shifts the chip without a glide, leaving it 10 away from the place that
        // setPos() then sends it to.
        chip->move(6, 62);
        chip->setPos(6, 52);
        QVERIFY(chip->m_timerId != -1);
        QList<int> steps;
        int y = chip->y();
        // The steps are called by hand with no event loop running, so the timer cannot add its
        // own. The bound of 6 ends the loop if the chip never arrives.
        for (int i = 0; i < 6 && chip->y() != 52; ++i) {
            chip->glideStep();
            steps << y - chip->y();
            y = chip->y();
        }
        // Each step covers half the remaining way, rounded up: 10 left gives 5, 5 gives 3, 2 gives
        // 1 and 1 gives 1.
        QCOMPARE(steps, QList<int>({5, 3, 1, 1}));
        chip->glideStep();
        QCOMPARE(chip->m_timerId, -1);
        // The real timer brings it there too and stops.
        chip->setPos(6, 100);
        PK_TRY_COMPARE(chip->pos(), QPoint(6, 100));
        // Waited for separately, since reaching the place and stopping the timer need not fall in
        // the same tick.
        PK_TRY_COMPARE(chip->m_timerId, -1);
    }
};

PK_TEST_MAIN(TestStatsChips)
#include "tst_statschips.moc"
