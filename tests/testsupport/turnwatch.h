#ifndef TURNWATCH_H
#define TURNWATCH_H

#include <QTimer>

#include <functional>

// Runs an action once, at the first turn of the event loop where its
// condition holds: any loop, the one a running script turns included. The
// test makes the event happen when the state it needs is there, whatever
// the time; the watch and its timer go with the object, so that nothing of
// it outlives the test function that made it.
class CTurnWatch
{
public:
    CTurnWatch(std::function<bool()> condition, std::function<void()> action);
    CTurnWatch(const CTurnWatch &) = delete;
    CTurnWatch &operator=(const CTurnWatch &) = delete;

    // Whether the action ran.
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    std::function<bool()> m_condition;
    std::function<void()> m_action;
    bool m_fired = false;
};

#endif // TURNWATCH_H
