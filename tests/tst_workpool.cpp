// The program's pool of background threads: a few long-lived threads take
// all the work (never more than the pool's size, reused from one piece to
// the next); waiting for work never needs a free thread (queued work is
// done by the waiter, so pooled work that waits for other pooled work ends
// even when every other thread is busy); work of several steps lets other
// work in between its steps; groups keep their limit and order; failures
// reach the waiter; the window-side runner keeps its event loop going.
#include <QScopeGuard>
#include <QtTest>

#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "busypool.h"
#include "hangguard.h"
#include "platform/progresssink.h"
#include "platform/workertask.h"
#include "platform/workgroup.h"
#include "platform/workpool.h"
#include "testenv.h"
#include "threadsched.h"
#include "workgate.h"

class TestWorkPool : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CWorkPool::instance().waitForIdle(); }

    // Many pieces, one after another and many at once, run on at most the
    // pool's size of threads, which stay for the next pieces; pieces one
    // after another run on one thread (and so reuse one heap).
    void fewLongLivedThreads()
    {
        CWorkPool &pool = CWorkPool::instance();
        QVERIFY(pool.maxThreads() >= 2);
        std::mutex mutex;
        std::set<std::thread::id> threads; // the threads that did a piece
        auto note = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        };
        pool.waitForIdle();
        for (int round = 0; round < 50; ++round) {
            // Waited for without doing it here: all on the pool.
            CPoolTask task = pool.start(note);
            QVERIFY(task.waitFor(-1));
            pool.waitForIdle();
        }
        QCOMPARE(int(threads.size()), 1);
        QVERIFY(threads.count(std::this_thread::get_id()) == 0);

        threads.clear();
        std::vector<CPoolTask> many;
        for (int i = 0; i < 200; ++i)
            many.push_back(pool.start(note));
        for (CPoolTask &task : many)
            QVERIFY(task.waitFor(-1));
        pool.waitForIdle();
        QVERIFY(!pool.isPoolThread());
        QVERIFY(!threads.empty());
        QVERIFY2(int(threads.size()) <= pool.maxThreads(), qPrintable(QString::number(threads.size())));
        QVERIFY(threads.count(std::this_thread::get_id()) == 0);
        QVERIFY(pool.threadCount() <= pool.maxThreads());
    }

    // Work on the background pool gives way to the program's pool: while
    // work runs there, a piece handed to the background waits (and is
    // counted as waiting) and then runs; parts that background work cuts
    // its work into stay on the background pool; a waiter takes a piece
    // that waits.
    void backgroundWorkGivesWay()
    {
        CWorkPool &background = CWorkPool::background();
        QCOMPARE(background.givesWayTo(), &CWorkPool::instance());
        QVERIFY(CWorkPool::instance().givesWayTo() == nullptr);
        QVERIFY(&CWorkPool::current() == &CWorkPool::instance());
        CWorkPool::instance().waitForIdle();

        CWorkGate windowWork;
        CPoolTask held = CWorkPool::instance().start([&windowWork] { windowWork.pass(); });
        windowWork.awaitWaiting(1);
        std::atomic<int> ran{0};
        std::atomic<bool> partsStayed{true};
        CPoolTask waiting = background.start([&] {
            std::atomic<int> inBackground{0};
            CWorkPool::current().runParts(4, [&](int) {
                if (CWorkPool::background().isPoolThread())
                    ++inBackground;
            });
            partsStayed = inBackground == 4;
            ++ran;
        });
        // A failed check leaves with the gate open: the tasks' ends are
        // waited for on the way out.
        const auto openWindowWork = qScopeGuard([&windowWork] { windowWork.open(); });
        PK_TRY_COMPARE(background.givingWay(), 1);
        QCOMPARE(ran.load(), 0);
        QVERIFY(!waiting.isDone());
        windowWork.open();
        QVERIFY(held.waitFor(-1));
        QVERIFY(waiting.waitFor(-1));
        QCOMPARE(ran.load(), 1);
        QVERIFY(partsStayed);
        QCOMPARE(background.givingWay(), 0);

        // A piece that waits is done by whoever waits for it.
        CWorkGate more;
        CPoolTask again = CWorkPool::instance().start([&more] { more.pass(); });
        more.awaitWaiting(1);
        CPoolTask taken = background.start([&ran] { ++ran; });
        const auto openMore = qScopeGuard([&more] { more.open(); });
        PK_TRY_COMPARE(background.givingWay(), 1);
        taken.wait();
        QCOMPARE(ran.load(), 2);
        more.open();
        again.wait();
        PK_TRY_COMPARE(background.givingWay(), 0);
        QCOMPARE(ran.load(), 2);
    }

    void backgroundThreadsRunAtTheLowestPriority_data() { pkAddPriorityRows(); }

    // The background pool's threads run at the lowest priority the system
    // has (SCHED_IDLE), as the system itself reports it; the window's
    // thread and the program's pool keep theirs, also a thread of the pool
    // that work on the background pool handed work to, and no other thread
    // of the process is lowered. A test program runs them at the system's
    // priority, which other busy programs cannot starve.
    void backgroundThreadsRunAtTheLowestPriority()
    {
#ifndef Q_OS_LINUX
        QSKIP("The threads' scheduling is read from /proc");
#endif
        const SThreadSched window = pkSchedOfThisThread();
        QVERIFY(window.policy >= 0);
        QVERIFY2(window.policy != SCHED_IDLE, "the test runs at the lowest priority itself");
        QFETCH(bool, asTheProgram);
        PK_AT_PRIORITIES_OF(asTheProgram);
        CWorkPool::instance().waitForIdle();

        std::mutex mutex;
        std::condition_variable changed;
        SThreadSched inBackground, handedOn;
        // Posted, not waited for: a waiter would do a queued piece itself.
        CWorkPool::background().post([&] {
            const SThreadSched own = pkSchedOfThisThread();
            {
                std::lock_guard<std::mutex> lock(mutex);
                inBackground = own;
            }
            changed.notify_all();
            CWorkPool::instance().post([&] {
                const SThreadSched pool = pkSchedOfThisThread();
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    handedOn = pool;
                }
                changed.notify_all();
            });
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            QVERIFY(changed.wait_for(lock, std::chrono::milliseconds(pkWorkCeilingMs()),
                                     [&] { return inBackground.tid != 0 && handedOn.tid != 0; }));
        }
        CWorkPool::background().waitForIdle();
        CWorkPool::instance().waitForIdle();
        QCOMPARE(inBackground.name, QStringLiteral("pk background"));
        QCOMPARE(inBackground.policy, asTheProgram ? SCHED_IDLE : window.policy);
        QCOMPARE(handedOn.name, QStringLiteral("pk pool"));
        QCOMPARE(handedOn.policy, window.policy);
        QCOMPARE(handedOn.nice, window.nice);

        // The toolkit's threads that a maker's thread started have named
        // themselves.
        QVERIFY(pkSettleToolkitThreads());
        int lowered = 0, pool = 0;
        for (const SThreadSched &thread : pkSchedOfAllThreads()) {
            const QString what = thread.name + QLatin1Char(' ') + QString::number(thread.tid);
            if (thread.name == QLatin1String("pk background") && asTheProgram) {
                QVERIFY2(thread.policy == SCHED_IDLE, qPrintable(what));
                ++lowered;
            } else {
                QVERIFY2(thread.policy == window.policy && thread.nice == window.nice, qPrintable(what));
                pool += thread.name == QLatin1String("pk pool");
            }
        }
        if (!asTheProgram)
            return;
        // The program's pool was started whole before the first thread was
        // lowered (a thread a lowered one started would be as low).
        QVERIFY(lowered >= 1);
        QCOMPARE(pool, CWorkPool::instance().maxThreads());
    }

    // Ranges cover [0, count) once each, in part order, their sizes at most
    // one apart; with more parts than items each part has one; none run for
    // nothing to do. With the pool's other threads busy, this thread does
    // them all. rangeStart tells where each range starts.
    void rangesCoverTheCountOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("ranges");
        QTest::addColumn<bool>("busy");
        QTest::newRow("nothing") << 0 << 4 << 0 << false;
        QTest::newRow("one part") << 10 << 1 << 1 << false;
        QTest::newRow("no parts asked") << 10 << 0 << 1 << false;
        QTest::newRow("more parts than items") << 3 << 8 << 3 << false;
        QTest::newRow("uneven") << 100003 << 7 << 7 << false;
        QTest::newRow("uneven, pool busy") << 100003 << 7 << 7 << true;
    }
    void rangesCoverTheCountOnce()
    {
        QFETCH(int, count);
        QFETCH(int, parts);
        QFETCH(int, ranges);
        QFETCH(bool, busy);
        std::unique_ptr<CBusyPool> held(busy ? new CBusyPool(0) : nullptr);
        CHangGuard guard(QStringLiteral("ranges on a busy pool"));
        std::mutex lock;
        std::vector<std::pair<int, std::pair<int, int>>> seen;
        CWorkPool::instance().runRanges(count, parts, [&](int part, int from, int to) {
            const std::lock_guard<std::mutex> hold(lock);
            seen.push_back({part, {from, to}});
        });
        QCOMPARE(int(seen.size()), ranges);
        std::sort(seen.begin(), seen.end());
        int next = 0;
        for (int p = 0; p < int(seen.size()); ++p) {
            QCOMPARE(seen.at(size_t(p)).first, p);
            QCOMPARE(seen.at(size_t(p)).second.first, next);
            // Where a caller that merges the ranges finds them.
            QCOMPARE(next, CWorkPool::rangeStart(count, p, ranges));
            const int size = seen.at(size_t(p)).second.second - next;
            QVERIFY(size >= count / ranges && size <= count / ranges + 1);
            next = seen.at(size_t(p)).second.second;
        }
        QCOMPARE(next, count);
    }

    // Work no thread has taken is done by whoever waits for it; work that
    // waits for pooled parts while every other thread is busy still ends,
    // its parts done by its own thread.
    void waitingNeedsNoFreeThread()
    {
        CHangGuard guard(QStringLiteral("waiting for work on a busy pool"));
        {
            CBusyPool busy(0);
            std::thread::id ranOn;
            CPoolTask queued = CWorkPool::instance().start([&ranOn] { ranOn = std::this_thread::get_id(); });
            QVERIFY(!queued.isDone());
            QVERIFY(!queued.waitFor(50));
            queued.wait();
            QVERIFY(ranOn == std::this_thread::get_id());
        }
        {
            CBusyPool busy(1);
            std::atomic<int> partsDone{0};
            std::atomic<int> partsOnOuter{0};
            std::thread::id outer;
            std::atomic<bool> outerOnPool{false};
            CPoolTask task = CWorkPool::instance().start([&] {
                outer = std::this_thread::get_id();
                outerOnPool = CWorkPool::instance().isPoolThread();
                CWorkPool::instance().runParts(6, [&](int) {
                    ++partsDone;
                    if (std::this_thread::get_id() == outer)
                        ++partsOnOuter;
                });
            });
            // Waited for without being done here: it runs on the free thread.
            QVERIFY(task.waitFor(-1));
            QVERIFY(outerOnPool);
            QCOMPARE(partsDone.load(), 6);
            QCOMPARE(partsOnOuter.load(), 6);
        }
    }

    // The caller of runParts does every part still queued before it waits
    // for one that runs elsewhere: here part 1 runs on the one free thread
    // and ends only once part 2 has run, which no other thread can take.
    // Waiting for the parts in order would leave part 2 queued until part 1
    // gave up.
    void callerTakesQueuedPartsBeforeWaiting()
    {
        CHangGuard guard(QStringLiteral("parts queued behind a running one"));
        CBusyPool busy(1);
        std::mutex mutex;
        std::condition_variable changed;
        bool firstRunning = false;
        bool secondDone = false;
        bool firstSawSecond = false;
        std::thread::id secondOn;
        const auto waitFor = [&](std::unique_lock<std::mutex> &lock, const bool &flag) {
            return changed.wait_for(lock, std::chrono::milliseconds(kPkEventCeilingMs), [&flag] { return flag; });
        };
        CWorkPool::instance().runParts(3, [&](int part) {
            std::unique_lock<std::mutex> lock(mutex);
            if (part == 0) {
                // Part 1 is on the free thread before this thread is free.
                QVERIFY(waitFor(lock, firstRunning));
            } else if (part == 1) {
                firstRunning = true;
                changed.notify_all();
                firstSawSecond = waitFor(lock, secondDone);
            } else {
                secondOn = std::this_thread::get_id();
                secondDone = true;
                changed.notify_all();
            }
        });
        QVERIFY(firstRunning);
        QVERIFY2(firstSawSecond, "part 2 stayed queued while the caller waited for part 1");
        QVERIFY(secondOn == std::this_thread::get_id());
    }

    // A piece of several steps goes back behind work handed in meanwhile.
    void stepsLetOtherWorkIn()
    {
        CHangGuard guard(QStringLiteral("steps and other work"));
        CBusyPool busy(1);
        std::mutex mutex;
        QStringList order;
        auto note = [&](const QString &what) {
            std::lock_guard<std::mutex> lock(mutex);
            order << what;
        };
        CWorkGate firstStep;
        int steps = 0;
        CPoolTask stepped = CWorkPool::instance().startSteps([&] {
            if (steps == 0)
                firstStep.pass();
            note(QStringLiteral("step"));
            return ++steps < 3;
        });
        firstStep.awaitWaiting(1);
        CPoolTask other = CWorkPool::instance().start([&] { note(QStringLiteral("other")); });
        firstStep.open();
        // Waited for without doing any of it here: all on the one free thread.
        QVERIFY(stepped.waitFor(-1));
        QVERIFY(other.waitFor(-1));
        QCOMPARE(order, QStringList({"step", "other", "step", "step"}));
    }

    // What the work throws reaches the waiter, from a part too.
    void failuresReachTheWaiter()
    {
        CPoolTask task = CWorkPool::instance().start([] { throw std::runtime_error("task failed"); });
        QVERIFY_EXCEPTION_THROWN(task.wait(), std::runtime_error);
        task.wait(); // told once
        std::atomic<int> done{0};
        QVERIFY_EXCEPTION_THROWN(CWorkPool::instance().runParts(4,
                                                                [&done](int p) {
                                                                    ++done;
                                                                    if (p == 2)
                                                                        throw std::runtime_error("part");
                                                                }),
                                 std::runtime_error);
        QCOMPARE(done.load(), 4);
        // Dropped unasked, as std::async's future drops it.
        { CPoolTask dropped = CWorkPool::instance().start([] { throw std::runtime_error("unasked"); }); }
    }

    // A forked process (a test's child that saves and is stopped) has none
    // of the pool's threads: its work still runs, on threads of its own,
    // and a lock taken by a thread at the moment of the fork is not left
    // held there.
    void forkedProcessStartsItsOwnThreads()
    {
        CWorkPool &pool = CWorkPool::instance();
        // Threads there, idle, and one busy with the pool's lock being
        // taken over and over while the fork happens.
        pool.runParts(pool.maxThreads(), [](int) { QThread::msleep(5); });
        QVERIFY(pool.threadCount() > 0);
        std::atomic<bool> stop{false};
        CPoolTask churn = pool.start([&stop, &pool] {
            while (!stop.load())
                pool.threadCount();
        });
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // A hang ends the child by the alarm: its end tells.
            alarm(2 * kPkEventCeilingMs / 1000);
            std::atomic<int> done{0};
            CPoolTask one = CWorkPool::instance().start([&done] { ++done; });
            const bool ranElsewhere = one.waitFor(kPkEventCeilingMs);
            CWorkPool::instance().runParts(4, [&done](int) { ++done; });
            CWorkerTask::run([&done](CProgressSink &) { ++done; }, nullptr, nullptr, QStringLiteral("child work"));
            _exit(ranElsewhere && done.load() == 6 ? 0 : 3);
        }
        stop = true;
        churn.wait();
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFEXITED(status), WIFSIGNALED(status) ? "the child hung (ended by a signal)" : "the child did not end");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // A group runs at most its limit at once; with one, in the order handed
    // in (a higher priority first). Waiting without a limit does what no
    // thread took; with a limit it does nothing here; a cleared piece never
    // runs.
    void groupsKeepLimitAndOrder()
    {
        CHangGuard guard(QStringLiteral("work groups"));
        {
            CWorkGroup serial(1);
            std::mutex mutex;
            QList<int> order;
            std::atomic<int> running{0};
            std::atomic<int> most{0};
            for (int i = 0; i < 40; ++i) {
                serial.start([&, i] {
                    const int now = ++running;
                    most = qMax(most.load(), now);
                    QThread::usleep(200);
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        order << i;
                    }
                    --running;
                });
            }
            QVERIFY(serial.waitForDone());
            QCOMPARE(most.load(), 1);
            QList<int> expected;
            for (int i = 0; i < 40; ++i)
                expected << i;
            QCOMPARE(order, expected);
        }
        {
            CWorkGroup wide(2);
            std::atomic<int> running{0};
            std::atomic<int> most{0};
            for (int i = 0; i < 40; ++i) {
                wide.start([&] {
                    const int now = ++running;
                    most = qMax(most.load(), now);
                    QThread::usleep(500);
                    --running;
                });
            }
            QVERIFY(wide.waitForDone());
            QVERIFY2(most.load() <= 2, qPrintable(QString::number(most.load())));
        }
        {
            CBusyPool busy(0);
            CWorkGroup group(2);
            std::atomic<int> done{0};
            bool cleared = false;
            for (int i = 0; i < 5; ++i)
                group.start([&done] { ++done; });
            QVERIFY(!group.waitForDone(50));
            QCOMPARE(done.load(), 0);
            QVERIFY(group.runOneHere());
            QCOMPARE(done.load(), 1);
            QVERIFY(group.waitForDone());
            QCOMPARE(done.load(), 5);
            QVERIFY(!group.runOneHere());
            group.start([&cleared] { cleared = true; });
            group.clear();
            QVERIFY(group.waitForDone());
            QVERIFY(!cleared);
        }
        {
            // Pieces not started yet: a higher priority goes first, the same
            // priority keeps the order handed in.
            CBusyPool busy(0);
            CWorkGroup group(1);
            QStringList order;
            const auto piece = [&order](const QString &name) { return [&order, name] { order << name; }; };
            group.start(piece(QStringLiteral("thumb 1")));
            group.start(piece(QStringLiteral("page 1")), 1);
            group.start(piece(QStringLiteral("thumb 2")));
            group.start(piece(QStringLiteral("page 2")), 1);
            QVERIFY(group.waitForDone());
            QCOMPARE(order, QStringList({QStringLiteral("page 1"), QStringLiteral("page 2"),
                                         QStringLiteral("thumb 1"), QStringLiteral("thumb 2")}));
        }
    }

    // A piece that throws fails its group: the pieces queued behind it are
    // cancelled (never run), and every wait returns with the failure, to
    // each waiter and at each wait, with a limit or without; pieces handed in
    // later are dropped too, and the group goes without waiting for them.
    void groupPieceThatThrowsFailsTheGroup_data()
    {
        QTest::addColumn<int>("freeThreads"); // of the pool: 0, the waiter runs the group
        QTest::newRow("on the pool") << 1;
        QTest::newRow("done by the waiter") << 0;
    }
    void groupPieceThatThrowsFailsTheGroup()
    {
        QFETCH(int, freeThreads);
        CHangGuard guard(QStringLiteral("a failed work group"));
        CBusyPool busy(freeThreads);
        std::atomic<int> ran{0};
        {
            CWorkGroup group(1);
            group.start([] { throw std::runtime_error("piece failed"); });
            for (int i = 0; i < 6; ++i)
                group.start([&ran] { ++ran; });
            QVERIFY_EXCEPTION_THROWN(group.waitForDone(), std::runtime_error);
            // Again, and with a limit: each wait is told.
            QVERIFY_EXCEPTION_THROWN(group.waitForDone(), std::runtime_error);
            QVERIFY_EXCEPTION_THROWN(group.waitForDone(kPkEventCeilingMs), std::runtime_error);
            QVERIFY(bool(group.failure()));
            QVERIFY(!group.runOneHere());
            group.start([&ran] { ++ran; });
            QVERIFY_EXCEPTION_THROWN(group.waitForDone(), std::runtime_error);
        }
        QCOMPARE(ran.load(), 0);
    }

    // While a piece of the group still runs, the waiters wait for it (it
    // may use what the owner holds), not for the cancelled queue: when it
    // ends, all of them, on their threads, get the failure. A piece done by
    // the owner itself (runOneHere) that throws fails the group as well and
    // is thrown to the owner at once.
    void groupFailureReachesEveryWaiter()
    {
        CHangGuard guard(QStringLiteral("waiters of a failed work group"));
        {
            CBusyPool busy(2);
            CWorkGroup group(2);
            CWorkGate running, failing;
            std::atomic<int> ran{0};
            std::atomic<bool> runningEnded{false};
            group.start([&] {
                running.pass();
                runningEnded = true;
            });
            group.start([&] {
                failing.pass();
                throw std::runtime_error("second piece failed");
            });
            for (int i = 0; i < 4; ++i)
                group.start([&ran] { ++ran; });
            running.awaitWaiting(1);
            failing.awaitWaiting(1);
            std::atomic<int> told{0};
            std::vector<std::thread> waiters;
            for (int w = 0; w < 3; ++w) {
                waiters.emplace_back([&group, &told, w] {
                    try {
                        group.waitForDone(w == 2 ? 10 * kPkEventCeilingMs : -1);
                    } catch (const std::runtime_error &) {
                        ++told;
                    }
                });
            }
            failing.open();
            // The queue is cancelled; the piece still running holds the waits.
            PK_TRY_VERIFY(bool(group.failure()));
            QVERIFY(!group.waitForDone(0));
            QCOMPARE(told.load(), 0);
            running.open();
            for (std::thread &waiter : waiters)
                waiter.join();
            QVERIFY(runningEnded);
            QCOMPARE(told.load(), 3);
            QCOMPARE(ran.load(), 0);
        }
        {
            CBusyPool busy(0);
            CWorkGroup group(2);
            std::atomic<int> ran{0};
            group.start([] { throw std::runtime_error("done here"); });
            group.start([&ran] { ++ran; });
            QVERIFY_EXCEPTION_THROWN(group.runOneHere(), std::runtime_error);
            QVERIFY_EXCEPTION_THROWN(group.waitForDone(), std::runtime_error);
            QCOMPARE(ran.load(), 0);
        }
    }

    // The window-side runner: the work is on the pool, the calling thread's
    // timers tick meanwhile, a cancel reaches the work, the shown progress
    // follows; called from pooled work, it does the work right there.
    void workerTaskKeepsTheLoopGoing()
    {
        CHangGuard guard(QStringLiteral("worker task"));
        class CShown : public CProgressSink
        {
        public:
            void setProgressValue(int value) override { m_value = value; }
            int progressValue() const override { return m_value; }
            bool progressCanceled() const override { return m_canceled; }
            int m_value = 0;
            bool m_canceled = false;
        } shown;
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            if (ticks == 3)
                shown.m_canceled = true;
        });
        ticker.start(5);
        bool onPool = false;
        bool sawCancel = false;
        CWorkerTask::run(
            [&](CProgressSink &progress) {
                onPool = CWorkPool::instance().isPoolThread();
                progress.setProgressValue(42);
                while (!progress.progressCanceled())
                    QThread::msleep(1);
                sawCancel = true;
            },
            &shown, [] { return true; }, QStringLiteral("test work"));
        QVERIFY(onPool);
        QVERIFY(sawCancel);
        QVERIFY(ticks >= 3);

        bool nestedOnSameThread = false;
        CPoolTask outer = CWorkPool::instance().start([&] {
            const std::thread::id outerThread = std::this_thread::get_id();
            CWorkerTask::run(
                [&](CProgressSink &) { nestedOnSameThread = std::this_thread::get_id() == outerThread; },
                nullptr, nullptr, QStringLiteral("nested"));
        });
        // Not done here: it runs on the pool.
        QVERIFY(outer.waitFor(-1));
        QVERIFY(nestedOnSameThread);
    }
};

PK_TEST_MAIN(TestWorkPool)
#include "tst_workpool.moc"
