// The web search and camera pages of the entry form: picture searches on
// marketplaces and catalogues (result pages read off screen, their pictures
// shown as thumbnails), a small browser, and adding the picture under the
// pointer, the visible page or a camera picture to the main picture list.
#include "entryform/entrydlg.h"

#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedPointer>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

#include "settings/appinfo.h"
#include "settings/appsettings.h"
#include "pictures/imagemanager.h"
#include "dialogs/infodlgwin.h"
#include "collection/storage.h"
#include "platform/systemsources.h"
#include "settings/translate.h"
#include "entryform/websearchsites.h"
#include "settings/serviceaddresses.h"
#include "entryform/websearchnetwork.h"
#include "entryform/websearchpage.h"
#include "entryform/websearchpicture.h"
#include "entryform/webelementwalk.h"
#include "entryform/wview.h"

namespace {
// Encodes one word for use inside an address. Signs that have a meaning of their own there are
// escaped, so "a&b" becomes "a%26b" and cannot end the query parameter early.
QString encodeWord(const QString &word)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(word));
}

// A scraped picture address, kept only when it is an absolute web address.
QString pictureAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    // A relative address such as "/img/a.jpg" can parse as valid but has no host, so it is dropped
    // here, as is a data: address.
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    // QUrl lower-cases the scheme, so "HTTPS" passes as well. An address that begins with "//" has
    // a host but no scheme and is dropped.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QString();
    // The encoded form is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(url.toEncoded());
}
}

// Encodes the words one by one and joins them afterwards, so that the joining "+" stays a bare
// sign while a "+" typed by the user becomes "%2B".
QString CEntryDlg::searchQuery(const QString &phrase)
{
    const QStringList parts = phrase.split(QLatin1Char(' '));
    QString query = encodeWord(parts.value(0));
    for (int i = 1; i < parts.size(); ++i) {
        // Doubled blanks give empty parts. "red", two blanks and "stamp" split into "red", "" and
        // "stamp", and the result is "red+stamp".
        if (!parts.at(i).isEmpty())
            query += QLatin1Char('+') + encodeWord(parts.at(i));
    }
    return query;
}

// Builds the address of a service's result page. An empty return means that the site has no
// address in the settings or that the service is unknown; startSearch takes it as the sign to tell
// the user and load nothing.
QString CEntryDlg::searchAddress(int service, const QString &phrase, const QString &category) const
{
    const QString query = searchQuery(phrase);
    switch (service) {
    case ServiceEBay: {
        const QString base = CWebSearchSites::address(m_settings, CWebSearchSites::EBay);
        if (base.isEmpty())
            return QString();
        // The remainders keep the three random numbers below 9999, 999 and 9999; 10000, for
        // instance, would give 1 in the first place.
        return base + QStringLiteral("/sch/i.html?_nkw=") + query
               + QStringLiteral("&_sacat=See-All-Categories&_trksid=p")
               + QString::number(CSystemSources::nextRandom() % 9999) + QStringLiteral(".c0.m")
               + QString::number(CSystemSources::nextRandom() % 999) + QStringLiteral(".l")
               + QString::number(CSystemSources::nextRandom() % 9999);
    }
    case ServiceAmazon: {
        const QString base = CWebSearchSites::address(m_settings, CWebSearchSites::Amazon);
        if (base.isEmpty())
            return QString();
        return base + QStringLiteral("/s/ref=nb_sb_noss?url=search-alias%3Daps&field-keywords=") + query;
    }
    case ServiceDelcampe: {
        const QString base = CWebSearchSites::address(m_settings, CWebSearchSites::Delcampe);
        if (base.isEmpty())
            return QString();
        return base + QStringLiteral("/items?searchString=") + query;
    }
    case ServiceColnect: {
        const QString base = CWebSearchSites::address(m_settings, CWebSearchSites::Colnect);
        if (base.isEmpty())
            return QString();
        // The category is a path segment and not part of the query, so it is encoded as a whole: a
        // blank in it becomes "%20", not "+".
        return base + QStringLiteral("/en/") + encodeWord(category) + QStringLiteral("/list/item_name/")
               + query;
    }
    default:
        return QString();
    }
}

