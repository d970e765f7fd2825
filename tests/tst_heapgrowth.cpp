// The allocator's heaps while a collection is read: every heap a thread's
// arena makes meanwhile is writable whole at once (one system call, not one
// per page it grows by), a heap the reading threads fill is made so too
// and asks for large pages, and once the read ends new heaps grow as the C
// library's defaults have them again, so that freed memory goes back as
// before. Seen from outside: the process's own map of its memory.
#include <QtTest>

#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <memory>
#include <thread>
#include <vector>

#include "collection/datafile.h"
#include "collection/itemsreadinparts.h"
#include "collection/parsedcollection.h"
#include "platform/heapgrowth.h"
#include "platform/heaplimits.h"
#include "platform/progresssink.h"
#include "heapuse.h"
#include "testenv.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The range of a line of the process's memory map ("start-end ..."); false
// when the line has none.
bool rangeOf(const QByteArray &line, quint64 *start, quint64 *end)
{
    const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
    bool startOk = false;
    bool endOk = false;
    *start = range.value(0).toULongLong(&startOk, 16);
    *end = range.value(1).toULongLong(&endOk, 16);
    return range.size() == 2 && startOk && endOk;
}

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
        quint64 start = 0;
        quint64 end = 0;
        if (fields.size() < 2 || !rangeOf(line, &start, &end) || address < start || address >= end)
            continue;
        at.found = true;
        at.writable = fields.at(1).startsWith("rw");
        at.mainHeap = fields.last() == "[heap]";
        return at;
    }
    return at;
}

// The system's flags of the mapping holding an address ("hg": it asks for
// large pages, "nh": it asks for none); empty when there is none.
QList<QByteArray> mappingFlagsAt(quintptr address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.startsWith("VmFlags:")) {
            if (inside)
                return line.simplified().split(' ').mid(1);
            continue;
        }
        quint64 start = 0;
        quint64 end = 0;
        if (rangeOf(line, &start, &end))
            inside = address >= start && address < end;
    }
    return {};
}

// Whether the system backs memory with large pages only on request: only
// then does asking for them show in a mapping's flags and change anything.
bool largePagesOnRequest()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return mode.open(QIODevice::ReadOnly) && mode.readAll().contains("[madvise]");
}

// How many of the pages of [from, from + bytes) are memory now (page
// aligned); -1 when the system does not tell.
int residentPages(quintptr from, quintptr bytes)
{
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(size_t((bytes + page - 1) / page));
    if (mincore(reinterpret_cast<void *>(from), size_t(bytes), resident.data()) != 0)
        return -1;
    return int(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

// Whether the system makes a range of pages memory on request (older
// kernels refuse it).
bool systemPopulates()
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void *probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
#ifdef MADV_POPULATE_WRITE
    const bool populates = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
#else
    const bool populates = false;
#endif
    munmap(probe, page);
    return populates;
}

// The map of the process's memory as text, read into buffer (whose size
// bounds it) without taking memory from the allocator, so that reading it
// changes no mapping; its length, or -1.
int memoryMapInto(std::vector<char> &buffer)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY);
    if (fd < 0)
        return -1;
    size_t length = 0;
    while (length < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + length, buffer.size() - length);
        if (n <= 0)
            break;
        length += size_t(n);
    }
    ::close(fd);
    return length < buffer.size() ? int(length) : -1;
}


// Whether a heap made now is writable whole or only as far as it is used
// (a few pages at its start, the rest of its 64 MB reserved unwritable).
enum class eGrowth { Whole, AsUsed, Unknown };

const quintptr kHeapSize = quintptr(CHeapGrowth::kThreadHeapSize);
const quintptr kLargePage = 2 * 1024 * 1024;

// The address ranges of the process's mappings.
std::vector<std::pair<quint64, quint64>> mappedRanges()
{
    std::vector<std::pair<quint64, quint64>> ranges;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return ranges;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        quint64 start = 0;
        quint64 end = 0;
        if (rangeOf(line, &start, &end))
            ranges.emplace_back(start, end);
    }
    return ranges;
}

