#ifndef SITECHECK_H
#define SITECHECK_H

// Independent readers of a written HTML site: xmllint for each page and
// the link checker (tools/check_site_links.py) for the whole site.

#include <QString>
#include <QStringList>

// What xmllint (no network) says about page: nothing when it reads it.
// options come before the page (--html, --loaddtd, ...); with xhtmlCatalog
// the XHTML DTD's entities come from the local stand-in in the fixtures.
QString pkXmllint(const QString &page, const QStringList &options = {}, bool xhtmlCatalog = false);

// Broken href and src references below site; empty when there are none.
QString pkBrokenSiteLinks(const QString &site);

#endif // SITECHECK_H
