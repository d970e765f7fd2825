// The value functions of the runner: the item's web page, pictures and the
// rating, each a bounded download that the caller waits for.

#include "lookup/script.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QtDebug>

#include <cmath>

#include "collection/storage.h"
#include "lookup/budgetpause.h"
#include "lookup/lookuplimits.h"
#include "lookup/schemefiltermanager.h"
#include "net/download.h"

namespace {
// Addresses come from scripts as already encoded text.
QUrl encodedUrl(const QString &url)
{
    return QUrl::fromEncoded(url.toLatin1());
}

QByteArray upToZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// The text a page download gives the scripts: a whole page, the start of
// one longer than the cap, or the page a server sent with its error status.
// A page that timed out or broke off is no page.
QByteArray pageBytes(const CDownload::Result &reply)
{
    const bool page = reply.outcome == CDownload::Complete || reply.outcome == CDownload::TooLarge
                      || (reply.outcome == CDownload::HttpError && reply.status >= 400);
    return page ? upToZero(reply.body) : QByteArray();
}
} // namespace

void Script::getCountry(const QString &url)
{
    if (url.isEmpty())
        return;
    BudgetPause pause(m_running);
    QNetworkRequest request(encodedUrl(url));
    request.setRawHeader("User-Agent", "MyOwnBrowser 1.0");
    // One redirect is followed; a page that answers directly is the page.
    CDownloadLimits limits = CLookupLimits::current().page();
    limits.maxRedirects = 1;
    m_htmlPage = QString::fromUtf8(pageBytes(CDownload::get(m_manager, request, limits)));
    callSection(QStringLiteral("Colnect"), 6);
}

QImage Script::downloadPicture(const QString &url)
{
    if (url.isEmpty())
        return QImage();
    BudgetPause pause(m_running);
    const QString address = QString(url).replace(QStringLiteral("\\/"), QStringLiteral("-"));
    CDownload download(m_manager, CLookupLimits::current().picture());
    download.start(QNetworkRequest(encodedUrl(address)));
    m_pictureDownload = &download;
    const CDownload::Result reply = download.wait();
    m_pictureDownload = nullptr;
    // A picture cut by the time limit or the size limit is not a picture.
    if (!reply.ok())
        return QImage();
    return CStorage::readPicture(reply.body);
}

void Script::appendPicture(const QString &url)
{
    if (url.isEmpty())
        return;
    const int lookup = m_lookup;
    // Given up: the record goes on without the rest.
    const QImage picture = m_skipPictures ? QImage() : downloadPicture(url);
    if (lookup != m_lookup)
        return;
    if (picture.isNull())
        ++m_missedPictures;
    else
        m_detailImages.append(picture);
}

void Script::getImg(const QString &url)
{
    appendPicture(url);
}

void Script::getImg2(const QString &url)
{
    appendPicture(url);
}

QString Script::getRating(const QString &url)
{
    // No rating found: no value, so the item keeps its default rating.
    const QString noRating;
    if (url.isEmpty())
        return noRating;
    callSection(QStringLiteral("Other"), 0);
    BudgetPause pause(m_running);
    const QString page = QString::fromLatin1(
        pageBytes(CDownload::get(m_manager, QNetworkRequest(encodedUrl(url)), CLookupLimits::current().page())));

    const QRegularExpressionMatch first = QRegularExpression(m_reg).match(page);
    if (m_reg.isEmpty() || !first.hasMatch())
        return noRating;
    const QRegularExpressionMatch second = QRegularExpression(m_reg2).match(first.captured(0));
    const double value = second.hasMatch() ? second.captured(0).toDouble() : 0.0;
    double whole = 0.0;
    const double fraction = std::modf(value, &whole);
    if (fraction >= 0.5)
        whole += 1.0;
    return QString::number(whole);
}
