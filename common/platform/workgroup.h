#ifndef WORKGROUP_H
#define WORKGROUP_H

#include <exception>
#include <functional>
#include <memory>

// Pieces of work of one owner (the pictures of an export, the pages of a
// table) on the program's pool (CWorkPool), started in the order handed
// in (or of their priority), at most maxRunning of them at once; with one, they run one after the
// other in that order. Each piece holds a thread of the pool only while it
// runs. Going, the group waits for the work handed in.
//
// A piece that throws fails the group: the pieces not started yet are
// cancelled (and those handed in later too), the pieces running end as they
// do, and every wait then throws what the first failed piece threw, to each
// waiter and at each wait, so that an owner never waits for work that will
// not come.
class CWorkGroup
{
public:
    explicit CWorkGroup(int maxRunning = 1);
    ~CWorkGroup();
    CWorkGroup(const CWorkGroup &) = delete;
    CWorkGroup &operator=(const CWorkGroup &) = delete;

    // At least one; pieces already running go on.
    void setMaxRunning(int maxRunning);
    int maxRunning() const;
    // A piece goes after those of the same or a higher priority that have
    // not started yet, before those of a lower one. A failed group drops it.
    void start(std::function<void()> work, int priority = 0);
    // Does the oldest piece not started yet here, beside the pieces running
    // (for a caller that would only wait for them otherwise: the group's
    // pieces must not depend on their order); false when none waited. What
    // the piece throws fails the group and is thrown here as well.
    bool runOneHere();
    // Forgets the pieces not started yet.
    void clear();
    // Waits until every piece handed in has ended (or was cancelled by a
    // failure); true then, or what the failed piece threw is thrown. Without
    // a limit (msecs below 0) the pieces no thread has taken yet are done on
    // this thread. With one, nothing is done here, and false tells that the
    // time ran out first.
    bool waitForDone(int msecs = -1);
    // What the first failed piece threw; null while none failed.
    std::exception_ptr failure() const;

    struct SShared;

private:
    std::shared_ptr<SShared> m_shared;
};

#endif // WORKGROUP_H
