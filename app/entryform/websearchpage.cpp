#include "entryform/websearchpage.h"

#include <QNetworkRequest>
#include <QTimer>
#include <QWebFrame>
#include <QWebSettings>

#include "entryform/websearchnetwork.h"

CWebSearchPage::CWebSearchPage(QObject *parent)
    : CLookupPage(parent), m_loadTimer(new QTimer(this)), m_network(new CWebSearchNetwork(this))
{
    settings()->setAttribute(QWebSettings::AutoLoadImages, true);
    setNetworkAccessManager(m_network);

    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(kLoadDeadlineMs);
    connect(m_loadTimer, &QTimer::timeout, this, [this]() { triggerAction(QWebPage::Stop); });
    connect(this, &QWebPage::loadStarted, m_loadTimer, QOverload<>::of(&QTimer::start));
    connect(this, &QWebPage::loadFinished, m_loadTimer, &QTimer::stop);
}

void CWebSearchPage::openingByUser()
{
    m_autoNavigations = 0;
    m_network->restartBudget();
}

bool CWebSearchPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                             NavigationType type)
{
    if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted
        || type == NavigationTypeBackOrForward) {
        // Without scripts only the user follows links, sends forms or goes
        // back (a refresh to the same address comes as a reload).
        openingByUser();
        if (!frame) {
            // A link into a new window opens here.
            if (type == NavigationTypeLinkClicked)
                QTimer::singleShot(0, this, [this, request]() { mainFrame()->load(request); });
            return false;
        }
        return true;
    }
    // Refreshes, frames, reloads and the loads the form starts (after
    // openingByUser).
    if (!frame)
        return false;
    return ++m_autoNavigations <= maxAutoNavigations;
}
