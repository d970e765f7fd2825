/*
 * Gives page scripts their engine and the calls that read the visited element, collect search
 * results and values, and fetch pictures. A dialog sets the current element and runs a script,
 * whose calls fill the shared lists and maps that the dialog reads afterwards. Thumbnails are
 * downloaded while the script waits, with its time budget paused. Item pictures arrive later: a
 * counter goes up with each request and down with each answer, and loadedImage is emitted when it
 * returns to zero.
 */
#include "lookup/parsertools.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScriptEngine>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include <QtDebug>

#include "collection/storage.h"
#include "lookup/budgetpause.h"
#include "lookup/lookuplimits.h"
#include "lookup/parserscriptrun.h"
#include "lookup/schemefiltermanager.h"
#include "net/download.h"

namespace {

const QString authorsLabel = QStringLiteral("Authors");
// Scripts share this list: a name they add under "Author" with addCheckVal makes setAddAuthor skip
// that author when it checks.
const QString authorCheckList = QStringLiteral("Author");

} // namespace

CParserTools::CParserTools(QWidget *parent) : QWidget(parent)
{
    // Scripts see the host's own interface only, also when a dialog extends
    // it: never the dialog's slots or its QWidget members.
    m_engine = pkNewParserEngine(this, CParserTools::staticMetaObject);
}

CParserTools::~CParserTools()
{
    // Deleted in the destructor body, the engine ends while the host's members still exist; the
    // base class would delete its children only after they are gone.
    delete m_engine;
}

void CParserTools::readOnlyPage(QWebPage *page)
{
    QWebSettings *s = page->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebSettings::AutoLoadImages, false);
    // The page is the manager's parent, so both go together. Call this before the page loads
    // anything, as Qt does not support changing the manager once the page has used it.
    page->setNetworkAccessManager(new CSchemeFilterManager(CSchemeFilterManager::webSchemes(), page));
    // The engine walks every page of the program before any page's script
    // dialog; a page still without its main frame then brings it down.
    page->mainFrame();
}

void CParserTools::runScript(const QString &program)
{
    // The run gets the address of m_running, the pointer appendToAhrefpx needs to pause the budget
    // during a download.
    pkRunParserScript(m_engine, program, m_budgetMs, &m_running);
}

void CParserTools::setPictureChannels(QNetworkAccessManager *first, QNetworkAccessManager *second)
{
    m_firstChannel = first;
    m_secondChannel = second;
}

void CParserTools::setRecord(const QString &name, const QString &code)
{
    m_recName = name;
    m_recCode = code;
}

void CParserTools::clearResults()
{
    // These lists describe the same results entry by entry, so they are emptied together. Values,
    // item pictures and check lists stay.
    resultLinks.clear();
    thumbnailAddresses.clear();
    resultTexts.clear();
    thumbnails.clear();
}

QString CParserTools::getRecName()
{
    return m_recName;
}

// Fetches the address added last and takes it off the list, so a script calls this right after
// appendToAhrefi, once per result. With no address waiting, no thumbnail is added.
void CParserTools::appendToAhrefpx()
{
    if (m_thumbnailReply) {
        m_thumbnailReply->abort();
        m_thumbnailReply = nullptr;
    }
    if (thumbnailAddresses.isEmpty())
        return;
    const QString address = thumbnailAddresses.last();
    {
        BudgetPause pause(m_running);
        CSchemeFilterManager manager(CSchemeFilterManager::webSchemes());
        const CDownload::Result reply = CDownload::get(
            &manager, QNetworkRequest(onVisitedPage(QUrl(address, QUrl::TolerantMode))),
            CLookupLimits::current().thumbnail());
        // Entry i of the thumbnails belongs to result i: a failed download
        // keeps its place with an empty picture.
        thumbnails.append(reply.ok() ? QPixmap::fromImage(CStorage::readPicture(reply.body))
                                     : QPixmap());
    }
    thumbnailAddresses.removeLast();
}

QWebElement CParserTools::elementAt(int level) const
{
    if (!m_element)
        return QWebElement();
    // Level 0 or less gives the visited element itself. For a link inside a list item inside a
    // list, level 2 gives the list; climbing past the root ends with a null element.
    QWebElement element = *m_element;
    for (int i = 0; i < level && !element.isNull(); ++i)
        element = element.parent();
    return element;
}

