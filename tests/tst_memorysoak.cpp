// Memory over long use: one main window goes through a day's ordinary
// commands again and again on a 5,000-item collection with a cover per item
// (open, quick search and clear, sort by two columns, the card view and
// back, edit a title and Save, open a small second collection, open the
// large one again). After three rounds to warm up, the resident memory must
// stay flat: its growth per round over the later rounds (the median of the
// slopes between every two rounds) under half a megabyte, measured once the
// allocator has handed its free pages back. The memory the allocator has
// handed out must grow by less than 50 KB a round: the window's caches of
// drawn cells and Qt's cache of the entry form's icons, kept from one
// collection to the next, grew it by 100 KB a round.
//
// Every thread allocates from one heap here. With the C library's heap per
// thread, the free pages the pool's threads keep in theirs depend on how a
// busy machine schedules them, not on the program: they moved the resident
// memory by several megabytes from round to round, and its slope from nothing to
// 0.8 MB a round from run to run, with the memory in use the same. Under the
// address sanitizer the resident memory keeps what the code freed (the
// sanitizer's quarantine): there the allocator's bytes in use are judged in
// its place (pkHeldMB).
#include <QtTest>

#include "collectionwindowcase.h"
#include "entryform/entrydlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "referencecollection.h"
#include "settings/appsettings.h"
#include "heapuse.h"
#include "soakcycle.h"
#include "testenv.h"

namespace {
// Before main, so before any thread has taken a heap of its own.
const bool kOneHeap = pkOneHeapForAllThreads();

const int kLargeItems = 5000;
const int kSmallItems = 40;
const int kWarmUpRounds = 3;
const int kMeasuredRounds = 20;
// Growth per round that counts as flat: of the memory held, and of the
// memory the allocator has handed out.
const double kFlatMBPerRound = 0.5;
const double kFlatInUseMBPerRound = 0.05;
// What the large collection may leave in the resident memory once replaced.
const double kGivenBackMB = 3;
// Memory in use kept by an open of the small collection that counts as none.
const double kFlatKBPerOpen = 20;
} // namespace

class TestMemorySoak : public QObject
{
    Q_OBJECT

    CCollectionWindowCase m_case;

private slots:
    void init() { QVERIFY(m_case.startEach()); }
    void cleanup() { m_case.endEach(); }