// Lays the pictures out in rows of four. With five addresses, i = 4 closes the first row and the
// fifth picture stands alone in the second. An empty list still gives a complete page, with one
// empty row.
QString CEntryDlg::thumbnailPage(const QStringList &addresses)
{
    QString html = QStringLiteral("<html><body><table><tr>");
    for (int i = 0; i < addresses.size(); ++i) {
        // Without the test for 0 the table would begin with an empty row.
        if (i != 0 && i % 4 == 0)
            html += QStringLiteral("</tr><tr>");
        html += QStringLiteral("<td width=\"140px\" align=\"center\">");
        // The addresses come from someone else's page. Escaping keeps a quote or an ampersand
        // inside the src attribute, and the HTML parser turns it back when it reads the page.
        html += QStringLiteral("<img class=\"img\" width=\"220px\" src=\"") + addresses.at(i).toHtmlEscaped()
                + QLatin1Char('"');
        html += QStringLiteral(" alt=\"Item image\" i=\"i\" itemprop=\"image\"></img><br />");
        html += QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr></table></body></html>");
    return html;
}

// True from startSearch until pageFinished or pageTimeout, whichever ends the search.
bool CEntryDlg::isSearching() const
{
    return m_searching;
}

void CEntryDlg::showGeneratedPage(const QString &html)
{
    if (!m_webView)
        return;
    // Goes ahead of setHtml, so that the page object hears of the opening before the load begins.
    openingByUser();
    // With no base address, the page does not count as a web page for showPageAddress, and the
    // address box keeps its text.
    m_webView->setHtml(html, QUrl());
}

// Joins the page's notices and the sentence about the last take into one text for the bar. It can
// be called as often as needed: when nothing has changed it returns before any restyling or
// layout.
void CEntryDlg::showWebNotices()
{
    const CWebSearchPage *page = m_webView ? qobject_cast<CWebSearchPage *>(m_webView->page()) : nullptr;
    if (!m_webNotice || !page)
        return;
    QStringList sentences = page->notices();
    if (!page->takeNotice().isEmpty())
        sentences.append(page->takeNotice());
    const QString text = sentences.join(QLatin1Char(' '));
    // Dark text on light yellow, readable whatever the form's style; light
    // green when all it says is that a picture was added.
    const bool good = page->notices().isEmpty() && page->takeAdded();
    const QString style = good ? QStringLiteral("QLabel { background: #dff3d8; color: #000000; "
                                                "border-bottom: 1px solid #5c9e4a; }")
                               : QStringLiteral("QLabel { background: #fff4c2; color: #000000; "
                                                "border-bottom: 1px solid #c9a227; }");
    // Text and style are both compared, because the same text may have to change colour.
    if (text == m_webNotice->text() && style == m_webNotice->styleSheet())
        return;
    m_webNotice->setStyleSheet(style);
    m_webNotice->setText(text);
    m_webNotice->setVisible(!text.isEmpty());
    m_webNotice->raise();
    // Comes after the text is set: layoutForm measures the label's height from the text it holds.
    layoutForm();
}

void CEntryDlg::showPageAddress(const QUrl &url)
{
    // The pages the form makes itself have no address of their own, and
    // an address the user is typing stays as typed.
    if (!m_addressEdit || url.isEmpty() || !url.isValid() || url.scheme() == QLatin1String("about")
        || url.scheme() == QLatin1String("data") || (m_addressEdit->hasFocus() && m_addressEdit->isModified()))
        return;
    // setText also clears the box's modified flag, so the addresses of later pages go on being
    // shown until the user types again.
    m_addressEdit->setText(url.toString());
}

void CEntryDlg::setSearchButtonsEnabled(bool enabled)
{
    // The open button is switched off with the four search buttons because all of them end in the
    // same web view: a page opened during a search would be replaced by the thumbnails.
    for (QPushButton *button :
         {m_eBayButton, m_amazonButton, m_delcampeButton, m_colnectButton, m_openUrlButton}) {
        // The constructor leaves these pointers null, so a button may not exist yet.
        if (button)
            button->setEnabled(enabled);
    }
}

void CEntryDlg::showNotConfigured()
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Web search"),
                                    CServiceAddresses::notConfiguredText(CTranslate::t("This web search")), m_settings,
                                    this);
}

