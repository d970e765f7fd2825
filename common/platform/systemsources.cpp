/*
 * Answers requests for the time and random numbers from one shared set of replaceable functions,
 * using the system where a slot is empty. Each setter replaces one slot; reset empties all three.
 * The slots have no lock, so set them while no other thread asks.
 */
#include "platform/systemsources.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <memory>

namespace {

struct Sources
{
    std::function<int()> random;  // empty: the system's generator
    std::function<qint64()> clock; // empty: the system clock
    std::function<qint64()> steady; // empty: the system's monotonic clock
};

Sources &sources()
{
    static Sources s;
    return s;
}

} // namespace

int CSystemSources::nextRandom()
{
    Sources &s = sources();
    // The mask clears the sign bit: a source that returns -1 yields 2147483647.
    if (s.random)
        return s.random() & 0x7fffffff;
    return static_cast<int>(QRandomGenerator::global()->generate() & 0x7fffffffu);
}

qint64 CSystemSources::currentMSecsSinceEpoch()
{
    Sources &s = sources();
    if (s.clock)
        return s.clock();
    return QDateTime::currentMSecsSinceEpoch();
}

QDateTime CSystemSources::currentDateTimeUtc()
{
    // Goes through the replaced clock, so both forms of the time agree.
    if (sources().clock)
        return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Qt::UTC);
    return QDateTime::currentDateTimeUtc();
}

qint64 CSystemSources::steadyMSecs()
{
    Sources &s = sources();
    if (s.steady)
        return s.steady();
    // Started by the first call that gets here, which returns about 0.
    static const QElapsedTimer start = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return start.elapsed();
}

void CSystemSources::setRandomSeed(quint32 seed)
{
    // Shared, so copies of the std::function advance one sequence instead of each repeating it.
    auto generator = std::make_shared<QRandomGenerator>(seed);
    sources().random = [generator]() { return static_cast<int>(generator->generate() & 0x7fffffffu); };
}

void CSystemSources::setRandomSource(const std::function<int()> &source)
{
    sources().random = source;
}

void CSystemSources::setClock(const std::function<qint64()> &clock)
{
    sources().clock = clock;
}

void CSystemSources::setFixedTime(qint64 msecs)
{
    sources().clock = [msecs]() { return msecs; };
}

void CSystemSources::setSteadyClock(const std::function<qint64()> &clock)
{
    sources().steady = clock;
}

void CSystemSources::reset()
{
    sources().random = nullptr;
    sources().clock = nullptr;
    sources().steady = nullptr;
}