    void residentMemoryStaysFlat()
    {
        qInfo("one heap for all threads: %s", kOneHeap ? "yes" : "no (another allocator)");
        const QString folder = m_case.path(QStringLiteral("soak"));
        const QString large = reference::write(folder, QStringLiteral("Large"), kLargeItems, true);
        const QString small = reference::write(folder, QStringLiteral("Small"), kSmallItems, true);
        QVERIFY(!large.isEmpty() && !small.isEmpty());

        PK *window = m_case.m_window.get();
        CVuzerized *c = m_case.c();
        c->m_settings->backupsKept = 0;
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, kPkEventCeilingMs));

        CSoakCycle cycle(c, large, small);
        QString why = cycle.prepare();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        for (int round = 0; round < kWarmUpRounds; ++round) {
            why = cycle.run();
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        QVector<double> held;
        QVector<double> inUse;
        for (int round = 0; round < kMeasuredRounds; ++round) {
            why = cycle.run();
            QVERIFY2(why.isEmpty(), qPrintable(why));
            const double resident = pkResidentMB();
            inUse << pkHeapInUseMB();
            pkGiveBackFreePages();
            held << pkHeldMB();
            qInfo("round %d: resident %.1f MB (%.1f MB with the free pages given back), allocated %.2f MB",
                  round + 1, resident, pkResidentMB(), inUse.last());
        }
        const double perRound = pkSlope(held);
        const double laterPerRound = pkSlope(held, kMeasuredRounds / 2);
        const double inUsePerRound = pkSlope(inUse);
        qInfo("%s %.1f -> %.1f MB: %.3f MB per round (%.3f in the second half); allocated %.3f MB per round",
              pkHeldName(), held.first(), held.last(), perRound, laterPerRound, inUsePerRound);
        // The second half is told, not judged (bench_soak follows 200 rounds).
        QVERIFY2(perRound < kFlatMBPerRound, qPrintable(QString::number(perRound)));
        QVERIFY2(inUsePerRound < kFlatInUseMBPerRound, qPrintable(QString::number(inUsePerRound)));
    }

    // A large collection replaced by a small one gives back what it held:
    // the resident memory (pkHeldMB) comes back to about where it was
    // before it was opened, measured once the allocator has handed its free
    // pages back (the top of its heap keeps up to twice the largest block
    // lately freed, some megabytes, as the allocator sees fit).
    void aReplacedCollectionIsGivenBack()
    {
        const QString folder = m_case.path(QStringLiteral("back"));
        const QString large = reference::write(folder, QStringLiteral("Large"), kLargeItems, true);
        const QString small = reference::write(folder, QStringLiteral("Small"), kSmallItems, true);
        QVERIFY(!large.isEmpty() && !small.isEmpty());
        CVuzerized *c = m_case.c();
        c->m_settings->backupsKept = 0;
        m_case.m_window->resize(1400, 900);
        m_case.m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_case.m_window.get(), kPkEventCeilingMs));
        CSoakCycle cycle(c, large, small);
        // Both twice, so that what stays for the session (the thumbnails'
        // folders, fonts, the list's cells) is there before the measure,
        // and the small collection is shown as the measure shows it: the
        // first opens make the thumbnail caches, and what the list and the
        // item pane hold of a collection whose thumbnails were being made
        // (stand-ins, a page that waits for its picture) is not what they
        // hold of one opened with them.
        QString why;
        for (int round = 0; round < 2 && why.isEmpty(); ++round) {
            why = cycle.prepare();
            if (why.isEmpty())
                why = cycle.openSmall();
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
        pkGiveBackFreePages();
        const double before = pkHeldMB();
        const double inUseBefore = pkHeapInUseMB();
        why = cycle.prepare();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        pkGiveBackFreePages();
        const double withLarge = pkHeldMB();
        why = cycle.openSmall();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        pkGiveBackFreePages();
        const double after = pkHeldMB();
        qInfo("%s: %.1f MB with the small collection, %.1f MB with the large one, %.1f MB after it; allocated "
              "%.2f MB more after it",
              pkHeldName(), before, withLarge, after, pkHeapInUseMB() - inUseBefore);
        QVERIFY2(withLarge - before > kGivenBackMB, "the large collection took too little to tell");
        QVERIFY2(after - before < kGivenBackMB, qPrintable(QString::number(after - before)));
    }

    // Each open builds the window's entry form anew: opening a collection
    // again and again keeps no more memory in use than the collection
    // needs (the styled combo boxes' pop-up lists left the sheets around
    // them parsed in the toolkit's caches, some 40 KB an open).
    void reopeningKeepsNothing()
    {
        const QString small = reference::write(m_case.path(QStringLiteral("again")), QStringLiteral("Small"),
                                               kSmallItems, true);
        QVERIFY(!small.isEmpty());
        CVuzerized *c = m_case.c();
        c->m_settings->backupsKept = 0;
        m_case.m_window->resize(1400, 900);
        m_case.m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_case.m_window.get(), kPkEventCeilingMs));
        const int kWarmUp = 5;
        QVector<double> inUseKB;
        for (int round = 0; round < kWarmUp + 30; ++round) {
            QVERIFY(m_case.open(small));
            PK_TRY_WORK_VERIFY(!c->hasPendingOpenWork());
            QVERIFY(c->m_entryForm);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (round >= kWarmUp)
                inUseKB << pkHeapInUseMB() * 1024;
        }
        const double perOpen = pkSlope(inUseKB);
        qInfo("%.1f KB more in use after each open", perOpen);
        QVERIFY2(perOpen < kFlatKBPerOpen, qPrintable(QString::number(perOpen)));
    }
};

PK_TEST_MAIN(TestMemorySoak)
#include "tst_memorysoak.moc"
