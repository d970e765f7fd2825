/*
 * Keeps the installed parser bundle and runs its scripts: a section name is looked up in an index,
 * and the numbered program is evaluated in the runner's engine under a watchdog. init builds the
 * engine, the network manager and the XML handler; setScript must then install a bundle before a
 * section can be selected. Scripts answer by storing values in members, which the getters hand out
 * after the run. A script started by another shares the outermost one's watchdog, and so its
 * budget and its stop.
 */
#include "lookup/script.h"

#include <QScriptContext>
#include <QScriptEngine>
#include <QtDebug>

#include "collection/formulawatchdog.h"
#include "lookup/parserbundlereader.h"
#include "lookup/parserhtml.h"
#include "lookup/parserscriptrun.h"
#include "lookup/schemefiltermanager.h"
#include "lookup/xmlsaxhandler.h"
#include "settings/translate.h"

namespace {
const QString initSection = QStringLiteral("Init");
} // namespace

Script::Script(CDataFile *file, QObject *parent)
    : QObject(parent), m_dataFile(file)
{
    init();
}

Script::Script(QObject *parent)
    : QObject(parent)
{
    init();
}

Script::~Script()
{
    // Deleted in the body, while the members still exist, because the engine exposes this runner
    // to its scripts.
    delete m_engine;
}

void Script::setScriptBudget(int ms)
{
    m_budgetMs = ms;
    m_xml->setScriptBudget(ms);
    // A page loader that does not exist yet gets the budget from m_budgetMs when pageLoader makes
    // it.
    if (m_html)
        m_html->setScriptBudget(ms);
}

ParserHtml *Script::pageLoader()
{
    // Made on first use: a runner that only reads a bundle's field set, or
    // searches a web service, needs no web page.
    if (!m_html) {
        m_html = new ParserHtml(this);
        m_html->setNetworkAccessManager(m_manager);
        m_html->setScriptBudget(m_budgetMs);
        // Hits name their pictures as the page does, maybe relative to it.
        connect(m_html, &ParserHtml::finishParserCommon, this,
                [this](QList<QMap<QString, QString>> records) {
                    // Done before the hits are passed on, while the page they came from is still
                    // the one loaded.
                    for (auto &row : records) {
                        if (row.contains(QStringLiteral("image")))
                            row.insert(QStringLiteral("image"), onLoadedPage(row.value(QStringLiteral("image"))));
                    }
                    finishParserCommon(records);
                });
        connect(m_html, &ParserHtml::finishParserDetail, this, &Script::finishParserDetail);
        connect(m_html, &ParserHtml::detailPageFailed, this, [this]() {
            emit lookupFailed(CTranslate::t(QStringLiteral("The item's page could not be read.")));
        });
    }
    return m_html;
}

void Script::init()
{
    // Scripts reach the runner's own interface and nothing else: no QObject
    // members (deleteLater, objectName, ...) and no child objects.
    m_engine = pkNewParserEngine(this);
    m_manager = new CSchemeFilterManager(CSchemeFilterManager::webSchemes(), this);
    m_xml = new XmlSaxHandler(this);
    // The page loader is connected to the same two functions, so hits and records from both
    // sources end in the same code.
    connect(m_xml, &XmlSaxHandler::finishParserCommon, this, &Script::finishParserCommon);
    connect(m_xml, &XmlSaxHandler::finishParserDetail, this, &Script::finishParserDetail);
}

// With a page at /items/view.html, img/1.jpg becomes /items/img/1.jpg on the same host, and a full
// address keeps its own host. The result is encoded because downloadPicture expects encoded text.
// Until a page loader exists, the address comes back unchanged.
QString Script::onLoadedPage(const QString &address) const
{
    if (address.isEmpty() || !m_html)
        return address;
    const QUrl resolved = m_html->pageAddress().resolved(QUrl(address, QUrl::TolerantMode));
    return QString::fromLatin1(resolved.toEncoded());
}

scriptStruct Script::loadParsers(const QString &folder)
{
    return CParserBundleReader::readFolder(folder);
}

void Script::setScript(const scriptStruct &bundle)
{
    m_bundle = bundle;
    initData();
}

