// Searches and detail look-ups of the runner: the requests that scripts
// build, and what becomes of their replies.

#include "lookup/script.h"

#include <QNetworkRequest>
#include <QPixmap>
#include <QTextDocument>
#include <QtDebug>

#include "collection/storage.h"
#include "lookup/lookuplimits.h"
#include "lookup/parserhtml.h"
#include "lookup/schemefiltermanager.h"
#include "lookup/xmlsaxhandler.h"
#include "net/download.h"
#include "settings/translate.h"

namespace {
const QString amazon = QStringLiteral("Amazon");
const QString colnect = QStringLiteral("Colnect");
// The catalogue's list-shaped replies: cells and rows.
const QString cellSeparator = QStringLiteral("\",\"");
// A reply ["a","b",null,"c"] loses two characters at each end and becomes a","b",null,"c.
// Splitting on this separator first gives the rows a","b and c; the cell separator then cuts the
// first row into a and b.
const QString rowSeparator = QStringLiteral("\",null,\"");

// The reply without its two enclosing characters at each end.
QString innerText(QString text)
{
    // A text of fewer than four characters comes out empty instead of failing, and splitting that
    // gives a list with one empty string.
    text.chop(2);
    return text.mid(2);
}

// Drops a request that is no longer awaited.
void dropReply(CDownload *&reply)
{
    if (!reply)
        return;
    // The member is cleared and the signals are cut before cancel(), so a finished signal raised
    // by cancelling reaches no handler. deleteLater keeps the object alive until control is back
    // in the event loop.
    CDownload *old = reply;
    reply = nullptr;
    old->disconnect();
    old->cancel();
    old->deleteLater();
}

// What a failed request tells the user: an error page means nothing was
// found; a site that could not be reached, stopped answering or sent too
// much is not the same as a search that found nothing.
QString failureText(const CDownload::Result &result)
{
    return result.outcome == CDownload::HttpError ? CTranslate::t(QStringLiteral("Not found")) : result.reason();
}
} // namespace

QNetworkAccessManager *Script::networkManager() const
{
    return m_manager;
}

// The index is filled by initData. Without an "Init" section, setNameAndCode and
// getDetailDataAmazon return at once and emit nothing.
bool Script::hasInit() const
{
    return m_sectionIndex.contains(QStringLiteral("Init"));
}

// Raising the count comes first: a record still waiting for a picture compares it when the wait
// ends, and then stops filling the values cleared here. The field-list request is left alone, as
// it belongs to the chosen category and not to a look-up.
void Script::startLookup()
{
    ++m_lookup;
    skipPictures();
    // skipPictures has just raised this flag to end the old wait. Left set, it would make
    // appendPicture count each picture of the new record as missed.
    m_skipPictures = false;
    m_missedPictures = 0;
    dropReply(m_searchReply);
    dropReply(m_detailReply);
    m_detailData.clear();
    m_detailValues.clear();
    m_detailImages.clear();
    m_htmlPage.clear();
    m_pageCountry.clear();
    m_pageTheme.clear();
    m_pageDescription.clear();
    m_pageWatermark.clear();
}

// The caller must store the returned pointer in the member that the handler compares with, because
// a handler ignores a reply that is not the one stored there. The handler or dropReply disposes of
// the object.
CDownload *Script::send(const QUrl &url, void (Script::*handler)(CDownload *))
{
    // Replies are bounded like pages: a server cannot make the runner hold
    // an endless answer or wait for one without end.
    CDownload *reply = new CDownload(m_manager, CLookupLimits::current().page(), this);
    // Each handler is bound to its own reply, never to whichever finishes next.
    connect(reply, &CDownload::finished, this, [this, reply, handler]() { (this->*handler)(reply); });
    reply->start(QNetworkRequest(url));
    return reply;
}

