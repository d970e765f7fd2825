#include "collection/itemsreadinparts.h"

#include "collection/collectionreader.h"
#include "collection/textpool.h"
#include "platform/cpucores.h"
#include "platform/heapgrowth.h"
#include "platform/progresssink.h"
#include "platform/workpool.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A part is handed on once it holds this many items or bytes.
const int kPartItems = 256;
const int kPartBytes = 128 * 1024;
// Fewer items are read on the calling thread alone.
const int kFewestItems = 4096;
// Threads at most, the calling one included.
const int kMaxThreads = 4;
// Parts in memory at once, per thread: their buffers are used again, so
// that reading a large file does not ask the system for fresh memory.
const int kPartsPerThread = 3;

std::atomic<int> g_fewestItems(0);
std::atomic<int> g_partItems(0);
std::atomic<int> g_threads(0);

int fewestItems()
{
    const int set = g_fewestItems.load();
    return set > 0 ? set : kFewestItems;
}

int partItems()
{
    const int set = g_partItems.load();
    return set > 0 ? set : kPartItems;
}

int threadsToUse()
{
    if (g_threads.load() > 0)
        return g_threads.load();
    return qBound(1, CCpuCores::usable(), kMaxThreads);
}

// The bytes of items first .. first + count - 1.
struct sPart
{
    int first = 0;
    int count = 0;
    QByteArray bytes;
};

class CReadInParts
{
public:
    CReadInParts(const QVector<CDataFile::sdtype> &fields, int version, const QDateTime &loadTime,
                 CDataFile::slinedata **items)
        : m_fields(fields), m_version(version), m_loadTime(loadTime), m_items(items)
    {
    }

    // The calling thread: steps over the items and hands their bytes on.
    void scan(CCollectionReader &r, int count, int maxParts, CProgressSink *progress)
    {
        // Whatever happens here, the other threads learn that no more
        // parts will come.
        struct Done
        {
            CReadInParts &read;
            ~Done() { read.endScan(); }
        } done{*this};
        const int perPart = partItems();
        CTextPool pool;
        int shown = 1;
        int next = 0;
        while (next < count && !m_stop.load()) {
            sPart *part = emptyPart(maxParts, pool);
            part->first = next;
            part->count = 0;
            while (part->count < perPart && part->bytes.size() < kPartBytes && next < count) {
                if (!r.copyItem(m_fields, m_version, part->bytes)) {
                    fail();
                    break;
                }
                ++part->count;
                ++next;
            }
            handOn(part);
            if (!follow(progress, count, shown))
                return;
        }
        if (r.ok() && !m_stop.load())
            endScan();
        // This thread makes items too until every part is taken.
        while (sPart *part = takeReady(false)) {
            make(*part, pool);
            giveBack(part);
            if (!follow(progress, count, shown))
                return;
        }
    }

    // Another thread: makes the items of the parts handed on.
    void makeItems()
    {
        CTextPool pool;
        while (sPart *part = takeReady(true)) {
            make(*part, pool);
            giveBack(part);
        }
    }

    bool damaged() const { return m_damaged.load(); }
    bool canceled() const { return m_canceled.load(); }

    // Shows the progress of every item made; false when a cancel came.
    bool followToEnd(CProgressSink *progress, int count)
    {
        int shown = progress->progressValue();
        return follow(progress, count, shown);
    }

private:
    // Shows how many items are made; false once the read is to stop.
    bool follow(CProgressSink *progress, int count, int &shown)
    {
        if (!progress)
            return !m_stop.load();
        if (progress->progressCanceled()) {
            m_canceled = true;
            stop();
            return false;
        }
        // As an item-by-item read shows it after its last item made.
        const int last = qMax(0, m_made.load() - 1);
        const int value = int(((qint64(last) * 98) / count + 1) * 0.9 + 10);
        if (value != shown) {
            shown = value;
            progress->setProgressValue(value);
            letWindowBreathe();
        }
        return !m_stop.load();
    }