// ---- Searches ----

void CEntryDlg::OnEBaySearch()
{
    if (!m_phraseEdit || m_phraseEdit->text().isEmpty() || !m_webView)
        return;
    // Search pages are shown 13% larger than browsed ones: with m_zoom at 1.0 the factor is 1.13.
    // It is worked out from m_zoom each time, so repeated searches do not add up, and
    // OnGoogleSearch goes back to plain m_zoom.
    m_webView->setZoomFactor(m_webView->m_zoom * 1.13);
    checkEBay(m_phraseEdit->text());
}

void CEntryDlg::OnAmazonSearch()
{
    if (!m_phraseEdit || m_phraseEdit->text().isEmpty() || !m_webView)
        return;
    m_webView->setZoomFactor(m_webView->m_zoom * 1.13);
    checkAmazon(m_phraseEdit->text());
}

void CEntryDlg::OnDelcampe()
{
    if (!m_phraseEdit || m_phraseEdit->text().isEmpty() || !m_webView)
        return;
    m_webView->setZoomFactor(m_webView->m_zoom * 1.13);
    checkDelcampe(m_phraseEdit->text());
}

void CEntryDlg::OnColnect()
{
    if (!m_phraseEdit || m_phraseEdit->text().isEmpty() || !m_webView)
        return;
    m_webView->setZoomFactor(m_webView->m_zoom * 1.13);
    // Of the four searches this one alone passes a category; searchAddress puts it into the path,
    // as in "/en/stamps/list/item_name/".
    checkColnect(m_phraseEdit->text(), QStringLiteral("stamps"));
}

void CEntryDlg::checkEBay(const QString &phrase)
{
    startSearch(ServiceEBay, phrase, QString());
}

void CEntryDlg::checkAmazon(const QString &phrase)
{
    startSearch(ServiceAmazon, phrase, QString());
}

void CEntryDlg::checkDelcampe(const QString &phrase)
{
    startSearch(ServiceDelcampe, phrase, QString());
}

void CEntryDlg::checkColnect(const QString &phrase, const QString &category)
{
    startSearch(ServiceColnect, phrase, category);
}

// Loads the result page into the hidden page while the visible browser shows a waiting text. The
// search ends in exactly one of two places: pageFinished when the load reports its end, or
// pageTimeout when the timer runs out first.
void CEntryDlg::startSearch(int service, const QString &phrase, const QString &category)
{
    // One search at a time: m_service and m_pictureAddresses belong to the running search, and a
    // second one would mix its results into them.
    if (m_searching || !m_hiddenPage)
        return;
    const QString address = searchAddress(service, phrase, category);
    // Checked before any state changes, so a site without an address leaves the buttons enabled
    // and nothing to undo.
    if (address.isEmpty()) {
        showNotConfigured();
        return;
    }

    const QString font = service == ServiceAmazon ? QStringLiteral("<font style=\"font-size: 15pt\">")
                                                  : QStringLiteral("<font size=\"5\">");
    // The phrase is the user's own text; unescaped, a "<" in it would be read as markup.
    showGeneratedPage(QStringLiteral("<html><body>") + font
                      + CTranslate::t("Processing request").toHtmlEscaped() + QStringLiteral(": \"")
                      + phrase.toHtmlEscaped() + QStringLiteral("\"</font></body></html>"));
    m_pictureAddresses.clear();

    setSearchButtonsEnabled(false);
    // Must be set before the load: examineChildElements picks its matching rule by it.
    m_service = service;
    m_searching = true;
    // Connected for each search and cut again by both endings, so a load that reports outside a
    // search does not reach pageFinished.
    connect(m_hiddenPage, &QWebPage::loadFinished, this, &CEntryDlg::pageFinished,
            Qt::UniqueConnection);
    // Renewed before the load begins; pageFinished later asks the same object whether this load
    // was cut short.
    if (CWebSearchNetwork *network = qobject_cast<CWebSearchNetwork *>(m_hiddenPage->networkAccessManager()))
        network->restartBudget();
    m_hiddenPage->mainFrame()->load(QUrl(address, QUrl::TolerantMode));
    m_pageTimer->start(kSearchTimeoutMs);
}