// Runs work on a thread of its own, with a block from a heap that thread's
// arena has just made (the heaps of a thread's arena lie on 64 MB
// boundaries, and a new one where nothing was mapped before), or with null
// when none was seen; the blocks taken before it are held meanwhile.
void withBlockInANewHeap(const std::function<void(void *block)> &work)
{
    std::thread worker([&work] {
        const std::vector<std::pair<quint64, quint64>> before = mappedRanges();
        const auto wasMapped = [&before](quintptr heap) {
            for (const auto &range : before) {
                if (range.first < heap + kHeapSize && range.second > heap)
                    return true;
            }
            return false;
        };
        std::vector<void *> blocks;
        void *found = nullptr;
        // Blocks just under the size the allocator maps on its own, so that
        // each touches a page only. At most sixteen heaps' worth: a thread
        // may take over the arena of one that ended, heaps and all.
        const int kBlock = 120 * 1024;
        for (int i = 0; i < 16 * int(kHeapSize / kBlock) && !found; ++i) {
            void *block = std::malloc(kBlock);
            if (!block)
                break;
            blocks.push_back(block);
            if (i == 0 && mappingAt(quintptr(block)).mainHeap)
                break;
            const quintptr heap = quintptr(block) & ~(kHeapSize - 1);
            if (!wasMapped(heap))
                found = block;
        }
        work(found);
        for (void *block : blocks)
            std::free(block);
    });
    worker.join();
}

// Whether three quarters into the heap holding a block is writable: a heap
// made writable as far as it is used has its start so, and not its end.
eGrowth heapGrowthOf(const void *block)
{
    if (!block)
        return eGrowth::Unknown;
    const quintptr heap = quintptr(block) & ~(kHeapSize - 1);
    const sMapping deep = mappingAt(heap + kHeapSize / 4 * 3);
    if (!deep.found)
        return eGrowth::Unknown;
    return deep.writable ? eGrowth::Whole : eGrowth::AsUsed;
}

