// Field chip lists (the layout manager's family): the drag payload, the gap
// and where a drop lands, moves within and between lists through the drag
// seam, refused drops, the glide steps, the list's size, drag start rules,
// the drag picture and the chip colours.
#include "testenv.h"

#include <QDataStream>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedPointer>
#include <QSignalSpy>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "widgets/chipcontainer.h"
#include "layouts/lmcontainer.h"
#include "layouts/lmcontainerwidget.h"
#include "layouts/lmitem.h"

namespace {
// Format name of the drag payload; a list reacts to a hover or a drop only if the mime data holds
// this exact string, so it has to match the one the chips are dragged with.
const char kMime[] = "int/x-lm-item";

// A chip family of its own: same drag type, other class.
class COtherList : public CLMContainerWidget
{
    Q_OBJECT
public:
    // Starts without a parent, so whoever creates it owns it. As a drag source it is turned away
    // by a CLMContainerWidget in refusedDrops(), although it derives from that class and the
    // payload is valid.
    explicit COtherList(CAppSettings *settings) : CLMContainerWidget(settings, nullptr) {}
};

QFont font(const QString &family, int points, bool bold, bool italic, bool underline)
{
    QFont f(family, points);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

// Reads m_text from the entries unchecked, so it relies on lmItems() holding no null. An open gap
// is a null entry in m_items, which is why the tests count gaps there and not here.
QStringList texts(const CLMContainerWidget *list)
{
    QStringList out;
    for (const CLMItem *chip : list->lmItems())
        out << chip->m_text;
    return out;
}

// Runs one drag through the seam: the drag hovers over the target at pos
// and is dropped there (or, with a null target, released outside every list).
struct sDragRun
{
    // Left null, the run still records the picture and the payload but reports that nothing took
    // the drop.
    CChipContainerWidget *target = nullptr;
    QPoint pos;
    int calls = 0;
    QPixmap pixmap;
    QPoint hotSpot;
    QByteArray payload;
    // Starts at -2 because -1 already means "no gap"; a value still at -2 shows that no hover took
    // place.
    int gapSeen = -2;

    // Replaces the blocking system drag with a lambda that runs to its end inside the mouse move
    // that started it, so a test can check the result right after dragFrom(). The lambda keeps a
    // pointer to this object, which must therefore outlive any drag started while it is installed;
    // cleanup() removes it after each test.
    void install()
    {
        CChipContainerWidget::setDragRunner([this](QDrag *drag, CChipContainerWidget *source) {
            ++calls;
            // The picture, hot spot and payload are kept by value, so a test can compare them
            // after the runner has returned.
            pixmap = drag->pixmap();
            hotSpot = drag->hotSpot();
            payload = drag->mimeData()->data(QLatin1String(kMime));
            if (!target)
                return Qt::IgnoreAction;
            // Hover first, then drop, in the order of a real drag: the hover opens the gap, and
            // gapSeen has to be read before dropPayload() closes it again.
            target->prepareItemPlace(pos.x(), pos.y());
            target->updateContainer();
            gapSeen = target->gapIndex();
            // The returned action decides the fate of the dragged chip. After MoveAction the
            // source list deletes it, since the target has built its own copy; after IgnoreAction
            // the source shows it again at its old place.
            return target->dropPayload(drag->mimeData(), pos, source) ? Qt::MoveAction : Qt::IgnoreAction;
        });
    }
};
}

class TestChipList : public QObject
{
    Q_OBJECT

private:
    // Shared by the lists and chips of all tests; created once in initTestCase(), before any of
    // them is built.
    QScopedPointer<CAppSettings> m_settings;

    // Puts a chip straight into m_items without a drop. It neither places the chip nor connects
    // its itemSel signal to the list, so the caller must run updateContainer() afterwards, and a
    // press on such a chip is not reported by the list. The list owns the chip as its Qt parent.
    CLMItem *addChip(CLMContainerWidget *list, const QString &text, int field = 0)
    {
        CLMItem *chip = new CLMItem(m_settings.data(), list);
        chip->m_text = text;
        chip->m_fieldIndex = field;
        chip->resize(150, 22);
        list->m_items.append(chip);
        // A child made after its parent was shown stays hidden until it is shown itself.
        chip->show();
        return chip;
    }

