#ifndef WEBSEARCHPAGE_H
#define WEBSEARCHPAGE_H

#include "lookup/lookuppage.h"

class CWebSearchNetwork;
class QTimer;

// The page of the entry form's browser, where the user opens any site. Like
// a look-up's page it runs none of the site's scripts (this engine cannot
// stop a script, and one runs on the window's thread: an endless one would
// hold the form and the user's unsaved work for good), shows no dialog and
// opens no window; unlike it, it shows the page's pictures. A link that asks
// for a new window opens here, and a file field gives the page no file.
//
// What a site can still do without scripts is bounded: refreshes, reloads
// and frames that load by themselves (at most maxAutoNavigations after each
// page the user or the form opened), the bytes it brings (CWebSearchNetwork)
// and the time one page may take to load (m_loadTimer stops it).
class CWebSearchPage : public CLookupPage
{
    Q_OBJECT
public:
    explicit CWebSearchPage(QObject *parent = nullptr);

    static constexpr int kLoadDeadlineMs = 60000;

    int maxAutoNavigations = 20;
    // Single shot, started by each load of the page; its timeout stops the load.
    QTimer *m_loadTimer;

    CWebSearchNetwork *network() const { return m_network; }
    // A page the user or the form opens next: the limits start again.
    void openingByUser();

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;
    QString chooseFile(QWebFrame *, const QString &) override { return QString(); }

private:
    CWebSearchNetwork *m_network;
    int m_autoNavigations = 0;
};

#endif // WEBSEARCHPAGE_H
