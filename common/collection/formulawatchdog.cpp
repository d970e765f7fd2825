#include "collection/formulawatchdog.h"

#include <QAbstractEventDispatcher>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>

#include <limits>

namespace {
// How often the running engine lets the event loop wake (and the watchdog look
// at the clock). Ordinary formulas finish long before the first wake.
const int wakeIntervalMs = 50;
} // namespace

CFormulaWatchdog::CFormulaWatchdog(QScriptEngine *engine, int budgetMs)
    : m_engine(engine), m_budgetMs(budgetMs)
{
    if (!m_engine || m_engine->isEvaluating())
        return;
    QScriptValueIterator it(m_engine->globalObject());
    while (it.hasNext()) {
        it.next();
        m_globals.insert(it.name(), it.value());
    }
    m_scope = m_engine->pushContext()->activationObject();
    m_ready = true;
}

CFormulaWatchdog::~CFormulaWatchdog()
{
    if (!m_ready)
        return;
    m_engine->popContext();
    m_engine->clearExceptions();

    // Globals made or replaced by the formula ("x = 1" without var) must not
    // reach the next one.
    QScriptValue global = m_engine->globalObject();
    QStringList added;
    QScriptValueIterator it(global);
    while (it.hasNext()) {
        it.next();
        const auto old = m_globals.constFind(it.name());
        if (old == m_globals.constEnd())
            added.append(it.name());
        else if (!it.value().strictlyEquals(old.value()))
            global.setProperty(it.name(), old.value());
    }
    for (const QString &name : qAsConst(added))
        global.setProperty(name, QScriptValue());
    for (auto old = m_globals.constBegin(); old != m_globals.constEnd(); ++old) {
        if (!global.property(old.key()).isValid())
            global.setProperty(old.key(), old.value());
    }
}

void CFormulaWatchdog::check()
{
    if (m_armed && !m_timedOut && m_paused == 0 && m_clock.elapsed() > m_budgetMs) {
        m_timedOut = true;
        m_engine->abortEvaluation(QScriptValue(std::numeric_limits<double>::quiet_NaN()));
    }
}

void CFormulaWatchdog::pause()
{
    if (m_paused++ == 0)
        m_pauseClock.start();
}

void CFormulaWatchdog::resume()
{
    if (m_paused > 0 && --m_paused == 0)
        m_budgetMs += int(qMin<qint64>(m_pauseClock.elapsed(), std::numeric_limits<int>::max() - m_budgetMs));
}

QScriptValue CFormulaWatchdog::evaluate(const QString &program)
{
    m_failed = true;
    m_timedOut = false;
    if (!m_ready)
        return QScriptValue(std::numeric_limits<double>::quiet_NaN());

    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        m_wake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this]() { check(); });
    m_oldInterval = m_engine->processEventsInterval();
    m_engine->setProcessEventsInterval(wakeIntervalMs);
    m_clock.start();
    m_armed = true;

    QScriptValue result = m_engine->evaluate(program, QString(), 1);

    m_armed = false;
    m_engine->setProcessEventsInterval(m_oldInterval);
    if (m_wake)
        QObject::disconnect(m_wake);

    m_failed = m_timedOut || m_engine->hasUncaughtException();
    m_engine->clearExceptions();
    return result;
}
