#ifndef SYSTEMSOURCES_H
#define SYSTEMSOURCES_H

#include <QDateTime>
#include <QtGlobal>

#include <functional>

// The clock and the random numbers of the program. Everything that needs the
// current time or a random number asks here, so tests can pin both.
class CSystemSources
{
public:
    // A pseudo-random number from 0 to 2147483647.
    static int nextRandom();
    // Milliseconds since 1970-01-01 UTC.
    static qint64 currentMSecsSinceEpoch();
    // The current time in UTC (follows currentMSecsSinceEpoch).
    static QDateTime currentDateTimeUtc();
    // Milliseconds of a steady clock (it never jumps with the system time)
    // from an arbitrary start: what time-outs measure silence with.
    static qint64 steadyMSecs();

    // Replaces the random numbers by a generator seeded with seed (repeatable).
    static void setRandomSeed(quint32 seed);
    // Replaces the random numbers by source; its results are masked to 0..2147483647.
    static void setRandomSource(const std::function<int()> &source);
    // Replaces the clock by clock.
    static void setClock(const std::function<qint64()> &clock);
    // Stops the clock at msecs.
    static void setFixedTime(qint64 msecs);
    // Replaces the steady clock by clock.
    static void setSteadyClock(const std::function<qint64()> &clock);
    // Back to the system clocks and the system's random numbers.
    static void reset();
};

#endif // SYSTEMSOURCES_H