// The search terms are stored before setTypeOperation because that already runs a script, and
// scripts read them as properties. After that there are two paths: Amazon's query is sent from
// here and its reply goes to the XML handler, while for other parsers script 2 stores the address
// and the page loader fetches it.
void Script::setNameAndCode(const QString &name, const QString &code, const QString &parser,
                            const QString &searchIndex, const QString &lang)
{
    if (!hasInit())
        return;
    startLookup();
    m_searchName = name;
    m_searchCode = code;
    m_lang = lang;
    m_parserName = parser;
    m_searchIndex = searchIndex;
    setTypeOperation(parser);

    if (m_typeOperation == amazon) {
        if (code.isEmpty()) {
            callSection(amazon, 1);
        } else {
            // With a code, the Amazon search becomes an item query. Script 2 reads idType and
            // itemId, so both must be set before it runs.
            m_idType = QStringLiteral("ISBN");
            m_itemId = code;
            callSection(amazon, 2);
        }
        if (!m_urlRequest1.isEmpty())
            m_searchReply = send(QUrl::fromEncoded(m_urlRequest1.toLatin1()), &Script::onFinishedSearchRec);
        return;
    }
    // Scripts that search by searchName also work when just a code was entered; searchCode keeps
    // the code as well.
    if (!code.isEmpty() && name.isEmpty())
        m_searchName = code;
    const int section = m_sectionIndex.value(m_typeOperation, -1);
    callScript(section, 2);
    pageLoader()->setType(SearchRequest);
    pageLoader()->setPage(m_urlRequest1, m_bundle, section, 3);
}

// Starting a look-up that sends nothing is what ends the current one. A record interrupted while
// waiting for a picture then finishes without blockInterface(false) and fieldsClose.
void Script::stopLookup()
{
    startLookup();
    if (m_html)
        m_html->stop();
}

// The flag keeps appendPicture from starting further downloads, and the cancel ends the wait
// inside downloadPicture. Unless a newer look-up has begun, the pictures given up count as missed.
void Script::skipPictures()
{
    m_skipPictures = true;
    if (m_pictureDownload)
        m_pictureDownload->cancel();
}

void Script::onFinishedSearchRec(CDownload *reply)
{
    if (reply != m_searchReply)
        return;
    m_searchReply = nullptr;
    reply->deleteLater();
    const CDownload::Result &result = reply->result();
    // A cut or late reply is no reply: its rows would be a guess.
    m_resImage = result.ok() ? QString::fromUtf8(result.body) : QString();
    if (!result.ok()) {
        qDebug().noquote() << "Search request failed:" << result.reason();
        // The empty result goes out before the message, the order finishParserCommon keeps too, so
        // listeners get an answer even to a failed search.
        emit searchResult(QStringList(), QStringList(), QStringList());
        emit statusMes(failureText(result));
    } else if (m_typeOperation == amazon) {
        m_xml->setData(m_resImage.toUtf8(), SearchRequest);
    } else if (!m_resImage.isEmpty()) {
        callSection(m_typeOperation, 2);
    } else {
        emit searchResult(QStringList(), QStringList(), QStringList());
        emit statusMes(CTranslate::t(QStringLiteral("Not found")));
    }
}

// The three lists run in parallel: entry i of each describes hit i. A row without one of the keys
// adds an empty string, which keeps the lists equally long.
void Script::finishParserCommon(QList<QMap<QString, QString>> records)
{
    QStringList images, names, ids;
    for (const auto &row : qAsConst(records)) {
        images << row.value(QStringLiteral("image"));
        names << row.value(QStringLiteral("name"));
        ids << row.value(QStringLiteral("id"));
    }
    emit searchResult(images, names, ids);
    // The empty message clears the status line after a hit. The page loader may remain from an
    // earlier search of another parser, so its state is not consulted for Amazon.
    if (!records.isEmpty())
        emit statusMes(QString());
    else if (m_typeOperation != amazon && m_html && m_html->unreachable())
        emit statusMes(CDownload::unreachableText());
    else
        emit statusMes(CTranslate::t(QStringLiteral("Not found")));
}

void Script::addWebId(const QString &id)
{
    if (m_typeOperation == amazon || m_typeOperation == colnect)
        getDetailDataAmazon(id, QStringLiteral("ASIN"));
    else
        getDetailData(id);
}

