/*
 * Drives one off-screen web page from request to parsed result. setPage stores which script to run
 * and starts a load, loadFinish decides whether that load counts and passes on to callScript, and
 * the running script calls back into the search methods and then setRequest, which turns its value
 * into a signal. The request type steers both ends: it has to be set before setPage, and it
 * selects the signal that carries the result. Searches are stored in m_searches as lists that the
 * script addresses by position, so the order of its calls matters.
 */
#include "lookup/parserhtml.h"

#include <QNetworkReply>
#include <QScriptEngine>
#include <QWebFrame>
#include <QWebPage>
#include <QtDebug>

#include "lookup/lookuppage.h"
#include "lookup/parserscriptrun.h"
#include "lookup/schemefiltermanager.h"
#include "net/download.h"

ParserHtml::ParserHtml(QObject *parent)
    : QObject(parent), m_page(new CLookupPage(this))
{
    m_engine = pkNewParserEngine(this);
    connect(m_page->mainFrame(), &QWebFrame::loadStarted, this, &ParserHtml::loadStart);
    connect(m_page->mainFrame(), &QWebFrame::loadFinished, this, &ParserHtml::loadFinish);
}

ParserHtml::~ParserHtml()
{
    // pkNewParserEngine gives the engine no parent, so it is freed by hand, while the object that
    // its PTools wraps still exists.
    delete m_engine;
}

void ParserHtml::setNetworkAccessManager(CSchemeFilterManager *manager)
{
    m_manager = manager;
    m_page->setNetworkAccessManager(manager);
    if (manager)
        connect(manager, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            // Only the reply for the requested address counts here; a picture or style sheet that
            // fails says nothing about the page itself.
            if (reply->request().url() == m_requested && CDownload::isConnectionFailure(reply))
                m_unreachable = true;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // A reply without an HTTP status leaves no entry, and loadFinish reads a missing entry
            // as 200.
            if (status.isValid())
                m_statuses.insert(reply->url(), status.toInt());
        });
}

void ParserHtml::setPage(const QString &url, const scriptStruct &bundle, int section, int script)
{
    // -1 means that setType was not called yet; the page, the counter and the stored script stay
    // as they are.
    if (m_requestType == -1)
        return;
    m_bundle = bundle;
    m_section = section;
    m_script = script;
    const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode);
    m_requested = address;
    m_unreachable = false;
    m_refused = false;
    m_statuses.clear();
    // Counted before either way of loading below, so that a finish signal arriving during the call
    // already finds the load pending.
    ++m_loadsPending;
    // The page would show data: addresses without asking the network access:
    // a refused address loads an empty page, on which the script still runs.
    if (!m_manager || !m_manager->allows(address)) {
        qDebug().noquote() << "Refused request:" << address.scheme();
        // The empty page may well finish with ok set; for a detail request this flag is what still
        // leads to detailPageFailed.
        m_refused = true;
        m_page->mainFrame()->setHtml(QStringLiteral("<html><body></body></html>"));
        return;
    }
    m_page->mainFrame()->load(address);
}

QUrl ParserHtml::pageAddress() const
{
    return m_page->mainFrame()->baseUrl();
}

// True says only that both indexes named a script of the bundle; how the run itself went is not
// part of the answer.
bool ParserHtml::callScript(int section, int script)
{
    if (section < 0 || section >= m_bundle.sections.size())
        return false;
    const QStringList &scripts = m_bundle.sections.at(section).scripts;
    if (script < 0 || script >= scripts.size())
        return false;
    pkRunParserScript(m_engine, scripts.at(script), m_budgetMs);
    return true;
}

void ParserHtml::loadStart()
{
    qDebug() << "start";
}

void ParserHtml::stop()
{
    // Cleared before the stop, because stopping can itself report a finished load, which must
    // already find nothing pending.
    m_loadsPending = 0;
    m_page->triggerAction(QWebPage::Stop);
}

