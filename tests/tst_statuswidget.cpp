// The status line: the message timeline stepped through the tick slot (no
// real waiting), what is painted where, and the updateLastStatus rules.

#include "testenv.h"

#include <QFontMetrics>
#include <QImage>
#include <QTimer>

#include "mainwindow/statuswidget.h"

namespace {

// Rows and columns that hold text ink (clearly darker than the white ground).
struct sInk
{
    int top = -1;
    int bottom = -1;
    int right = -1;
    int darkest = 255;
    bool any() const { return top >= 0; }
};

sInk inkOf(CStatusWidget &widget)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    sInk ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int gray = qGray(image.pixel(x, y));
            ink.darkest = qMin(ink.darkest, gray);
            if (gray < 200) {
                if (ink.top < 0)
                    ink.top = y;
                ink.bottom = y;
                ink.right = qMax(ink.right, x);
            }
        }
    }
    return ink;
}

// Counts the paint events a widget gets.
class CPaintCount : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}

class TestStatusWidget : public QObject
{
    Q_OBJECT

private:
    // A status line as the controller makes it, on white so fading shows; the
    // animation timer is stopped and the test steps it.
    CStatusWidget *newLine()
    {
        CStatusWidget *line = new CStatusWidget(nullptr);
        line->resize(220, 44);
        line->setStyleSheet("QWidget { background: white; border: none; }");
        line->m_timer->stop();
        return line;
    }

    static void tick(CStatusWidget &line, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            line.OnPTmr();
    }

private slots:
    // The timer runs for the widget's life but ticks only while a message
    // is shown: an idle window is not woken by its status line.
    void timerTicksOnlyWithMessages()
    {
        CStatusWidget line(nullptr);
        QVERIFY(line.m_timer->isActive());
        QVERIFY(!line.isTicking());
        QVERIFY(line.m_timer->interval() > 1000);
        QCOMPARE(line.m_interval, 40);
        // A line holds the status font's whole height, descenders too.
        QVERIFY(line.m_lineHeight >= QFontMetrics(line.statusFont()).height());
        QVERIFY(line.m_messages.isEmpty());
        line.OnPTmr(); // empty: nothing happens
        QVERIFY(line.m_messages.isEmpty());
        QVERIFY(!line.isTicking());

        line.addStatus("Saving database...");
        QVERIFY(line.isTicking());
        QCOMPARE(line.m_timer->interval(), 40);
        tick(line, 50); // 2000 ms: the message is still there
        QCOMPARE(line.m_messages.size(), 1);
        QVERIFY(line.isTicking());
        tick(line, 1);
        QVERIFY(line.m_messages.isEmpty());
        QVERIFY(line.m_timer->isActive());
        QVERIFY(!line.isTicking());

        // A completed message ticks again, and idles again when it is gone.
        line.updateLastStatus("...done");
        QVERIFY(line.isTicking());
        tick(line, 51);
        QVERIFY(!line.isTicking());
    }

    // A stopped timer (a test stepping the timeline) stays stopped, whether
    // it was stopped ticking or idle.
    void stoppedTimerStaysStopped()
    {
        for (const bool idleFirst : {false, true}) {
            CStatusWidget line(nullptr);
            if (!idleFirst)
                line.addStatus("First");
            line.m_timer->stop();
            line.addStatus("Second");
            QVERIFY(!line.m_timer->isActive());
            tick(line, 60);
            QVERIFY(line.m_messages.isEmpty());
            QVERIFY(!line.m_timer->isActive());
        }
    }

    void timeline()
    {
        QScopedPointer<CStatusWidget> line(newLine());
        QVERIFY(!inkOf(*line).any());

        line->addStatus("Saving database...");
        QCOMPARE(line->m_messages.size(), 1);
        QCOMPARE(line->m_messages.first().age, 0);
        const sInk still = inkOf(*line);
        QVERIFY(still.any());
        // The bottom row: 44 - one line .. 43.
        QVERIFY(still.top >= 44 - line->m_lineHeight);
        QVERIFY(still.bottom <= 43);
        QVERIFY(still.darkest < 80);

        // Still for the first second.
        tick(*line, 25);
        QCOMPARE(line->m_messages.first().age, 1000);
        const sInk atOneSecond = inkOf(*line);
        QCOMPARE(atOneSecond.top, still.top);
        QCOMPARE(atOneSecond.darkest, still.darkest);

        // Then up 4 pixels per tick, fading.
        tick(*line, 1);
        const sInk drift1 = inkOf(*line);
        QCOMPARE(drift1.top, still.top - 4);
        QVERIFY(drift1.darkest > still.darkest);
        tick(*line, 1);
        const sInk drift2 = inkOf(*line);
        QCOMPARE(drift2.top, still.top - 8);
        QVERIFY(drift2.darkest > drift1.darkest);

        // Fully transparent from 1440 ms, still listed until 2000 ms.
        tick(*line, 9); // 1440
        QCOMPARE(line->m_messages.first().age, 1440);
        QVERIFY(!inkOf(*line).any());
        tick(*line, 14); // 2000
        QCOMPARE(line->m_messages.size(), 1);
        tick(*line, 1); // 2040: gone
        QVERIFY(line->m_messages.isEmpty());
        QVERIFY(!inkOf(*line).any());
    }