// Serves Colnect as well, where idType is not used and the id is appended to the third request
// URL. The interface is blocked here and released by finishParserDetail.
void Script::getDetailDataAmazon(const QString &id, const QString &idType)
{
    if (!hasInit())
        return;
    startLookup();
    m_itemId = id;
    emit blockInterface(true);
    QUrl url;
    if (m_typeOperation == amazon) {
        m_idType = idType;
        callSection(amazon, 2);
        url = QUrl::fromEncoded(m_urlRequest1.toLatin1());
        qDebug() << "getDetailDataAmazon: " << url.toString();
    } else {
        url = QUrl(m_urlRequest3 + id, QUrl::StrictMode);
        qDebug() << "urlRequest3 + id: " << url.toString();
    }
    m_detailReply = send(url, &Script::parseAndAddF);
}

// Script 4 reads itemId and stores the address in requestDetail, so the id must be set before it
// runs and the page loader called after.
void Script::getDetailData(const QString &id)
{
    startLookup();
    m_itemId = id;
    const int section = m_sectionIndex.value(m_typeOperation, -1);
    callScript(section, 4);
    pageLoader()->setType(DetailRequest);
    pageLoader()->setPage(m_requestDetail, m_bundle, section, 5);
}

void Script::editVeruz(const QString &code)
{
    if (m_typeOperation != amazon)
        return;
    // Handed over before the request goes out, so that the XML handler has the code when the reply
    // is read.
    m_xml->setEtalonIsbn(code);
    getDetailDataAmazon(code, QStringLiteral("ISBN"));
}

void Script::parseAndAddF(CDownload *reply)
{
    if (reply != m_detailReply)
        return;
    m_detailReply = nullptr;
    reply->deleteLater();
    const CDownload::Result &result = reply->result();
    if (!result.ok()) {
        // A cut or late reply is no detail: the record stays empty and the
        // end-of-detail signals, which the dialogs take as an answer, are
        // not sent; their own waits end with their failure message.
        qDebug().noquote() << "Detail request failed:" << result.reason();
        emit statusMes(failureText(result));
        return;
    }
    const QString text = QString::fromUtf8(result.body);
    if (m_typeOperation == amazon) {
        m_xml->setData(text.toUtf8(), DetailRequest);
    } else if (m_typeOperation == colnect) {
        // The rows become one flat list with an empty string between them: rows a, b and c give a,
        // b, "", c. Script 3 reads it as rowsData.
        m_rowsData.clear();
        const QStringList rows = innerText(text).split(rowSeparator);
        for (int i = 0; i < rows.size(); ++i) {
            if (i > 0)
                m_rowsData.append(QString());
            m_rowsData += rows.at(i).split(cellSeparator);
        }
        callSection(colnect, 3);
    }
}

void Script::finishParserDetail(QMap<QString, QString> data)
{
    qDebug() << "detail Data: " << data;
    // Taken before parsing, because the picture waits can let a new request in. Without the
    // comparison, the old record would unblock the interface and announce its fields in the middle
    // of the new look-up.
    const int lookup = m_lookup;
    if (m_typeOperation == amazon)
        parserDetailAmazon(data);
    else
        parserDetail(data);
    if (lookup != m_lookup)
        return; // a newer request took over while pictures were awaited
    emit blockInterface(false);
    emit fieldsClose();
}

