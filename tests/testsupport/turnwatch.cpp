#include "turnwatch.h"

#include <utility>

CTurnWatch::CTurnWatch(std::function<bool()> condition, std::function<void()> action)
    : m_condition(std::move(condition)), m_action(std::move(action))
{
    // Every turn of the loop, not a time: the interval 0 timer fires at each.
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_fired || !m_condition())
            return;
        m_fired = true;
        m_timer.stop();
        m_action();
    });
    m_timer.start();
}