QUrl CParserTools::onVisitedPage(const QUrl &address) const
{
    // An empty address must not be resolved, since that would yield the page's own address. On a
    // page in /shop/, "img/1.jpg" becomes /shop/img/1.jpg, and an absolute address stays as it is.
    if (address.isEmpty() || !m_element || m_element->isNull() || !m_element->webFrame())
        return address;
    return m_element->webFrame()->baseUrl().resolved(address);
}

QString CParserTools::getWebTagName() const
{
    return elementAt(0).tagName().toLower();
}

QString CParserTools::getAttribute(const QString &tag, int isLower) const
{
    const QString value = elementAt(0).attribute(tag);
    // Lower case is the default, so a script reading an address whose case matters must pass 0. In
    // getPlainText the flag works the other way: 1 keeps the case.
    return isLower == 1 ? value.toLower() : value;
}

QString CParserTools::getPlainText(int mode) const
{
    const QString text = elementAt(0).toPlainText();
    return mode == 1 ? text : text.toLower();
}

int CParserTools::elementIsNull(int level) const
{
    return elementAt(level).isNull() ? 1 : 0;
}

QString CParserTools::getPWebTagName(int level) const
{
    return elementAt(level).tagName().toLower();
}

QString CParserTools::getPAttribute(const QString &tag, int level) const
{
    return elementAt(level).attribute(tag).toLower();
}

void CParserTools::addCheckVal(const QString &key, const QString &val)
{
    m_checkLists[key].append(val);
}

bool CParserTools::isAddVal(const QString &key, const QString &val, int CaseSensitivity)
{
    // Compares whole entries, not parts of them: "Ann" does not match a listed "Anna".
    return m_checkLists[key].contains(val, CaseSensitivity != 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void CParserTools::setAddAuthor(const QString &author, bool checkAdd)
{
    // The check looks at the name as passed, before its commas go.
    if (checkAdd && m_checkLists.value(authorCheckList).contains(author, Qt::CaseInsensitive))
        return;
    QString name = author;
    // Commas separate the authors in the joined value, so a name may not contain one: "Doe, Jane"
    // is stored as "Doe Jane".
    name.remove(QLatin1Char(','));
    QString &authors = values[authorsLabel];
    if (!authors.isEmpty())
        authors += QStringLiteral(", ");
    authors += name;
    m_checkLists[authorCheckList].append(name);
}

void CParserTools::setRating(const QString &rating)
{
    bool ok = false;
    const int whole = rating.toInt(&ok, 10);
    // Whole numbers above 5 are capped, so "8" becomes "5". A text that is not a whole number,
    // such as "4.5", fails toInt and is stored unchanged.
    setLabel(QStringLiteral("Rating"), ok && whole > 5 ? QStringLiteral("5") : rating);
}

void CParserTools::getImg(const QString &url)
{
    requestPicture(m_firstChannel, url);
}

void CParserTools::getImg2(const QString &url)
{
    requestPicture(m_secondChannel, url);
}

void CParserTools::requestPicture(QNetworkAccessManager *channel, const QString &url)
{
    // Without the channel nothing is asked, and nothing is awaited.
    if (!channel)
        return;
    const QUrl address(QUrl::fromPercentEncoding(url.toLatin1()), QUrl::StrictMode);
    auto *download = new CDownload(channel, CLookupLimits::current().picture(), this);
    // The tag is copied now, because pictureTag may have changed by the time the answer comes.
    const int tag = pictureTag;
    connect(download, &CDownload::finished, this, [this, download, tag]() {
        download->deleteLater();
        pictureArrived(tag, download->result().body, download->result().ok());
    });
    // Counted before the start: an answer arriving while nothing is awaited would be dropped by
    // pictureArrived.
    ++m_pendingPictures;
    download->start(QNetworkRequest(onVisitedPage(address)));
}

void CParserTools::pictureArrived(int, const QByteArray &body, bool ok)
{
    // A picture that nobody waits for any more (the item was built) is dropped.
    if (m_pendingPictures <= 0)
        return;
    if (ok) {
        const QImage picture = CStorage::readPicture(body);
        if (!picture.isNull())
            pictures.append(picture);
    }
    // Failed and unreadable pictures count down too, or loadedImage would never come. With three
    // requests and one failure, two pictures are kept, in order of arrival, and the signal follows
    // the third answer.
    if (--m_pendingPictures == 0)
        emit loadedImage();
}