void CEntryDlg::pageFinished(bool ok)
{
    // Stopped first, so that the timeout cannot end a search that is already over.
    m_pageTimer->stop();
    disconnect(m_hiddenPage, &QWebPage::loadFinished, this, &CEntryDlg::pageFinished);
    setSearchButtonsEnabled(true);
    m_searching = false;
    if (ok) {
        m_pictureAddresses.clear();
        // Fills m_pictureAddresses, from which the thumbnail page is built next. The hidden page
        // itself is never shown.
        examineChildElements(m_hiddenPage->mainFrame()->documentElement());
        showGeneratedPage(thumbnailPage(m_pictureAddresses));
        // A result page past the limit was searched as far as it came.
        const CWebSearchNetwork *network = qobject_cast<CWebSearchNetwork *>(m_hiddenPage->networkAccessManager());
        CWebSearchPage *page = m_webView ? qobject_cast<CWebSearchPage *>(m_webView->page()) : nullptr;
        if (network && page && network->firstCut() != CWebSearchNetwork::NoCut)
            page->addNotice(CWebSearchPage::cutText(network->firstCut(), network));
    } else {
        showGeneratedPage(QStringLiteral("<html><body>")
                          + CTranslate::t("Unable to complete request!").toHtmlEscaped()
                          + QStringLiteral("</body></html>"));
    }
}

void CEntryDlg::pageTimeout()
{
    // Must come before the stop: stopping a load makes the page report loadFinished(false), and
    // pageFinished would then end the same search a second time.
    disconnect(m_hiddenPage, &QWebPage::loadFinished, this, &CEntryDlg::pageFinished);
    m_hiddenPage->triggerAction(QWebPage::Stop);
    showGeneratedPage(QStringLiteral("<html><body>")
                      + CTranslate::t("Unable to complete request!").toHtmlEscaped()
                      + QStringLiteral("</body></html>"));
    setSearchButtonsEnabled(true);
    m_searching = false;
}

