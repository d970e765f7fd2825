// Room made ahead in a reading thread's heap: the heap's usable part reaches
// that far ahead at once (so small allocations no longer grow it a page at a
// time), none of it becomes resident until used, and the main heap, which
// grows with its own margin, is left as it was.
#include <QFile>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

#include "heapuse.h"
#include "platform/heaproom.h"

namespace {

// How far the writable mapping holding p reaches past p, in bytes; -1 when
// no mapping holds it.
qint64 writableAhead(const void *p)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    const quintptr at = reinterpret_cast<quintptr>(p);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash < 0 || space < dash)
            continue;
        const quintptr start = line.left(dash).toULongLong(nullptr, 16);
        const quintptr end = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
        if (at >= start && at < end)
            return line.mid(space + 1, 2) == "rw" ? qint64(end - at) : -1;
    }
    return -1;
}

// Runs work on a thread of its own (with a heap of its own) and waits.
template <typename Work>
void onThread(Work work)
{
    std::thread thread(work);
    thread.join();
}

} // namespace

class TestHeapRoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if defined(PK_ADDRESS_SANITIZER) || !defined(__GLIBC__)
        QSKIP("the room is made in the C library's heaps");
#endif
    }

    // The usable part of the thread's heap reaches the room ahead; each
    // step of reserve() does so again once the room is spoken for.
    void roomReachesAhead()
    {
        qint64 before = -1, grown = -1, later = -1, stepped = -1;
        onThread([&] {
            std::vector<void *> kept;
            void *probe = std::malloc(64);
            kept.push_back(probe);
            before = writableAhead(probe);
            CHeapRoom room;
            room.reserve(1 << 20);
            void *next = std::malloc(64);
            kept.push_back(next);
            grown = writableAhead(next);
            // The room is used: small values up to about its size.
            for (size_t used = 0; used < CHeapRoom::kStep - (2u << 20); used += 96)
                kept.push_back(std::malloc(80));
            later = writableAhead(kept.back());
            room.reserve(CHeapRoom::kStep - (2u << 20));
            void *after = std::malloc(64);
            kept.push_back(after);
            stepped = writableAhead(after);
            for (void *p : kept)
                std::free(p);
        });
        QVERIFY2(before >= 0 && before < qint64(CHeapRoom::kStep / 2),
                 qPrintable(QStringLiteral("a fresh heap reaches %1 bytes ahead").arg(before)));
        QVERIFY2(grown >= qint64(CHeapRoom::kStep) - (1 << 20),
                 qPrintable(QStringLiteral("the room reaches %1 bytes ahead").arg(grown)));
        QVERIFY2(later >= 0 && later < qint64(CHeapRoom::kStep / 2), qPrintable(QString::number(later)));
        QVERIFY2(stepped >= qint64(CHeapRoom::kStep) - (1 << 20),
                 qPrintable(QStringLiteral("the next step reaches %1 bytes ahead").arg(stepped)));
    }

    // Address space only: the largest room adds (almost) nothing resident.
    void roomIsNotResident()
    {
        double before = 0, after = 0;
        onThread([&] {
            void *probe = std::malloc(64);
            before = pkResidentMB();
            CHeapRoom::grow(CHeapRoom::kLargestStep);
            after = pkResidentMB();
            std::free(probe);
        });
        QVERIFY2(after - before < 4.0,
                 qPrintable(QStringLiteral("%1 MB more resident").arg(after - before)));
    }

    // The main heap grows with its own margin and gives back what is freed
    // at its end: it is left exactly as it was.
    void mainHeapLeftAlone()
    {
        void *const end = sbrk(0);
        CHeapRoom::grow(CHeapRoom::kStep);
        QCOMPARE(sbrk(0), end);
    }
};

QTEST_GUILESS_MAIN(TestHeapRoom)
#include "tst_heaproom.moc"
