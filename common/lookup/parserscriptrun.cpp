/*
 * Builds script engines that show a host object to parser scripts as "PTools", and runs those
 * scripts under a time budget. One form wraps the host directly, the other copies selected methods
 * onto a plain object. Neither engine gets a parent, so the caller has to delete it, and the host
 * must outlive its use by scripts. pkTextMap turns what a script hands back into plain text.
 */
#include "lookup/parserscriptrun.h"

#include <QMetaMethod>
#include <QScriptEngine>
#include <QSet>
#include <QtDebug>

#include "collection/formulawatchdog.h"

QScriptEngine *pkNewParserEngine(QObject *host)
{
    auto *engine = new QScriptEngine;
    // With QtOwnership the engine's garbage collection leaves host alone; its lifetime stays with
    // the C++ side.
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

QScriptEngine *pkNewParserEngine(QObject *host, const QMetaObject &interface)
{
    Q_ASSERT(host->metaObject()->inherits(&interface));
    auto *engine = new QScriptEngine;
    const QMetaObject *meta = host->metaObject();
    // methodOffset skips what interface inherits. A derived class keeps the method indexes of its
    // bases, so the same range also fits the host's own meta-object below.
    const int first = interface.methodOffset();
    const int last = interface.methodCount();
    const auto isInterface = [&](int index, const QMetaMethod &method) {
        return index >= first && index < last && method.methodType() == QMetaMethod::Method
               && method.access() == QMetaMethod::Public;
    };
    QSet<QByteArray> names;
    for (int i = first; i < last; ++i) {
        if (isInterface(i, interface.method(i)))
            names.insert(interface.method(i).name());
    }
    // Starts at 0 to take in inherited members as well: a slot of the host with the same name as
    // an offered method removes that name entirely, overloads included.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (!isInterface(i, method))
            names.remove(method.name());
    }

    // The methods are taken from a full wrapper that no script can reach: a
    // method called on the plain object runs on host.
    const QScriptValue wrapper = engine->newQObject(
        host, QScriptEngine::QtOwnership,
        QScriptEngine::ExcludeDeleteLater | QScriptEngine::ExcludeChildObjects);
    QScriptValue tools = engine->newObject();
    for (const QByteArray &name : qAsConst(names)) {
        const QString key = QString::fromLatin1(name);
        tools.setProperty(key, wrapper.property(key),
                          QScriptValue::ReadOnly | QScriptValue::Undeletable);
    }
    engine->globalObject().setProperty(QStringLiteral("PTools"), tools,
                                       QScriptValue::ReadOnly | QScriptValue::Undeletable);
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
    // The watchdog lives on this function's stack, so the caller's pointer is cleared before it
    // dangles.
    if (running)
        *running = nullptr;
    // The overrun is asked about first, so that a stopped script is reported with its budget and
    // not as an ordinary error.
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
    // A value without a text form, such as a nested object, keeps its key with an empty text.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        texts.insert(it.key(), it.value().toString());
    return texts;
}
