#ifndef BUSYPOOL_H
#define BUSYPOOL_H

#include <vector>

#include "platform/pooltask.h"
#include "workgate.h"

// Every thread of the program's pool (CWorkPool) but `free` held at a gate
// while this lives, so that a test decides how many threads its work finds.
class CBusyPool
{
public:
    explicit CBusyPool(int free);
    ~CBusyPool();
    CBusyPool(const CBusyPool &) = delete;
    CBusyPool &operator=(const CBusyPool &) = delete;

private:
    CWorkGate m_gate;
    std::vector<CPoolTask> m_holders;
};

#endif // BUSYPOOL_H
