#ifndef PARSERSCRIPTRUN_H
#define PARSERSCRIPTRUN_H

#include <QMap>
#include <QString>
#include <QVariant>

class CFormulaWatchdog;
class QObject;
class QScriptEngine;

// The engine for parser scripts of a helper object (the XML walker, the page
// loader): host is its only global, "PTools", read-only, without its QObject
// members and child objects.
QScriptEngine *pkNewParserEngine(QObject *host);

// Runs one parser script in a fresh scope under a time budget. An error or
// an overrun is written to the debug output as "Script error:" and the
// caller goes on. False when the engine is busy and nothing ran. While it
// runs, *running (when given) points at its watchdog, so that waits the
// script asks for can pause the budget.
bool pkRunParserScript(QScriptEngine *engine, const QString &program, int budgetMs,
                       CFormulaWatchdog **running = nullptr);

// A script's object as a label -> text map; any other value gives an empty map.
QMap<QString, QString> pkTextMap(const QVariant &value);

#endif // PARSERSCRIPTRUN_H