    void olderMessagesStandAbove()
    {
        QScopedPointer<CStatusWidget> line(newLine());
        line->addStatus("First");
        const sInk one = inkOf(*line);
        line->addStatus("Second");
        const sInk two = inkOf(*line);
        // The older message went up one line at once.
        QCOMPARE(two.top, one.top - line->m_lineHeight);
        QCOMPARE(two.bottom, one.bottom);
        QCOMPARE(line->m_messages.first().text, QString("Second"));
    }

    // The line is transparent over the main window, so each of its paints
    // paints the window under it too: once every message has faded out, one
    // tick takes the last trace away and the ticks after it paint nothing
    // until a message comes; the faded message still goes at two seconds.
    void fadedLinePaintsNoMore()
    {
        QScopedPointer<CStatusWidget> line(newLine());
        line->show();
        QVERIFY(QTest::qWaitForWindowExposed(line.data(), kPkEventCeilingMs));
        CPaintCount count;
        line->installEventFilter(&count);

        line->addStatus("Saving database...");
        tick(*line, 35); // 1400: faint, still drawn on every tick
        QCOMPARE(count.paints, 35);
        QVERIFY(line->alphaFor(1420) > 0);
        QCOMPARE(line->alphaFor(1430), 0);
        tick(*line, 1); // 1440: transparent, the trace taken away once
        QCOMPARE(count.paints, 36);
        QVERIFY(!inkOf(*line).any());
        count.paints = 0;
        tick(*line, 14); // 2000
        QCOMPARE(count.paints, 0);
        QCOMPARE(line->m_messages.size(), 1);
        tick(*line, 1);
        QVERIFY(line->m_messages.isEmpty());
        QCOMPARE(count.paints, 0);

        // A new message is drawn at the next tick, and so is a faded one's
        // completion (it comes as a new message).
        line->addStatus("Auto saving...");
        tick(*line, 1);
        QCOMPARE(count.paints, 1);
        QVERIFY(inkOf(*line).any());
        tick(*line, 40); // 1640: transparent
        count.paints = 0;
        line->updateLastStatus("Auto saving...done");
        QCOMPARE(line->m_messages.size(), 2);
        tick(*line, 1);
        QCOMPARE(count.paints, 1);
        QVERIFY(inkOf(*line).any());
    }

    void removedByAge()
    {
        QScopedPointer<CStatusWidget> line(newLine());
        line->addStatus("a");
        line->addStatus("b"); // between the same two ticks
        tick(*line, 1);
        line->addStatus("c"); // one tick later
        tick(*line, 50);      // a and b at 2040
        QCOMPARE(line->m_messages.size(), 1);
        QCOMPARE(line->m_messages.first().text, QString("c"));
        tick(*line, 1);
        QVERIFY(line->m_messages.isEmpty());
    }

    void updateLastStatus_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("at once") << 0 << true;
        QTest::newRow("500 ms") << 12 << true; // 480
        QTest::newRow("960 ms") << 24 << true;
        QTest::newRow("1000 ms") << 25 << false;
        QTest::newRow("1200 ms") << 30 << false;
    }

    void updateLastStatus()
    {
        QFETCH(int, ticks);
        QFETCH(bool, replaced);
        QScopedPointer<CStatusWidget> line(newLine());
        line->addStatus("Saving database...");
        tick(*line, ticks);
        const sInk before = inkOf(*line);
        line->updateLastStatus("Saving database...done");
        if (replaced) {
            QCOMPARE(line->m_messages.size(), 1);
            QCOMPARE(line->m_messages.first().text, QString("Saving database...done"));
            QCOMPARE(line->m_messages.first().age, 0);
            // Still in the bottom row for a full second again.
            tick(*line, 25);
            QCOMPARE(inkOf(*line).top, before.top);
            tick(*line, 1);
            QCOMPARE(inkOf(*line).top, before.top - 4);
        } else {
            QCOMPARE(line->m_messages.size(), 2);
            QCOMPARE(line->m_messages[0].text, QString("Saving database...done"));
            QCOMPARE(line->m_messages[0].age, 0);
            QCOMPARE(line->m_messages[1].text, QString("Saving database..."));
            QCOMPARE(line->m_messages[1].age, ticks * 40);
            // The first keeps drifting, one row higher; it goes first.
            tick(*line, 51 - ticks);
            QCOMPARE(line->m_messages.size(), 1);
            QCOMPARE(line->m_messages.first().text, QString("Saving database...done"));
        }
    }

    void updateLastStatusOnEmptyLine()
    {
        QScopedPointer<CStatusWidget> line(newLine());
        line->updateLastStatus("Item deleted");
        QCOMPARE(line->m_messages.size(), 1);
        QCOMPARE(line->m_messages.first().text, QString("Item deleted"));
        QVERIFY(inkOf(*line).any());
    }

    void longTextIsCut()
    {
        QScopedPointer<CStatusWidget> line(newLine());
        line->addStatus(QString(200, QLatin1Char('W')));
        const sInk ink = inkOf(*line);
        QVERIFY(ink.any());
        QVERIFY(ink.right <= 220 - 4);
        QVERIFY(ink.right >= 200);
    }
};

PK_TEST_MAIN(TestStatusWidget)
#include "tst_statuswidget.moc"
