#ifndef WEBSEARCHPAGE_H
#define WEBSEARCHPAGE_H

#include <QList>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include "lookup/lookuppage.h"

class CWebSearchNetwork;
class QTimer;

// The page of the entry form's browser, where the user opens any site. Like
// a look-up's page it runs none of the site's scripts (this engine cannot
// stop a script, and one runs on the window's thread: an endless one would
// hold the form and the user's unsaved work for good), shows no dialog and
// opens no window; unlike it, it shows the page's pictures, also those a
// page leaves to its scripts (CWebSearchLazyPictures, once it has loaded).
// A link that asks for a new window opens here, and a file field gives the
// page no file.
//
// What a site can still do without scripts is bounded: refreshes, reloads
// and frames that load by themselves (at most maxAutoNavigations after each
// page the user or the form opened), the bytes it brings (CWebSearchNetwork)
// and the time one page may take to load (m_loadTimer stops it). When one
// of these ends a page, when its pictures need its scripts, or when it
// shows nothing but has scripts, the page keeps a sentence for the user
// (notices()), and a sentence on what the last take of a picture did.
//
// A click on a picture inside a link, or on a link laid over a picture,
// follows the link only when no second click follows within the
// double-click time: a double-click takes the picture instead (the form
// adds it) and leaves the page where it is.
class CWebSearchPage : public CLookupPage
{
    Q_OBJECT
public:
    explicit CWebSearchPage(QObject *parent = nullptr);
    ~CWebSearchPage() override;

    static constexpr int kLoadDeadlineMs = 60000;

    int maxAutoNavigations = 20;
    // Single shot, started by each load of the page; its timeout stops the load.
    QTimer *m_loadTimer;
    // Single shot: a click on a linked picture follows its link at the timeout.
    QTimer *m_linkTimer;

    CWebSearchNetwork *network() const { return m_network; }
    // A page the user or the form opens next: the limits start again.
    void openingByUser();

    // What ended or spoiled the pages since the last opening, in plain
    // sentences, each once.
    QStringList notices() const { return m_notices; }
    void addNotice(const QString &sentence);
    // What the last take of a picture from the page did (empty: nothing
    // to tell); each take replaces it, an opening clears it.
    QString takeNotice() const { return m_takeNotice; }
    bool takeAdded() const { return m_takeAdded; }
    void setTakeNotice(const QString &sentence, bool added);

    // The sentences, for this page's limits and the search page's too.
    static QString cutText(int cut, const CWebSearchNetwork *limits);
    static QString deadlineText();
    static QString autoLoadText(int count);
    // Pictures that only the page's scripts would show.
    static QString noScriptsText();
    // Scripts, and no sign of what they would show.
    static QString scriptsNotRunText();
    static QString notLoadedText();
    // No picture the user sees at the point can be taken.
    static QString noPictureText();
    static QString addedText();
    static QString pageAddedText();

    // ---- For the view ----
    // A left press on the page: link is the link a click there follows when
    // a picture is under the pointer (empty: no such link).
    void pressedOn(const QUrl &link);
    // A double-click: a link click held for it is dropped, as is the one the
    // double-click's own release makes.
    void doubleClicked();
    // The button went up (after the page had the release).
    void released();

signals:
    // The notices or the take's sentence changed.
    void noticesChanged();

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;
    QString chooseFile(QWebFrame *, const QString &) override { return QString(); }

private:
    void loadDeadlinePassed();
    void revealLazyPictures();
    void followHeldLink();

    CWebSearchNetwork *m_network;
    // The page's handlers of its own signals, its network's and its timers'.
    QList<QMetaObject::Connection> m_handlers;
    int m_autoNavigations = 0;
    bool m_loading = false;
    QStringList m_notices;
    QString m_takeNotice;
    bool m_takeAdded = false;
    // The link click on a picture that waits for a possible double-click.
    QUrl m_pressedLink;       // from the press to the release
    bool m_swallowClick = false; // from a double-click to its release
    QPointer<QWebFrame> m_heldFrame;
    QNetworkRequest m_heldRequest;
    bool m_holding = false;
};

#endif // WEBSEARCHPAGE_H
