// The report engine's small functions: fitting a picture into a box,
// rounding at a number of digits and the angle between two directions.
#include <QtTest>

#include <cmath>

#include "report/reportmath.h"
#include "testenv.h"

// Checks four free functions of the report engine: calcFitScale, cround, findAngleBetweenVectors
// and truncToInt. Each slot ending in _data fills a table, and Qt Test runs the slot of the same
// name once per row, fetching the columns by name and exact type. The rows mix ordinary values
// with those that break naive arithmetic, such as zero sizes, a point without direction, negative
// halves and numbers outside the range of int.
class TestReportMath : public QObject
{
    Q_OBJECT
private slots:
    void fitScale_data();
    void fitScale();
    void roundDigits_data();
    void roundDigits();
    void angle_data();
    void angle();
    void truncation_data();
    void truncation();
};

void TestReportMath::fitScale_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("boxW");
    QTest::addColumn<int>("boxH");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("offX");
    QTest::addColumn<int>("offY");

    // The smaller of 200 / 100 and 200 / 50 wins. At scale 2 the picture is 200 x 100, and half of
    // the 100 left over is the offset 50.
    QTest::newRow("small picture enlarged") << 100 << 50 << 200 << 200 << 2.0 << 0 << 50;
    QTest::newRow("wide picture shrunk") << 400 << 100 << 200 << 200 << 0.5 << 0 << 75;
    QTest::newRow("same aspect") << 50 << 100 << 100 << 200 << 2.0 << 0 << 0;
    // The height becomes 2 * 10 / 3 = 6.67, and half the remaining 3.33 is 1.67, cut to 1.
    QTest::newRow("offsets truncated") << 3 << 2 << 10 << 10 << 10.0 / 3 << 0 << 1;
    QTest::newRow("tall picture centred across") << 100 << 400 << 200 << 200 << 0.5 << 75 << 0;
    // A zero side is left out of the choice instead of being divided by: 100 / 50 = 2, and the
    // whole width of 200 is free, half of it on each side.
    QTest::newRow("zero width: height decides") << 0 << 50 << 200 << 100 << 2.0 << 100 << 0;
    QTest::newRow("zero height: width decides") << 50 << 0 << 100 << 200 << 2.0 << 0 << 100;
    QTest::newRow("0 x 0 source") << 0 << 0 << 256 << 256 << 0.0 << 0 << 0;
    QTest::newRow("negative source") << -5 << -5 << 256 << 256 << 0.0 << 0 << 0;
    QTest::newRow("new page thumbnail") << 840 << 1188 << 256 << 256 << 256.0 / 1188 << 37 << 0;
    // The scaled height is 419.5, so the offset is 767.5 / 2 = 383.75, cut to 383.
    QTest::newRow("block onto a page") << 1000 << 500 << 839 << 1187 << 0.839 << 0 << 383;
    QTest::newRow("empty box") << 100 << 100 << 0 << 0 << 0.0 << 0 << 0;
}

void TestReportMath::fitScale()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, boxW);
    QFETCH(int, boxH);
    QFETCH(double, scale);
    QFETCH(int, offX);
    QFETCH(int, offY);
    // No row expects -99, so an offset the function fails to set is noticed, also in the rows with
    // scale 0.
    int x = -99;
    int y = -99;
    const double s = calcFitScale(w, h, boxW, boxH, x, y);
    QVERIFY(std::isfinite(s));
    QCOMPARE(s, scale);
    QCOMPARE(x, offX);
    QCOMPARE(y, offY);
}

