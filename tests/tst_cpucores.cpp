// The processors the program sizes its workers by: those it may run on.
#include <QThread>
#include <QtTest>

#include <sched.h>

#include "platform/cpucores.h"
#include "testenv.h"

class TestCpuCores : public QObject
{
    Q_OBJECT

private slots:
    void countsOnlyTheProcessorsAllowed()
    {
        const int all = CCpuCores::usable();
        QVERIFY(all >= 1);
        QVERIFY(all <= qMax(1, QThread::idealThreadCount()));

        cpu_set_t before;
        QCOMPARE(sched_getaffinity(0, sizeof(before), &before), 0);
        QCOMPARE(all, qMin(CPU_COUNT(&before), qMax(1, QThread::idealThreadCount())));
        // Limited to one of them, as taskset does: one.
        int first = 0;
        while (!CPU_ISSET(first, &before))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        QCOMPARE(sched_setaffinity(0, sizeof(one), &one), 0);
        const int limited = CCpuCores::usable();
        QCOMPARE(sched_setaffinity(0, sizeof(before), &before), 0);
        QCOMPARE(limited, 1);
        QCOMPARE(CCpuCores::usable(), all);
    }
};

PK_TEST_MAIN(TestCpuCores)
#include "tst_cpucores.moc"
