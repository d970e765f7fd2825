#ifndef FORMULAWATCHDOG_H
#define FORMULAWATCHDOG_H

#include <QPair>
#include <QVector>
#include <QMetaObject>
#include <QScriptProgram>
#include <QScriptValue>
#include <QString>

class QScriptEngine;

// Runs one formula in a fresh scope of a script engine, within a time budget.
//
// Formulas come from collection files and run while a collection loads, so a
// formula must neither hang the program nor see what an earlier formula left
// behind. The object opens a new context whose activation object takes the
// formula's variables; evaluate() runs the text under a watchdog that aborts it
// once the budget is spent; the destructor closes the context and puts the
// engine's global object back as it was (new globals removed, overwritten ones
// restored).
//
// The engine blocks the GUI thread while it runs, so no timer can fire: the
// watchdog lets the engine process events at a short interval and checks the
// program's steady clock (CSystemSources) whenever the event loop wakes.
class CFormulaWatchdog
{
public:
    static constexpr int defaultBudgetMs = 1000;

    explicit CFormulaWatchdog(QScriptEngine *engine, int budgetMs = defaultBudgetMs);
    ~CFormulaWatchdog();
    CFormulaWatchdog(const CFormulaWatchdog &) = delete;
    CFormulaWatchdog &operator=(const CFormulaWatchdog &) = delete;

    // False when the engine is already evaluating (a nested request); such a
    // run evaluates nothing.
    bool isReady() const { return m_ready; }
    // The object that holds the formula's variables.
    QScriptValue scope() const { return m_scope; }
    // Replaces the scope by an empty one, for the next of many evaluations
    // under one watchdog (a walk over items): variables of the previous one
    // go, globals are put back only when the watchdog ends.
    QScriptValue freshScope();
    // Evaluates program (line numbers from 1). A run that throws, is aborted or
    // was refused reports failed(); its result is then the error value or NaN.
    QScriptValue evaluate(const QString &program);
    // The same for a text compiled once and run for many items.
    QScriptValue evaluate(const QScriptProgram &program);
    // Ends the running evaluation now (from code the engine reached through
    // the event loop), as if the budget were spent.
    void abort();
    bool failed() const { return m_failed; }
    bool timedOut() const { return m_timedOut; }
    // While paused (calls nest) the clock does not count: a script waiting
    // for something the program does on its behalf, such as a download with
    // its own time limit, is not spending its budget.
    void pause();
    void resume();

private:
    void check();
    template <typename Program>
    QScriptValue run(const Program &program);

    QScriptEngine *m_engine;
    int m_budgetMs;
    bool m_ready = false;
    bool m_armed = false;
    bool m_failed = false;
    bool m_timedOut = false;
    int m_paused = 0;
    qint64 m_pausedAt = 0;  // on the steady clock
    int m_oldInterval = -1;
    qint64 m_startedAt = 0; // on the steady clock
    QScriptValue m_scope;
    QVector<QPair<QString, QScriptValue>> m_globals; // in the global object's order
    QMetaObject::Connection m_wake;
};

#endif // FORMULAWATCHDOG_H
