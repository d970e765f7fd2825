// The allocator's heaps while a collection is read: every heap a thread's
// arena makes meanwhile is writable whole at once (one system call, not one
// per page it grows by), and once the read ends new heaps grow as the C
// library's defaults have them again, so that freed memory goes back as
// before. Seen from outside: the process's own map of its memory.
#include <QtTest>

#include <QDataStream>
#include <QFile>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "collection/datafile.h"
#include "collection/itemsreadinparts.h"
#include "collection/parsedcollection.h"
#include "platform/heapgrowth.h"
#include "platform/progresssink.h"
#include "testenv.h"

namespace {

// How the mapping holding an address is: whether there is one, whether it
// is writable, and whether it is the main heap.
struct sMapping
{
    bool found = false;
    bool writable = false;
    bool mainHeap = false;
};

sMapping mappingAt(quintptr address)
{
    sMapping at;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return at;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        bool startOk = false;
        bool endOk = false;
        const quint64 start = range.value(0).toULongLong(&startOk, 16);
        const quint64 end = range.value(1).toULongLong(&endOk, 16);
        if (!startOk || !endOk || address < start || address >= end)
            continue;
        at.found = true;
        at.writable = fields.at(1).startsWith("rw");
        at.mainHeap = fields.last() == "[heap]";
        return at;
    }
    return at;
}

// Whether a heap made now is writable whole or only as far as it is used
// (a few pages at its start, the rest of its 64 MB reserved unwritable).
enum class eGrowth { Whole, AsUsed, Unknown };

// Small blocks taken on a thread of its own until one comes from a heap
// made meanwhile (the heaps of a thread's arena lie on 64 MB boundaries):
// whether three quarters into that heap was writable right then.
eGrowth newHeapGrowth()
{
    eGrowth growth = eGrowth::Unknown;
    std::thread worker([&growth] {
        const quintptr kHeapSize = 64 * 1024 * 1024;
        std::vector<void *> blocks;
        quintptr first = 0;
        bool seen = false;
        // At most three heaps' worth: the arena's heap in use may be nearly empty.
        for (int i = 0; i < 3 * 64 * 1024 && !seen; ++i) {
            void *block = std::malloc(1024);
            if (!block)
                break;
            blocks.push_back(block);
            const quintptr heap = quintptr(block) & ~(kHeapSize - 1);
            if (i == 0) {
                first = heap;
                if (mappingAt(quintptr(block)).mainHeap)
                    break;
            } else if (heap != first) {
                seen = true;
                const sMapping deep = mappingAt(heap + kHeapSize / 4 * 3);
                if (deep.found)
                    growth = deep.writable ? eGrowth::Whole : eGrowth::AsUsed;
            }
        }
        for (void *block : blocks)
            std::free(block);
    });
    worker.join();
    return growth;
}

const char *growthName(eGrowth growth)
{
    switch (growth) {
    case eGrowth::Whole:
        return "whole";
    case eGrowth::AsUsed:
        return "as used";
    default:
        return "unknown";
    }
}

#define COMPARE_GROWTH(actual, expected)                                                                          \
    do {                                                                                                           \
        const eGrowth seen = (actual);                                                                             \
        QVERIFY2(seen == (expected), growthName(seen));                                                            \
    } while (0)

// Notes, at each progress the reader shows after its start, how a heap
// made then grows.
class CHeapWatch : public CProgressSink
{
public:
    void setProgressValue(int value) override
    {
        m_value = value;
        if (++m_calls > 1)
            growths.push_back(newHeapGrowth());
    }
    int progressValue() const override { return m_value; }
    std::vector<eGrowth> growths;

private:
    int m_value = 0;
    int m_calls = 0;
};

} // namespace

class TestHeapGrowth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("the C library's own allocator is not the one in use");
#endif
        if (sizeof(void *) < 8)
            QSKIP("heaps of a thread's arena are small on a 32-bit system");
        if (newHeapGrowth() == eGrowth::Unknown)
            QSKIP("no heap of a thread's arena was seen in the memory map");
    }

    // Nested users keep heaps growing whole until the last one ends.
    void heapsGrowWholeWhileOneLives()
    {
        COMPARE_GROWTH(newHeapGrowth(), eGrowth::AsUsed);
        {
            const CHeapGrowth outer;
            COMPARE_GROWTH(newHeapGrowth(), eGrowth::Whole);
            {
                const CHeapGrowth inner;
                COMPARE_GROWTH(newHeapGrowth(), eGrowth::Whole);
            }
            COMPARE_GROWTH(newHeapGrowth(), eGrowth::Whole);
        }
        COMPARE_GROWTH(newHeapGrowth(), eGrowth::AsUsed);
    }

    // The shipped sample collection, and a file that is no collection: the
    // read makes heaps whole while it runs and leaves the defaults behind,
    // whether it succeeded or not.
    void aReadGrowsHeapsWholeAndLeavesTheDefaults()
    {
        QFile sample(pkTestDataFolder() + QStringLiteral("samples/Classic Books.qvd"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        CDataFile reader(nullptr, nullptr, false);
        CHeapWatch watch;
        std::unique_ptr<CParsedCollection> draft;
        // Its six items in parts of two on three threads, as a long
        // collection is read, showing progress as the parts are made.
        CItemsReadInParts::setPartSizes(1, 2, 3);
        QDataStream stream(&sample);
        stream.setVersion(QDataStream::Qt_4_6);
        const int status = reader.readCollection(stream, QString(), QString(), &watch, draft);
        CItemsReadInParts::setPartSizes(0, 0, 0);
        QCOMPARE(status, int(CDataFile::kLoadOk));
        QVERIFY(draft && draft->items.size() == 6);
        QVERIFY(!watch.growths.empty());
        for (const eGrowth growth : watch.growths)
            COMPARE_GROWTH(growth, eGrowth::Whole);
        COMPARE_GROWTH(newHeapGrowth(), eGrowth::AsUsed);

        QByteArray notCollection("not a collection");
        QDataStream in(notCollection);
        in.setVersion(QDataStream::Qt_4_6);
        QVERIFY(reader.readCollection(in, QString(), QString(), nullptr, draft) != CDataFile::kLoadOk);
        COMPARE_GROWTH(newHeapGrowth(), eGrowth::AsUsed);
    }
};

QTEST_MAIN(TestHeapGrowth)
#include "tst_heapgrowth.moc"
