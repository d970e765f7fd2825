// The report wizard's field chip lists: where a drop lands in a keeping list,
// copies out of the pool, removal by a drop on the pool, refused families,
// the list's height, the drag data and that no drop signals the dialog.
// Drags run through the drag seam (no display needed).
#include "testenv.h"

#include <QDataStream>
#include <QDrag>
#include <QMimeData>
#include <QScopedPointer>
#include <QSignalSpy>

#include "layouts/lmcontainerwidget.h"
#include "reports/wclcontainer.h"
#include "reports/wclcontainerwidget.h"
#include "reports/wclitem.h"
#include "settings/appsettings.h"

namespace {
const char kMime[] = "int/x-lm-item";

QStringList texts(const CWCLContainerWidget *list)
{
    QStringList out;
    for (const CWCLItem *chip : list->wclItems())
        out << chip->m_text;
    return out;
}

// Drag data as another writer makes it: field, two numbers, text, type.
QByteArray payload(int field, int value1, int value2, const QString &text, int type)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << qint32(field) << qint32(value1) << qint32(value2) << text << qint32(type);
    return bytes;
}

// The drag of the chip at index of source, dropped on target at pos (inside
// the drag, as the window system would run it).
void dragChip(CWCLContainerWidget *source, int index, CChipContainerWidget *target, QPoint pos)
{
    CChipContainerWidget::setDragRunner([target, pos](QDrag *drag, CChipContainerWidget *from) {
        target->prepareItemPlace(pos.x(), pos.y());
        target->updateContainer();
        return target->dropPayload(drag->mimeData(), pos, from) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    // The chips have finished gliding to their rows.
    for (CWCLItem *chip : source->wclItems())
        chip->move(chip->m_targetX, chip->m_targetY);
    source->m_pressPos = source->wclItems().at(index)->geometry().center();
    source->startDrag();
    CChipContainerWidget::setDragRunner(CChipContainerWidget::DragRunner());
}
}

class TestWizardChips : public QObject
{
    Q_OBJECT

    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<QWidget> m_host;
    CWCLContainer *m_keeping = nullptr;
    CWCLContainer *m_pool = nullptr;

    void fill(CWCLContainer *list, const QStringList &names, bool pool)
    {
        for (int i = 0; i < names.size(); ++i) {
            CWCLItem *chip = list->m_area->appendChip(i, names.at(i), 3);
            chip->m_pool = pool;
        }
        list->m_area->updateContainer();
    }

private slots:
    void initTestCase() { m_settings.reset(new CAppSettings(nullptr)); }

    void init()
    {
        m_host.reset(new QWidget);
        m_host->resize(400, 220);
        m_keeping = new CWCLContainer(m_settings.data(), m_host.data(), true);
        m_keeping->setGeometry(16, 26, 178, 188);
        m_pool = new CWCLContainer(m_settings.data(), m_host.data(), false);
        m_pool->setGeometry(206, 26, 178, 188);
        m_host->show();
    }
    void cleanup() { m_host.reset(); }

    void moveWithinKeepingList_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("dropY");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first to the third row") << 0 << 2 * 24 + 10 << QStringList({"b", "c", "a"});
        QTest::newRow("last to the second row") << 2 << 24 + 5 << QStringList({"a", "c", "b"});
        QTest::newRow("last dropped at 0 goes first") << 2 << 0 << QStringList({"c", "a", "b"});
        QTest::newRow("below the last appends") << 0 << 150 << QStringList({"b", "c", "a"});
    }
    void moveWithinKeepingList()
    {
        QFETCH(int, from);
        QFETCH(int, dropY);
        QFETCH(QStringList, expected);
        fill(m_keeping, {"a", "b", "c"}, false);
        dragChip(m_keeping->m_area, from, m_keeping->m_area, QPoint(dropY == 0 ? 0 : 40, dropY));
        QCOMPARE(texts(m_keeping->m_area), expected);
        QCOMPARE(m_keeping->m_area->gapIndex(), -1);
        // Every chip stands in its row (the dropped one at once).
        const QList<CWCLItem *> chips = m_keeping->m_area->wclItems();
        CWCLItem *moved = chips.at(expected.indexOf(QStringLiteral("abc").mid(from, 1)));
        QCOMPARE(moved->pos(), QPoint(6, 24 * chips.indexOf(moved) + 4));
    }

    void poolToKeepingCopies()
    {
        fill(m_pool, {"Title", "Price", "Code"}, true);
        fill(m_keeping, {"a"}, false);
        QSignalSpy press(m_keeping, &CChipContainer::signalPress);
        QSignalSpy rel(m_keeping->m_area, &CChipContainerWidget::signalRel);
        QSignalSpy poolPress(m_pool, &CChipContainer::signalPress);

        dragChip(m_pool->m_area, 1, m_keeping->m_area, QPoint(0, 0));
        QCOMPARE(texts(m_keeping->m_area), QStringList({"Price", "a"}));
        QCOMPARE(texts(m_pool->m_area), QStringList({"Title", "Price", "Code"}));
        // The copy carries the field and is not a pool chip; the original stays one.
        const CWCLItem *copy = m_keeping->m_area->wclItems().at(0);
        QCOMPARE(copy->m_fieldIndex, 1);
        QCOMPARE(copy->m_type, 3);
        QCOMPARE(copy->m_value2, 1);
        QVERIFY(!copy->m_pool);
        QVERIFY(m_pool->m_area->wclItems().at(1)->m_pool);
        QVERIFY(m_pool->m_area->wclItems().at(1)->isVisible());

        // The same field again: a field may be placed more than once.
        dragChip(m_pool->m_area, 1, m_keeping->m_area, QPoint(40, 150));
        QCOMPARE(texts(m_keeping->m_area), QStringList({"Price", "a", "Price"}));

        // Keeping chip onto the pool: gone from the list, the pool as it was.
        dragChip(m_keeping->m_area, 1, m_pool->m_area, QPoint(40, 30));
        QCOMPARE(texts(m_keeping->m_area), QStringList({"Price", "Price"}));
        QCOMPARE(texts(m_pool->m_area), QStringList({"Title", "Price", "Code"}));

        // A pool chip dropped back on its pool stays where it was.
        dragChip(m_pool->m_area, 0, m_pool->m_area, QPoint(40, 60));
        QCOMPARE(texts(m_pool->m_area), QStringList({"Title", "Price", "Code"}));

        // The wizard's lists tell the dialog nothing about drops.
        QCOMPARE(press.count(), 0);
        QCOMPARE(rel.count(), 0);
        QCOMPARE(poolPress.count(), 0);
    }

    void foreignFamilyRefused()
    {
        fill(m_keeping, {"a", "b"}, false);
        fill(m_pool, {"p"}, true);
        CLMContainerWidget layoutList(m_settings.data(), nullptr);
        QMimeData data;
        data.setData(kMime, payload(4, 0, 1, QStringLiteral("Alien"), 3));
        for (CWCLContainer *list : {m_keeping, m_pool}) {
            const QStringList before = texts(list->m_area);
            list->m_area->prepareItemPlace(40, 30);
            QVERIFY(!list->m_area->dropPayload(&data, QPoint(40, 30), &layoutList));
            QCOMPARE(texts(list->m_area), before);
            QCOMPARE(list->m_area->gapIndex(), -1);
        }
        // Nor does the layout manager's list take a wizard chip.
        QVERIFY(!layoutList.dropPayload(&data, QPoint(40, 30), m_keeping->m_area));
        // Another type of data is refused before anything else.
        QMimeData text;
        text.setText(QStringLiteral("a"));
        QVERIFY(!m_keeping->m_area->dropPayload(&text, QPoint(40, 30), m_pool->m_area));
        QCOMPARE(texts(m_keeping->m_area), QStringList({"a", "b"}));
    }

    void dragDataFormat()
    {
        const QByteArray bytes = payload(7, 3, 9, QStringLiteral("Bought"), 2);
        QMimeData data;
        data.setData(kMime, bytes);
        QVERIFY(m_keeping->m_area->dropPayload(&data, QPoint(40, 10), m_pool->m_area));
        const CWCLItem *chip = m_keeping->m_area->wclItems().value(0);
        QVERIFY(chip);
        QCOMPARE(chip->m_fieldIndex, 7);
        QCOMPARE(chip->m_value1, 3);
        QCOMPARE(chip->m_value2, 9);
        QCOMPARE(chip->m_text, QString("Bought"));
        QCOMPARE(chip->m_type, 2);

        // And what a drag from the list writes reads back the same way.
        QByteArray written;
        CChipContainerWidget::setDragRunner([&written](QDrag *drag, CChipContainerWidget *) {
            written = drag->mimeData()->data(kMime);
            return Qt::IgnoreAction;
        });
        m_keeping->m_area->m_pressPos = QPoint(30, 12);
        m_keeping->m_area->startDrag();
        CChipContainerWidget::setDragRunner(CChipContainerWidget::DragRunner());
        QCOMPARE(written, bytes);
        // Cancelled: the chip is back.
        QCOMPARE(texts(m_keeping->m_area), QStringList({"Bought"}));

        // A short payload is refused.
        data.setData(kMime, bytes.left(10));
        QVERIFY(!m_keeping->m_area->dropPayload(&data, QPoint(40, 10), m_pool->m_area));
        QCOMPARE(texts(m_keeping->m_area), QStringList({"Bought"}));
    }

    void heightFollowsChips_data()
    {
        QTest::addColumn<int>("chips");
        QTest::addColumn<int>("height");
        QTest::newRow("few: the viewport") << 2 << -1;
        QTest::newRow("ten: (10 + 1) x 24") << 10 << 11 * 24;
        QTest::newRow("twenty: (20 + 1) x 24") << 20 << 21 * 24;
    }
    void heightFollowsChips()
    {
        QFETCH(int, chips);
        QFETCH(int, height);
        QStringList names;
        for (int i = 0; i < chips; ++i)
            names << QString::number(i);
        fill(m_keeping, names, false);
        const int viewport = m_keeping->viewport()->height();
        QCOMPARE(m_keeping->m_area->height(), height < 0 ? viewport : height);
        QCOMPARE(m_keeping->m_area->width(), 158);
        QCOMPARE(m_keeping->m_area->wclItems().last()->size(), QSize(150, 22));
    }
};

PK_TEST_MAIN(TestWizardChips)
#include "tst_wizardchips.moc"
