/*
 * Records, for the whole process, which SVG addresses arrived whole and which redirects led to
 * them. A redirect is noted when its reply ends; once the SVG itself arrives, the chain is walked
 * back, so that hasArrived() also knows the address a page names.
 */
#include "entryform/websearchsvgpictures.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace {
// Redirects followed back from a picture to the address a page names.
constexpr int kMaxRedirects = 20;

// Without the fragment, "a.svg#x" and "a.svg" are one entry.
QString key(const QUrl &address)
{
    return QString::fromLatin1(address.adjusted(QUrl::RemoveFragment).toEncoded());
}

struct sRecord
{
    QSet<QString> arrived;
    QList<QString> arrivedOrder;
    QHash<QString, QString> redirectedFrom; // target -> the address that led there
    QList<QString> redirectOrder;

    void add(const QString &address)
    {
        if (arrived.contains(address))
            return;
        arrived.insert(address);
        arrivedOrder.append(address);
        while (arrivedOrder.size() > CWebSearchSvgPictures::kMaxKept)
            arrived.remove(arrivedOrder.takeFirst());
    }
    void addRedirect(const QString &from, const QString &to)
    {
        // A known target keeps its place and only its source changes, so the order list holds no
        // target twice and dropping the oldest stays exact.
        if (!redirectedFrom.contains(to))
            redirectOrder.append(to);
        redirectedFrom.insert(to, from);
        while (redirectOrder.size() > CWebSearchSvgPictures::kMaxKept)
            redirectedFrom.remove(redirectOrder.takeFirst());
    }
};

sRecord &record()
{
    static sRecord kept;
    return kept;
}
}

bool CWebSearchSvgPictures::isSvg(const QString &contentType, const QUrl &address)
{
    // "image/svg+xml; charset=utf-8" counts as SVG; a different type decides against it even when
    // the name ends in ".svg".
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    if (!type.isEmpty())
        return type.compare(QLatin1String("image/svg+xml"), Qt::CaseInsensitive) == 0;
    return address.path().endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

void CWebSearchSvgPictures::replyEnded(const QUrl &requested, const QUrl &address, const QString &contentType,
                                       int status, const QUrl &redirectTarget)
{
    if (!address.isValid())
        return;
    sRecord &kept = record();
    if (redirectTarget.isValid() && !redirectTarget.isEmpty()) {
        const QUrl target = address.resolved(redirectTarget);
        if (target.isValid() && target != address)
            kept.addRedirect(key(address), key(target));
        return;
    }
    // A file has no status; a web reply counts with a success only.
    if ((status != 0 && (status < 200 || status > 299)) || !isSvg(contentType, address))
        return;
    for (const QUrl &named : {requested, address}) {
        QString current = named.isValid() ? key(named) : QString();
        // The bound ends a loop such as a to b to a; at most 21 addresses are added from each
        // start.
        for (int i = 0; i <= kMaxRedirects && !current.isEmpty(); ++i) {
            kept.add(current);
            current = kept.redirectedFrom.value(current);
        }
    }
}

bool CWebSearchSvgPictures::hasArrived(const QUrl &address)
{
    if (address.scheme() == QLatin1String("data")) {
        // "image/svg+xml;base64,..." is cut at the comma, then at the semicolon, leaving the bare
        // type.
        const QString type = address.path().section(QLatin1Char(','), 0, 0).section(QLatin1Char(';'), 0, 0);
        return type.trimmed().compare(QLatin1String("image/svg+xml"), Qt::CaseInsensitive) == 0;
    }
    return record().arrived.contains(key(address));
}