void TestReportMath::roundDigits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("expected");

    QTest::newRow("0 digits up") << 2.5 << 0 << 3.0;
    QTest::newRow("0 digits down") << 2.49 << 0 << 2.0;
    // Halves go up, not away from zero: -2.5 + 0.5 = -2 and the floor of that is -2, while -2.51
    // ends at -3.
    QTest::newRow("0 digits negative half goes up") << -2.5 << 0 << -2.0;
    QTest::newRow("0 digits negative") << -2.51 << 0 << -3.0;
    QTest::newRow("1 digit half") << 2.25 << 1 << 2.3;
    QTest::newRow("1 digit negative half") << -2.25 << 1 << -2.2;
    QTest::newRow("2 digits") << 3.14159 << 2 << 3.14;
    QTest::newRow("3 digits") << 2.0006 << 3 << 2.001;
    QTest::newRow("4 digits negative") << -1.23456 << 4 << -1.2346;
    QTest::newRow("5 digits") << 146.464646464 << 5 << 146.46465;
    QTest::newRow("5 digits aspect") << 840.0 / 1188.0 << 5 << 0.70707;
    QTest::newRow("-2 digits down") << 1234.0 << -2 << 1200.0;
    // Negative digits round left of the decimal point: 1250 / 100 = 12.5 becomes 13, giving 1300.
    QTest::newRow("-2 digits half") << 1250.0 << -2 << 1300.0;
    QTest::newRow("-1 digit negative half") << -15.0 << -1 << -10.0;
}

void TestReportMath::roundDigits()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a tiny relative difference, so results such as 2.3 need not match to
    // the last bit.
    QCOMPARE(cround(value, digits), expected);
}

void TestReportMath::angle_data()
{
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<double>("expected");

    const QPointF o(0, 0);
    // The angle runs from a to b, counted from +y towards +x; swapping the two gives 360 minus it,
    // as the next row shows.
    QTest::newRow("+y to +x") << o << QPointF(0, 10) << QPointF(10, 0) << 90.0;
    QTest::newRow("+x to +y") << o << QPointF(10, 0) << QPointF(0, 10) << 270.0;
    QTest::newRow("same direction") << o << QPointF(3, 4) << QPointF(6, 8) << 0.0;
    // A point on the origin has no direction; the result is then 0.
    QTest::newRow("b at origin") << o << QPointF(3, 4) << o << 0.0;
    QTest::newRow("a at origin") << o << o << QPointF(3, 4) << 0.0;
    QTest::newRow("quadrant I to II") << o << QPointF(10, 10) << QPointF(-10, 10) << 270.0;
    QTest::newRow("quadrant II to III") << o << QPointF(-10, 10) << QPointF(-10, -10) << 270.0;
    QTest::newRow("quadrant III to IV") << o << QPointF(-10, -10) << QPointF(10, -10) << 270.0;
    QTest::newRow("quadrant IV to I") << o << QPointF(10, -10) << QPointF(10, 10) << 270.0;
    QTest::newRow("quadrant I to IV") << o << QPointF(10, 10) << QPointF(10, -10) << 90.0;
    QTest::newRow("opposite") << o << QPointF(0, 10) << QPointF(0, -10) << 180.0;
    QTest::newRow("30 degrees, moved origin") << QPointF(5, 5) << QPointF(5, 15)
                                              << QPointF(5 + 10 * std::sin(M_PI / 6), 5 + 10 * std::cos(M_PI / 6))
                                              << 30.0;
    // The exact angle is about 359.989. Rounding happens after the wrap into the circle, so 360
    // itself can come back and callers must not count on less.
    QTest::newRow("just under the seam rounds to 360")
        << o << QPointF(-0.001, -10) << QPointF(0.001, -10) << 360.0;
}

void TestReportMath::angle()
{
    QFETCH(QPointF, origin);
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(double, expected);
    const QPointF originCopy = origin;
    const double result = findAngleBetweenVectors(&origin, &a, &b);
    QCOMPARE(result, expected);
    QVERIFY(result >= 0 && result <= 360);
    // The points are passed by non-const pointer; the origin must come back unchanged.
    QCOMPARE(origin, originCopy);
}

void TestReportMath::truncation_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("positive") << 2.9 << 2;
    QTest::newRow("negative toward zero") << -2.9 << -2;
    // Converting NaN or a value outside the range of int is undefined in C++, so such input has to
    // give 0 before any cast.
    QTest::newRow("NaN") << double(NAN) << 0;
    QTest::newRow("infinity") << double(INFINITY) << 0;
    QTest::newRow("beyond int") << 1e300 << 0;
    // The largest int is still in range and must not fall to 0.
    QTest::newRow("int max") << 2147483647.0 << 2147483647;
}

void TestReportMath::truncation()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(truncToInt(value), expected);
}

PK_TEST_MAIN(TestReportMath)
#include "tst_reportmath.moc"
