#ifndef BUDGETPAUSE_H
#define BUDGETPAUSE_H

#include "collection/formulawatchdog.h"

// Waits that a script makes the program do on its behalf (downloads with
// their own time limits) do not count against the script's budget.
class BudgetPause
{
public:
    explicit BudgetPause(CFormulaWatchdog *watchdog) : m_watchdog(watchdog)
    {
        if (m_watchdog)
            m_watchdog->pause();
    }
    ~BudgetPause()
    {
        if (m_watchdog)
            m_watchdog->resume();
    }
    BudgetPause(const BudgetPause &) = delete;
    BudgetPause &operator=(const BudgetPause &) = delete;

private:
    CFormulaWatchdog *m_watchdog;
};

#endif // BUDGETPAUSE_H
