#ifndef PARSERSCRIPTRUN_H
#define PARSERSCRIPTRUN_H

#include <QMap>
#include <QString>
#include <QVariant>

class CFormulaWatchdog;
class QObject;
struct QMetaObject;
class QScriptEngine;

// The engine for parser scripts of a helper object (the XML walker, the page
// loader): host is its only global, "PTools", read-only, without its QObject
// members and child objects.
QScriptEngine *pkNewParserEngine(QObject *host);

// The engine for the page scripts of a host whose class others extend (the
// look-up dialogs): "PTools", read-only, offers exactly the public
// Q_INVOKABLE methods that the class interface itself declares, whatever
// the host's own class adds: no slots, signals or properties, nothing of
// QObject or QWidget, nothing of the dialog. A method name that the host's
// class also uses for anything else is left out, so that no call can be
// resolved to that other member. host's class must derive from interface.
QScriptEngine *pkNewParserEngine(QObject *host, const QMetaObject &interface);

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