    // A zone of the given viewport height holding chips named by texts.
    CLMContainer *newZone(const QStringList &names, int height = 188)
    {
        // No parent, so the caller owns the zone; the tests hold it in a QScopedPointer, which
        // also frees the list and its chips.
        CLMContainer *zone = new CLMContainer(m_settings.data(), nullptr);
        zone->resize(178, height);
        // Shown, so that the viewport has its real height.
        zone->show();
        // The field index equals the starting row, so a test can tell by m_fieldIndex where a
        // moved chip came from.
        for (int i = 0; i < names.size(); ++i)
            addChip(zone->m_area, names.at(i), i);
        zone->m_area->updateContainer();
        return zone;
    }

    // Presses the left button on the chip and moves far enough to drag.
    void dragFrom(CChipItem *chip)
    {
        // The press goes to the chip but the move goes to its list, so the position has to be
        // mapped from chip to list coordinates. Two pixels more than the start distance make sure
        // the drag begins. sendEvent() is synchronous: when this method returns, the drag is over
        // and the chip may already be deleted.
        QTest::mousePress(chip, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QWidget *list = chip->parentWidget();
        const QPoint start = chip->mapToParent(QPoint(20, 10));
        const QPoint to = start + QPoint(0, QApplication::startDragDistance() + 2);
        QMouseEvent move(QEvent::MouseMove, to, list->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list, &move);
    }

private slots:
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
        // A null picture would make the size comparison in dragPictureAndPayload() hold without
        // proving anything, so the run stops here in that case.
        QVERIFY(!m_settings->style->chipPixmap.isNull());
    }

    void cleanup()
    {
        // The runner is static and outlives the test, while the sDragRun it points to is a local
        // of that test. Without this reset a later drag would call into a dead object.
        CChipContainerWidget::setDragRunner(CChipContainerWidget::DragRunner());
    }

    // Checks the payload in two ways: first by reading the raw stream field by field, which pins
    // the byte layout, then through readPayload(). A round trip alone would miss a change of order
    // made in both the writer and the reader.
    void payloadRoundTripsEveryField()
    {
        CLMItem chip(m_settings.data(), nullptr);
        chip.m_text = QStringLiteral("Title ä");
        chip.m_fieldIndex = 7;
        chip.m_spare = -3;
        chip.m_carried = 123456;
        // The two fonts differ in family, size and style flags, so a mix-up of title and value
        // font shows up in the comparisons below.
        chip.m_titleFont = font(QStringLiteral("Liberation Serif"), 17, true, false, true);
        chip.m_valueFont = font(QStringLiteral("Liberation Mono"), 9, false, true, false);
        chip.m_titleColor = QColor(0x12, 0x34, 0x56);
        chip.m_valueColor = QColor(0xfe, 0xdc, 0xba);
        chip.m_titleVisible = false;
        chip.m_valueVisible = true;
        chip.m_separator = QStringLiteral("below");
        chip.m_alignment = QStringLiteral("center");
        chip.m_picturePos = QStringLiteral("top");
        chip.m_selected = true;

        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The stream version determines how fonts and colours are encoded. Writer and reader
            // must set the same one, or the fields after the first font no longer line up.
            out.setVersion(QDataStream::Qt_4_6);
            chip.writePayload(out);
        }