void Script::initData()
{
    // The index holds positions in m_bundle.sections, so it must be rebuilt whenever the bundle is
    // replaced. If two sections share a name, the later one is found.
    m_sectionIndex.clear();
    for (int i = 0; i < m_bundle.sections.size(); ++i)
        m_sectionIndex.insert(m_bundle.sections.at(i).name, i);
    const int parserXml = m_sectionIndex.value(QStringLiteral("ParserXml"), -1);
    if (parserXml >= 0)
        m_xml->setScript(m_bundle, parserXml);
    callSection(initSection, 0);
}

bool Script::callSection(const QString &name, int number)
{
    const auto found = m_sectionIndex.constFind(name);
    if (found == m_sectionIndex.constEnd())
        return false;
    return callScript(found.value(), number);
}

bool Script::callScript(int section, int number)
{
    if (section < 0 || section >= m_bundle.sections.size())
        return false;
    const QStringList &scripts = m_bundle.sections.at(section).scripts;
    if (number < 0 || number >= scripts.size())
        return false;
    const QString program = scripts.at(number);

    if (m_running) {
        // A script called a slot that runs another script: it runs inside
        // the outer one's scope and budget. Scripts that keep calling each
        // other are stopped as a whole before they exhaust the stack; a stop
        // reaches the calling script as an exception.
        if (m_nesting >= kMaxNesting) {
            // The outermost script is not counted: eight nested ones may run, and the ninth is
            // refused. The flag makes each level on the way out treat its exception as a stop.
            m_runaway = true;
            m_engine->currentContext()->throwError(QStringLiteral("scripts nested too deeply"));
            return false;
        }
        ++m_nesting;
        const QScriptValue result = m_engine->evaluate(program, QString(), 1);
        --m_nesting;
        // An ordinary error of a nested script is logged and cleared, and the calling script goes
        // on. A stop must be thrown again after the clearing, or the caller would carry on past
        // it.
        const bool stopped = m_runaway || m_running->timedOut();
        if (m_engine->hasUncaughtException() && !stopped)
            qDebug().noquote() << "Script error:" << result.toString();
        m_engine->clearExceptions();
        if (stopped)
            m_engine->currentContext()->throwError(QStringLiteral("stopped"));
        return true;
    }

    CFormulaWatchdog run(m_engine, m_budgetMs);
    // While set, this marks a script as under way: further calls nest, and the download functions
    // pass it to BudgetPause. It points to a local object, so it must be cleared before returning.
    m_running = &run;
    m_runaway = false;
    const QScriptValue result = run.evaluate(program);
    m_running = nullptr;
    m_lastTimedOut = run.timedOut();
    m_lastFailed = m_runaway || run.timedOut() || run.failed();
    // Asked first, because a runaway also reaches the outermost script as an exception and would
    // otherwise be logged as a plain script error.
    if (m_runaway)
        qDebug().noquote() << "Script error:" << QStringLiteral("scripts call each other too deeply");
    else if (run.timedOut())
        qDebug().noquote() << "Script error:"
                           << QStringLiteral("stopped after %1 ms").arg(m_budgetMs);
    else if (run.failed())
        qDebug().noquote() << "Script error:" << result.toString();
    return true;
}

void Script::setTypeOperation(QString type)
{
    if (m_sectionIndex.contains(type)) {
        m_typeOperation = type;
        callSection(type, 0);
    } else {
        m_typeOperation = QStringLiteral("ERROR");
    }
}

QList<dataType> Script::getFieldSetTmp()
{
    callSection(initSection, 1);
    return m_fieldSetTmp;
}

QString Script::getParserSel(const QString &parser)
{
    if (!m_sectionIndex.contains(initSection))
        return QString();
    // Colnect runs no script here: its selection text is set by onFieldsColnect when the field
    // list arrives, and is empty while that list is awaited.
    if (parser == QLatin1String("Amazon"))
        callSection(parser, 3);
    else if (parser != QLatin1String("Colnect"))
        callSection(parser, 1);
    return m_parserSel;
}

// The record is complete once fieldsClose has been emitted; before that, pictures may still be
// missing from it.
presData Script::getPres() const
{
    presData pres;
    pres.images = m_detailImages;
    pres.values = m_detailValues;
    return pres;
}

QString Script::requestUrl(int which) const
{
    switch (which) {
    case 1:
        return m_urlRequest1;
    case 2:
        return m_urlRequest2;
    case 3:
        return m_urlRequest3;
    default:
        return QString();
    }
}