// How a heap made now grows: whole at once or as far as it is used.
eGrowth newHeapGrowth()
{
    eGrowth growth = eGrowth::Unknown;
    withBlockInANewHeap([&growth](void *block) { growth = heapGrowthOf(block); });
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
        if (++m_calls > 1) {
            growths.push_back(newHeapGrowth());
            heapsTakenIn.push_back(CHeapGrowth::heapsTakenIn());
        }
    }
    int progressValue() const override { return m_value; }
    std::vector<eGrowth> growths;
    std::vector<int> heapsTakenIn;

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

    // A heap a thread's arena made before one lived grows as used. Told
    // that a thread is filling it while one lives, it is made writable
    // whole and asks for large pages (where the system gives them only on
    // request), once; when the last one ends it asks for them no more and
    // is no longer counted. Without one living nothing is done.
    void aHeapBeingFilledIsTakenInWhileOneLives()
    {
        struct sSeen
        {
            bool block = false;
            eGrowth before = eGrowth::Unknown;
            int takenWithoutOne = -1;
            int startBefore = -1;
            int startWhileOneLives = -1;
            eGrowth whileOneLives = eGrowth::Unknown;
            int takenWhileOneLives = -1;
            int takenTwice = -1;
            QList<QByteArray> flagsWhileOneLives;
            int takenAfter = -1;
            eGrowth after = eGrowth::Unknown;
            QList<QByteArray> flagsAfter;
        } got;
        withBlockInANewHeap([&got](void *block) {
            got.block = block != nullptr;
            if (!block)
                return;
            const quintptr heap = quintptr(block) & ~(kHeapSize - 1);
            got.before = heapGrowthOf(block);
            CHeapGrowth::fillingHeapOf(block);
            got.takenWithoutOne = CHeapGrowth::heapsTakenIn();
            {
                const CHeapGrowth growth;
                got.startBefore = residentPages(heap, kLargePage);
                CHeapGrowth::fillingHeapOf(block);
                got.startWhileOneLives = residentPages(heap, kLargePage);
                got.whileOneLives = heapGrowthOf(block);
                got.takenWhileOneLives = CHeapGrowth::heapsTakenIn();
                got.flagsWhileOneLives = mappingFlagsAt(heap + kHeapSize / 2);
                CHeapGrowth::fillingHeapOf(block);
                got.takenTwice = CHeapGrowth::heapsTakenIn();
            }
            got.takenAfter = CHeapGrowth::heapsTakenIn();
            got.after = heapGrowthOf(block);
            got.flagsAfter = mappingFlagsAt(heap + kHeapSize / 2);
        });
        QVERIFY(got.block);
        COMPARE_GROWTH(got.before, eGrowth::AsUsed);
        QCOMPARE(got.takenWithoutOne, 0);
        COMPARE_GROWTH(got.whileOneLives, eGrowth::Whole);
        // The heap's first large page (where the allocator's own records
        // are) is memory whole once taken in; before, only what was used.
        const int startPages = int(kLargePage / quintptr(sysconf(_SC_PAGESIZE)));
        QVERIFY2(got.startBefore >= 0 && got.startBefore < startPages, QByteArray::number(got.startBefore));
        if (systemPopulates())
            QCOMPARE(got.startWhileOneLives, startPages);
        QCOMPARE(got.takenWhileOneLives, 1);
        QCOMPARE(got.takenTwice, 1);
        QCOMPARE(got.takenAfter, 0);
        // What the allocator may use stays usable.
        COMPARE_GROWTH(got.after, eGrowth::Whole);
        if (largePagesOnRequest()) {
            QVERIFY2(got.flagsWhileOneLives.contains("hg"), got.flagsWhileOneLives.join(' ').constData());
            QVERIFY2(got.flagsAfter.contains("nh"), got.flagsAfter.join(' ').constData());
            QVERIFY(!got.flagsAfter.contains("hg"));
        }
    }

    // Only the whole pages inside the range become memory, whatever its
    // ends; what they held stays, fresh ones read as zero, and an empty or
    // missing range does nothing.
    void populateMakesTheWholePagesInsideMemory_data()
    {
        QTest::addColumn<qint64>("start"); // bytes from the mapping's start
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("pages");
        const qint64 page = sysconf(_SC_PAGESIZE);
        QTest::newRow("whole pages") << 2 * page << 3 * page << 2 << 3;
        QTest::newRow("cut ends") << 2 * page + 1 << 3 * page << 3 << 2;
        QTest::newRow("within one page") << 6 * page + 10 << qint64(100) << 0 << 0;
        QTest::newRow("empty") << 2 * page << qint64(0) << 0 << 0;
        QTest::newRow("negative") << 2 * page << -page << 0 << 0;
    }

    void populateMakesTheWholePagesInsideMemory()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, bytes);
        QFETCH(int, firstPage);
        QFETCH(int, pages);
        if (!systemPopulates())
            QSKIP("the system does not make pages memory on request");
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const int kPages = 16;
        void *mapped = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(mapped != MAP_FAILED);
        char *base = static_cast<char *>(mapped);
        madvise(base, kPages * page, MADV_NOHUGEPAGE);
        // A page written before: it stays as it was.
        std::memset(base + 3 * page, 0x5a, page);
        CHeapGrowth::populate(base + start, bytes);
        CHeapGrowth::populate(nullptr, 4 * qint64(page));
        for (int p = 0; p < kPages; ++p) {
            const bool written = p == 3;
            const bool inRange = p >= firstPage && p < firstPage + pages;
            QCOMPARE(residentPages(quintptr(base + p * page), page), (written || inRange) ? 1 : 0);
        }
        QCOMPARE(base[3 * page], char(0x5a));
        QCOMPARE(base[4 * page - 1], char(0x5a));
        if (pages > 0)
            QCOMPARE(base[(firstPage + pages - 1) * page], char(0));
        munmap(mapped, kPages * page);
    }

    // Blocks in no heap of a thread's arena: the main arena's (the main
    // thread's) and a large one the allocator mapped on its own. Nothing
    // in the process's memory map changes, and nothing is counted.
    void blocksInNoThreadHeapAreLeftAlone()
    {
        void *mainArena = std::malloc(1024);
        void *mappedAlone = std::malloc(24 * 1024 * 1024);
        QVERIFY(mainArena && mappedAlone);
        // Touched, so that the map shows them as they are.
        static_cast<char *>(mainArena)[0] = 1;
        static_cast<char *>(mappedAlone)[0] = 1;
        std::vector<char> before(4 * 1024 * 1024);
        std::vector<char> after(before.size());
        const int beforeLength = memoryMapInto(before);
        int afterLength = -1;
        {
            const CHeapGrowth growth;
            CHeapGrowth::fillingHeapOf(mainArena);
            CHeapGrowth::fillingHeapOf(mappedAlone);
            CHeapGrowth::fillingHeapOf(nullptr);
            afterLength = memoryMapInto(after);
            QCOMPARE(CHeapGrowth::heapsTakenIn(), 0);
        }
        QVERIFY(beforeLength > 0);
        QCOMPARE(QByteArray(after.data(), afterLength), QByteArray(before.data(), beforeLength));
        std::free(mappedAlone);
        std::free(mainArena);
    }

    // The shipped sample collection, and a file that is no collection: the
    // read makes heaps whole while it runs, takes in the heaps its threads
    // fill, and leaves the defaults behind, whether it succeeded or not.
    void aReadGrowsHeapsWholeAndLeavesTheDefaults()
    {
        QFile sample(pkTestDataFolder() + QStringLiteral("samples/Classic Books.qvd"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        CDataFile reader(nullptr, nullptr, false);
        CHeapWatch watch;
        std::unique_ptr<CParsedCollection> draft;
        // Its six items in parts of two on three threads, as a long
        // collection is read, showing progress as the parts are made. The
        // read runs on a thread of its own, as an open runs it: every
        // thread that makes items then fills a heap of a thread's arena.
        CItemsReadInParts::setPartSizes(1, 2, 3);
        QDataStream stream(&sample);
        stream.setVersion(QDataStream::Qt_4_6);
        int status = CDataFile::kLoadDamaged;
        std::thread reading([&] { status = reader.readCollection(stream, QString(), QString(), &watch, draft); });
        reading.join();
        CItemsReadInParts::setPartSizes(0, 0, 0);
        QCOMPARE(status, int(CDataFile::kLoadOk));
        QVERIFY(draft && draft->items.size() == 6);
        QVERIFY(!watch.growths.empty());
        for (const eGrowth growth : watch.growths)
            COMPARE_GROWTH(growth, eGrowth::Whole);
        QVERIFY(*std::max_element(watch.heapsTakenIn.begin(), watch.heapsTakenIn.end()) >= 1);
        QCOMPARE(CHeapGrowth::heapsTakenIn(), 0);
        COMPARE_GROWTH(newHeapGrowth(), eGrowth::AsUsed);

        QByteArray notCollection("not a collection");
        QDataStream in(notCollection);
        in.setVersion(QDataStream::Qt_4_6);
        QVERIFY(reader.readCollection(in, QString(), QString(), nullptr, draft) != CDataFile::kLoadOk);
        COMPARE_GROWTH(newHeapGrowth(), eGrowth::AsUsed);
    }

    // Once the last one ends, the session's limits hold: a block the size
    // of the pictures a list paints or the thumbnail maker makes is kept in
    // a heap, never mapped on its own. Before, the limits were left where
    // the pad fixed them, at 128 KB: every picture was mapped, faulted in
    // and unmapped again, and each unmapping held up every thread of the
    // program. (Whether a larger block is mapped depends on the room left
    // in the heap, so it is not asked.)
    void theSessionsLimitsFollowTheLastOne_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("a thumbnail") << qint64(240 * 240 * 4);
        QTest::newRow("a cover fitted to a large card") << qint64(800 * 1200 * 4);
        QTest::newRow("the largest kept") << qint64(CHeapLimits::kMapAloneFrom - 64 * 1024);
    }

    void theSessionsLimitsFollowTheLastOne()
    {
        QFETCH(qint64, bytes);
        {
            const CHeapGrowth outer;
            const CHeapGrowth inner;
        }
        QVERIFY(!pkMapsAlone(size_t(bytes)));
        // On a thread of its own (another heap) as well.
        bool onThread = true;
        std::thread([&] { onThread = pkMapsAlone(size_t(bytes)); }).join();
        QVERIFY(!onThread);
    }
};

PK_TEST_MAIN(TestHeapGrowth)
#include "tst_heapgrowth.moc"
