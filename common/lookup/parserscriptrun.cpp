#include "lookup/parserscriptrun.h"

#include <QScriptEngine>
#include <QtDebug>

#include "collection/formulawatchdog.h"

QScriptEngine *pkNewParserEngine(QObject *host)
{
    auto *engine = new QScriptEngine;
    const QScriptValue tools = engine->newQObject(
        host, QScriptEngine::QtOwnership,
        QScriptEngine::ExcludeSuperClassContents | QScriptEngine::ExcludeDeleteLater
            | QScriptEngine::ExcludeChildObjects);
    engine->globalObject().setProperty(QStringLiteral("PTools"), tools,
                                       QScriptValue::ReadOnly | QScriptValue::Undeletable);
    // While a long script runs, pending events get through this often.
    engine->setProcessEventsInterval(5000);
    return engine;
}

bool pkRunParserScript(QScriptEngine *engine, const QString &program, int budgetMs,
                       CFormulaWatchdog **running)
{
    CFormulaWatchdog run(engine, budgetMs);
    if (!run.isReady())
        return false;
    if (running)
        *running = &run;
    const QScriptValue result = run.evaluate(program);
    if (running)
        *running = nullptr;
    if (run.timedOut())
        qDebug().noquote() << "Script error:" << QStringLiteral("stopped after %1 ms").arg(budgetMs);
    else if (run.failed())
        qDebug().noquote() << "Script error:" << result.toString();
    return true;
}

QMap<QString, QString> pkTextMap(const QVariant &value)
{
    QMap<QString, QString> texts;
    const QVariantMap map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        texts.insert(it.key(), it.value().toString());
    return texts;
}
