/*
 * Runs a statistic script in an engine of its own and lets it read the collection through the DB
 * object. The script passes field IDs and item indexes to the getters and hands its number back
 * through outRes(), which runScript() returns. The names map must be filled before the script
 * starts, since the getters find fields through it. m_watchdog is set only during an evaluation:
 * it marks the host as running, refuses a nested run and gives abort() its target.
 */
#include "stats/interfacescriptdb.h"

#include "collection/datafile.h"
#include "collection/formulawatchdog.h"
#include "stats/statscalculator.h"

CInterfaceScriptDB::CInterfaceScriptDB(CDataFile *collection, QObject *parent)
    : QObject(parent), m_collection(collection)
{
    // The engine is a member of this object, so its garbage collector must not delete the host:
    // hence QtOwnership.
    const QScriptValue db = m_engine.newQObject(
        this, QScriptEngine::QtOwnership,
        QScriptEngine::ExcludeSuperClassContents | QScriptEngine::ExcludeDeleteLater);
    m_engine.globalObject().setProperty(QStringLiteral("DB"), db);
    // Events are handled every 5000 ms while a script runs, so commands can change the collection
    // or call abort() in between. The getters therefore check their positions at each call.
    m_engine.setProcessEventsInterval(5000);
}

CInterfaceScriptDB::~CInterfaceScriptDB()
{
    abort();
}

double CInterfaceScriptDB::runScript(const QString &text, bool &error)
{
    // Set first, so that a refused run, without a collection or inside another run, counts as
    // failed.
    error = true;
    if (!m_collection || m_watchdog)
        return 0;
    // Built afresh: IDs of a collection opened earlier must not point into
    // this one's fields.
    names.clear();
    QScriptValue global = m_engine.globalObject();
    const QVector<CDataFile::sdtype> &fields = m_collection->doc.fields;
    for (int k = 0; k < fields.size(); ++k) {
        names.insert(fields.at(k).fieldId, k);
        // For a field with the ID "price" the script gets a variable f_price holding "price", to
        // pass to the getters.
        global.setProperty(QStringLiteral("f_") + fields.at(k).fieldId, fields.at(k).fieldId);
    }
    global.setProperty(QStringLiteral("db_total"), int(m_collection->doc.items.size()));

    CFormulaWatchdog watchdog(&m_engine, m_budgetMs);
    m_watchdog = &watchdog;
    result = watchdog.evaluate(text);
    // The watchdog lives on this stack frame, so the pointer must be cleared before the method
    // returns, or abort() would reach a destroyed object.
    m_watchdog = nullptr;
    error = watchdog.failed();
    if (watchdog.timedOut())
        result = QScriptValue(QStringLiteral("Error: the script ran too long and was stopped"));
    return m_reported;
}

void CInterfaceScriptDB::abort()
{
    if (m_watchdog)
        m_watchdog->abort();
}

int CInterfaceScriptDB::fieldPosition(const QString &field) const
{
    if (!m_collection)
        return -1;
    const int p = names.value(field, -1);
    // The map dates from the start of the run; the fields may have become fewer since.
    if (p < 0 || p >= m_collection->doc.fields.size())
        return -1;
    return p;
}

qreal CInterfaceScriptDB::getItemNumber(QString field, int index)
{
    if (!m_collection || index < 0 || index >= m_collection->doc.items.size())
        return 0;
    const int p = fieldPosition(field);
    const CDataFile::slinedata *item = m_collection->doc.items.at(index);
    if (p < 0 || !item || p >= item->values.size())
        return 0;
    return CStatsCalculator::fieldNumber(m_collection, item, p);
}

QString CInterfaceScriptDB::getItemString(QString field, int index)
{
    if (!m_collection || index < 0 || index >= m_collection->doc.items.size())
        return QString("");
    const int p = fieldPosition(field);
    if (p < 0)
        return QString("");
    const int type = m_collection->doc.fields.at(p).type;
    // Fields of other types give an empty text here, also when they hold a value.
    if (type != CDataFile::DT_STRING && type != CDataFile::DT_CATEGORY && type != CDataFile::DT_FIXEDCATEGORY)
        return QString("");
    const CDataFile::slinedata *item = m_collection->doc.items.at(index);
    if (!item || p >= item->values.size())
        return QString("");
    return m_collection->fieldToText(item, p, false);
}

void CInterfaceScriptDB::outRes(qreal output)
{
    m_reported = output;
}