void ParserHtml::loadFinish(bool ok)
{
    qDebug() << "finish: " << (ok ? "true" : "false");
    // A load nobody asked for (the page moving on by itself, or one that
    // was stopped) runs no script.
    if (m_loadsPending == 0)
        return;
    // Two quick setPage calls raise the count to 2: the first finish lowers it to 1 and returns,
    // the second reaches 0 and goes on.
    if (--m_loadsPending > 0)
        return; // a newer page is on its way
    if (m_requestType == DetailRequest) {
        const QUrl shown = m_page->mainFrame()->url();
        const bool web = shown.scheme() == QLatin1String("http") || shown.scheme() == QLatin1String("https");
        // The status is looked up by the address shown, not the one requested, as a followed
        // redirect ends elsewhere. A 404 or a 302 left standing on that address fails the page.
        if (!ok || m_refused || !web || m_statuses.value(shown, 200) >= 300) {
            qDebug().noquote() << "Detail page not read:" << shown.toString() << m_statuses.value(shown);
            emit detailPageFailed();
            return;
        }
    }
    callScript(m_section, m_script);
}

QList<QWebElement> ParserHtml::filtered(const QWebElementCollection &found, const QString &atr,
                                        const QString &atrValue)
{
    // An empty atr keeps every element and ignores atrValue. A missing attribute reads as empty
    // text, so an empty atrValue also matches elements without the attribute.
    QList<QWebElement> kept;
    for (const QWebElement &element : found) {
        if (atr.isEmpty() || element.attribute(atr) == atrValue)
            kept.append(element);
    }
    return kept;
}

QWebElement ParserHtml::storedElement(int id, int subId) const
{
    // With three stored searches -1 becomes 2. With none it becomes 0, which the range check below
    // turns into a null element.
    if (id == -1)
        id = m_searches.isEmpty() ? 0 : m_searches.size() - 1;
    if (id < 0 || id >= m_searches.size() || subId < 0 || subId >= m_searches.at(id).size())
        return QWebElement();
    return m_searches.at(id).at(subId);
}

int ParserHtml::findAllElements(const QString &tag, const QString &atr, const QString &atrValue)
{
    // A search of the whole document starts over: ids from earlier searches no longer hold, even
    // when nothing is found.
    m_searches.clear();
    const QList<QWebElement> kept =
        filtered(m_page->mainFrame()->documentElement().findAll(tag), atr, atrValue);
    if (!kept.isEmpty())
        m_searches.append(kept);
    return kept.size();
}

int ParserHtml::findAllElements(int id, int subId, const QString &tag, const QString &atr,
                                const QString &atrValue)
{
    const QWebElement element = storedElement(id, subId);
    int count = 0;
    if (!element.isNull()) {
        const QList<QWebElement> kept = filtered(element.findAll(tag), atr, atrValue);
        // An empty result is not stored. After a count of 0, id -1 still names the previous
        // search, so a script should test the count before it uses -1 or calls arrRemoveLast.
        if (!kept.isEmpty())
            m_searches.append(kept);
        count = kept.size();
    }
    qDebug() << "findAllElements: " << count;
    return count;
}

// Stores nothing, so the ids a script already holds keep their meaning; a position that is not
// valid gives an empty list.
QStringList ParserHtml::getElements(int id, int subId, const QString &tag, const QString &atr,
                                    const QString &atrValue)
{
    qDebug() << "getElement";
    QStringList texts;
    const QWebElement element = storedElement(id, subId);
    if (!element.isNull()) {
        for (const QWebElement &match : filtered(element.findAll(tag), atr, atrValue))
            texts.append(match.toPlainText());
    }
    qDebug() << "val: " << texts;
    return texts;
}

QString ParserHtml::getAtribute(int id, int subId, const QString &tag, const QString &atr)
{
    const QWebElement element = storedElement(id, subId);
    if (element.isNull())
        return QString();
    const QWebElement first = element.findFirst(tag);
    return first.isNull() ? QString() : first.attribute(atr);
}

// Drops the newest search so that -1 names the one before it, which lets a script step back out of
// a nested search.
void ParserHtml::arrRemoveLast()
{
    if (!m_searches.isEmpty())
        m_searches.removeLast();
}

void ParserHtml::setRequest(const QVariant &value)
{
    qDebug() << "value: " << value;
    if (m_requestType == SearchRequest) {
        QList<QMap<QString, QString>> rows;
        // A value that is no list still emits the signal, with no rows. Inside a list, an entry
        // that is no object becomes an empty map, so the row count is kept.
        if (value.type() == QVariant::List) {
            for (const QVariant &row : value.toList())
                rows.append(pkTextMap(row));
        }
        emit finishParserCommon(rows);
    } else {
        emit finishParserDetail(value.type() == QVariant::Map ? pkTextMap(value)
                                                              : QMap<QString, QString>());
    }
}

void ParserHtml::scriptLog(const QVariant &str) const
{
    qDebug() << "Log: " << str;
}
