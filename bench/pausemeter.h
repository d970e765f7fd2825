#ifndef PAUSEMETER_H
#define PAUSEMETER_H

// The longest time the window's event loop could not react: a 2 ms timer
// ticks while the work runs, and the longest gap between two ticks (or
// between the last tick and stop()) is the longest pause. Header only.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class CPauseMeter
{
public:
    CPauseMeter()
    {
        m_ticker.setInterval(2);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        m_longest = 0;
        m_sinceTick.start();
        m_ticker.start();
    }
    // The longest pause since start(), in seconds.
    double stop()
    {
        tick();
        m_ticker.stop();
        return m_longest;
    }

private:
    void tick()
    {
        m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e9);
        m_sinceTick.restart();
    }

    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

#endif // PAUSEMETER_H