// Walks the elements below the parent and collects picture addresses by the rule of the service
// being searched. Each element gives at most one address, and an address that occurs twice is kept
// twice.
void CEntryDlg::examineChildElements(const QWebElement &parent)
{
    const QString delcampeHost =
        CWebSearchSites::address(m_settings, CWebSearchSites::DelcampePictures);
    const QString colnectHost = CWebSearchSites::address(m_settings, CWebSearchSites::ColnectPictures);

    auto test = [&](const QWebElement &element) {
        const QString tag = element.tagName().toLower();
        QString found;
        switch (m_service) {
        case ServiceEBay:
            // The match on "thumbs" is case-sensitive and may lie anywhere in the address, whereas
            // the other services' rules ignore case.
            if (tag == QLatin1String("img")
                && element.attribute(QStringLiteral("src")).contains(QLatin1String("thumbs")))
                found = element.attribute(QStringLiteral("src"));
            break;
        case ServiceAmazon:
            if (tag == QLatin1String("img")
                && element.attribute(QStringLiteral("class"))
                       .contains(QLatin1String("productimage"), Qt::CaseInsensitive))
                found = element.attribute(QStringLiteral("src"));
            break;
        case ServiceDelcampe:
            // Here the link is taken and not an image element. The dot ahead of the host means
            // that only a subdomain of it matches. An empty host setting finds nothing.
            if (tag == QLatin1String("a") && !delcampeHost.isEmpty()
                && element.attribute(QStringLiteral("href"))
                       .contains(QLatin1Char('.') + delcampeHost + QStringLiteral("/img_large/auction/"),
                                 Qt::CaseInsensitive))
                found = element.attribute(QStringLiteral("href"));
            break;
        case ServiceColnect:
            if (tag == QLatin1String("img") && !colnectHost.isEmpty()
                && element.attribute(QStringLiteral("src"))
                       .contains(QStringLiteral("http://") + colnectHost + QStringLiteral("/images/t/"),
                                 Qt::CaseInsensitive)) {
                found = element.attribute(QStringLiteral("src"));
                // Turns "/images/t/12/a.jpg" into "/images/f/12/a.jpg", so the page shows a
                // different file from the one the result page names.
                found.replace(QStringLiteral("/t/"), QStringLiteral("/f/"));
            }
            break;
        default:
            break;
        }
        if (found.isEmpty())
            return;
        // Relative and non-web addresses come back empty and are left out, so the thumbnail page
        // gets absolute http or https addresses.
        const QString address = pictureAddress(found);
        if (!address.isEmpty())
            m_pictureAddresses.append(address);
    };

    for (CWebElementWalk walk(parent.firstChild()); !walk.atEnd(); walk.next())
        test(walk.current());
}

// ---- Browser ----

void CEntryDlg::OnGoogleSearch()
{
    if (!m_webView || !m_addressEdit)
        return;
    // Undoes the enlargement that the search buttons set.
    m_webView->setZoomFactor(m_webView->m_zoom);
    QString address = m_addressEdit->text();
    // An empty box opens the start page from the settings; only when that is empty too is the user
    // told.
    if (address.isEmpty()) {
        address = CWebSearchSites::address(m_settings, CWebSearchSites::StartPage);
        if (address.isEmpty()) {
            showNotConfigured();
            return;
        }
    } else if (!address.startsWith(QLatin1String("http://"))
               && !address.startsWith(QLatin1String("https://"))
               && !address.startsWith(QLatin1String("file:///"))) {
        // Without a scheme, a bare host name would be parsed as a relative path and not as a host.
        address.prepend(QStringLiteral("http://"));
    }
    openingByUser();
    // What was typed is opened: the box shows the page's address from now on.
    m_addressEdit->setModified(false);
    m_webView->load(QUrl(address, QUrl::TolerantMode));
}

void CEntryDlg::openingByUser()
{
    // Uses m_webView without a test, so callers must have checked it, as showGeneratedPage and
    // OnGoogleSearch do.
    if (CWebSearchPage *page = qobject_cast<CWebSearchPage *>(m_webView->page()))
        page->openingByUser();
}

void CEntryDlg::OnWebBack()
{
    if (m_webView)
        m_webView->back();
}

// ---- Adding pictures ----

bool CEntryDlg::mainListFull() const
{
    // A form without a picture list counts as not full, so callers test m_mainPictures themselves.
    return m_mainPictures && m_mainPictures->pictureRefs.size() >= m_mainPictures->maxImages;
}

void CEntryDlg::showMaxImagesMessage()
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                    CTranslate::t("You have added max number of images!"), m_settings,
                                    this);
}