void Script::parserDetailAmazon(QMap<QString, QString> data)
{
    m_detailValues.clear();
    m_detailImages.clear();
    if (data.isEmpty())
        return;
    const int lookup = m_lookup;
    // What script 4 leaves in m_detailData is laid over the XML values and wins where both have a
    // key. startLookup emptied that map, so no entries of an earlier item get in.
    callSection(amazon, 4);
    qDebug() << "DETAIL_DATA:" << m_detailData.size();
    for (auto it = m_detailData.constBegin(); it != m_detailData.constEnd(); ++it)
        data.insert(it.key(), it.value());
    // getRating waits for the review page and rounds halves up: 4.5 gives "5", 4.4 gives "4". If
    // it finds no rating, the entry is a null string.
    if (data.value(QStringLiteral("HasReviews")) == QLatin1String("true"))
        data.insert(QStringLiteral("Rating"), getRating(data.value(QStringLiteral("IFrameURL"))));

    // The loop walks the local copy, so a new look-up that clears the members during a picture
    // wait does not disturb the iterator.
    for (auto it = data.constBegin(); it != data.constEnd() && lookup == m_lookup; ++it) {
        const QString &key = it.key();
        // Several keys may contain "imgUrl", so one record can bring several pictures; they are
        // fetched in key order.
        if (key.contains(QLatin1String("imgUrl"))) {
            appendPicture(it.value());
        } else if (key == QLatin1String("Links")) {
            // Cuts the address at its first encoded question mark: item%3Ftag%3D1 becomes item.
            // With language US the link is Amazon(US):item, or Amazon(Books)(US):item when the
            // index is Books.
            const QString address = it.value().section(QStringLiteral("%3F"), 0, 0);
            const QString link = m_searchIndex.isEmpty() || m_searchIndex == QLatin1String("All")
                ? QStringLiteral("Amazon(%1):%2").arg(m_lang, address)
                : QStringLiteral("Amazon(%1)(%2):%3").arg(m_searchIndex, m_lang, address);
            m_detailValues.insert(key, link);
        } else if (key == QLatin1String("Description")) {
            QTextDocument document;
            document.setHtml(it.value());
            m_detailValues.insert(key, document.toPlainText());
        } else {
            m_detailValues.insert(key, it.value());
        }
    }
}

void Script::parserDetail(QMap<QString, QString> data)
{
    const int lookup = m_lookup;
    // The map is both input and output of script 6, which may replace it through detailData. It is
    // read back afterwards, or the script's changes would be lost.
    m_detailData = data;
    callScript(m_sectionIndex.value(m_typeOperation, -1), 6);
    data = m_detailData;
    m_detailValues.clear();
    m_detailImages.clear();
    for (auto it = data.constBegin(); it != data.constEnd() && lookup == m_lookup; ++it) {
        if (it.key() == QLatin1String("imgUrl"))
            appendPicture(onLoadedPage(it.value()));
        else
            m_detailValues.insert(it.key(), it.value());
    }
}

QPixmap Script::getImagePixmap(const QString &url)
{
    const CDownload::Result reply =
        CDownload::get(m_manager, QNetworkRequest(QUrl(url)), CLookupLimits::current().thumbnail());
    if (!reply.ok())
        return QPixmap();
    return QPixmap::fromImage(CStorage::readPicture(reply.body));
}

void Script::setLang(QString lang)
{
    qDebug() << "setLang: ";
    m_lang = lang;
    // The field list depends on the language, so it is requested again once a category has been
    // chosen.
    if (!m_searchIndex.isEmpty() && m_typeOperation == colnect)
        setFieldsColnect(m_searchIndex);
}

// The old fields are cleared at once, so they are not taken for the new category's while its list
// is awaited. Script 4 stores the address of that list.
void Script::setFieldsColnect(QString index)
{
    m_searchIndex = index;
    m_listFields.clear();
    m_parserSel.clear();
    dropReply(m_fieldsReply);
    callSection(colnect, 4);
    if (!m_urlFieldsRequest.isEmpty())
        m_fieldsReply = send(QUrl::fromEncoded(m_urlFieldsRequest.toLatin1()), &Script::onFieldsColnect);
}

void Script::onFieldsColnect(CDownload *reply)
{
    if (reply != m_fieldsReply)
        return;
    qDebug() << "onFieldsColnect";
    m_fieldsReply = nullptr;
    reply->deleteLater();
    const QString text = reply->result().ok() ? QString::fromUtf8(reply->result().body) : QString();
    // Too short to hold the two enclosing characters at each end; a failed reply ends here too.
    // The field list stays empty and finishParserFieldColnect is not emitted.
    if (text.size() < 4)
        return;
    m_listFields = innerText(text).split(cellSeparator);
    // Script 7 sees the raw list as listFields and may replace it, so the English name is removed
    // and the selection built after it has run.
    callSection(colnect, 7);
    if (!m_lang.isEmpty() && m_lang != QLatin1String("English"))
        m_listFields.removeOne(QStringLiteral("Name En"));
    setParserSel(m_listFields);
    emit finishParserFieldColnect();
}
