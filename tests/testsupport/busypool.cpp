#include "busypool.h"

#include "platform/workpool.h"

CBusyPool::CBusyPool(int free)
{
    CWorkPool &pool = CWorkPool::instance();
    // Work still running from before would take a thread of its own.
    pool.waitForIdle();
    const int held = pool.maxThreads() - free;
    for (int i = 0; i < held; ++i)
        m_holders.push_back(pool.start([this] { m_gate.pass(); }));
    m_gate.awaitWaiting(held);
}

CBusyPool::~CBusyPool()
{
    m_gate.open();
    for (CPoolTask &holder : m_holders)
        holder.wait();
}