// Stores the picture first and lists it only when that worked, so the list holds no entry the
// storage refused. When storing fails the user has already seen a message box by the time false is
// returned, and callers need not report it again.
bool CEntryDlg::addPictureToMainList(const QImage &picture)
{
    if (!m_mainPictures || !m_storage)
        return false;
    // addImage takes a pointer to a changeable image. QImage shares its pixels until one side is
    // changed, so this copy costs little and protects the caller's picture.
    QImage copy = picture;
    const idNameImg stored = m_storage->addImage(&copy, QString());
    // A negative id is the storage's sign that nothing was stored.
    if (stored.id < 0) {
        CInfoDlgWin::showInfoMessageBox(QStringLiteral(PK_APP_DISPLAY_NAME),
                                        m_storage->notStoredMessage(QString()), m_settings, this);
        return false;
    }
    m_mainPictures->addImage(stored, false);
    return true;
}

// Hands the outcome of a take to the page object, from which showWebNotices makes up the bar. An
// empty sentence adds nothing to the bar's text.
void CEntryDlg::tellTake(const QString &sentence, bool added)
{
    if (CWebSearchPage *page = m_webView ? qobject_cast<CWebSearchPage *>(m_webView->page()) : nullptr)
        page->setTakeNotice(sentence, added);
}

void CEntryDlg::OnWebClick(QGraphicsSceneMouseEvent *event)
{
    // A single right click takes the picture just as a double click does; other single clicks do
    // nothing here.
    if (event && event->button() == Qt::RightButton)
        OnWebDoubleClick(event);
}

void CEntryDlg::OnWebDoubleClick(QGraphicsSceneMouseEvent *event)
{
    if (!m_mainPictures || !m_webView || !event)
        return;
    // The bar tells what this take did, not what an earlier one did: a
    // message box tells the rest.
    if (mainListFull()) {
        tellTake(QString(), false);
        showMaxImagesMessage();
        return;
    }
    const CWebSearchPicture hit(m_webView->page()->mainFrame(), event->pos().toPoint());
    const QImage picture = hit.image();
    if (picture.isNull()) {
        // An empty picture box, or the clear stand-in a page shows until
        // its scripts put the picture there: say why nothing was added.
        // Text, empty space or a box that hides the picture: say that
        // nothing there can be taken.
        tellTake(hit.onPictureElement() ? CWebSearchPage::notLoadedText() : CWebSearchPage::noPictureText(), false);
        return;
    }
    const bool added = addPictureToMainList(picture);
    // After a failure the sentence is empty, because addPictureToMainList has already explained it
    // in a message box.
    tellTake(added ? CWebSearchPage::addedText() : QString(), added);
}

// Takes the visible part of the page as one picture, drawn afresh by the engine and not copied
// from the screen.
void CEntryDlg::OnWebCaptured()
{
    if (!m_mainPictures || !m_webView)
        return;
    if (mainListFull()) {
        tellTake(QString(), false);
        showMaxImagesMessage();
        return;
    }
    const QSize size = m_webView->page()->viewportSize();
    // An image of empty size is null and could not be painted on.
    if (size.isEmpty())
        return;
    // The engine draws the selection and the caret over the page: they are
    // no part of a picture.
    m_webView->page()->findText(QString());
    QImage picture(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so whatever the page leaves unpainted needs a colour of
    // its own.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // Draws the frame straight into the image, so the scaling that layoutForm sets on the graphics
    // view has no part in it.
    m_webView->page()->mainFrame()->render(&painter);
    // The painter has to let go of the image before it is copied and stored.
    painter.end();
    const bool added = addPictureToMainList(picture);
    tellTake(added ? CWebSearchPage::pageAddedText() : QString(), added);
}

void CEntryDlg::OnImageCaptured(QImage *picture)
{
    // The picture is ours whatever happens to it.
    QScopedPointer<QImage> owned(picture);
    // The scoped pointer deletes the picture on each early return too, and does nothing for a null
    // one.
    if (!picture || !m_mainPictures)
        return;
    if (mainListFull()) {
        showMaxImagesMessage();
        return;
    }
    // The result can be ignored: the camera page has no sentence to set, and a failed store is
    // reported by the call itself.
    addPictureToMainList(*picture);
}