    void make(sPart &part, CTextPool &pool)
    {
        CCollectionReader r(part.bytes.constData(), part.bytes.size());
        r.setTextPool(&pool);
        for (int k = 0; k < part.count; ++k) {
            if (m_stop.load())
                return;
            CDataFile::slinedata *item = new CDataFile::slinedata;
            m_items[part.first + k] = item;
            item->stamp = m_loadTime;
            r.readItem(*item, m_fields, m_version);
            if (!r.ok()) {
                fail();
                return;
            }
            CHeapGrowth::fillingHeapOf(item);
        }
        // The part was cut at item ends by the same checks.
        if (r.bytesLeft() != 0)
            fail();
        m_made += part.count;
    }

    void fail()
    {
        m_damaged = true;
        stop();
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }

    void endScan()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scanEnded = true;
        m_changed.notify_all();
    }

    // A part to fill: a spare one, a new one while there may be more, or
    // else one handed on that this thread makes the items of first (so the
    // scan never waits for another thread).
    sPart *emptyPart(int maxParts, CTextPool &pool)
    {
        sPart *ready = nullptr;
        sPart *fresh = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_spare.empty()) {
                sPart *part = m_spare.back();
                m_spare.pop_back();
                part->bytes.resize(0);
                return part;
            }
            if (int(m_parts.size()) < maxParts || m_ready.empty()) {
                m_parts.emplace_back(new sPart);
                fresh = m_parts.back().get();
            } else {
                ready = m_ready.front();
                m_ready.pop_front();
            }
        }
        // No other thread sees a new part before it is handed on: its
        // buffer is made without holding up the threads making items.
        if (fresh) {
            fresh->bytes.reserve(kPartBytes + kPartBytes / 2);
            // Fresh memory, filled at once by the scan.
            CHeapGrowth::populate(fresh->bytes.data(), fresh->bytes.capacity());
            return fresh;
        }
        make(*ready, pool);
        ready->bytes.resize(0);
        return ready;
    }

    void handOn(sPart *part)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready.push_back(part);
        m_changed.notify_one();
    }

    // The next part handed on; null when there is none (wait: none until the
    // scan has ended) or the read stops.
    sPart *takeReady(bool wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (wait)
            m_changed.wait(lock, [this] { return m_stop.load() || !m_ready.empty() || m_scanEnded; });
        if (m_stop.load() || m_ready.empty())
            return nullptr;
        sPart *part = m_ready.front();
        m_ready.pop_front();
        return part;
    }

    void giveBack(sPart *part)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spare.push_back(part);
    }

    const QVector<CDataFile::sdtype> &m_fields;
    const int m_version;
    const QDateTime m_loadTime;
    CDataFile::slinedata **m_items;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<sPart>> m_parts;
    std::deque<sPart *> m_ready;
    std::vector<sPart *> m_spare;
    bool m_scanEnded = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_damaged{false};
    std::atomic<bool> m_canceled{false};
    std::atomic<int> m_made{0};
};

} // namespace

bool CItemsReadInParts::worthIt(int count)
{
    return count >= fewestItems() && threadsToUse() > 1;
}

void CItemsReadInParts::setPartSizes(int fewestItems, int itemsPerPart, int threads)
{
    g_fewestItems = qMax(0, fewestItems);
    g_partItems = qMax(0, itemsPerPart);
    g_threads = qMax(0, threads);
}

int CItemsReadInParts::run(CCollectionReader &r, const QVector<CDataFile::sdtype> &fields, int version,
                           int count, const QDateTime &loadTime, CProgressSink *progress,
                           QVector<CDataFile::slinedata *> &items)
{
    items.fill(nullptr, qMax(0, count));
    CReadInParts read(fields, version, loadTime, items.data());
    const int threads = threadsToUse();
    CWorkPool::instance().runParts(threads, [&](int part) {
        if (part == 0)
            read.scan(r, count, threads * kPartsPerThread, progress);
        else
            read.makeItems();
    });
    if (read.damaged() || (!r.ok() && !read.canceled()))
        return CDataFile::kLoadDamaged;
    // The other threads may have made the last parts after this one last
    // looked: the end is shown (and a cancel looked for) once all are made.
    if (read.canceled() || (progress && !read.followToEnd(progress, count)))
        return CDataFile::kLoadCanceled;
    return CDataFile::kLoadOk;
}
