#ifndef PARSERHTML_H
#define PARSERHTML_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWebElement>

#include "lookup/scriptstruct.h"
#include "lookup/xmlsaxhandler.h"

class CSchemeFilterManager;
class QScriptEngine;
class QWebPage;

// Loads a search or detail page off screen and, when loading ends, runs one
// parser script on it in an engine of its own, where "PTools" is this
// object: the script searches the document with CSS selectors and hands its
// result back with setRequest, which reaches the runner as a signal.
//
// The page is a CLookupPage: its own scripts do not run (see there), and
// nothing it does can open a dialog, a window or a print job.
class ParserHtml : public QObject
{
    Q_OBJECT

public:
    explicit ParserHtml(QObject *parent = nullptr);
    ~ParserHtml() override;

    // Requests of the page go through manager (not owned); addresses it
    // would refuse are not loaded at all (an empty page is loaded instead).
    void setNetworkAccessManager(CSchemeFilterManager *manager);
    void setType(REQUEST_TYPE type) { m_requestType = type; }
    // Loads url (an encoded address); nothing before setType.
    void setPage(const QString &url, const scriptStruct &bundle, int section, int script);
    bool callScript(int section, int script);
    void setScriptBudget(int ms) { m_budgetMs = ms; }
    QWebPage *page() const { return m_page; }
    // The last page asked for never reached its site (offline, refused,
    // unknown host): an empty result then is no answer, not "not found".
    bool unreachable() const { return m_unreachable; }
    // The address that relative addresses of the loaded page are read
    // against (the page's base).
    QUrl pageAddress() const;
    // Stops the page under way; its end runs no script.
    void stop();

    // The script interface. id -1 is the last stored search.
    Q_INVOKABLE int findAllElements(const QString &tag, const QString &atr = QString(),
                                    const QString &atrValue = QString());
    Q_INVOKABLE int findAllElements(int id, int subId, const QString &tag,
                                    const QString &atr = QString(),
                                    const QString &atrValue = QString());
    Q_INVOKABLE QStringList getElements(int id, int subId, const QString &tag,
                                        const QString &atr = QString(),
                                        const QString &atrValue = QString());
    Q_INVOKABLE QString getAtribute(int id, int subId, const QString &tag, const QString &atr);
    Q_INVOKABLE void arrRemoveLast();
    Q_INVOKABLE void setRequest(const QVariant &value);
    Q_INVOKABLE void scriptLog(const QVariant &str) const;

signals:
    void finishParserCommon(QList<QMap<QString, QString>> records);
    void finishParserDetail(QMap<QString, QString> data);
    // A detail page ended without a page to read: an error status, a
    // redirect not taken, a load that failed, or an address (its own or a
    // redirect's) that was refused.
    // No script ran on it.
    void detailPageFailed();

private slots:
    void loadStart();
    void loadFinish(bool ok);

private:
    // The stored element, or a null element when id or subId is not valid.
    QWebElement storedElement(int id, int subId) const;
    static QList<QWebElement> filtered(const QWebElementCollection &found, const QString &atr,
                                       const QString &atrValue);

    QWebPage *m_page = nullptr;
    CSchemeFilterManager *m_manager = nullptr;
    QUrl m_requested;
    bool m_unreachable = false;
    // The HTTP status of each address answered during the current load.
    QHash<QUrl, int> m_statuses;
    bool m_refused = false;
    int m_requestType = -1;
    QList<QList<QWebElement>> m_searches;
    scriptStruct m_bundle;
    QScriptEngine *m_engine = nullptr;
    int m_section = -1;
    int m_script = -1;
    int m_budgetMs = 5000;
    // Loads started and not yet finished: a load that a newer one replaced
    // finishes too, and must not run the script on the wrong page.
    int m_loadsPending = 0;
};

#endif // PARSERHTML_H
