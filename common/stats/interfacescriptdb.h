#ifndef INTERFACESCRIPTDB_H
#define INTERFACESCRIPTDB_H

#include <QMap>
#include <QObject>
#include <QScriptEngine>
#include <QScriptValue>
#include <QString>

class CDataFile;
class CFormulaWatchdog;

// Runs statistic scripts. The host publishes itself as the global object "DB"
// (only its three invokable methods: no inherited slots such as deleteLater),
// sets "f_" + field ID to each field's ID and "db_total" to the number of
// items, and runs the text within a time budget. Scripts come with collection
// files, so a script that runs too long is stopped and counts as an error.
class CInterfaceScriptDB : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultBudgetMs = 60000;

    CInterfaceScriptDB(CDataFile *collection, QObject *parent = nullptr);
    ~CInterfaceScriptDB() override;

    // The value the last evaluation returned, or its error.
    QScriptValue result;
    // Field ID -> position, rebuilt at every run.
    QMap<QString, int> names;

    // Runs text; returns the value last reported with DB.outRes (kept from
    // earlier runs on this host when the script reports none). error is set
    // when the script threw, did not compile or was stopped.
    double runScript(const QString &text, bool &error);
    bool isRunning() const { return m_watchdog != nullptr; }
    // Stops the running script (the collection is about to change under it).
    void abort();
    void setBudgetMs(int ms) { m_budgetMs = ms; }

    Q_INVOKABLE qreal getItemNumber(QString field, int index);
    Q_INVOKABLE QString getItemString(QString field, int index);
    Q_INVOKABLE void outRes(qreal output);

private:
    // The position of field for the current collection, or -1.
    int fieldPosition(const QString &field) const;

    CDataFile *m_collection;
    QScriptEngine m_engine;
    double m_reported = 0;
    int m_budgetMs = defaultBudgetMs;
    CFormulaWatchdog *m_watchdog = nullptr;
};

#endif // INTERFACESCRIPTDB_H
