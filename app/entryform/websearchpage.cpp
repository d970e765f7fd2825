#include "entryform/websearchpage.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>
#include <QWebFrame>
#include <QWebSettings>

#include "entryform/websearchlazypictures.h"
#include "entryform/websearchnetwork.h"
#include "settings/translate.h"

namespace {
// A limit as the user reads it: "32 MB", "1.5 MB", "512 KB".
QString sizeText(qint64 bytes)
{
    const qint64 mb = 1024 * 1024;
    if (bytes >= mb) {
        const double value = double(bytes) / mb;
        return (bytes % mb == 0 ? QString::number(bytes / mb) : QString::number(value, 'f', 1))
               + QStringLiteral(" MB");
    }
    return QString::number(qMax<qint64>(1, bytes / 1024)) + QStringLiteral(" KB");
}
}

CWebSearchPage::CWebSearchPage(QObject *parent)
    : CLookupPage(parent), m_loadTimer(new QTimer(this)), m_linkTimer(new QTimer(this)),
      m_network(new CWebSearchNetwork(this))
{
    settings()->setAttribute(QWebSettings::AutoLoadImages, true);
    setNetworkAccessManager(m_network);

    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(kLoadDeadlineMs);
    m_handlers << connect(m_loadTimer, &QTimer::timeout, this, &CWebSearchPage::loadDeadlinePassed);
    m_handlers << connect(this, &QWebPage::loadStarted, this, [this]() {
        m_loading = true;
        m_loadTimer->start();
    });
    m_handlers << connect(this, &QWebPage::loadFinished, this, [this]() {
        m_loading = false;
        m_loadTimer->stop();
        revealLazyPictures();
    });
    m_handlers << connect(m_network, &CWebSearchNetwork::cutOff, this,
                          [this](int cut) { addNotice(cutText(cut, m_network)); });

    m_linkTimer->setSingleShot(true);
    m_handlers << connect(m_linkTimer, &QTimer::timeout, this, &CWebSearchPage::followHeldLink);
}

CWebSearchPage::~CWebSearchPage()
{
    // The base class stops a load that is under way as it goes, and the
    // engine then tells of the load's end: by then this part of the page is
    // gone, so nothing of it may answer, and a page that is going tells the
    // form nothing more.
    m_loadTimer->stop();
    m_linkTimer->stop();
    for (const QMetaObject::Connection &handler : qAsConst(m_handlers))
        disconnect(handler);
    disconnect(this, &CWebSearchPage::noticesChanged, nullptr, nullptr);
}

void CWebSearchPage::openingByUser()
{
    m_autoNavigations = 0;
    m_network->restartBudget();
    if (!m_notices.isEmpty() || !m_takeNotice.isEmpty()) {
        m_notices.clear();
        m_takeNotice.clear();
        m_takeAdded = false;
        emit noticesChanged();
    }
}

void CWebSearchPage::setTakeNotice(const QString &sentence, bool added)
{
    added = added && !sentence.isEmpty();
    if (sentence == m_takeNotice && added == m_takeAdded)
        return;
    m_takeNotice = sentence;
    m_takeAdded = added;
    emit noticesChanged();
}

void CWebSearchPage::addNotice(const QString &sentence)
{
    if (sentence.isEmpty() || m_notices.contains(sentence))
        return;
    m_notices.append(sentence);
    emit noticesChanged();
}

QString CWebSearchPage::cutText(int cut, const CWebSearchNetwork *limits)
{
    switch (cut) {
    case CWebSearchNetwork::DocumentCut:
        return CTranslate::t("The page is larger than %1 and was cut.").arg(sizeText(limits->maxDocumentBytes));
    case CWebSearchNetwork::PictureCut:
        return CTranslate::t("A picture of the page is larger than %1 and was not loaded.")
            .arg(sizeText(limits->maxPictureBytes));
    case CWebSearchNetwork::PageCut:
        return CTranslate::t("The page and its pictures are larger than %1 together; the rest was not loaded.")
            .arg(sizeText(limits->maxPageBytes));
    default:
        return QString();
    }
}

QString CWebSearchPage::deadlineText()
{
    return CTranslate::t("The page stopped loading after %1 s.").arg(kLoadDeadlineMs / 1000);
}

QString CWebSearchPage::autoLoadText(int count)
{
    return CTranslate::t("The page loaded more than %1 pages or frames by itself; the rest was not loaded.")
        .arg(count);
}

QString CWebSearchPage::noScriptsText()
{
    return CTranslate::t("Some pictures of this page are shown only by its scripts, and this browser runs no page scripts.");
}

QString CWebSearchPage::scriptsNotRunText()
{
    return CTranslate::t("This page uses scripts, which this browser does not run.");
}

QString CWebSearchPage::notLoadedText()
{
    return CTranslate::t("The picture under the pointer has not loaded.");
}

QString CWebSearchPage::noPictureText()
{
    return CTranslate::t("No picture can be taken under the pointer: nothing was added.");
}

QString CWebSearchPage::addedText()
{
    return CTranslate::t("The picture under the pointer was added.");
}

QString CWebSearchPage::pageAddedText()
{
    return CTranslate::t("The visible page was added as a picture.");
}

void CWebSearchPage::loadDeadlinePassed()
{
    // Pictures that come after the load (the page's hidden ones) are
    // stopped too; a page with nothing left to load is not stopped.
    const bool busy = m_loading || m_network->runningReplies() > 0;
    triggerAction(QWebPage::Stop);
    if (busy)
        addNotice(deadlineText());
}

void CWebSearchPage::revealLazyPictures()
{
    const CWebSearchLazyPictures::sResult found = CWebSearchLazyPictures().reveal(mainFrame());
    if (found.revealed > 0 && !m_loadTimer->isActive())
        m_loadTimer->start();
    // Signs of pictures only the page's scripts would show: empty pictures
    // a script was to fill, or, on a page that shows no picture at all,
    // scripts whose code or data names pictures. Of a page that shows none
    // and has scripts without such signs, only that is known (a walk cut
    // short has not seen the whole page).
    const bool noneShown = found.pictures == 0 && !found.stoppedShort;
    if (found.unresolved > 0 || (noneShown && found.pictureSigns > 0))
        addNotice(noScriptsText());
    else if (noneShown && found.scripts > 0)
        addNotice(scriptsNotRunText());
}

void CWebSearchPage::pressedOn(const QUrl &link)
{
    m_pressedLink = link;
}

void CWebSearchPage::doubleClicked()
{
    if (!m_holding)
        return;
    m_linkTimer->stop();
    m_holding = false;
    m_swallowClick = true;
}

void CWebSearchPage::released()
{
    m_pressedLink.clear();
    m_swallowClick = false;
}

void CWebSearchPage::followHeldLink()
{
    if (!m_holding)
        return;
    m_holding = false;
    openingByUser();
    QWebFrame *frame = m_heldFrame ? m_heldFrame.data() : mainFrame();
    frame->load(m_heldRequest);
}

bool CWebSearchPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                             NavigationType type)
{
    if (type == NavigationTypeLinkClicked && m_swallowClick)
        return false;
    if (type == NavigationTypeLinkClicked && !m_pressedLink.isEmpty()) {
        // A click on a linked picture: followed once no second click came.
        if (!m_holding) {
            m_holding = true;
            m_heldFrame = frame;
            m_heldRequest = request;
            m_linkTimer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        }
        return false;
    }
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
    if (++m_autoNavigations <= maxAutoNavigations)
        return true;
    addNotice(autoLoadText(maxAutoNavigations));
    return false;
}
