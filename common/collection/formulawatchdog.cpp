/*
 * Runs script formulas under a time budget and undoes their changes to the engine's global
 * properties. The constructor records those properties and pushes a script context; evaluate runs
 * a program while event loop wakes check the clock; the destructor pops the context and restores
 * the globals. Built without an engine, or during another evaluation, the object leaves the engine
 * alone and its evaluations give NaN.
 */
#include "collection/formulawatchdog.h"

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>

#include "platform/systemsources.h"

#include <cmath>
#include <limits>

namespace {
// How often the running engine lets the event loop wake (and the watchdog look
// at the clock). Ordinary formulas finish long before the first wake.
const int wakeIntervalMs = 50;

// strictlyEquals, except that NaN (the global "NaN") equals itself.
bool sameValue(const QScriptValue &a, const QScriptValue &b)
{
    if (a.strictlyEquals(b))
        return true;
    return a.isNumber() && b.isNumber() && std::isnan(a.toNumber()) && std::isnan(b.toNumber());
}

QScriptValue evaluateIn(QScriptEngine *engine, const QString &program)
{
    return engine->evaluate(program, QString(), 1);
}

QScriptValue evaluateIn(QScriptEngine *engine, const QScriptProgram &program)
{
    return engine->evaluate(program);
}
} // namespace

CFormulaWatchdog::CFormulaWatchdog(QScriptEngine *engine, int budgetMs)
    : m_engine(engine), m_budgetMs(budgetMs)
{
    if (!m_engine || m_engine->isEvaluating())
        return;
    QScriptValueIterator it(m_engine->globalObject());
    while (it.hasNext()) {
        it.next();
        m_globals.append(qMakePair(it.name(), it.value()));
    }
    // A formula's var declarations land on this activation object and go away with the context.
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
    // reach the next one. Most formulas leave them alone: the properties then
    // come in the same order with the same values.
    QScriptValue global = m_engine->globalObject();
    {
        // With two globals recorded, a third property stops the loop, and a missing one leaves i
        // at 1; both lead to the full restore below.
        QScriptValueIterator it(global);
        int i = 0;
        bool same = true;
        while (same && it.hasNext()) {
            it.next();
            same = i < m_globals.size() && m_globals.at(i).first == it.name()
                && sameValue(it.value(), m_globals.at(i).second);
            ++i;
        }
        if (same && i == m_globals.size())
            return;
    }

    QHash<QString, QScriptValue> before;
    for (const auto &entry : qAsConst(m_globals))
        before.insert(entry.first, entry.second);
    QStringList added;
    QScriptValueIterator it(global);
    while (it.hasNext()) {
        it.next();
        const auto old = before.constFind(it.name());
        if (old == before.constEnd())
            added.append(it.name());
        else if (!it.value().strictlyEquals(old.value()))
            global.setProperty(it.name(), old.value());
    }
    // Setting an invalid value removes the property. Removal waits until the walk is over, so the
    // iterator does not lose its place.
    for (const QString &name : qAsConst(added))
        global.setProperty(name, QScriptValue());
    // Globals the formula deleted cannot turn up in the walk above, so they are looked up by name.
    for (auto old = before.constBegin(); old != before.constEnd(); ++old) {
        if (!global.property(old.key()).isValid())
            global.setProperty(old.key(), old.value());
    }
}

void CFormulaWatchdog::check()
{
    if (m_paused == 0 && CSystemSources::steadyMSecs() - m_startedAt > m_budgetMs)
        abort();
}

QScriptValue CFormulaWatchdog::freshScope()
{
    // Not while our own evaluation runs (a command reached from its events).
    if (!m_ready || m_armed)
        return m_scope;
    // Popping before pushing keeps one context of ours on the engine, matching the single pop in
    // the destructor.
    m_engine->popContext();
    m_scope = m_engine->pushContext()->activationObject();
    return m_scope;
}

void CFormulaWatchdog::abort()
{
    // Aborts at most once per run; the NaN becomes the result of the interrupted evaluation.
    if (m_armed && !m_timedOut) {
        m_timedOut = true;
        m_engine->abortEvaluation(QScriptValue(std::numeric_limits<double>::quiet_NaN()));
    }
}

void CFormulaWatchdog::pause()
{
    if (m_paused++ == 0)
        m_pausedAt = CSystemSources::steadyMSecs();
}

void CFormulaWatchdog::resume()
{
    // Pauses nest, and only the last resume adds time: paused from 1000 to 1300, a budget of 500
    // becomes 800. The upper bound keeps the sum within int, and a resume without a pause is
    // ignored.
    if (m_paused > 0 && --m_paused == 0)
        m_budgetMs += int(qBound<qint64>(0, CSystemSources::steadyMSecs() - m_pausedAt,
                                         std::numeric_limits<int>::max() - m_budgetMs));
}

QScriptValue CFormulaWatchdog::evaluate(const QString &program)
{
    return run(program);
}

QScriptValue CFormulaWatchdog::evaluate(const QScriptProgram &program)
{
    return run(program);
}

template <typename Program>
QScriptValue CFormulaWatchdog::run(const Program &program)
{
    // Set first, so the early return below also counts as a failure.
    m_failed = true;
    m_timedOut = false;
    if (!m_ready)
        return QScriptValue(std::numeric_limits<double>::quiet_NaN());

    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        m_wake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this]() { check(); });
    m_oldInterval = m_engine->processEventsInterval();
    // Without this interval the engine would not process events during a script, and check() would
    // not get called.
    m_engine->setProcessEventsInterval(wakeIntervalMs);
    m_startedAt = CSystemSources::steadyMSecs();
    m_armed = true;

    QScriptValue result = evaluateIn(m_engine, program);

    m_armed = false;
    m_engine->setProcessEventsInterval(m_oldInterval);
    if (m_wake)
        QObject::disconnect(m_wake);

    // Must be read before the exceptions are cleared; a timeout counts as failure even without an
    // exception.
    m_failed = m_timedOut || m_engine->hasUncaughtException();
    m_engine->clearExceptions();
    return result;
}