        // The payload opens with three big-endian 32-bit integers and the text.
        QDataStream head(bytes);
        head.setVersion(QDataStream::Qt_4_6);
        qint32 a = 0, b = 0, c = 0;
        QString text;
        head >> a >> b >> c >> text;
        QCOMPARE(a, 7);
        QCOMPARE(b, -3);
        QCOMPARE(c, 123456);
        QCOMPARE(text, chip.m_text);
        QCOMPARE(bytes.mid(0, 4), QByteArray::fromHex("00000007"));
        // Then the fonts, the title colour and the switches; the value colour
        // follows the separator.
        QFont tf, vf;
        QColor tc, vc;
        bool tv = true, vv = false;
        QString sep, align, pic;
        head >> tf >> vf >> tc >> tv >> vv >> sep >> vc >> align >> pic;
        QCOMPARE(head.status(), QDataStream::Ok);
        // Nothing may follow the picture position; an extra field, such as the selection, would
        // leave bytes behind and fail here.
        QVERIFY(head.atEnd());
        QCOMPARE(vc, chip.m_valueColor);
        QCOMPARE(sep, QStringLiteral("below"));

        CLMItem copy(m_settings.data(), nullptr);
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_6);
        QVERIFY(copy.readPayload(in));
        QCOMPARE(copy.m_text, chip.m_text);
        QCOMPARE(copy.m_fieldIndex, 7);
        QCOMPARE(copy.m_spare, -3);
        QCOMPARE(copy.m_carried, 123456);
        QCOMPARE(copy.m_titleFont.family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(copy.m_titleFont.pointSize(), 17);
        QVERIFY(copy.m_titleFont.bold());
        QVERIFY(copy.m_titleFont.underline());
        QVERIFY(!copy.m_titleFont.italic());
        QCOMPARE(copy.m_valueFont.family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(copy.m_valueFont.pointSize(), 9);
        QVERIFY(copy.m_valueFont.italic());
        QCOMPARE(copy.m_titleColor, chip.m_titleColor);
        QCOMPARE(copy.m_valueColor, chip.m_valueColor);
        QCOMPARE(copy.m_titleVisible, false);
        QCOMPARE(copy.m_valueVisible, true);
        QCOMPARE(copy.m_separator, QStringLiteral("below"));
        QCOMPARE(copy.m_alignment, QStringLiteral("center"));
        QCOMPARE(copy.m_picturePos, QStringLiteral("top"));
        // Selection does not travel.
        QVERIFY(!copy.m_selected);

        // A cut payload is refused.
        CLMItem cut(m_settings.data(), nullptr);
        // The last field is the text "top": a 4-byte length and 3 characters of 2 bytes. With 3
        // bytes cut off, the earlier fields still read whole and only this text is incomplete, so
        // readPayload() has to notice a failure at the very last read.
        QDataStream shortIn(bytes.left(bytes.size() - 3));
        shortIn.setVersion(QDataStream::Qt_4_6);
        QVERIFY(!cut.readPayload(shortIn));
    }

    void layoutSizesAndTargets()
    {
        QScopedPointer<CLMContainer> zone(newZone({}, 188));
        CLMContainerWidget *list = zone->m_area;
        // Taken from the widget rather than assumed to be 188, because a frame may take some of
        // the zone's height.
        const int viewport = zone->viewport()->height();
        // An empty list fills the viewport.
        QCOMPARE(list->width(), 158);
        QCOMPARE(list->height(), viewport);

        // Twelve chips and a free row need 13 * 24 = 312 pixels, more than the zone's 188, so here
        // the rows and not the viewport decide the height.
        for (int i = 0; i < 12; ++i)
            addChip(list, QString::number(i));
        list->updateContainer();
        // One free row below the last chip.
        QCOMPARE(list->height(), 13 * 24);
        const QList<CLMItem *> chips = list->lmItems();
        for (int i = 0; i < chips.size(); ++i) {
            // Rows are 24 pixels high and a chip sits 4 pixels below the top of its row: chip 2 is
            // at y = 2 * 24 + 4 = 52. The positions hold at once, without waiting for a glide,
            // because this is the first placement.
            QCOMPARE(chips.at(i)->pos(), QPoint(6, i * 24 + 4));
            QVERIFY(chips.at(i)->m_timerId != -1);
        }
        // Two chips: the viewport is higher than three rows.
        QScopedPointer<CLMContainer> small(newZone({"a", "b"}, 188));
        // Two chips and the free row need only 3 * 24 = 72 pixels, so the list is stretched to the
        // viewport and the space below the chips still takes drops.
        QCOMPARE(small->m_area->height(), small->viewport()->height());
    }

    void gapAndDropPlace_data()
    {
        QTest::addColumn<int>("chips");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("gap");   // -1: no gap
        QTest::addColumn<int>("index"); // where the dropped chip lands

        // The row is y / 24, limited to the number of chips. With 3 chips y = 47 gives row 1, y =
        // 80 gives row 3, and y = 170 would give 7 but is held at 3, directly after the last chip.
        QTest::newRow("first row") << 3 << QPoint(20, 1) << 0 << 0;
        QTest::newRow("row 1 top pixel") << 3 << QPoint(20, 24) << 1 << 1;
        QTest::newRow("row 1 last pixel") << 3 << QPoint(20, 47) << 1 << 1;
        QTest::newRow("row 2") << 3 << QPoint(100, 60) << 2 << 2;
        QTest::newRow("free row below last") << 3 << QPoint(20, 80) << 3 << 3;
        QTest::newRow("far below last") << 3 << QPoint(20, 170) << 3 << 3;
        QTest::newRow("empty list") << 0 << QPoint(50, 120) << 0 << 0;
        // On the border (x = 0, y = 0, or x = 158, the list's width) no gap opens. A drop there is
        // still taken and, having no gap to fill, lands at the front, so gap and index differ in
        // these rows.
        QTest::newRow("left edge") << 3 << QPoint(0, 60) << -1 << 0;
        QTest::newRow("top edge") << 3 << QPoint(50, 0) << -1 << 0;
        QTest::newRow("right edge") << 3 << QPoint(158, 60) << -1 << 0;
    }

    void gapAndDropPlace()
    {
        QFETCH(int, chips);
        QFETCH(QPoint, pos);
        QFETCH(int, gap);
        QFETCH(int, index);

        QStringList names;
        for (int i = 0; i < chips; ++i)
            names << QStringLiteral("c%1").arg(i);
        QScopedPointer<CLMContainer> zone(newZone(names));
        CLMContainerWidget *list = zone->m_area;

        list->prepareItemPlace(pos.x(), pos.y());
        QCOMPARE(list->gapIndex(), gap);
        QCOMPARE(list->m_items.count(nullptr), gap >= 0 ? 1 : 0);
        // A second hover keeps one gap only.
        list->prepareItemPlace(pos.x(), pos.y());
        // The position of the first gap must not count when the second is worked out, or hovering
        // in place would pile up null entries in m_items.
        QCOMPARE(list->m_items.count(nullptr), gap >= 0 ? 1 : 0);

        CLMItem source(m_settings.data(), nullptr);
        source.m_text = QStringLiteral("new");
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        source.writePayload(out);
        QMimeData data;
        data.setData(QLatin1String(kMime), bytes);

        QSignalSpy selected(list, &CChipContainerWidget::itemSel);
        QSignalSpy dragEnd(list, &CChipContainerWidget::signalDroped);
        // dropPayload() needs a source list of the same class, so an empty one stands in as the
        // place the chip came from.
        QScopedPointer<CLMContainerWidget> from(new CLMContainerWidget(m_settings.data(), nullptr));
        QVERIFY(list->dropPayload(&data, pos, from.data()));
        QCOMPARE(list->gapIndex(), -1);
        QStringList expected = names;
        expected.insert(index, QStringLiteral("new"));
        QCOMPARE(texts(list), expected);
        CLMItem *dropped = list->lmItems().at(index);
        // Placed at once, unselected, sized, connected.
        QCOMPARE(dropped->pos(), QPoint(6, index * 24 + 4));
        QCOMPARE(dropped->size(), QSize(150, 22));
        QVERIFY(!dropped->m_selected);
        // A drop reports a null selection, which tells listeners that no chip is selected now; the
        // new chip also arrives unselected.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).value<void *>(), static_cast<void *>(nullptr));
        // The end of a drag is announced by the source list, not by the one that receives the
        // chip. Calling dropPayload() directly involves no drag, so nothing is announced.
        QCOMPARE(dragEnd.count(), 0);
        QTest::mousePress(dropped, Qt::LeftButton);
        QCOMPARE(selected.count(), 2);
        // The signal carries a void pointer made from a CChipItem pointer. The cast goes through
        // that base first because a derived and a base pointer to one object need not have the
        // same address once turned into void pointers.
        QCOMPARE(selected.at(1).at(0).value<void *>(), static_cast<void *>(static_cast<CChipItem *>(dropped)));
    }

    void refusedDrops()
    {
        QScopedPointer<CLMContainer> zone(newZone({"a", "b"}));
        CLMContainerWidget *list = zone->m_area;
        QScopedPointer<CLMContainerWidget> sameClass(new CLMContainerWidget(m_settings.data(), nullptr));
        COtherList other(m_settings.data());

        CLMItem chip(m_settings.data(), nullptr);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        chip.writePayload(out);

        // Another MIME type: not even a drag enter.
        QMimeData text;
        text.setText(QStringLiteral("a"));
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
        // Starts from "not accepted", so that only the list's own handler could change it.
        enter.setAccepted(false);
        QApplication::sendEvent(list, &enter);
        QVERIFY(!enter.isAccepted());
        QDragMoveEvent move(QPoint(10, 30), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(false);
        QApplication::sendEvent(list, &move);
        QVERIFY(!move.isAccepted());
        QCOMPARE(list->gapIndex(), -1);
        QVERIFY(!list->dropPayload(&text, QPoint(10, 30), sameClass.data()));

        // The right type is welcome to hover and opens a gap.
        QMimeData lm;
        lm.setData(QLatin1String(kMime), bytes);
        QDragEnterEvent enter2(QPoint(10, 10), Qt::MoveAction, &lm, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter2);
        QVERIFY(enter2.isAccepted());
        QDragMoveEvent move2(QPoint(10, 30), Qt::MoveAction, &lm, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move2);
        QVERIFY(move2.isAccepted());
        QCOMPARE(move2.dropAction(), Qt::MoveAction);
        // y = 30 lies in row 1 (24 to 47), so the gap opens between "a" and "b".
        QCOMPARE(list->gapIndex(), 1);

        // ...but only a list of the very same class may hand it over.
        QSignalSpy selected(list, &CChipContainerWidget::itemSel);
        // Both calls carry a valid payload; only the source differs. A null source, as for a drag
        // from another program, is refused like one of a different class.
        QVERIFY(!list->dropPayload(&lm, QPoint(10, 30), &other));
        QVERIFY(!list->dropPayload(&lm, QPoint(10, 30), nullptr));
        QCOMPARE(texts(list), QStringList({"a", "b"}));
        QCOMPARE(list->gapIndex(), -1); // the refusal closes the gap
        QCOMPARE(selected.count(), 0);

        // A damaged payload of the right type is refused as well.
        QMimeData damaged;
        // Ten bytes hold the first two integers and half of the third, so reading fails before the
        // text.
        damaged.setData(QLatin1String(kMime), bytes.left(10));
        QVERIFY(!list->dropPayload(&damaged, QPoint(10, 30), sameClass.data()));
        QCOMPARE(texts(list), QStringList({"a", "b"}));
        // A chip that was created for the failed read must not stay behind as a hidden child: only
        // "a" and "b" may remain.
        QCOMPARE(list->children().size(), 2);

        // Leaving closes the gap too.
        list->prepareItemPlace(10, 30);
        QDragLeaveEvent leave;
        QApplication::sendEvent(list, &leave);
        QCOMPARE(list->gapIndex(), -1);
    }

    void moveWithinOneList_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("dropY");
        QTest::addColumn<QStringList>("expected");
        // The target row is counted without the dragged chip, which leaves the rows while it is
        // dragged. For "b" dropped at y = 77, row 3 is the place after a, c, d. Were "b" still
        // counted, it would end up before "d".
        QTest::newRow("down to the end") << 1 << 3 * 24 + 5 << QStringList({"a", "c", "d", "b"});
        QTest::newRow("up to the top") << 3 << 5 << QStringList({"d", "a", "b", "c"});
        QTest::newRow("same place") << 2 << 2 * 24 + 5 << QStringList({"a", "b", "c", "d"});
        // y = 180 gives row 7, held at 3 because three chips remain, so "a" goes to the end.
        QTest::newRow("below everything") << 0 << 180 << QStringList({"b", "c", "d", "a"});
    }

    void moveWithinOneList()
    {
        QFETCH(int, from);
        QFETCH(int, dropY);
        QFETCH(QStringList, expected);

        QScopedPointer<CLMContainer> zone(newZone({"a", "b", "c", "d"}));
        CLMContainerWidget *list = zone->m_area;
        CLMItem *dragged = list->lmItems().at(from);
        // Clears itself when the chip is deleted. After the drag the plain pointer may dangle, so
        // only this one is used.
        QPointer<CLMItem> watch(dragged);

        QStringList order; // signals in the order they came
        // Both signals write into one list because their order matters: the drop resets the
        // selection first, then the source announces the end of the drag. The press itself adds no
        // "sel", since addChip() does not connect the chip to the list.
        connect(list, &CChipContainerWidget::itemSel, this,
                [&order](void *p) { order << (p ? QStringLiteral("sel") : QStringLiteral("sel-null")); });
        connect(zone.data(), &CChipContainer::signalDroped, this, [&order]() { order << QStringLiteral("droped"); });

        sDragRun run;
        run.target = list;
        run.pos = QPoint(30, dropY);
        run.install();
        dragFrom(dragged);
        QCOMPARE(run.calls, 1);

        QCOMPARE(texts(list), expected);
        QCOMPARE(list->lmItems().size(), 4); // one chip for it, no gap
        QCOMPARE(list->gapIndex(), -1);
        // No event loop runs between the drag and this check, so the old chip must have been
        // deleted directly; deleteLater() would leave the pointer set.
        QVERIFY(watch.isNull()); // the chip at the old place is gone
        QCOMPARE(order, QStringList({"sel-null", "droped"}));
        for (CLMItem *chip : list->lmItems())
            QVERIFY(chip->isVisibleTo(list));
    }

    void moveBetweenLists()
    {
        QScopedPointer<CLMContainer> a(newZone({"a1", "a2", "a3"}));
        QScopedPointer<CLMContainer> b(newZone({"b1", "b2"}));
        CLMItem *dragged = a->m_area->lmItems().at(1);
        // Selection is not part of the payload while m_carried is, so the copy must have 77 but be
        // unselected.
        dragged->m_selected = true;
        dragged->m_carried = 77;
        QPointer<CLMItem> watch(dragged);
        QSignalSpy aEnd(a.data(), &CChipContainer::signalDroped);
        QSignalSpy bEnd(b.data(), &CChipContainer::signalDroped);
        QSignalSpy bSel(b->m_area, &CChipContainerWidget::itemSel);

        sDragRun run;
        run.target = b->m_area;
        run.pos = QPoint(40, 30); // row 1
        run.install();
        dragFrom(dragged);

        QCOMPARE(texts(a->m_area), QStringList({"a1", "a3"}));
        QCOMPARE(texts(b->m_area), QStringList({"b1", "a2", "b2"}));
        QVERIFY(watch.isNull());
        CLMItem *copy = b->m_area->lmItems().at(1);
        QCOMPARE(copy->m_carried, 77);
        QCOMPARE(copy->m_fieldIndex, 1);
        QVERIFY(!copy->m_selected); // drawn blue again
        QCOMPARE(aEnd.count(), 1);
        QCOMPARE(bEnd.count(), 0);
        QCOMPARE(bSel.count(), 1);
        QCOMPARE(run.gapSeen, 1);
        // The source glides its chips up to close the row.
        QCOMPARE(a->m_area->lmItems().at(1)->m_targetY, 28);
        QCOMPARE(a->m_area->height(), a->viewport()->height());
    }

    void dragReleasedOutsideEveryList()
    {
        QScopedPointer<CLMContainer> a(newZone({"a1", "a2", "a3"}));
        CLMItem *dragged = a->m_area->lmItems().at(1);
        QSignalSpy aEnd(a.data(), &CChipContainer::signalDroped);

        sDragRun run; // no target: the drag ends without the move action
        run.install();
        dragFrom(dragged);
        QCOMPARE(run.calls, 1);
        QCOMPARE(texts(a->m_area), QStringList({"a1", "a2", "a3"}));
        // The same object must be back, not a copy made from the payload.
        QCOMPARE(a->m_area->lmItems().at(1), dragged);
        QVERIFY(dragged->isVisibleTo(a->m_area));
        // The signal marks the end of a drag, not a successful move, so it also comes when nothing
        // took the chip.
        QCOMPARE(aEnd.count(), 1);
    }

    void dragPictureAndPayload()
    {
        QScopedPointer<CLMContainer> a(newZone({"a1", "a2"}));
        CLMItem *dragged = a->m_area->lmItems().at(0);
        // A colour set by the test makes sure the payload is written from this chip's current
        // values.
        dragged->m_titleColor = QColor(Qt::red);
        sDragRun run;
        run.install();
        dragFrom(dragged);
        const QPixmap &chipPicture = m_settings->style->chipPixmap;
        QCOMPARE(run.pixmap.size(), chipPicture.size());
        QCOMPARE(run.hotSpot, QPoint(chipPicture.width() / 2, chipPicture.height() / 2));

        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        // The chip can still be read here because the run has no target, so the drag did not
        // delete it.
        dragged->writePayload(out);
        QCOMPARE(run.payload, expected);
    }

    void dragStartRules()
    {
        QScopedPointer<CLMContainer> a(newZone({"a1", "a2"}));
        CLMContainerWidget *list = a->m_area;
        CLMItem *chip = list->lmItems().at(1);
        sDragRun run;
        run.install();
        QSignalSpy chipSel(chip, &CChipItem::itemSel);

        // A right-button press selects but never drags.
        QTest::mousePress(chip, Qt::RightButton, Qt::NoModifier, QPoint(20, 10));
        QCOMPARE(chipSel.count(), 1);
        // 40 pixels are meant to be well past the start distance, so only the button can be what
        // prevents the drag.
        const QPoint at = chip->mapToParent(QPoint(20, 10)) + QPoint(0, 40);
        QMouseEvent rightMove(QEvent::MouseMove, at, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(list, &rightMove);
        QCOMPARE(run.calls, 0);

        // A left press with a move shorter than the start distance does not either.
        QTest::mousePress(chip, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        const QPoint start = chip->mapToParent(QPoint(20, 10));
        const int d = QApplication::startDragDistance();
        // One pixel short of the start distance: with a distance of 10 the move covers 9.
        QMouseEvent shortMove(QEvent::MouseMove, start + QPoint(d - 1, 0), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(list, &shortMove);
        QCOMPARE(run.calls, 0);
        // A move without a button held neither.
        QMouseEvent hover(QEvent::MouseMove, start + QPoint(0, 3 * d), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(list, &hover);
        QCOMPARE(run.calls, 0);

        // A press on empty space and a drag start nothing.
        const QPoint empty(50, 150);
        QMouseEvent press(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        QMouseEvent far(QEvent::MouseMove, empty + QPoint(0, 3 * d), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(list, &far);
        QCOMPARE(run.calls, 0);
        QCOMPARE(texts(list), QStringList({"a1", "a2"}));
    }

    void glideSteps()
    {
        QScopedPointer<CLMContainer> zone(newZone({"a"}));
        CLMItem *chip = zone->m_area->lmItems().at(0);
        // The first placement is immediate and starts the timer.
        QCOMPARE(chip->pos(), QPoint(6, 4));
        QVERIFY(chip->m_timerId != -1);

        // Moves the chip behind setPos()'s back to set up a distance of 96 to the target.
        // glideStep() is then called by hand, and since no event loop runs, the timer cannot add
        // steps of its own.
        chip->move(6, 100);
        chip->setPos(6, 4); // a chip with a timer glides
        QCOMPARE(chip->pos(), QPoint(6, 100));
        QList<int> ys;
        for (int i = 0; i < 8; ++i) {
            chip->glideStep();
            ys << chip->y();
        }
        // A step covers half the remaining distance, rounded up: 96 gives 48 (y = 52), then 24,
        // 12, 6 and 3 (y = 7). From there 3 gives 2 and 1 gives 1. Rounding down would leave the
        // chip one pixel short forever.
        QCOMPARE(ys, QList<int>({52, 28, 16, 10, 7, 5, 4, 4}));

        // Both axes at once; one pixel is covered in one tick.
        chip->move(0, 0);
        chip->setPos(3, -1);
        chip->glideStep();
        // x has 3 to go and moves 2; y has -1 to go and moves the full pixel, so rounding goes
        // away from zero in the negative direction too.
        QCOMPARE(chip->pos(), QPoint(2, -1));
        chip->glideStep();
        QCOMPARE(chip->pos(), QPoint(3, -1));

        // A new target during a glide simply redirects it.
        chip->move(6, 100);
        chip->setPos(6, 4);
        chip->glideStep();
        QCOMPARE(chip->y(), 52);
        chip->setPos(6, 200);
        chip->glideStep();
        // From 52 to 200 there are 148 pixels left, and half of that is 74.
        QCOMPARE(chip->y(), 52 + 74);

        // Pool chips park for good once they arrived; others keep gliding.
        chip->m_pool = true;
        chip->move(6, 200);
        // The chip already stands on its target, so this step only notes the arrival and parks it.
        // From then on a new target no longer moves it.
        chip->glideStep();
        QVERIFY(chip->m_parked);
        chip->setPos(6, 4);
        chip->glideStep();
        QCOMPARE(chip->y(), 200);
    }

    void chipColours()
    {
        QScopedPointer<CLMContainer> zone(newZone({"WWWWWWWW"}));
        CLMItem *chip = zone->m_area->lmItems().at(0);
        // Large bold letters give enough coloured pixels to stay clear of the margin of 10 used
        // below.
        chip->setFont(QFont(QStringLiteral("Liberation Sans"), 14, QFont::Bold));
        // Pixels near a colour (anti-aliased text never hits it exactly).
        const auto count = [chip](const QColor &wanted) {
            // grab() paints the chip afresh, so a change to m_selected takes effect without a call
            // to update().
            const QImage image = chip->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The differences of the three channels are added up: 20 + 20 + 19 = 59 still
                    // counts as the wanted colour, 60 does not.
                    if (qAbs(c.red() - wanted.red()) + qAbs(c.green() - wanted.green())
                            + qAbs(c.blue() - wanted.blue()) < 60)
                        ++n;
                }
            }
            return n;
        };
        const int blueNormal = count(CChipItem::kNormalColor);
        const int redNormal = count(CChipItem::kSelectedColor);
        chip->m_selected = true;
        const int blueSelected = count(CChipItem::kNormalColor);
        const int redSelected = count(CChipItem::kSelectedColor);
        // Compares counts between the two states rather than with fixed numbers, because the
        // chip's background picture may itself contain pixels near either colour.
        QVERIFY2(blueNormal > blueSelected + 10, qPrintable(QStringLiteral("%1 %2").arg(blueNormal).arg(blueSelected)));
        QVERIFY2(redSelected > redNormal + 10, qPrintable(QStringLiteral("%1 %2").arg(redSelected).arg(redNormal)));
    }
};

// The moc include that follows is needed because classes with Q_OBJECT are defined in this source
// file and not in a header; without it their meta-object code would be missing at link time.
PK_TEST_MAIN(TestChipList)
#include "tst_chiplist.moc"
