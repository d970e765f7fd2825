// The record of what a view drew with stand-ins while thumbnails are made:
// a report takes exactly what waited for its files, and past its bound the
// record lets everything go for the view to draw afresh, so that nothing
// drawn with a stand-in is kept once its file is there.
#include <QtTest>

#include <QCache>

#include "collection/standincells.h"
#include "testenv.h"

namespace {
QStringList keysOf(const QVector<CStandInCells::SCell> &cells)
{
    QStringList keys;
    for (const CStandInCells::SCell &cell : cells)
        keys << cell.key + QLatin1Char('@') + QString::number(cell.lineNo);
    keys.sort();
    return keys;
}
} // namespace

class TestStandInCells : public QObject
{
    Q_OBJECT
private slots:
    void aReportTakesWhatWaitedForItsFiles_data()
    {
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<int>("left");
        QTest::newRow("nothing waits for it") << QStringList{"c9"} << QStringList{} << 5;
        QTest::newRow("one cell") << QStringList{"c1"} << QStringList{"k1@1"} << 4;
        // A cell of two pictures waits for both; the first made takes it
        // (drawn again, it is noted anew while the other is still missing).
        QTest::newRow("a cell of two pictures") << QStringList{"c3"} << QStringList{"k23@2"} << 4;
        QTest::newRow("two cells of one file") << QStringList{"c4"} << QStringList{"k4@4", "k4b@5"} << 3;
        QTest::newRow("all") << QStringList{"c1", "c2", "c3", "c4"}
                             << QStringList{"k1@1", "k23@2", "k23@2", "k4@4", "k4b@5"} << 0;
    }
    void aReportTakesWhatWaitedForItsFiles()
    {
        QFETCH(QStringList, made);
        QFETCH(QStringList, taken);
        QFETCH(int, left);
        CStandInCells cells(100);
        QVERIFY(cells.note({"c1"}, "k1", 1).isEmpty());
        QVERIFY(cells.note({"c2", "c3"}, "k23", 2).isEmpty());
        QVERIFY(cells.note({"c4"}, "k4", 4).isEmpty());
        QVERIFY(cells.note({"c4"}, "k4b", 5).isEmpty());
        QCOMPARE(cells.count(), 5);
        QCOMPARE(keysOf(cells.take(made)), taken);
        QCOMPARE(cells.count(), left);
        // What was taken waits no more.
        QVERIFY(cells.take(made).isEmpty());
    }

    void pastItsBoundEverythingIsLetGo()
    {
        CStandInCells cells(3);
        QVERIFY(cells.note({"c1"}, "k1", 1).isEmpty());
        QVERIFY(cells.note({"c2", "c3"}, "k2", 2).isEmpty());
        QStringList forgotten = cells.note({"c4"}, "k4", 4);
        forgotten.sort();
        QCOMPARE(forgotten, (QStringList{"k1", "k2", "k2"}));
        QCOMPARE(cells.count(), 1);
        QVERIFY(cells.take({"c1", "c2", "c3"}).isEmpty());
        QCOMPARE(keysOf(cells.take({"c4"})), QStringList{"k4@4"});
        cells.note({"c5"}, "k5", 5);
        cells.clear();
        QCOMPARE(cells.count(), 0);
        QVERIFY(cells.take({"c5"}).isEmpty());
    }

    // The view's cache of drawings follows the record: what a report takes
    // and what the bound lets go leave it, and the rest stays drawn.
    void theViewsDrawingsFollowTheRecord()
    {
        QCache<QString, int> drawings;
        for (const char *key : {"k1", "k2", "k3", "kept"})
            drawings.insert(QString::fromLatin1(key), new int(1));
        CStandInCells cells(2);
        cells.noteIn(drawings, {"c1"}, "k1", 1);
        cells.noteIn(drawings, {"c2"}, "k2", 2);
        QCOMPARE(cells.takeFrom(drawings, {"c2", "c9"}), QSet<int>{2});
        QCOMPARE(drawings.keys().size(), 3);
        QVERIFY(!drawings.contains("k2"));
        // Past the bound: k1 is let go and drawn afresh.
        cells.noteIn(drawings, {"c3", "c4"}, "k3", 3);
        QVERIFY(!drawings.contains("k1"));
        QVERIFY(drawings.contains("k3") && drawings.contains("kept"));
        QCOMPARE(cells.takeFrom(drawings, {"c4"}), QSet<int>{3});
        QVERIFY(!drawings.contains("k3") && drawings.contains("kept"));
    }
};

PK_TEST_MAIN(TestStandInCells)
#include "tst_standincells.moc"
